// The WebSocket frame reader over server bytes (whole, split byte by byte,
// and each rule it enforces), the client's masked frames read back by the
// test server's own decoder, the close text, and the opening handshake's
// accept value, request and answer check.
#include "integrations/neuro_ws_client.h"
#include "integrations/neuro_ws_frames.h"
#include "integrations/neuro_ws_handshake.h"

#include "tests/frontend/integrations/ws_test_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cx::neuro::WsInbound;
using cx::neuro::WsReader;
using wstest::serverFrame;

namespace {

// One reader result, cut down to what the tests compare; the expectations leave code at 0 for
// every item except the close.
struct FramesItem {
    WsInbound::Kind kind;
    std::string payload;
    uint16_t code = 0;
};

// Everything the reader makes of `bytes`, fed whole or one byte at a time.
std::vector<FramesItem> framesReadAll(const std::string &bytes, bool byteByByte)
{
    WsReader reader;
    std::vector<FramesItem> items;
    // Takes items until the reader reports None. It runs after every feed, so in the split mode
    // each frame is collected in the feed that completes it, and partial frames must carry over
    // between feeds.
    auto drain = [&] {
        for (WsInbound item = reader.next(); item.kind != WsInbound::None; item = reader.next())
            items.push_back({item.kind, item.payload, item.closeCode});
    };
    // Each byte is its own feed call. This tests that headers, extended lengths and payloads cut
    // at any point are put back together.
    if (byteByByte) {
        for (char c : bytes) {
            reader.feed(&c, 1);
            drain();
        }
    } else {
        reader.feed(bytes.data(), bytes.size());
        drain();
    }
    return items;
}

// Builds only a frame header in the 64-bit length form, with no mask and no payload. For example,
// a length of (1 << 20) + 1 becomes 127 followed by 00 00 00 00 00 10 00 01.
std::string framesBigLength(uint8_t first, uint64_t length)
{
    // A second byte of 127 with the mask bit clear selects the eight-byte big-endian length that
    // follows.
    std::string frame{(char)first, (char)127};
    for (int shift = 56; shift >= 0; shift -= 8)
        frame += (char)(length >> shift);
    return frame;
}

}  // namespace

TEST(NeuroWsFrames, ServerFramesBecomeTextsPingsPongsAndACloseWholeOrSplit)
{
    // 300 is above 125, so the frame needs the 16-bit length form; 70000 is above 65535, so it
    // needs the 64-bit form. Between them the three length encodings are all read.
    const std::string medium(300, 'm');        // 16-bit length
    const std::string large(70000, 'L');       // 64-bit length
    const std::string bytes = serverFrame(0x81, "hello") + serverFrame(0x89, "p1") + serverFrame(0x8A, "") +
                              serverFrame(0x01, "frag") + serverFrame(0x89, "mid") + serverFrame(0x00, "men") +
                              serverFrame(0x80, "ted") + serverFrame(0x81, medium) + serverFrame(0x81, large) +
                              serverFrame(0x81, "") + serverFrame(0x88, wstest::closePayload(1001, "away")) +
                              serverFrame(0x81, "after the close");
    // The ping "mid" was sent between the fragments of "fragmented" and comes out before that text
    // is finished. Nothing follows the close, so the text sent after it must never appear.
    const std::vector<FramesItem> expected = {
        {WsInbound::Text, "hello"},      {WsInbound::Ping, "p1"},   {WsInbound::Pong, ""},
        {WsInbound::Ping, "mid"},        {WsInbound::Text, "fragmented"}, {WsInbound::Text, medium},
        {WsInbound::Text, large},        {WsInbound::Text, ""},     {WsInbound::Close, "away", 1001},
    };
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "byte by byte" : "whole");
        const std::vector<FramesItem> items = framesReadAll(bytes, split);
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(items[i].kind, expected[i].kind);
            EXPECT_EQ(items[i].payload, expected[i].payload);
            EXPECT_EQ(items[i].code, expected[i].code);
        }
    }
}

// Each case is followed by a valid text "later". Exactly one Error item is expected, so after a
// fault the reader must yield nothing more, not even that text.
TEST(NeuroWsFrames, FaultsEndTheReadWithAReason)
{
    const uint8_t mask[4] = {1, 2, 3, 4};
    struct Case {
        const char *name;
        std::string bytes;
        const char *error;
    };
    // "fragments over" is 600000 + 600000 = 1200000 bytes, above the 1048576 limit although each
    // fragment alone fits. "long ping" has 126 bytes, one over the 125 a control frame may carry.
    // Opcode 0x09 is a ping with fin clear. A close payload of one byte is too short to hold a
    // code.
    const Case cases[] = {
        {"reserved bit", serverFrame(0xC1, "x"), "the server set reserved frame bits"},
        {"reserved opcode 3", serverFrame(0x83, "x"), "the server sent a frame with reserved opcode 3"},
        {"reserved control opcode", serverFrame(0x8B, "x"), "the server sent a frame with reserved opcode 11"},
        {"masked", serverFrame(0x81, "x", mask), "the server sent a masked frame"},
        {"binary", serverFrame(0x82, "x"), "the server sent a binary message"},
        {"reserved length", framesBigLength(0x81, 1ull << 63), "the server sent a frame with a reserved length"},
        {"huge length", framesBigLength(0x81, 1ull << 40), "the server sent a message larger than 1 MiB"},
        {"one byte over", framesBigLength(0x81, (1u << 20) + 1), "the server sent a message larger than 1 MiB"},
        {"fragments over", serverFrame(0x01, std::string(600000, 'a')) + framesBigLength(0x80, 600000),
         "the server sent a message larger than 1 MiB"},
        {"long ping", serverFrame(0x89, std::string(126, 'p')),
         "the server sent a fragmented or oversized control frame"},
        {"fragmented ping", serverFrame(0x09, "p"), "the server sent a fragmented or oversized control frame"},
        {"stray continuation", serverFrame(0x80, "x"),
         "the server sent a continuation with no message to continue"},
        {"text inside text", serverFrame(0x01, "a") + serverFrame(0x81, "b"),
         "the server began a message inside another"},
        {"close of one byte", serverFrame(0x88, "x"), "the server sent a close frame of one byte"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool split : {false, true}) {
            // The huge frames fault on their header: only the header is fed
            // byte by byte.
            const std::vector<FramesItem> items = framesReadAll(c.bytes + serverFrame(0x81, "later"), split);
            // One item means the error item came first and ended the read, with nothing before or
            // after it.
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].kind, WsInbound::Error);
            EXPECT_EQ(items[0].payload, c.error);
        }
    }
}

// Two halves of 524288 bytes join to exactly 1048576, so the size limit must include the bound
// itself; "one byte over" above covers the other side.
TEST(NeuroWsFrames, AMessageOfExactlyOneMebibyteFromFragmentsIsTaken)
{
    const std::string half(1u << 19, 'h');
    WsReader reader;
    const std::string bytes = serverFrame(0x01, half) + serverFrame(0x80, half);
    reader.feed(bytes.data(), bytes.size());
    const WsInbound item = reader.next();
    EXPECT_EQ(item.kind, WsInbound::Text);
    EXPECT_EQ(item.payload.size(), 1u << 20);
    EXPECT_EQ(reader.next().kind, WsInbound::None);
}

// A length of 2^63 - 1 is refused from the header alone. The reader must not wait to collect the
// payload.
TEST(NeuroWsFrames, AnOversizedFrameIsRefusedBeforeItsPayloadArrives)
{
    WsReader reader;
    const std::string header = framesBigLength(0x81, 0x7FFFFFFFFFFFFFFFull);
    reader.feed(header.data(), header.size());
    EXPECT_EQ(reader.next().kind, WsInbound::Error);
    // The refused header is not kept. Bytes fed after the fault are dropped too, and no item comes
    // from them: the reader stays ended.
    EXPECT_EQ(reader.buffered(), 0u);
    reader.feed("more", 4);
    EXPECT_EQ(reader.next().kind, WsInbound::None);
    EXPECT_EQ(reader.buffered(), 0u);
}

// In each case the header is 2 bytes up to 125, 4 bytes from 126 through 65535 (marker 126 plus
// two length bytes) and 10 bytes from 65536 (marker 127 plus eight). The four mask bytes and the
// payload come after it: 126 bytes make 4 + 4 + 126 = 134.
TEST(NeuroWsFrames, ClientFramesAreMaskedWithTheShortestLengthForm)
{
    const uint8_t mask[4] = {0xA5, 0x00, 0xFF, 0x3C};
    struct Case {
        size_t size;
        size_t header; // bytes before the mask
    };
    const Case cases[] = {{0, 2}, {125, 2}, {126, 4}, {65535, 4}, {65536, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        std::string payload(c.size, '\0');
        for (size_t i = 0; i < c.size; ++i)
            payload[i] = (char)('a' + i % 23);
        // The whole frame equals the test server's own encoding with the same mask. This checks
        // the masked payload bytes as well as the header.
        const std::string frame = cx::neuro::wsClientFrame(cx::neuro::kWsText, payload, mask);
        ASSERT_EQ(frame.size(), c.header + 4 + c.size);
        EXPECT_EQ((uint8_t)frame[0], 0x81);
        EXPECT_EQ((uint8_t)frame[1] & 0x80, 0x80) << "the mask bit";
        EXPECT_EQ(frame.compare(c.header, 4, std::string(reinterpret_cast<const char *>(mask), 4)), 0);
        // The test server's encoder masks the same payload the same way.
        EXPECT_EQ(frame, serverFrame(0x81, payload, mask));
    }
}

// Code 0 gives no parentheses, and a code alone has no trailing space. Control bytes in the
// reason, here ESC and a newline among the 12 bytes, each turn into '?'.
TEST(NeuroWsFrames, TheCloseTextCarriesCodeAndAPrintableReason)
{
    struct Case {
        uint16_t code;
        std::string reason;
        const char *text;
    };
    const Case cases[] = {
        {0, "", "closed by the server"},
        {1000, "", "closed by the server (1000)"},
        {1001, "going away", "closed by the server (1001 going away)"},
        {4000, std::string("bad\x1b[2J\nline", 12), "closed by the server (4000 bad?[2J?line)"},
    };
    for (const Case &c : cases) {
        WsInbound close;
        close.kind = WsInbound::Close;
        close.closeCode = c.code;
        close.payload = c.reason;
        EXPECT_EQ(cx::neuro::wsCloseText(close), c.text);
    }
}

// The accept value is a fixed function of the key, so one known pair pins down the whole
// derivation.
TEST(NeuroWsHandshake, TheAcceptValueIsTheProtocolsOwnExample)
{
    EXPECT_EQ(cx::neuro::wsAcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

// A bracketed IPv6 host keeps its brackets and port in the Host line. The path keeps its query.
TEST(NeuroWsHandshake, TheRequestNamesPathHostAndAFreshKey)
{
    cx::neuro::WsUrl url;
    std::string error;
    ASSERT_TRUE(cx::neuro::parseWsUrl("ws://[::1]:9000/neuro?x=1", url, error));
    // Two calls give different keys, so each attempt gets a new key.
    const std::string key = cx::neuro::wsNewKey();
    EXPECT_EQ(key.size(), 24u);
    EXPECT_NE(key, cx::neuro::wsNewKey());
    EXPECT_EQ(cx::neuro::wsUpgradeRequest(url, key),
              "GET /neuro?x=1 HTTP/1.1\r\nHost: [::1]:9000\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: " +
                  key + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

// Header names and values match without regard to case, and spaces around the value are trimmed. A
// missing Connection header still passes, so only the status, Upgrade and Accept decide the
// result.
TEST(NeuroWsHandshake, OnlyASwitchToWebSocketWithTheRightAcceptPasses)
{
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    const std::string good = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";
    struct Case {
        std::string head;
        const char *error; // "" when accepted
    };
    // An answer with a good Accept but no Upgrade gets the upgrade error. One with Upgrade but no
    // Accept gets the wrong-accept error. Status 1010 is refused, so the status must be exactly
    // 101, not just begin with it. ESC in the status line prints as '?'.
    const Case cases[] = {
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
             good + "\r\n\r\n",
         ""},
        {"HTTP/1.1 101 X\r\nupgrade:WebSocket\r\nsec-websocket-accept:   " + good + "  \r\n\r\n", ""},
        {"HTTP/1.1 101 X\r\nUpgrade: websocket\r\nSec-WebSocket-Accept: " + good.substr(1) + "A\r\n\r\n",
         "the server answered with a wrong Sec-WebSocket-Accept"},
        {"HTTP/1.1 101 X\r\nUpgrade: websocket\r\n\r\n", "the server answered with a wrong Sec-WebSocket-Accept"},
        {"HTTP/1.1 101 X\r\nSec-WebSocket-Accept: " + good + "\r\n\r\n",
         "the server's answer does not upgrade to websocket"},
        {"HTTP/1.1 200 OK\r\nUpgrade: websocket\r\nSec-WebSocket-Accept: " + good + "\r\n\r\n",
         "the server refused the WebSocket upgrade: HTTP/1.1 200 OK"},
        {"HTTP/1.1 1010 X\r\n\r\n", "the server refused the WebSocket upgrade: HTTP/1.1 1010 X"},
        {"HTTP/1.1 403 \x1b[31mNo\r\n\r\n", "the server refused the WebSocket upgrade: HTTP/1.1 403 ?[31mNo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.head);
        std::string error;
        // The check returns true only for the cases expecting no error, and on success it must
        // leave error empty.
        EXPECT_EQ(cx::neuro::wsCheckAnswer(c.head, key, error), c.error[0] == '\0');
        EXPECT_EQ(error, c.error);
    }
}

// Starting from 0, the first delay is 1000 and each later one doubles. 16000 would become 32000
// and is capped at 30000, and the cap holds after that. Passing 0 again restarts at 1000.
TEST(NeuroWsHandshake, RetryDelaysDoubleFromOneSecondToThirty)
{
    const cx::neuro::WsTiming timing;
    const uint32_t expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    uint32_t delay = 0;
    for (uint32_t want : expected) {
        delay = cx::neuro::wsNextRetryMs(delay, timing);
        EXPECT_EQ(delay, want);
    }
    EXPECT_EQ(cx::neuro::wsNextRetryMs(0, timing), 1000u) << "after a connection that had opened";
}
