// The Discord wire layer: frame encoding and decoding with its size limit,
// the JSON text helpers, the handshake payload, the endpoint list of the
// Unix platform, and the socket channel's time-outs, end of stream and
// refusals.
#include "integrations/discord_ipc.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

namespace dipc = cx::discord;

// Builds an 8-byte header that claims any length: it encodes an empty frame, then overwrites bytes
// 4..7 with the length, lowest byte first. For example, 65537 (0x00010001) becomes 01 00 01 00.
// This lets a test announce a length that no payload it sends actually has.
std::string DiscordHeader(uint32_t op, uint32_t length)
{
    std::string frame = dipc::encodeFrame(op, "");
    for (int i = 0; i < 4; ++i)
        frame[4 + i] = (char)(uint8_t)(length >> (8 * i));
    return frame;
}

TEST(DiscordFrames, EncodingPutsOpcodeAndLengthLittleEndianBeforeThePayload)
{
    // A frame is a 4-byte opcode and a 4-byte payload length, both little-endian, followed by the
    // payload, so "{}" gives length 2 and a 10-byte frame. 0x04030201 comes out as 01 02 03 04,
    // which proves the byte order and not just that small values fit.
    EXPECT_EQ(dipc::encodeFrame(1, "{}"), std::string("\x01\0\0\0\x02\0\0\0{}", 10));
    EXPECT_EQ(dipc::encodeFrame(0x04030201, ""), std::string("\x01\x02\x03\x04\0\0\0\0", 8));
}

TEST(DiscordFrames, TheDecoderWaitsForWholeFramesAndKeepsTheirOrder)
{
    dipc::FrameDecoder decoder;
    dipc::Frame frame;
    // These bytes hold the full opcode but only 3 of the 4 length bytes; the length reads as 0x0a
    // = 10 once the fourth byte arrives.
    decoder.feed("\x01\0\0\0\x0a\0\0", 7);
    EXPECT_FALSE(decoder.next(frame)) << "seven bytes are no header";
    decoder.feed("\0" "123456789", 10); // header complete, 9 of 10 payload bytes
    EXPECT_FALSE(decoder.next(frame));
    // The tenth payload byte completes the frame. The empty buffer afterwards shows that the
    // decoder consumes exactly the header plus the payload.
    decoder.feed("X", 1);
    ASSERT_TRUE(decoder.next(frame));
    EXPECT_EQ(frame.op, 1u);
    EXPECT_EQ(frame.payload, "123456789X");
    EXPECT_TRUE(decoder.buffer.empty());

    // Two frames fed in one call come out one per next() call, in order, and a third call returns
    // false once the buffer is drained.
    const std::string two = dipc::encodeFrame(3, "ping") + dipc::encodeFrame(2, "{\"code\":1}");
    decoder.feed(two.data(), two.size());
    ASSERT_TRUE(decoder.next(frame));
    EXPECT_EQ(frame.op, 3u);
    EXPECT_EQ(frame.payload, "ping");
    ASSERT_TRUE(decoder.next(frame));
    EXPECT_EQ(frame.op, 2u);
    EXPECT_EQ(frame.payload, "{\"code\":1}");
    EXPECT_FALSE(decoder.next(frame));
}

TEST(DiscordFrames, A64KiBPayloadIsDeliveredAndOneByteMoreFailsTheDecoder)
{
    dipc::FrameDecoder decoder;
    dipc::Frame frame;
    // A payload exactly at kMaxFramePayload, which the check below expects to be 65536, is still
    // delivered.
    const std::string largest = dipc::encodeFrame(1, std::string(dipc::kMaxFramePayload, 'a'));
    decoder.feed(largest.data(), largest.size());
    ASSERT_TRUE(decoder.next(frame));
    EXPECT_EQ(frame.payload.size(), 65536u);

    // The header claims 65537 bytes but only 3 follow. The decoder rejects the frame from the
    // header alone, without waiting for the payload, sets failed and discards its buffer.
    const std::string over = DiscordHeader(1, 65537) + "abc";
    decoder.feed(over.data(), over.size());
    EXPECT_FALSE(decoder.next(frame));
    EXPECT_TRUE(decoder.failed);
    EXPECT_TRUE(decoder.buffer.empty());
    // A failed decoder takes nothing more until it is cleared.
    const std::string good = dipc::encodeFrame(1, "{}");
    // Once failed, feed() is ignored, so the buffer stays empty and next() stays false. Only
    // clear() resets the flag, after which the same frame decodes.
    decoder.feed(good.data(), good.size());
    EXPECT_TRUE(decoder.buffer.empty());
    EXPECT_FALSE(decoder.next(frame));
    decoder.clear();
    decoder.feed(good.data(), good.size());
    EXPECT_TRUE(decoder.next(frame));
}

TEST(DiscordJson, EscapingQuotesControlBytesAndLeavesUtf8Alone)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {std::string("a\bb", 3), "a\\u0008b"},
        {"\t\n\r\"\\", "\\t\\n\\r\\\"\\\\"},
        {std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\\u007f"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {std::string("a\0b", 3), "a\\u0000b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dipc::jsonEscape(c.in), c.out) << c.out;
    // jsonString is the escaped text wrapped in quotes. The handshake carries version 1 and the id
    // as a JSON string.
    EXPECT_EQ(dipc::jsonString("say \"hi\""), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(dipc::handshakePayload("123"), "{\"v\":1,\"client_id\":\"123\"}");
}

TEST(DiscordJson, FindingAKeyTakesTheFirstOccurrenceWithAColonAtAnyDepth)
{
    // findKey returns the index of the value just after the key's colon. The nested "code" comes
    // first in the text, so its value '1' is found, not the top-level 2.
    const std::string json = "{\"data\":{\"code\":1},\"code\":2}";
    ASSERT_NE(dipc::findKey(json, "code"), std::string::npos);
    EXPECT_EQ(json[dipc::findKey(json, "code")], '1');
    // A string value equal to the key is no key; blanks around the colon are skipped.
    const std::string valued = "{\"x\":\"evt\", \"evt\" \t: \t\"READY\"}";
    // Something other than a blank stands between the key and its colon, so the key is not
    // matched.
    EXPECT_EQ(json.npos, dipc::findKey("{\"evt\" x:1}", "evt"));
    EXPECT_EQ(valued.substr(dipc::findKey(valued, "evt")), "\"READY\"}");
    // "{\"evt\":" has 7 bytes, so the returned index equals the text's size and callers must check
    // bounds before reading the value.
    EXPECT_EQ(dipc::findKey("{\"evt\":", "evt"), 7u) << "a value index at the end of the text";
    EXPECT_EQ(dipc::findKey("", "evt"), std::string::npos);
}

TEST(DiscordJson, StringValuesDecodeSimpleEscapesAndLeaveTheOutputAloneOnFailure)
{
    const struct {
        const char *json;
        bool found;
        const char *out;
    } cases[] = {
        {"{\"evt\":\"READY\"}", true, "READY"},
        {"{\"evt\":null}", false, "untouched"},
        {"{\"evt\":", false, "untouched"},
        {"{\"other\":1}", false, "untouched"},
        {"{\"evt\":\"a\\\"b\\\\c\\nd\\u0041\"}", true, "a\"b\\c\ndu0041"},
        {"{\"evt\":\"unterminated", false, "unterminated"},
        {"{\"evt\":\"ends in a backslash\\", false, "ends in a backslash"},
    };
    for (const auto &c : cases) {
        // out is reset on every iteration, so each expectation reflects that case's call alone.
        std::string out = "untouched";
        EXPECT_EQ(dipc::jsonFindString(c.json, "evt", out), c.found) << c.json;
        EXPECT_EQ(out, c.out) << c.json;
    }
}

TEST(DiscordJson, IntegerValuesTakeAtMostEighteenDigitsAndNoStrings)
{
    // The expected values show the parsing: an optional minus, then digits up to the first
    // non-digit. So 12.5 gives 12 and 1e3 gives 1. A lone minus fails, a quoted number fails, and
    // a blank after the colon is fine. A 20-digit number keeps only its first 18 digits,
    // 123456789012345678, which stays inside int64.
    const struct {
        const char *json;
        bool found;
        int64_t value;
    } cases[] = {
        {"{\"code\": 4000}", true, 4000},
        {"{\"code\":\"4000\"}", false, 0},
        {"{\"code\":12.5}", true, 12},
        {"{\"code\":-7,}", true, -7},
        {"{\"code\":-}", false, 0},
        {"{\"code\":1e3}", true, 1},
        {"{\"code\":12345678901234567890}", true, 123456789012345678},
        {"{\"code\":", false, 0},
        {"{}", false, 0},
    };
    for (const auto &c : cases) {
        int64_t value = 0;
        EXPECT_EQ(dipc::jsonFindInt(c.json, "code", value), c.found) << c.json;
        // value is checked only on success, since the failing cases promise nothing about it.
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.json;
        }
    }
}

TEST(DiscordJson, TruncationCutsOnACharacterBoundary)
{
    // é is the two bytes C3 A9, so a limit of 2 would split it and the cut backs up to "a". Two
    // euro signs take 6 bytes, so limit 5 keeps the first 3; one euro sign with limit 2 leaves
    // nothing.
    EXPECT_EQ(dipc::truncateUtf8("a\xC3\xA9", 2), "a");
    EXPECT_EQ(dipc::truncateUtf8("a\xC3\xA9", 3), "a\xC3\xA9");
    EXPECT_EQ(dipc::truncateUtf8("abc", 0), "");
    EXPECT_EQ(dipc::truncateUtf8("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC");
    EXPECT_EQ(dipc::truncateUtf8("\xE2\x82\xAC", 2), "");
}

TEST(DiscordJson, TruncationOfTextThatIsNotUtf8DropsAtMostThreeBytes)
{
    // In a run of stray continuation bytes no lead byte lies within reach behind the limit, so the
    // cut falls exactly at the limit. "\xC3\xA9\xA9\xA9z" at 3 keeps three bytes because its lead
    // announced only two, and that character ends before the limit. The five strays before € at
    // limit 7 keep 5, because € starts at 5 and would end at 8.
    const std::string stray(40, '\x87');
    const struct {
        const char *name;
        std::string text;
        size_t limit;
        std::string cut;
    } cases[] = {
        {"a run of stray continuation bytes is cut where asked", stray, 20, std::string(20, '\x87')},
        {"stray bytes after ASCII", "ab" + stray, 10, "ab" + std::string(8, '\x87')},
        {"a two-byte character after stray bytes stays whole", "\x87\x87\xC3\xA9z", 3, "\x87\x87"},
        {"a lead byte with more continuation bytes than it announces", "\xC3\xA9\xA9\xA9z", 3, "\xC3\xA9\xA9"},
        {"a four-byte character cut after its third byte", "x\xF0\x9F\x98\x80", 4, "x"},
        {"a lead byte without its continuation keeps its place", "ab\xE2zz", 3, "ab\xE2"},
        {"a stray run longer than a character before a lead byte", "\x80\x80\x80\x80\x80\xE2\x82\xAC", 7,
         "\x80\x80\x80\x80\x80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dipc::truncateUtf8(c.text, c.limit), c.cut);
    }
}

// Reads the environment from the map; a name that is not present reads as an empty string.
std::vector<std::string> DiscordUnixList(const std::map<std::string, std::string> &env)
{
    return dipc::socketCandidates(dipc::Platform::Unix, [&env](const char *name) {
        const auto it = env.find(name);
        return it == env.end() ? std::string() : it->second;
    });
}

TEST(DiscordEndpoints, TheUnixListWalksEveryBaseForEachIndexWithoutRepeats)
{
    EXPECT_EQ(dipc::hostPlatform(), dipc::Platform::Unix);
    // The trailing slashes of TMPDIR are trimmed. Its bases are TMPDIR and /tmp, so 2 bases × 10
    // indices give 20 entries, ordered by index first and base second.
    std::vector<std::string> list = DiscordUnixList({{"TMPDIR", "/run/x//"}});
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list[0], "/run/x/discord-ipc-0");
    EXPECT_EQ(list[1], "/tmp/discord-ipc-0");
    EXPECT_EQ(list[2], "/run/x/discord-ipc-1");

    // TMPDIR equal to /tmp would repeat every path, so the duplicates are dropped and 10 remain.
    list = DiscordUnixList({{"TMPDIR", "/tmp"}});
    ASSERT_EQ(list.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list[i], "/tmp/discord-ipc-" + std::to_string(i));

    // XDG_RUNTIME_DIR adds three bases (the folder itself and its app/com.discordapp.Discord and
    // snap.discord subfolders) ahead of /tmp: 4 × 10 = 40.
    list = DiscordUnixList({{"XDG_RUNTIME_DIR", "/run/user/1000"}});
    ASSERT_EQ(list.size(), 40u);
    const std::vector<std::string> first(list.begin(), list.begin() + 4);
    EXPECT_EQ(first, (std::vector<std::string>{"/run/user/1000/discord-ipc-0",
                                               "/run/user/1000/app/com.discordapp.Discord/discord-ipc-0",
                                               "/run/user/1000/snap.discord/discord-ipc-0", "/tmp/discord-ipc-0"}));
    EXPECT_EQ(list[4], "/run/user/1000/discord-ipc-1");

    // No environment at all: only /tmp; "/" alone leaves nothing to use.
    EXPECT_EQ(dipc::socketCandidates(dipc::Platform::Unix, nullptr).size(), 10u);
    // TMP set to "/" is skipped, so TEMP gives the first base.
    EXPECT_EQ(DiscordUnixList({{"TMP", "/"}, {"TEMP", "/var/tmp"}})[0], "/var/tmp/discord-ipc-0");

    // The Windows list ignores the environment: the named pipes discord-ipc-0 through -9.
    list = dipc::socketCandidates(dipc::Platform::Windows, nullptr);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[9], "\\\\.\\pipe\\discord-ipc-9");
}

// A listening Unix socket in the test's folder; the channel connects to it
// and the test accepts on the same thread.
class DiscordSocketChannel : public TempDirTest
{
protected:
    // Binds a new stream socket at path with a backlog of 2. The copy leaves room for the final
    // NUL of sun_path, and a failed bind or listen is reported but the descriptor is still
    // returned.
    int Listen(const std::string &path)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0) << path;
        EXPECT_EQ(listen(fd, 2), 0);
        return fd;
    }
    // The channel connected to a listener here, and the accepted other end.
    std::unique_ptr<dipc::Transport> Connected(int &listener, int &peer)
    {
        const std::string path = Path("discord-ipc-0");
        listener = Listen(path);
        std::unique_ptr<dipc::Transport> channel = dipc::connectTransport(path);
        // The connection completes against the backlog before accept() runs, which is why one
        // thread can both connect and accept. accept() is skipped when connecting failed.
        if (channel)
            peer = accept(listener, nullptr, nullptr);
        return channel;
    }
};

TEST_F(DiscordSocketChannel, ReadsTimeOutWithNothingAndFailAtTheEndOfTheStream)
{
    int listener = -1, peer = -1;
    std::unique_ptr<dipc::Transport> channel = Connected(listener, peer);
    ASSERT_NE(channel, nullptr);
    ASSERT_GE(peer, 0);

    char buffer[64];
    // With nothing sent, a read with a 20 ms time-out returns 0 rather than blocking or reporting
    // an error.
    EXPECT_EQ(channel->read(buffer, sizeof buffer, 20), 0);
    const std::string frame = dipc::encodeFrame(1, "{}");
    ASSERT_TRUE(channel->write(frame.data(), frame.size(), 100));
    char got[16] = {};
    // The 10-byte frame fits in got, and one recv is expected to return it whole.
    ASSERT_EQ(recv(peer, got, sizeof got, 0), (ssize_t)frame.size());
    EXPECT_EQ(std::string(got, frame.size()), frame);
    ASSERT_EQ(send(peer, "hello", 5, 0), 5);
    ASSERT_EQ(channel->read(buffer, sizeof buffer, 100), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    close(peer);
    // After the peer closes, read returns -1 for end of stream, which is distinct from the 0 of a
    // time-out.
    EXPECT_EQ(channel->read(buffer, sizeof buffer, 100), -1);
    EXPECT_FALSE(channel->write(frame.data(), frame.size(), 100)) << "no SIGPIPE, a failed write";
    close(listener);
}

TEST_F(DiscordSocketChannel, AWriteThatCannotLeaveWithinItsTimeOutFails)
{
    int listener = -1, peer = -1;
    std::unique_ptr<dipc::Transport> channel = Connected(listener, peer);
    ASSERT_NE(channel, nullptr);
    ASSERT_GE(peer, 0);
    // The peer reads nothing: some megabytes fill every buffer on the way.
    const std::string big(8 << 20, 'x');
    EXPECT_FALSE(channel->write(big.data(), big.size(), 50));
    close(peer);
    close(listener);
}

TEST_F(DiscordSocketChannel, MissingTooLongAndNonSocketPathsDoNotOpen)
{
    // Nothing listens at this path yet. The empty path and the path longer than sun_path are
    // refused rather than truncated, and a plain file cannot be connected to.
    EXPECT_EQ(dipc::connectTransport(Path("discord-ipc-0")), nullptr);
    EXPECT_EQ(dipc::connectTransport(""), nullptr);
    const std::string tooLong = "/tmp/" + std::string(sizeof(sockaddr_un::sun_path), 'd');
    EXPECT_EQ(dipc::connectTransport(tooLong), nullptr);
    WriteFile(Path("plain"), "not a socket");
    EXPECT_EQ(dipc::connectTransport(Path("plain")), nullptr);
}

}  // namespace
