// The mock achievements session of the real program on jag_ball: a cheat
// that unlocks the fixture achievement and its negative control, the hashes
// and requests sent, the hardcore rules, scripted steps, and the failure
// texts of the final check, each through a headless run; and windowed runs
// whose window loop advances the session, one of them read back as a
// screenshot with the achievements window and the unlock toast.
#include "desktop/theme.h"
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"

#include <rc_hash.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

const std::string kRaFixtures = std::string(testpaths::kCoreTestData) + "/ra-mock";

std::string RaCart()
{
    return kHomebrew + "/jag_ball.j64";
}

// The cartridge's hash as rcheevos computes it for the console.
std::string RaCartHash()
{
    char hash[33] = {};
    if (!rc_hash_generate_from_file(hash, 17, RaCart().c_str()))
        return "";
    return hash;
}

class CorvaneRaMock : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        REQUIRE_HOMEBREW("jag_ball.j64");
    }
    // A headless run of 300 frames on the fixtures (or dir), in a fresh
    // data folder.
    toolrun::Output RunMock(const std::vector<std::string> &extra, const std::string &dir = kRaFixtures)
    {
        std::vector<std::string> args = {"--headless", "--data-dir", Path("data" + std::to_string(runs++)),
                                         "--frames",   "300",        "--ra-mock", dir, RaCart()};
        args.insert(args.end(), extra.begin(), extra.end());
        return toolrun::Run(testpaths::kCorvaneExe, args);
    }
    int runs = 0;
};

TEST_F(CorvaneRaMock, ACheatUnlocksTheAchievementAndTheRunReportsItsRequests)
{
    const std::string hash = RaCartHash();
    ASSERT_EQ(hash.size(), 32u);
    const toolrun::Output run =
        RunMock({"--ra-poke", "120:00001000:AB", "--ra-expect-unlock", "101", "--ra-expect-request", "login2",
                 "--ra-expect-request", "patch", "--ra-expect-hash", hash});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(run.HasErr("[ra-test] frame 120: core cheat \"00001000:AB\" on (negative control: 0 unlocks so far)"))
        << run.ErrText();
    EXPECT_EQ(run.ErrStarting("[ra] unlocked id=101 ").size(), 1u) << run.ErrText();
    const std::string ok = run.One("ra: OK");
    const std::string head = "ra: OK (1 unlock(s), game hash " + hash + ", ";
    EXPECT_EQ(ok.rfind(head, 0), 0u) << ok;
    EXPECT_NE(ok.find(" request(s): login2,gameid,patch,startsession,"), std::string::npos) << ok;
    EXPECT_EQ(ok.back(), ')') << ok;
}

TEST_F(CorvaneRaMock, WithoutTheCheatNothingUnlocks)
{
    const toolrun::Output quiet = RunMock({"--ra-expect-no-unlock", "101"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.ErrText();
    EXPECT_EQ(quiet.One("ra: OK").rfind("ra: OK (0 unlock(s), game hash ", 0), 0u) << quiet.One("ra: OK");

    const toolrun::Output control = RunMock({"--ra-expect-unlock", "101"});
    EXPECT_NE(control.exitCode, 0);
    EXPECT_TRUE(control.HasErr("headless: FAIL ra: achievement 101 did not unlock")) << control.ErrText();
    EXPECT_TRUE(control.ErrStarting("[ra] unlocked id=").empty());
}

TEST_F(CorvaneRaMock, TheHardcoreRulesHoldAtTheEnd)
{
    const struct {
        const char *name;
        std::vector<std::string> args;
    } cases[] = {
        {"hardcore", {"--ra-hardcore", "--ra-expect-hardcore"}},
        {"softcore", {"--ra-expect-softcore"}},
        {"blocked", {"--ra-hardcore", "--option", "corvane_pal=enabled", "--ra-expect-blocked"}},
        {"restart", {"--ra-step", "100:hardcore:on", "--ra-expect-reset", "1"}},
        {"cheat", {"--cheat", "00002000:01", "--ra-hardcore", "--ra-expect-notice", "Cheats disabled in hardcore mode"}},
    };
    for (const auto &c : cases) {
        const toolrun::Output run = RunMock(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.ErrText();
        EXPECT_EQ(run.One("ra: OK").rfind("ra: OK (", 0), 0u) << c.name << ": " << run.One("ra: OK");
    }
}

TEST_F(CorvaneRaMock, ALateSignInAndRamSteps)
{
    const toolrun::Output run = RunMock({"--ra-login-at", "60", "--ra-step", "30:poke:1000=5A", "--ra-step",
                                         "30:expect:1000=5A", "--ra-expect-request", "login2"});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(run.Has("ra-step: frame 30 RAM 0x001000 = 5A ok"));
    // The sign-in is the first request, and the game is identified after it.
    const std::string ok = run.One("ra: OK");
    EXPECT_NE(ok.find("request(s): login2,gameid,patch,startsession"), std::string::npos) << ok;
    // Nobody signed in before frame 60: the step at frame 30 saw the RAM,
    // not an achievement session.
    const toolrun::Output never = RunMock({"--ra-login-at", "1000", "--ra-expect-hash", "00"});
    EXPECT_NE(never.exitCode, 0);
    const std::vector<std::string> fail = never.ErrStarting("headless: FAIL ra: game hash 00 was never sent");
    ASSERT_EQ(fail.size(), 1u) << never.ErrText();
    EXPECT_EQ(fail[0].substr(fail[0].size() - 7), "(sent:)");
}

// A byte already at the watched value when the set becomes active would
// leave the achievement waiting for it to change back: a poke due before the
// game is loaded waits for the session, and one that never gets it fails.
TEST_F(CorvaneRaMock, APokeWaitsForTheGameToLoad)
{
    const toolrun::Output run =
        RunMock({"--ra-login-at", "100", "--ra-poke", "20:00001000:AB", "--ra-expect-unlock", "101"});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    const std::vector<std::string> poked = run.ErrStarting("[ra-test] frame ");
    ASSERT_EQ(poked.size(), 1u) << run.ErrText();
    unsigned frame = 0;
    ASSERT_EQ(sscanf(poked[0].c_str(), "[ra-test] frame %u:", &frame), 1) << poked[0];
    EXPECT_GT(frame, 100u) << poked[0];
    EXPECT_EQ(run.ErrStarting("[ra] unlocked id=101 ").size(), 1u) << run.ErrText();

    const toolrun::Output never = RunMock({"--ra-login-at", "1000", "--ra-poke", "20:00001000:AB"});
    EXPECT_EQ(never.exitCode, 1);
    EXPECT_TRUE(never.HasErr("headless: FAIL ra: poke at frame 20 [00001000:AB] never ran (the game was not "
                             "loaded, or too few --frames?)"))
        << never.ErrText();
    EXPECT_TRUE(never.ErrStarting("[ra-test] frame ").empty());
}

TEST_F(CorvaneRaMock, DashboardReadsStayConsistent)
{
    const toolrun::Output run = RunMock({"--ra-step", "150:ui:stress", "--ra-step", "200:ui:signout"});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(run.Has("ra-step: frame 150 concurrent dashboard reads complete"));
}

TEST_F(CorvaneRaMock, FailuresOfTheFinalCheck)
{
    const struct {
        const char *name;
        std::vector<std::string> args;
        const char *failure;
    } cases[] = {
        {"late step", {"--ra-step", "500:signout"}, "step at frame 500 [signout] never ran (too few --frames?)"},
        {"unknown", {"--ra-step", "10:x"}, "frame 10 [x]: unknown step"},
        {"bad poke", {"--ra-step", "10:poke:zz"}, "frame 10 [poke:zz]: bad ADDR=VV"},
        {"far expect", {"--ra-step", "10:expect:300000=00"}, "frame 10 [expect:300000=00]: RAM not readable"},
        {"wrong byte", {"--ra-step", "10:expect:1000=5A"}, "frame 10 [expect:1000=5A]: RAM 0x001000 is 00, expected 5A"},
        {"games", {"--ra-step", "10:games:list"}, "frame 10 [games:list]: unknown games step"},
        {"notice", {"--ra-expect-notice", "no such notice"}, "no notice containing \"no such notice\" was shown"},
    };
    for (const auto &c : cases) {
        const toolrun::Output run = RunMock(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.HasErr(std::string("headless: FAIL ra: ") + c.failure)) << c.name << "\n" << run.ErrText();
        EXPECT_TRUE(run.Starting("ra: OK").empty()) << c.name;
    }
}

TEST_F(CorvaneRaMock, TheGamesStepsFetchAndCountTheDashboard)
{
    const toolrun::Output run = RunMock({"--ra-step", "10:games:refresh", "--ra-step", "200:games:expect:6:4"});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(run.Has("ra-step: frame 200 games 6, with progress 4 ok")) << run.ErrText();
    const std::string ok = run.One("ra: OK");
    EXPECT_NE(ok.find("systemgames"), std::string::npos) << ok;
    EXPECT_NE(ok.find("allprogress"), std::string::npos) << ok;

    const struct {
        const char *name;
        std::vector<std::string> args;
        const char *failure;
    } cases[] = {
        {"wrong count", {"--ra-step", "10:games:refresh", "--ra-step", "200:games:expect:7:4"},
         "frame 200 [games:expect:7:4]: expected 7 games, have 6 ()"},
        {"in flight", {"--ra-step", "10:games:refresh", "--ra-step", "10:games:expect:6:4"},
         "frame 10 [games:expect:6:4]: the requests are still in flight"},
    };
    for (const auto &c : cases) {
        const toolrun::Output bad = RunMock(c.args);
        EXPECT_EQ(bad.exitCode, 1) << c.name;
        EXPECT_TRUE(bad.HasErr(std::string("headless: FAIL ra: ") + c.failure)) << c.name << "\n" << bad.ErrText();
    }
}

TEST_F(CorvaneRaMock, AMissingProgressFixtureKeepsBothConsolesGames)
{
    std::filesystem::create_directory(Path("noprogress"));
    for (const auto &entry : std::filesystem::directory_iterator(kRaFixtures))
        if (entry.path().filename() != "allprogress_77.json")
            std::filesystem::copy_file(entry.path(), std::filesystem::path(Path("noprogress")) / entry.path().filename());
    const toolrun::Output run =
        RunMock({"--ra-step", "10:games:refresh", "--ra-step", "200:games:expect:7:0"}, Path("noprogress"));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.HasErr("headless: FAIL ra: frame 200 [games:expect:7:0]: expected 7 games, have 6 "
                           "(progress: mock: no fixture)"))
        << run.ErrText();
}

TEST_F(CorvaneRaMock, AMissingFixtureFailsTheRunButAMissingPingDoesNot)
{
    std::filesystem::create_directory(Path("partial"));
    for (const char *name : {"login2.json", "gameid.json", "startsession.json"})
        std::filesystem::copy_file(kRaFixtures + "/" + name, Path("partial") + "/" + name);
    const toolrun::Output run = RunMock({}, Path("partial"));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.HasErr("headless: FAIL ra: the client made a request the fixtures do not answer: r=patch"))
        << run.ErrText();
    EXPECT_TRUE(run.HasErr("[ra-mock] no fixture for r=patch (looked in " + Path("partial") + ")"));
    // The passing runs above go without a ping fixture.
    EXPECT_FALSE(std::filesystem::exists(kRaFixtures + "/ping.json"));
}

TEST_F(CorvaneRaMock, CommandLineRefusals)
{
    const struct {
        std::vector<std::string> args;
        int code;
        const char *err;
    } cases[] = {
        {{"--ra-poke", ":FF"}, 2, "--ra-poke wants FRAME:CODE, got ':FF'"},
        {{"--ra-poke", "5"}, 2, "--ra-poke wants FRAME:CODE, got '5'"},
        {{"--ra-expect-unlock", "1"}, 1,
         "headless: FAIL ra: --ra-expect-*/--ra-poke given but the mock session is not running (--ra-mock missing "
         "or unreadable)"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--headless", "--data-dir", Path("data"), "--frames", "120", RaCart()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, args);
        EXPECT_EQ(run.exitCode, c.code) << c.args[0] << " " << c.args[1];
        EXPECT_TRUE(run.HasErr(c.err)) << run.ErrText();
    }
}

using CorvaneRaMockWindow = DisplayRunTest;

// The sign-in, the game's load and the unlock all travel through the window
// loop, which a slow build (sanitizers, a software renderer) runs far less
// often than the paced game: the poke waits for the load, and the run lasts
// long enough after it for the unlock to arrive.
TEST_F(CorvaneRaMockWindow, TheWindowLoopAdvancesTheSession)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const toolrun::Output run =
        toolrun::Run(testpaths::kCorvaneExe, {"--data-dir", Path("data"), "--ra-mock", kRaFixtures, RaCart(), "--ra-poke",
                                   "60:00001000:AB", "--screenshot", Path("shot.png"), "--screenshot-emu-frames", "900"});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    const std::vector<std::string> poked = run.ErrStarting("[ra-test] frame ");
    ASSERT_EQ(poked.size(), 1u) << run.ErrText();
    EXPECT_NE(poked[0].find(": core cheat \"00001000:AB\" on (negative control: 0 unlocks so far)"),
              std::string::npos)
        << poked[0];
    EXPECT_EQ(run.ErrStarting("[ra] unlocked id=101 ").size(), 1u) << run.ErrText();
    EXPECT_TRUE(std::filesystem::exists(Path("shot.png")));
}

// The window opened on "This game" and, once the cheat unlocked the
// achievement, its toast at the top right: the toast's gold accent is drawn
// there, and that corner differs from the same run without the cheat. The
// unlocked run takes its shot in the frame that first shows the toast in
// full, whatever the build's speed.
TEST_F(CorvaneRaMockWindow, TheUnlockToastShowsAtTheTopRight)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    auto shoot = [&](const std::string &name, const std::vector<std::string> &extra) {
        std::vector<std::string> args = {"--data-dir", Path("data-" + name), "--ra-mock", kRaFixtures, RaCart(),
                                         "--show-window", "ra-list", "--screenshot", Path(name + ".png")};
        args.insert(args.end(), extra.begin(), extra.end());
        return toolrun::Run(testpaths::kCorvaneExe, args);
    };
    const toolrun::Output unlocked = shoot("unlocked", {"--ra-poke", "60:00001000:AB", "--screenshot-on-unlock"});
    ASSERT_EQ(unlocked.exitCode, 0) << unlocked.ErrText();
    ASSERT_EQ(unlocked.ErrStarting("[ra] unlocked id=101 ").size(), 1u) << unlocked.ErrText();
    ASSERT_EQ(unlocked.ErrStarting("[ra] unlock notice shown: Achievement unlocked: ").size(), 1u)
        << unlocked.ErrText();
    EXPECT_TRUE(unlocked.ErrStarting("[shot]").empty()) << unlocked.ErrText();
    Screenshot shot, plain;
    ASSERT_TRUE(ReadScreenshot(Path("unlocked.png"), shot));
    ASSERT_LE((uint64_t)shot.width * shot.height, 1048576u);
    ASSERT_GE(shot.width, 400u);
    // The toast's column: at most 26 font sizes wide from the right edge, in
    // the top rows.
    const ShotArea corner{shot.width - 380, 0, shot.width, std::min(shot.height, 140u)};
    const cx::theme::Color gold = cx::theme::overlay().popupGold;
    auto goldPixels = [&](const Screenshot &s) {
        size_t n = 0;
        for (uint32_t y = corner.y0; y < corner.y1; ++y)
            for (uint32_t x = corner.x0; x < corner.x1; ++x)
                n += NearRgb(s.At(x, y), cx::theme::redOf(gold), cx::theme::greenOf(gold), cx::theme::blueOf(gold), 24);
        return n;
    };
    EXPECT_GT(goldPixels(shot), 100u) << "the unlock toast's gold accent";

    // The run without the cheat serves only the comparisons, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h): the run
    // with it takes its paths up to the unlock.
    if (!sanpass::RunsRepeats())
        return;
    const toolrun::Output quiet = shoot("quiet", {"--screenshot-emu-frames", "200"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.ErrText();
    EXPECT_TRUE(quiet.ErrStarting("[ra] unlock notice shown: ").empty()) << quiet.ErrText();
    ASSERT_TRUE(ReadScreenshot(Path("quiet.png"), plain));
    ASSERT_EQ(plain.width, shot.width);
    ASSERT_EQ(plain.height, shot.height);
    EXPECT_EQ(goldPixels(plain), 0u);
    EXPECT_GT(DifferingPixels(shot, plain, corner, 8), 1000u);
}

}  // namespace
