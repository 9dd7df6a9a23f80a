// The program with its window and the real core shows the game on a fake
// Discord: XDG_RUNTIME_DIR points at the test's folder, where the fake
// listens as discord-ipc-0, so the real Discord of the machine is never
// reached. The handshake carries the configured id, the activity names the
// game, and SIGTERM ends the program after it took the activity back.
#include "tests/frontend/integrations/discord_test_peer.h"
#include "tests/support/env_var.h"
#include "tests/support/homebrew.h"
#include "tests/tools/background_run.h"
#include "tests/tools/display_run_test.h"

#include "integrations/discord_ipc.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include "tests/support/test_paths.h"

namespace {

using CorvaneDiscord = DisplayRunTest;

TEST_F(CorvaneDiscord, TheGameIsShownOnDiscordAndTakenBackAtTheEnd)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    ScopedEnvVar runtime("XDG_RUNTIME_DIR", dir.c_str());
    discordtest::Peer peer(Path("discord-ipc-0"));
    const std::string data = Path("data");
    std::filesystem::create_directories(data);
    WriteFile(data + "/config.ini", "discord.app_id=123\n");

    toolrun::Background run(testpaths::kCorvaneExe, {"--data-dir", data, kHomebrew + "/jag_ball.j64"}, Path("out.txt"),
                            Path("err.txt"));
    ASSERT_GT(run.pid, 0);
    // The first activity may still show the library; the game's follows.
    std::string activity, nonce, details, state;
    const auto gameShown = [&] {
        for (const discordtest::PeerFrame &frame : peer.frames(cx::discord::OpFrame))
            if (discordtest::parseSetActivity(frame.payload, activity, nonce) &&
                cx::discord::jsonFindString(activity, "details", details) && details == "jag ball")
                return true;
        return false;
    };
    ASSERT_TRUE(peer.waitUntil(gameShown, 60000)) << ReadFile(Path("err.txt"));
    const std::vector<discordtest::PeerFrame> handshakes = peer.frames(cx::discord::OpHandshake);
    ASSERT_EQ(handshakes.size(), 1u);
    EXPECT_EQ(handshakes[0].payload, "{\"v\":1,\"client_id\":\"123\"}");
    ASSERT_TRUE(cx::discord::jsonFindString(activity, "state", state)) << activity;
    EXPECT_EQ(state, "Atari Jaguar");

    EXPECT_EQ(run.signalAndWait(SIGTERM), 0) << ReadFile(Path("err.txt"));
    ASSERT_TRUE(peer.waitUntil([&] { return peer.closedByClient() == 1; }));
    bool cleared = false;
    for (const discordtest::PeerFrame &frame : peer.frames(cx::discord::OpFrame))
        if (discordtest::parseSetActivity(frame.payload, activity, nonce) && nonce == "cxclear")
            cleared = activity == "null";
    EXPECT_TRUE(cleared);
}

}  // namespace
