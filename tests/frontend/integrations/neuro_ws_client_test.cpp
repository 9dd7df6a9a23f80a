// The Neuro WebSocket client against the loopback test server: connecting,
// texts both ways byte for byte, pings, closes and drops with reconnection
// and growing delays, failed attempts that report no disconnect, the send
// rules, prompt stops in the middle of an attempt, server input that
// breaks the protocol, and floods of pings and messages. Every test runs the client's worker beside the
// server's thread.
#include "integrations/neuro_ws_client.h"

#include "tests/frontend/host/http_test_server.h"
#include "tests/frontend/integrations/ws_test_server.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using cx::neuro::WsClient;
using wstest::Handshake;

namespace {

// Generous bounds: they end a failing wait, and the ThreadSanitizer pass
// on a busy machine is many times slower than a normal run.
const int kClientWaitMs = 20000;

bool clientWaitFor(const std::function<bool()> &done, int timeoutMs = kClientWaitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The next event, waiting a bounded time for it.
bool clientNextEvent(WsClient &client, WsClient::Event &event, int timeoutMs = kClientWaitMs)
{
    return clientWaitFor([&] { return client.poll(event); }, timeoutMs);
}

// Distinct texts, so a reordered, repeated or cut one shows.
std::string clientPattern(size_t n, int seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)(32 + (i * 7 + (size_t)seed * 13 + i / 251) % 95);
    return s;
}

class NeuroWsClientThreads : public testing::Test
{
protected:
    // Starts the client on the server and takes its connected event.
    void Connect(const std::string &path = "/")
    {
        client.start(server.url(path));
        WsClient::Event event;
        ASSERT_TRUE(clientNextEvent(client, event)) << client.lastError();
        ASSERT_EQ(event.kind, WsClient::kEventConnected);
        ASSERT_EQ(client.state.load(), WsClient::kConnected);
        ASSERT_TRUE(server.waitHandshakes(1));
    }

    void ExpectNoEvent()
    {
        WsClient::Event event;
        EXPECT_FALSE(client.poll(event)) << "unexpected event " << event.kind << ": " << event.text;
    }

    wstest::Server server;
    WsClient client;
};

}  // namespace

TEST_F(NeuroWsClientThreads, TextsTravelBothWaysByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(Connect("/neuro?game=1"));
    const std::string head = server.requests().at(0);
    EXPECT_EQ(head.rfind("GET /neuro?game=1 HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos);

    const std::vector<std::string> out = {"{\"command\":\"startup\"}", "", clientPattern(200000, 1),
                                          "caf\xc3\xa9 \xe2\x9c\x93", clientPattern(70000, 2)};
    for (const std::string &text : out)
        client.send(text);
    ASSERT_TRUE(server.waitFrames(out.size()));
    const std::vector<wstest::ClientFrame> frames = server.frames();
    ASSERT_EQ(frames.size(), out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].opcode, 1);
        EXPECT_TRUE(frames[i].fin);
        EXPECT_TRUE(frames[i].masked);
        EXPECT_EQ(frames[i].payload, out[i]);
    }

    const std::vector<std::string> in = {"{\"command\":\"action\"}", clientPattern(300000, 3), ""};
    for (const std::string &text : in)
        server.sendText(text);
    for (const std::string &text : in) {
        WsClient::Event event;
        ASSERT_TRUE(clientNextEvent(client, event));
        EXPECT_EQ(event.kind, WsClient::kEventMessage);
        EXPECT_EQ(event.text, text);
    }
    ExpectNoEvent();
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(NeuroWsClientThreads, BytesRightAfterTheAnswerAreTheFirstMessage)
{
    server.setGreeting(wstest::serverFrame(0x81, "first") + wstest::serverFrame(0x01, "sec") +
                       wstest::serverFrame(0x80, "ond"));
    ASSERT_NO_FATAL_FAILURE(Connect());
    for (const char *text : {"first", "second"}) {
        WsClient::Event event;
        ASSERT_TRUE(clientNextEvent(client, event));
        EXPECT_EQ(event.kind, WsClient::kEventMessage);
        EXPECT_EQ(event.text, text);
    }
}

TEST_F(NeuroWsClientThreads, APingIsAnsweredWithAPongCarryingItsPayload)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    server.sendPing("are you there?");
    server.sendPing("");
    ASSERT_TRUE(server.waitFrames(2));
    const std::vector<wstest::ClientFrame> frames = server.frames();
    ASSERT_EQ(frames.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(frames[i].opcode, 0xA);
        EXPECT_TRUE(frames[i].masked);
        EXPECT_TRUE(frames[i].fin);
    }
    EXPECT_EQ(frames[0].payload, "are you there?");
    EXPECT_EQ(frames[1].payload, "");
    ExpectNoEvent();
    EXPECT_EQ(client.state.load(), WsClient::kConnected);
}

TEST_F(NeuroWsClientThreads, ACloseOrADropGivesOneDisconnectThenTheClientWaitsToRetry)
{
    struct Case {
        const char *name;
        bool close;
        const char *reason;
    };
    const Case cases[] = {
        {"close frame", true, "closed by the server (1001 going away)"},
        {"dropped socket", false, "the server dropped the connection"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wstest::Server peer;
        WsClient one;
        one.timing.retryFirstMs = 60000; // stays waiting until stopped
        one.start(peer.url());
        WsClient::Event event;
        ASSERT_TRUE(clientNextEvent(one, event));
        ASSERT_EQ(event.kind, WsClient::kEventConnected);
        ASSERT_TRUE(peer.waitHandshakes(1));
        if (c.close)
            peer.sendClose(1001, "going away");
        else
            peer.drop();
        ASSERT_TRUE(clientNextEvent(one, event));
        EXPECT_EQ(event.kind, WsClient::kEventDisconnected);
        EXPECT_EQ(event.text, c.reason);
        EXPECT_TRUE(clientWaitFor([&] { return one.retryDelayMs() == 60000; }));
        EXPECT_EQ(one.state.load(), WsClient::kWaitingToRetry);
        EXPECT_EQ(one.lastError(), c.reason);
        EXPECT_FALSE(one.poll(event)) << "one disconnect per connection";
        if (c.close) {
            // The close is answered with a close frame of the same code.
            ASSERT_TRUE(peer.waitFrames(1));
            const wstest::ClientFrame answer = peer.frames().at(0);
            EXPECT_EQ(answer.opcode, 0x8);
            EXPECT_TRUE(answer.masked);
            EXPECT_EQ(answer.payload, std::string("\x03\xe9", 2));
        }
        one.send("while waiting");
        one.stop();
        EXPECT_EQ(one.state.load(), WsClient::kStopped);
        EXPECT_EQ(one.lastError(), c.reason) << "stop keeps the last error";
        EXPECT_EQ(peer.connections(), 1);
    }
}

TEST_F(NeuroWsClientThreads, DelaysGrowOverFailedAttemptsAndRestartAfterAGoodConnection)
{
    client.timing.retryFirstMs = 40;
    client.timing.retryMaxMs = 160;
    server.setHandshake(Handshake::Refuse);
    client.start(server.url());
    ASSERT_TRUE(server.waitConnections(5));
    EXPECT_TRUE(clientWaitFor([&] { return client.retryDelayMs() == 160; }));
    EXPECT_EQ(client.lastError(), "the server refused the WebSocket upgrade: HTTP/1.1 403 Forbidden");
    ExpectNoEvent();

    server.setHandshake(Handshake::Accept);
    WsClient::Event event;
    ASSERT_TRUE(clientNextEvent(client, event));
    EXPECT_EQ(event.kind, WsClient::kEventConnected);
    EXPECT_EQ(client.lastError(), "") << "a good connection clears the last error";
    server.drop();
    ASSERT_TRUE(clientNextEvent(client, event));
    EXPECT_EQ(event.kind, WsClient::kEventDisconnected);
    EXPECT_TRUE(clientWaitFor([&] { return client.retryDelayMs() == 40; })) << client.retryDelayMs();
    ASSERT_TRUE(clientNextEvent(client, event)) << "reconnected by itself";
    EXPECT_EQ(event.kind, WsClient::kEventConnected);
    EXPECT_TRUE(server.waitHandshakes(2));
}

TEST_F(NeuroWsClientThreads, FailedAttemptsChangeOnlyStateAndLastError)
{
    httptest::RefusingPort refusing;
    struct Case {
        const char *name;
        Handshake handshake; // unused for the refusing port
        bool refusingPort;
        bool clientHangsUp;
        std::string error;
    };
    const Case cases[] = {
        {"no server", Handshake::Accept, true, false,
         "cannot connect to 127.0.0.1:" + std::to_string(refusing.port()) + ": Connection refused"},
        {"wrong accept", Handshake::WrongAccept, false, true, "the server answered with a wrong Sec-WebSocket-Accept"},
        {"not switching", Handshake::Refuse, false, false,
         "the server refused the WebSocket upgrade: HTTP/1.1 403 Forbidden"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wstest::Server peer;
        peer.setHandshake(c.handshake);
        WsClient one;
        one.timing.retryFirstMs = 60000;
        one.start(c.refusingPort ? "ws://127.0.0.1:" + std::to_string(refusing.port()) : peer.url());
        ASSERT_TRUE(clientWaitFor([&] { return one.state.load() == WsClient::kWaitingToRetry; }));
        EXPECT_EQ(one.lastError(), c.error);
        WsClient::Event event;
        EXPECT_FALSE(one.poll(event)) << "no event for a connection that never opened";
        if (c.clientHangsUp) {
            EXPECT_TRUE(peer.waitClientGone(1)) << "the client hung up";
        }
        one.stop();
        EXPECT_EQ(one.lastError(), c.error);
    }
}

TEST_F(NeuroWsClientThreads, TextsSentBeforeTheConnectionOpensAreNotSent)
{
    server.setHandshake(Handshake::Held);
    client.start(server.url());
    ASSERT_TRUE(server.waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(client.state.load(), WsClient::kConnecting);
    client.send("too early");
    server.release();
    WsClient::Event event;
    ASSERT_TRUE(clientNextEvent(client, event));
    ASSERT_EQ(event.kind, WsClient::kEventConnected);
    client.send("in time");
    ASSERT_TRUE(server.waitFrames(1));
    EXPECT_EQ(server.frames().at(0).payload, "in time");
}

TEST(NeuroWsClientQueueThreads, TextsBeyondFourMebibytesOfQueueAreDropped)
{
    // A small receive buffer keeps what the sockets hold far below the queue.
    wstest::Server server(16384);
    WsClient client;
    client.start(server.url());
    ASSERT_TRUE(server.waitHandshakes(1));
    ASSERT_TRUE(clientWaitFor([&] { return client.state.load() == WsClient::kConnected; }));
    client.send(std::string(WsClient::kMaxQueuedBytes + 1, 'x'));
    const std::string exactly = clientPattern(WsClient::kMaxQueuedBytes, 9);
    client.send(exactly);
    ASSERT_TRUE(server.waitFrames(1));
    EXPECT_EQ(server.frames().at(0).payload, exactly) << "one text of exactly 4 MiB fits an empty queue";

    // With the server no longer reading, the socket fills and the queue
    // with it: of 16 texts of nearly 1 MiB some are dropped, the rest
    // arrive whole and in order. Four such texts leave room for a short one.
    server.pauseReading(true);
    const size_t kTexts = 16, kSize = (1u << 20) - 100;
    for (size_t i = 0; i < kTexts; ++i)
        client.send(std::to_string(100 + i) + std::string(kSize - 3, 'q'));
    client.send("last");
    server.pauseReading(false);
    ASSERT_TRUE(server.waitUntil(
        [&] {
            const std::vector<wstest::ClientFrame> got = server.frames();
            return !got.empty() && got.back().payload == "last";
        },
        60000));
    const std::vector<wstest::ClientFrame> frames = server.frames();
    ASSERT_GE(frames.size(), 3u);
    const size_t arrived = frames.size() - 2;
    EXPECT_LT(arrived, kTexts);
    EXPECT_GE(arrived, 4u) << "a full queue's worth arrives";
    int previous = 0;
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        ASSERT_EQ(frames[i].payload.size(), kSize);
        const int index = std::stoi(frames[i].payload.substr(0, 3));
        EXPECT_GT(index, previous);
        previous = index;
    }
}

TEST_F(NeuroWsClientThreads, StopEndsAnAttemptHangingInHandshakeOrConnectPromptly)
{
    wstest::HangingPort hanging;
    for (bool inConnect : {false, true}) {
        SCOPED_TRACE(inConnect ? "connect" : "handshake");
        wstest::Server peer;
        peer.setHandshake(Handshake::Silent);
        WsClient one;
        one.timing.connectMs = 3600000;
        one.timing.handshakeMs = 3600000;
        one.start(inConnect ? "ws://127.0.0.1:" + std::to_string(hanging.port()) : peer.url());
        // The attempt is seen where it hangs: its connection request at the
        // port, or its upgrade request at the silent server.
        if (inConnect) {
            ASSERT_TRUE(hanging.waitAttempts(1)) << one.lastError();
        } else {
            ASSERT_TRUE(peer.waitUntil([&] { return peer.requests().size() == 1; }));
        }
        EXPECT_EQ(one.state.load(), WsClient::kConnecting) << one.lastError();
        // The stop runs beside the test, which waits for its end with the
        // usual bound, far below the attempt's own limits of an hour.
        std::atomic<bool> stopped{false};
        bounded::Thread stopper("the client's stop", [&] {
            one.stop();
            stopped.store(true);
        });
        const bool prompt = clientWaitFor([&] { return stopped.load(); });
        stopper.join();
        EXPECT_TRUE(prompt) << "stop waited for the attempt's own limits";
        EXPECT_EQ(one.state.load(), WsClient::kStopped);
        EXPECT_EQ(one.lastError(), "") << "a stop is no failure";
    }
}

TEST_F(NeuroWsClientThreads, StopEmptiesTheEventQueueAndTheDestructorStops)
{
    auto owned = std::make_unique<WsClient>();
    owned->start(server.url());
    ASSERT_TRUE(server.waitHandshakes(1));
    ASSERT_TRUE(clientWaitFor([&] { return owned->state.load() == WsClient::kConnected; }));
    server.sendText("unread");
    owned->stop();
    WsClient::Event event;
    EXPECT_FALSE(owned->poll(event)) << "stop empties the events";
    EXPECT_TRUE(server.waitClientGone(1));

    owned->start(server.url());
    ASSERT_TRUE(server.waitHandshakes(2));
    owned.reset();
    EXPECT_TRUE(server.waitClientGone(2)) << "the destructor closed the connection";
}

TEST_F(NeuroWsClientThreads, ServerInputThatBreaksTheProtocolDropsTheConnection)
{
    const uint8_t mask[4] = {9, 8, 7, 6};
    struct Case {
        const char *name;
        std::string bytes;
        const char *reason;
    };
    const Case cases[] = {
        {"binary", wstest::serverFrame(0x82, "bin"), "the server sent a binary message"},
        {"masked", wstest::serverFrame(0x81, "hidden", mask), "the server sent a masked frame"},
        {"reserved opcode", wstest::serverFrame(0x87, ""), "the server sent a frame with reserved opcode 7"},
        {"too large", wstest::serverFrame(0x81, std::string((1u << 20) + 1, 'z')),
         "the server sent a message larger than 1 MiB"},
        {"too large in fragments",
         wstest::serverFrame(0x01, std::string(1u << 20, 'y')) + wstest::serverFrame(0x80, "!"),
         "the server sent a message larger than 1 MiB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wstest::Server peer;
        WsClient one;
        one.timing.retryFirstMs = 60000;
        one.start(peer.url());
        WsClient::Event event;
        ASSERT_TRUE(clientNextEvent(one, event));
        ASSERT_EQ(event.kind, WsClient::kEventConnected);
        ASSERT_TRUE(peer.waitHandshakes(1));
        peer.sendText("before");
        peer.sendRaw(c.bytes);
        ASSERT_TRUE(clientNextEvent(one, event));
        EXPECT_EQ(event.kind, WsClient::kEventMessage);
        EXPECT_EQ(event.text, "before");
        ASSERT_TRUE(clientNextEvent(one, event));
        EXPECT_EQ(event.kind, WsClient::kEventDisconnected);
        EXPECT_EQ(event.text, c.reason);
        EXPECT_TRUE(peer.waitClientGone(1));
        EXPECT_FALSE(one.poll(event));
    }
}

// A server that floods the client: the client's memory stays within its
// bounds and the connection ends with a reason that names the flood.
TEST(NeuroWsClientFloodThreads, PingsFromAServerThatNeverReadsEndInADisconnectWithBoundedBuffers)
{
    // The server's small receive buffer and the client's socket hold a few
    // MiB of pongs at most; 96 000 pings of 125 bytes make 12 MiB of them.
    wstest::Server server(16384);
    WsClient client;
    client.timing.retryFirstMs = 60000;  // stays waiting until stopped
    client.start(server.url());
    WsClient::Event event;
    ASSERT_TRUE(clientNextEvent(client, event));
    ASSERT_EQ(event.kind, WsClient::kEventConnected);
    ASSERT_TRUE(server.waitHandshakes(1));
    server.pauseReading(true);
    const std::string ping = wstest::serverFrame(0x89, std::string(125, 'p'));
    std::string flood;
    flood.reserve(ping.size() * 96000);
    for (int i = 0; i < 96000; ++i)
        flood += ping;
    server.sendRaw(flood);

    ASSERT_TRUE(clientNextEvent(client, event, 60000)) << client.lastError();
    EXPECT_EQ(event.kind, WsClient::kEventDisconnected);
    EXPECT_EQ(event.text, WsClient::kReasonNotReading);
    EXPECT_EQ(client.lastError(), WsClient::kReasonNotReading);
    // The pongs filled the buffer to within one pong of its bound, never past it.
    EXPECT_LE(client.pendingPeak(), WsClient::kMaxPendingBytes);
    EXPECT_GT(client.pendingPeak(), WsClient::kMaxPendingBytes - 2 * ping.size());
    EXPECT_FALSE(client.poll(event)) << "one disconnect";
    client.stop();
}

TEST(NeuroWsClientFloodThreads, MessagesFasterThanTheGameTakesThemEndInADisconnectAndAReconnect)
{
    const struct {
        const char *name;
        size_t count, size;
        size_t kept;  // the messages queued before the drop
    } cases[] = {
        {"many short messages", 400, 10, WsClient::kMaxEvents},
        {"512 KiB messages", 20, 512u << 10, WsClient::kMaxEventBytes / (512u << 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        wstest::Server server;
        WsClient client;
        client.timing.retryFirstMs = 50;
        client.start(server.url());
        WsClient::Event event;
        ASSERT_TRUE(clientNextEvent(client, event));
        ASSERT_EQ(event.kind, WsClient::kEventConnected);
        ASSERT_TRUE(server.waitHandshakes(1));
        // Nothing is taken from the client while the server sends.
        std::string flood;
        for (size_t i = 0; i < c.count; ++i)
            flood += wstest::serverFrame(0x81, std::to_string(i % 10) + std::string(c.size - 1, 'm'));
        server.sendRaw(flood);
        // The wait before the next attempt is set once the connection has
        // dropped, and stays until a later one drops (the error text is
        // cleared as soon as the client connects again).
        ASSERT_TRUE(clientWaitFor([&] { return client.retryDelayMs() == 50; })) << client.lastError();

        size_t messages = 0, bytes = 0;
        bool disconnected = false;
        while (!disconnected && clientNextEvent(client, event)) {
            if (event.kind == WsClient::kEventMessage) {
                EXPECT_EQ(event.text.size(), c.size);
                EXPECT_EQ(event.text[0], (char)('0' + messages % 10)) << "in order";
                ++messages;
                bytes += event.text.size();
            } else {
                ASSERT_EQ(event.kind, WsClient::kEventDisconnected);
                EXPECT_EQ(event.text, WsClient::kReasonTooFast);
                disconnected = true;
            }
        }
        EXPECT_TRUE(disconnected);
        EXPECT_EQ(messages, c.kept);
        EXPECT_LE(bytes, WsClient::kMaxEventBytes);
        // The drop counts as a connection that had opened: the first wait,
        // then a new connection.
        ASSERT_TRUE(server.waitHandshakes(2));
        ASSERT_TRUE(clientNextEvent(client, event));
        EXPECT_EQ(event.kind, WsClient::kEventConnected);
        client.stop();
    }
}
