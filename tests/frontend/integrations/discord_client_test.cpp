// The Discord client worker against a fake Discord listening on a Unix socket
// in the test's folder: handshake, READY, activity commands and their nonces,
// the rate limit, ERROR fallbacks, close codes, reconnection, pings, a silent
// peer, and the three ways of stopping. The rate limiter alone runs on
// chosen clock values.
#include "integrations/discord_client.h"
#include "integrations/discord_ipc.h"
#include "tests/frontend/integrations/discord_test_peer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace dcl = cx::discord;

// One SET_ACTIVITY the peer received.
struct DiscordSentCommand {
    // The activity object exactly as parseSetActivity cut it from the command, compared verbatim
    // with DiscordActivity strings; the clearing command sent on stop shows here as the text null.
    std::string activity;
    // The client numbers its commands cx1, cx2 and so on, continuing across reconnections, while
    // the clearing command on stop carries cxclear.
    std::string nonce;
    // The peer's count of the connection the frame arrived on; the reconnection test expects 3
    // after one answered and one silent handshake.
    int connection = 0;
};

// Walks every OpFrame the peer received, in order, and keeps only those parseSetActivity accepts,
// so handshakes, pongs and other events never count as commands.
std::vector<DiscordSentCommand> DiscordCommands(const discordtest::Peer &peer)
{
    std::vector<DiscordSentCommand> out;
    for (const discordtest::PeerFrame &frame : peer.frames(dcl::OpFrame)) {
        DiscordSentCommand command;
        command.connection = frame.connection;
        if (discordtest::parseSetActivity(frame.payload, command.activity, command.nonce))
            out.push_back(command);
    }
    return out;
}

// A distinct small activity per number, so a test can tell which of several queued activities went
// out: 5 gives {"type":0,"details":"game 5"}.
std::string DiscordActivity(int n)
{
    return "{\"type\":0,\"details\":\"game " + std::to_string(n) + "\"}";
}

// Each test gets a peer listening at discord-ipc-0 in its own folder and a client that is not yet
// started; tests may change options before calling start.
class DiscordClientThreads : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        peer = std::make_unique<discordtest::Peer>(Path("discord-ipc-0"));
        options.appId = "123";
        options.pid = 4242;
        // missing-0 names nothing in the folder, so the client has to get past an absent endpoint
        // before it reaches the peer.
        options.endpoints = {Path("missing-0"), Path("discord-ipc-0")};
        // A short retry pause keeps reconnection tests quick; tests that must see a single
        // connection raise it to 30 s.
        options.retrySeconds = 0.2;
        // 100 commands a second is far above what any test sends, so only the rate-limit test,
        // which lowers it, ever waits for a slot.
        options.rateCount = 100;
        options.rateWindowSeconds = 1.0;
        // A silent peer is given up after twice this, about one second, which the silent-peer test
        // measures.
        options.ioTimeoutMs = 500;
    }
    void TearDown() override
    {
        // The client goes first, so its worker stops while the peer is still listening.
        client.reset();
        peer.reset();
        TempDirTest::TearDown();
    }

    size_t Commands() const { return DiscordCommands(*peer).size(); }
    // peer->waitUntil re-evaluates the condition, so the received frames are parsed afresh on each
    // check.
    bool WaitCommands(size_t count) const
    {
        return peer->waitUntil([&] { return Commands() >= count; });
    }
    bool WaitStatus(int status) const
    {
        return peer->waitUntil([&] { return client->status() == status; });
    }

    std::unique_ptr<discordtest::Peer> peer;
    std::unique_ptr<dcl::Client> client = std::make_unique<dcl::Client>();
    dcl::Client::Options options;
};

// Two grants per 10 s: grants at 100 and 104 fill the window, 105 is refused, and each later grant
// waits for the oldest one to reach a full window of age.
TEST(DiscordRateLimiter, GrantsAtMostTheCountWithinTheSlidingWindow)
{
    dcl::RateLimiter limiter;
    limiter.maxCount = 2;
    limiter.windowSeconds = 10.0;
    // An empty limiter never asks for a wait.
    EXPECT_EQ(limiter.waitSeconds(100.0), 0.0);
    EXPECT_TRUE(limiter.tryAcquire(100.0));
    EXPECT_TRUE(limiter.tryAcquire(104.0));
    EXPECT_FALSE(limiter.tryAcquire(105.0));
    // The oldest grant at 100 frees at 100 + 10 = 110, which is 5 s after 105.
    EXPECT_DOUBLE_EQ(limiter.waitSeconds(105.0), 5.0);
    // A grant exactly one window old no longer counts.
    EXPECT_TRUE(limiter.tryAcquire(110.0));
    // At 113.9 the grants at 104 and 110 are both still inside the window.
    EXPECT_FALSE(limiter.tryAcquire(113.9));
    // The grant at 104 frees at 114, 1 s after 113.
    EXPECT_DOUBLE_EQ(limiter.waitSeconds(113.0), 1.0);
    EXPECT_TRUE(limiter.tryAcquire(114.0));
}

// The pid and nonce are written as given and the activity text goes in unquoted; an empty activity
// becomes JSON null, the form used to clear the presence.
TEST(DiscordRateLimiter, TheCommandTextCarriesPidActivityAndNonce)
{
    EXPECT_EQ(dcl::setActivityPayload(7, "cx1", "{\"type\":0}"),
              "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":7,\"activity\":{\"type\":0}},\"nonce\":\"cx1\"}");
    EXPECT_EQ(dcl::setActivityPayload(0, "cxclear", ""),
              "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":0,\"activity\":null},\"nonce\":\"cxclear\"}");
}

TEST_F(DiscordClientThreads, ShakesHandsAndSendsTheActivitySetBeforeStartAfterReady)
{
    EXPECT_EQ(client->status(), dcl::Client::NotRunning);
    // The second argument is the fallback sent if Discord answers with an ERROR; empty means there
    // is none.
    client->setActivity(DiscordActivity(0), "");
    client->setActivity(DiscordActivity(1), ""); // only the newer one goes out
    client->start(options);
    EXPECT_TRUE(client->running());
    // A command only goes out after READY, so by now the handshake is done.
    ASSERT_TRUE(WaitCommands(1));
    const std::vector<discordtest::PeerFrame> handshakes = peer->frames(dcl::OpHandshake);
    ASSERT_EQ(handshakes.size(), 1u);
    // The handshake carries version 1 and options.appId as client_id.
    EXPECT_EQ(handshakes[0].payload, "{\"v\":1,\"client_id\":\"123\"}");
    EXPECT_EQ(client->status(), dcl::Client::Connected);
    const std::vector<DiscordSentCommand> commands = DiscordCommands(*peer);
    EXPECT_EQ(commands[0].activity, DiscordActivity(1));
    EXPECT_EQ(commands[0].nonce, "cx1");
    EXPECT_NE(peer->frames(dcl::OpFrame)[0].payload.find("\"pid\":4242,"), std::string::npos);
    // sent() is waited for separately, since the worker counts the command only after writing it.
    EXPECT_TRUE(peer->waitUntil([&] { return client->sent() == 1; }));
    EXPECT_EQ(client->lastSentJson(), DiscordActivity(1));

    // A second start changes nothing; the next activity gets the next nonce.
    client->start(options);
    client->setActivity(DiscordActivity(2), "");
    ASSERT_TRUE(WaitCommands(2));
    EXPECT_EQ(DiscordCommands(*peer)[1].nonce, "cx2");
    // The second start opened no new connection.
    EXPECT_EQ(peer->connections(), 1);
}

// With two slots per 2 s, commands 1 and 2 fill the window; 3, 4 and 5 queue, and when the first
// slot frees about 2 s later only 5, the newest, is sent.
TEST_F(DiscordClientThreads, TheRateLimitSendsOnlyTheNewestActivityWhenASlotFrees)
{
    options.rateCount = 2;
    options.rateWindowSeconds = 2.0;
    client->start(options);
    ASSERT_TRUE(WaitStatus(dcl::Client::Connected));
    const auto first = std::chrono::steady_clock::now();
    client->setActivity(DiscordActivity(1), "");
    ASSERT_TRUE(WaitCommands(1));
    client->setActivity(DiscordActivity(2), "");
    ASSERT_TRUE(WaitCommands(2));
    for (int n = 3; n <= 5; ++n)
        client->setActivity(DiscordActivity(n), "");
    ASSERT_TRUE(WaitCommands(3));
    // 1900 ms rather than 2000 leaves room for clock granularity around the window edge.
    EXPECT_GE(std::chrono::steady_clock::now() - first, std::chrono::milliseconds(1900));
    // The next sync point: a sixth activity comes after the fifth, nothing between.
    client->setActivity(DiscordActivity(6), "");
    ASSERT_TRUE(WaitCommands(4));
    const std::vector<DiscordSentCommand> commands = DiscordCommands(*peer);
    // Exactly four: activities 3 and 4 were replaced before a slot freed.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[2].activity, DiscordActivity(5));
    EXPECT_EQ(commands[3].activity, DiscordActivity(6));
}

TEST_F(DiscordClientThreads, AnErrorSendsTheFallbackOnceAndIsCounted)
{
    client->start(options);
    client->setActivity(DiscordActivity(1), DiscordActivity(101));
    ASSERT_TRUE(WaitCommands(1));
    // An ERROR naming nonce cx1 answers the first command, so the client sends its fallback,
    // activity 101.
    peer->send(dcl::OpFrame, "{\"cmd\":\"SET_ACTIVITY\",\"data\":{\"code\":4000},\"evt\":\"ERROR\",\"nonce\":\"cx1\"}");
    ASSERT_TRUE(WaitCommands(2));
    EXPECT_EQ(DiscordCommands(*peer)[1].activity, DiscordActivity(101));
    // An ERROR with no nonce is still counted, but the fallback was already used and nothing more
    // is sent.
    peer->send(dcl::OpFrame, "{\"evt\":\"ERROR\"}");
    ASSERT_TRUE(peer->waitUntil([&] { return client->errors() == 2; }));
    client->setActivity(DiscordActivity(2), "");
    ASSERT_TRUE(WaitCommands(3));
    const std::vector<DiscordSentCommand> commands = DiscordCommands(*peer);
    ASSERT_EQ(commands.size(), 3u) << "the fallback has no fallback of its own";
    EXPECT_EQ(commands[2].activity, DiscordActivity(2));
    EXPECT_EQ(client->errors(), 2u);
}

// Both variants run on a fresh client and peer, destroyed in the same order as TearDown.
TEST_F(DiscordClientThreads, CloseCode4000RefusesTheIdAndEndsWithoutAClearingCommand)
{
    for (bool duringHandshake : {true, false}) {
        SCOPED_TRACE(duringHandshake ? "during the handshake" : "while connected");
        client.reset();
        peer.reset();
        client = std::make_unique<dcl::Client>();
        peer = std::make_unique<discordtest::Peer>(Path("discord-ipc-0"));
        if (duringHandshake)
            peer->setAnswer(discordtest::Answer::Refuse);
        client->setActivity(DiscordActivity(1), "");
        client->start(options);
        if (!duringHandshake) {
            ASSERT_TRUE(WaitCommands(1));
            peer->send(dcl::OpClose, "{\"code\": 4000,\"message\":\"Invalid Client ID\"}");
        }
        ASSERT_TRUE(WaitStatus(dcl::Client::Refused));
        // The client itself closes the socket once it is refused.
        ASSERT_TRUE(peer->waitUntil([&] { return peer->closedByClient() == 1; }));
        client->stop(5000);
        EXPECT_FALSE(client->running());
        // Unlike a stop from Looking, a stop after a refusal keeps the Refused status.
        EXPECT_EQ(client->status(), dcl::Client::Refused);
        // No clearing command follows: a refused connection gets nothing more.
        EXPECT_EQ(Commands(), duringHandshake ? 0u : 1u);
        // Even with the 0.2 s retry pause, a refused id is never tried again.
        EXPECT_EQ(peer->connections(), 1) << "no further attempt";
    }
}

TEST_F(DiscordClientThreads, AnotherCloseCodeLooksAgainAndSendsTheActivityAgain)
{
    client->setActivity(DiscordActivity(1), "");
    client->start(options);
    ASSERT_TRUE(WaitCommands(1));
    // The next handshake goes unanswered, so the status stays "looking".
    peer->setAnswer(discordtest::Answer::Silent);
    // Code 1000 is not a refusal, so the client reconnects after its retry pause.
    peer->send(dcl::OpClose, "{\"code\":1000}");
    ASSERT_TRUE(peer->waitUntil([&] { return peer->frames(dcl::OpHandshake).size() == 2; }));
    EXPECT_EQ(client->status(), dcl::Client::Looking);
    peer->setAnswer(discordtest::Answer::Ready);
    // The silent one is given up after twice the I/O time-out; the third is answered.
    ASSERT_TRUE(WaitCommands(2));
    const std::vector<DiscordSentCommand> commands = DiscordCommands(*peer);
    EXPECT_EQ(commands[1].activity, DiscordActivity(1));
    // The nonce keeps counting from the first connection instead of restarting at cx1.
    EXPECT_EQ(commands[1].nonce, "cx2");
    // Connection 2 was the silent one, so the resend arrives on the third.
    EXPECT_EQ(commands[1].connection, 3);
    EXPECT_EQ(client->status(), dcl::Client::Connected);
}

TEST_F(DiscordClientThreads, ASilentPeerIsClosedAfterTwiceTheTimeOut)
{
    // A 30 s retry pause ensures only one connection is made within the test.
    options.retrySeconds = 30.0;
    peer->setAnswer(discordtest::Answer::Silent);
    const auto began = std::chrono::steady_clock::now();
    client->start(options);
    ASSERT_TRUE(peer->waitUntil([&] { return peer->closedByClient() == 1; }));
    // Twice the 500 ms time-out, less 50 ms for timer slack.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(950));
    EXPECT_TRUE(WaitStatus(dcl::Client::Looking));
    // Waiting out the retry pause, the worker still sees a stop.
    client->stop(5000);
    EXPECT_FALSE(client->running());
    // Stopped while looking, the status goes back to NotRunning.
    EXPECT_EQ(client->status(), dcl::Client::NotRunning);
    EXPECT_EQ(peer->connections(), 1);
}

TEST_F(DiscordClientThreads, PingsAreAnsweredWithTheirPayloadDuringTheHandshakeAndAfter)
{
    // The peer stays silent, so the test itself answers the handshake with READY before this
    // time-out ends.
    options.ioTimeoutMs = 3000; // a long READY wait: the test answers it itself
    peer->setAnswer(discordtest::Answer::Silent);
    client->start(options);
    ASSERT_TRUE(peer->waitUntil([&] { return peer->frames(dcl::OpHandshake).size() == 1; }));
    peer->send(dcl::OpPing, "{\"n\":1}");
    peer->send(dcl::OpFrame, "{\"evt\":\"READY\"}");
    ASSERT_TRUE(WaitStatus(dcl::Client::Connected));
    peer->send(dcl::OpPing, "{\"n\":2}");
    ASSERT_TRUE(peer->waitUntil([&] { return peer->frames(dcl::OpPong).size() == 2; }));
    const std::vector<discordtest::PeerFrame> pongs = peer->frames(dcl::OpPong);
    // Each pong repeats its ping's payload byte for byte.
    EXPECT_EQ(pongs[0].payload, "{\"n\":1}");
    EXPECT_EQ(pongs[1].payload, "{\"n\":2}");
}

TEST_F(DiscordClientThreads, MalformedFramesAreIgnoredAndAnOversizedOneDropsTheConnection)
{
    options.retrySeconds = 30.0;
    client->start(options);
    ASSERT_TRUE(WaitStatus(dcl::Client::Connected));
    peer->send(dcl::OpFrame, "not json at all");
    peer->send(dcl::OpFrame, "{\"evt\":");
    peer->send(dcl::OpFrame, "{\"evt\":\"DISPATCH\"}");
    // Opcode 9 is no opcode the client knows, and it is ignored like the malformed frames.
    peer->send(9, "{}");
    peer->send(dcl::OpPing, "{\"after\":1}"); // answered: the frames before changed nothing
    ASSERT_TRUE(peer->waitUntil([&] { return peer->frames(dcl::OpPong).size() == 1; }));
    EXPECT_EQ(client->status(), dcl::Client::Connected);
    EXPECT_EQ(peer->closedByClient(), 0);

    peer->send(dcl::OpFrame, std::string(70000, 'x')); // announces more than 64 KiB
    ASSERT_TRUE(peer->waitUntil([&] { return peer->closedByClient() == 1; }));
    // The worker closes the socket first and then says it is looking again.
    EXPECT_TRUE(WaitStatus(dcl::Client::Looking));
}

// A stop after a command was sent clears the presence with a null activity and resets what the
// client reports.
TEST_F(DiscordClientThreads, StoppingTakesBackWhatWasShownAndWritesNothingOtherwise)
{
    client->setActivity(DiscordActivity(1), "");
    client->start(options);
    ASSERT_TRUE(WaitCommands(1));
    ASSERT_TRUE(peer->waitUntil([&] { return client->sent() == 1; }));
    // A generous wait: what is checked is the ending, not its speed.
    client->stop(5000);
    EXPECT_FALSE(client->running());
    EXPECT_EQ(client->status(), dcl::Client::NotRunning);
    // The clearing command counts as sent, giving two, while lastSentJson becomes empty.
    EXPECT_EQ(client->sent(), 2u);
    EXPECT_EQ(client->lastSentJson(), "");
    ASSERT_TRUE(WaitCommands(2));
    const std::vector<DiscordSentCommand> commands = DiscordCommands(*peer);
    EXPECT_EQ(commands[1].activity, "null");
    EXPECT_EQ(commands[1].nonce, "cxclear");
    client->stop(250); // not running: returns at once

    // A client that has sent nothing on its connection: the stop writes nothing.
    client = std::make_unique<dcl::Client>();
    client->start(options);
    ASSERT_TRUE(peer->waitUntil([&] { return peer->frames(dcl::OpHandshake).size() == 2; }));
    ASSERT_TRUE(WaitStatus(dcl::Client::Connected));
    client->stop(5000);
    ASSERT_TRUE(peer->waitUntil([&] { return peer->closedByClient() == 2; }));
    // The new client's stop added no command: it had sent nothing on its connection.
    EXPECT_EQ(Commands(), 2u);
    EXPECT_EQ(peer->frames().size(), 4u); // two handshakes, two commands
}

TEST_F(DiscordClientThreads, AStopThatTimesOutLeavesAFreshClientThatStartsAgain)
{
    options.ioTimeoutMs = 3000;
    client->start(options);
    ASSERT_TRUE(WaitStatus(dcl::Client::Connected));
    // The peer stops reading and an activity larger than every socket buffer
    // keeps the worker in its write.
    peer->pauseReading(true);
    // A 4 MiB activity; the peer has stopped reading, so the write cannot complete.
    client->setActivity("{\"details\":\"" + std::string(4 << 20, 'x') + "\"}", "");
    // Unread data above 64 KiB shows the worker is already inside its write.
    ASSERT_TRUE(peer->waitUntil([&] { return peer->unreadBytes() > 64 * 1024; }));
    // The stop gives up after 250 ms while the worker is still blocked, yet the client reports
    // itself stopped with no sent commands.
    client->stop(250);
    EXPECT_FALSE(client->running());
    EXPECT_EQ(client->status(), dcl::Client::NotRunning);
    EXPECT_EQ(client->sent(), 0u);
    EXPECT_EQ(client->errors(), 0u);
    EXPECT_EQ(client->lastSentJson(), "");

    // The abandoned worker finishes or gives up its write and ends by itself.
    peer->pauseReading(false);
    ASSERT_TRUE(peer->waitUntil([&] { return peer->closedByClient() == 1; }));
    // The started client has a new worker whose nonces begin again at cx1.
    client->setActivity(DiscordActivity(7), "");
    client->start(options);
    // Finds the first command carrying activity 7 and requires that its nonce is cx1.
    ASSERT_TRUE(peer->waitUntil([&] {
        for (const DiscordSentCommand &command : DiscordCommands(*peer))
            if (command.activity == DiscordActivity(7))
                return command.nonce == "cx1";
        return false;
    }));
    EXPECT_EQ(client->status(), dcl::Client::Connected);
}

}  // namespace
