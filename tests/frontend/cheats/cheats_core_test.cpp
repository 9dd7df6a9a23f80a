// The cheat hooks of the application against the scripted core: game keys,
// the command-line cheats at each load, the hardcore rule and its notices,
// batches carried to the core (stale ones dropped) and the headless RAM
// check.
#include "cheats/cheats.h"
#include "shell/app.h"
#include "shell/cli.h"

#include "tests/frontend/achievements/ach_hardcore_state.h"
#include "tests/frontend/cheats/cheat_manager_fixture.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The CRC the scripted core reports for the cartridge; the game key "crc-1234abcd" is derived from
// it.
const uint32_t kHookCartCrc = 0x1234ABCD;

// The texts of the App's on-screen notices, oldest first.
std::vector<std::string> HookToasts(const cx::App &app)
{
    std::vector<std::string> out;
    for (const auto &notice : app.notices)
        out.push_back(notice.text);
    return out;
}

// Exact match against whole lines.
bool HookHas(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Counts the core calls that set a cheat, ignoring resets.
size_t HookSetCalls()
{
    size_t n = 0;
    for (const std::string &call : scripted::record().cheatCalls)
        n += call.rfind("set ", 0) == 0;
    return n;
}

class CheatHooks : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // Every opened cartridge reports this CRC.
        scripted::script().contentCrc = kHookCartCrc;
        // 0x200000 zeroed bytes of main RAM; any address from 0x200000 up counts as not readable.
        scripted::record().systemRam.assign(0x200000, 0);
    }
    void TearDown() override
    {
        // g_openLastDir is a global that outlives the App, so it is cleared between tests.
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    // A headless App (inline unless threaded) with the cheat hooks wired
    // from args; stderr of the start-up is dropped.
    void Start(cx::App &app, const cx::CliArgs &args, bool threaded = false)
    {
        if (threaded)
            ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
        else
            ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        // Messages printed during start-up are captured and discarded.
        testing::internal::CaptureStderr();
        cx::cheatsInit(app, args);
        testing::internal::GetCapturedStderr();
    }

    // Opens the cartridge and returns what went to stderr.
    std::string Open(cx::App &app)
    {
        const std::string path = cartridge("Game.j64");
        testing::internal::CaptureStderr();
        const bool opened = app.openContent(path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(opened) << err;
        return err;
    }

    static void Stop(cx::App &app)
    {
        // The cheat hooks are shut down before the emulation thread, which is stopped only if it
        // is running.
        cx::cheatsShutdown(app);
        if (app.emu.active())
            app.stopEmuThread();
    }
};

TEST(CheatGameKey, FromCrcTitleOrContentPath)
{
    struct Case {
        uint32_t crc;
        const char *title, *file, *key;
    } const cases[] = {
        {0x00ABCDEF, "Zoop", "/games/zoop.j64", "crc-00abcdef"},
        {0xFFFFFFFF, "", "", "crc-ffffffff"},
        {0, "", "/games/My Game.j64", "file-games-my-game-j64"},
        {0, "", "", "file-unnamed"},
        {0, "", "/...", "file-unnamed"},
        {0, "Iron Soldier", "/x.cof", "title-iron-soldier"},
        {0, "!!", "/x.cof", "title-unnamed"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::cheatGameKey(c.crc, c.title, c.file), c.key) << c.title << " " << c.file;
}

TEST(CheatHookBatch, ARefusedOnceStepLeavesTheOtherSteps)
{
    scripted::reset();
    scripted::record().systemRam.assign(0x200000, 0);
    std::vector<cx::CheatOp> batch(4);
    batch[0].reset = true;
    batch[1].once = true;
    // Steps run in order: reset, a once step outside RAM, an enabled cheat at index 3, and a once
    // step at 0x1FFFFF, the last byte of RAM.
    batch[1].code = "00300000:01";  // outside main RAM
    batch[2].index = 3;
    batch[2].enabled = true;
    batch[2].code = "00001000:AB";
    batch[3].once = true;
    batch[3].code = "001FFFFF:7E";
    testing::internal::CaptureStderr();
    cx::applyCheatBatch(batch);
    // The refused once step prints one line, and the steps after it still run.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cheats: apply once rejected (invalid RAM code)\n");
    const std::vector<std::string> calls = {"reset", "set 3 1 00001000:AB"};
    EXPECT_EQ(scripted::record().cheatCalls, calls);
    ASSERT_EQ(scripted::record().busWrites.size(), 1u);
    // A once step is a direct bus write that lands in RAM, while an enabled cheat becomes a "set
    // index enabled code" call to the core.
    EXPECT_EQ(scripted::record().busWrites[0], (std::array<uint32_t, 3>{0x1FFFFF, 0x7E, 1}));
    EXPECT_EQ(scripted::record().systemRam[0x1FFFFF], 0x7E);
    scripted::reset();
}

TEST_F(CheatHooks, StartUpWiresTheFoldersAndTheStore)
{
    cx::App app;
    cx::CliArgs args;
    args.cheatsDir = Path("extra");
    Start(app, args);
    const std::string data = app.paths.dataDir;
    // The games and community folders sit under the data folder; the --cheats-dir folder comes
    // first in the library, ahead of data/cheats.
    EXPECT_EQ(app.cheats.gamesDir, data + "cheats/games/");
    EXPECT_EQ(app.cheatStore.dir, data + "cheats/community/");
    EXPECT_EQ(app.cheats.communityDir, data + "cheats/community/packs");
    ASSERT_GE(app.cheats.libraryDirs.size(), 2u);
    EXPECT_EQ(app.cheats.libraryDirs[0], Path("extra"));
    EXPECT_EQ(app.cheats.libraryDirs[1], data + "cheats/");
    EXPECT_TRUE(app.cheats.sink && app.cheats.blocked && app.cheats.message);
    EXPECT_TRUE(app.achievements.hardcoreHook);
    EXPECT_TRUE(app.cheatStore.fetch && app.cheatStore.post && app.cheatStore.notify);

    // The user folder is saved in the config and inserted at index 1, ahead of data/cheats; an
    // empty folder removes it again.
    cx::cheatsSetUserDir(app, Path("mine"));
    EXPECT_EQ(app.config.get("cheats.dir"), Path("mine"));
    ASSERT_GE(app.cheats.libraryDirs.size(), 3u);
    EXPECT_EQ(app.cheats.libraryDirs[1], Path("mine"));
    cx::cheatsSetUserDir(app, "");
    EXPECT_EQ(app.config.get("cheats.dir"), "");
    EXPECT_FALSE(HookHas(app.cheats.libraryDirs, Path("mine")));
    EXPECT_EQ(app.cheats.libraryDirs[1], data + "cheats/");
    Stop(app);
}

TEST_F(CheatHooks, ManagerMessagesGoToStderrAndAnAmberToast)
{
    cx::App app;
    Start(app, cx::CliArgs());
    testing::internal::CaptureStderr();
    app.cheats.message("cheat file unreadable");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cheat file unreadable\n"), std::string::npos);
    ASSERT_FALSE(app.notices.empty());
    EXPECT_EQ(app.notices.back().text, "cheat file unreadable");
    // Manager messages are kind 2 and last 5 s, while store notices are kind 1 and last 4 s.
    EXPECT_EQ(app.notices.back().kind, 2);
    EXPECT_DOUBLE_EQ(app.notices.back().duration, 5.0);
    app.cheatStore.notify("pack installed");
    EXPECT_EQ(app.notices.back().kind, 1);
    EXPECT_DOUBLE_EQ(app.notices.back().duration, 4.0);
    Stop(app);
}

TEST_F(CheatHooks, CommandLineCodesReachEveryLoadAndOnceCodesOnlyTheFirst)
{
    cx::App app;
    cx::CliArgs args;
    args.cheats = {"00007D3D:05"};
    args.cheatOnce = {"00001000:CD"};
    Start(app, args);
    Open(app);
    EXPECT_EQ(app.cheats.game.key, "crc-1234abcd");
    ASSERT_EQ(app.cheats.users.size(), 1u);
    EXPECT_EQ(app.cheats.users[0].desc, "Command line");
    // A --cheat code reaches the core as an enabled cheat at index 10000.
    EXPECT_TRUE(HookHas(scripted::record().cheatCalls, "set 10000 1 00007D3D:05"));
    // The once code is written to RAM with a single bus write on the first load.
    EXPECT_EQ(scripted::record().systemRam[0x1000], 0xCD);
    EXPECT_EQ(scripted::record().busWrites.size(), 1u);
    EXPECT_TRUE(HookHas(HookToasts(app), "1 cheat on"));

    // RAM is cleared so that a second write of the once code would show.
    scripted::record().systemRam[0x1000] = 0;
    scripted::record().cheatCalls.clear();
    Open(app);
    EXPECT_EQ(scripted::record().systemRam[0x1000], 0) << "the once code served the first load only";
    EXPECT_EQ(scripted::record().busWrites.size(), 1u);
    EXPECT_TRUE(HookHas(scripted::record().cheatCalls, "set 10000 1 00007D3D:05"));
    EXPECT_EQ(app.cheats.users.size(), 1u) << "re-enabled, not added twice";

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    cx::CliArgs check;
    // The --cheat code only went to the core's list, so the address still reads 0 and the check
    // passes with its ok line on stdout.
    check.expectRam = {{0x7D3D, 0}};
    EXPECT_TRUE(cx::cheatsHeadlessCheck(app, check));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "RAM 0x007D3D = 00 ok\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Stop(app);
}

TEST_F(CheatHooks, RejectedOptionsPrintTheirLinesAndFailTheCheck)
{
    struct Case {
        const char *name;
        std::function<void(cx::CliArgs &)> ask;
        // Each rejected option prints its line while the cartridge opens, and the headless check
        // then fails with the same general line even when no RAM is expected; the "code" case
        // checks only the prefix before the reason, and non-UTF-8 bytes are printed as given.
        const char *line;
    } const cases[] = {
        {"set", [](cx::CliArgs &a) { a.cheatSet = "nosuch"; }, "cheats: no cheat set named 'nosuch' in the library\n"},
        {"on", [](cx::CliArgs &a) { a.cheatOn = {"lives"}; }, "cheats: no usable cheat 'lives' in the selected set\n"},
        {"code", [](cx::CliArgs &a) { a.cheats = {""}; }, "cheats: --cheat '': "},
        {"once", [](cx::CliArgs &a) { a.cheatOnce = {"00300000:01"}; },
         "cheats: --cheat-once refused invalid RAM code\n"},
        {"non-utf8", [](cx::CliArgs &a) { a.cheatSet = "\xff\xfe"; }, "cheats: no cheat set named '\xff\xfe' in"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cx::App app;
        cx::CliArgs args;
        c.ask(args);
        Start(app, args);
        const std::string err = Open(app);
        EXPECT_NE(err.find(c.line), std::string::npos) << err;

        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(cx::cheatsHeadlessCheck(app, cx::CliArgs()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "headless: FAIL a cheat command-line option was rejected\n");
        Stop(app);
        // The host is reset so that every case starts from a clean core.
        resetHost();
    }
}

TEST_F(CheatHooks, AThousandCommandLineCodesEndWithoutACrash)
{
    cx::App app;
    cx::CliArgs args;
    for (uint32_t i = 0; i < 1000; ++i)
        args.cheats.push_back(cheat_test::ByteCode(0x2000 + i, i));
    Start(app, args);
    Open(app);
    EXPECT_EQ(app.cheats.game.key, "crc-1234abcd");
    // Each code becomes its own user entry, and all of them are enabled.
    EXPECT_EQ(app.cheats.users.size(), 1000u);
    EXPECT_EQ(app.cheats.enabledCount(), 1000u);
    // The core's last batch (from its last reset on) holds every code, each
    // once.
    const std::vector<std::string> &calls = scripted::record().cheatCalls;
    // Only the calls after the last reset make up the batch the core holds now.
    const auto reset = std::find(calls.rbegin(), calls.rend(), "reset");
    ASSERT_NE(reset, calls.rend());
    std::vector<std::string> reached;
    for (auto call = reset.base(); call != calls.end(); ++call) {
        ASSERT_EQ(call->rfind("set ", 0), 0u) << *call;
        // The code is the text after the last space of the "set" call.
        reached.push_back(call->substr(call->rfind(' ') + 1));
    }
    EXPECT_EQ(reached.size(), 1000u);
    std::vector<std::string> given = args.cheats;
    std::sort(reached.begin(), reached.end());
    std::sort(given.begin(), given.end());
    // Sorting means order is not checked, only that each code arrives exactly once.
    EXPECT_EQ(reached, given);
    Stop(app);
}

TEST_F(CheatHooks, HeadlessRamCheckLines)
{
    cx::App app;
    Start(app, cx::CliArgs());
    scripted::record().systemRam[0x1000] = 0xAB;
    struct Case {
        uint32_t address;
        uint8_t value;
        bool ok;
        const char *out, *err;
    } const cases[] = {
        {0x1000, 0xAB, true, "RAM 0x001000 = AB ok\n", ""},
        {0x1000, 0xAC, false, "", "headless: FAIL ram 0x001000 is AB, expected AC\n"},
        {0x1FFFFF, 0x00, true, "RAM 0x1FFFFF = 00 ok\n", ""},
        {0x200000, 0x00, false, "", "headless: FAIL ram 0x200000 is not readable\n"},
        {0x300000, 0x00, false, "", "headless: FAIL ram 0x300000 is not readable\n"},
    };
    for (const Case &c : cases) {
        cx::CliArgs args;
        args.expectRam = {{c.address, c.value}};
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(cx::cheatsHeadlessCheck(app, args), c.ok) << c.address;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    }
    // With no RAM at all, even a low address is not readable.
    scripted::record().systemRam.clear();
    cx::CliArgs args;
    args.expectRam = {{0x10, 0}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cx::cheatsHeadlessCheck(app, args));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "headless: FAIL ram 0x000010 is not readable\n");
    Stop(app);
}

TEST_F(CheatHooks, HardcoreHookNoticesCountTheEnabledCheats)
{
    struct Case {
        std::vector<std::string> codes;
        std::vector<std::string> notices;
    } const cases[] = {
        {{"00001000:01", "00001001:02", "00001002:03"},
         {"Cheats are off: Hardcore mode: no cheat reaches the game. Your saved cheats come back when it ends.",
          "Cheats are back: 3 cheats applied again (hardcore ended)."}},
        {{"00001000:01"},
         {"Cheats are off: Hardcore mode: no cheat reaches the game. Your saved cheats come back when it ends.",
          "Cheats are back: 1 cheat applied again (hardcore ended)."}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codes.size());
        cx::App app;
        cx::CliArgs args;
        args.cheats = c.codes;
        Start(app, args);
        Open(app);
        ASSERT_EQ(app.cheats.enabledCount(), c.codes.size());

        scripted::record().cheatCalls.clear();
        AchSetHardcoreState(app, true);
        app.achievements.hardcoreHook(true);
        EXPECT_EQ(scripted::record().cheatCalls, std::vector<std::string>{"reset"});
        AchSetHardcoreState(app, false);
        app.achievements.hardcoreHook(false);
        EXPECT_EQ(HookSetCalls(), c.codes.size());
        EXPECT_EQ(app.achievements.notices, c.notices);
        Stop(app);
        resetHost();
        // The data folder is removed so that saved cheats from one case do not reach the next.
        std::filesystem::remove_all(Path("data"));
    }
}

TEST_F(CheatHooks, LoadingInHardcoreKeepsCheatsAndOptionsAway)
{
    {
        // Two saved cheats in the game's state file.
        cx::App app;
        cx::CliArgs args;
        args.cheats = {"00001000:01", "00001001:02"};
        Start(app, args);
        Open(app);
        ASSERT_EQ(app.cheats.enabledCount(), 2u);
        Stop(app);
        resetHost();
    }
    // Only the calls of the hardcore load that follows are counted.
    scripted::record().cheatCalls.clear();
    cx::App app;
    cx::CliArgs args;
    args.cheatOnce = {"00001000:CD"};
    Start(app, args);
    AchSetHardcoreState(app, true);
    const std::string err = Open(app);
    // All four options are named in a single line when the load happens in hardcore.
    EXPECT_NE(err.find("cheats: --cheat-set/--cheat-on/--cheat/--cheat-once ignored: disabled in hardcore mode\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(app.achievements.notices,
              std::vector<std::string>{"Cheats disabled in hardcore mode: 2 saved cheats are not applied."});
    EXPECT_EQ(HookSetCalls(), 0u);
    EXPECT_TRUE(scripted::record().busWrites.empty());

    // Out of hardcore the once code was dropped, not kept for later.
    AchSetHardcoreState(app, false);
    app.achievements.notices.clear();
    Open(app);
    EXPECT_TRUE(scripted::record().busWrites.empty());
    // Out of hardcore the two saved cheats are set again, but the once code does not come back.
    EXPECT_EQ(HookSetCalls(), 2u);
    Stop(app);
}

TEST_F(CheatHooks, HardcoreLoadNoticeWithoutSavedCheats)
{
    cx::App app;
    Start(app, cx::CliArgs());
    AchSetHardcoreState(app, true);
    const std::string err = Open(app);
    // No option was given, so no "ignored" line is printed, and the notice gives the general
    // reason instead.
    EXPECT_EQ(err.find("ignored: disabled in hardcore mode"), std::string::npos);
    EXPECT_EQ(app.achievements.notices,
              std::vector<std::string>{"Cheats disabled in hardcore mode: RetroAchievements hardcore does not allow them."});
    Stop(app);
}

TEST_F(CheatHooks, ClosingForgetsTheGameAndResetsTheCore)
{
    cx::App app;
    cx::CliArgs args;
    args.cheats = {"00001000:01"};
    Start(app, args);
    Open(app);
    scripted::record().cheatCalls.clear();
    testing::internal::CaptureStderr();
    app.closeContent();
    testing::internal::GetCapturedStderr();
    // Closing clears the game key, and no cheat is set.
    EXPECT_TRUE(app.cheats.game.key.empty());
    EXPECT_EQ(HookSetCalls(), 0u);
    Stop(app);
}

// Holds the emulation thread inside a command until released.
struct HookGate {
    std::mutex mutex;
    std::condition_variable cond;
    bool entered = false, open = false;

    void holdThread(cx::App &app, std::function<void()> whileHeld = {})
    {
        // The posted command signals that it has started, waits up to bounded::kLimit for release,
        // then runs whileHeld on the emulation thread; a timeout fails the expectation instead of
        // hanging.
        app.emu.post([this, whileHeld] {
            std::unique_lock<std::mutex> lock(mutex);
            entered = true;
            cond.notify_all();
            EXPECT_TRUE(cond.wait_for(lock, bounded::kLimit, [this] { return open; }))
                << "the emulation thread was held " << bounded::kLimit.count() << " s: never released";
            if (whileHeld)
                whileHeld();
        });
        // The caller waits until the thread is held, so whatever it queues next runs only after
        // release.
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(cond.wait_for(lock, bounded::kLimit, [this] { return entered; }))
            << "the emulation thread never ran the holding command";
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cond.notify_all();
    }
};

class CheatHooksThreads : public CheatHooks
{
protected:
    // Starts with the emulation thread and the codes, opens the cartridge
    // and forgets the load's own core calls.
    void StartLoaded(cx::App &app, const std::vector<std::string> &codes)
    {
        cx::CliArgs args;
        args.cheats = codes;
        Start(app, args, true);
        Open(app);
        // The test relies on submit having run before it returns, so only calls made after the
        // load are recorded.
        app.emu.submit([] {
            scripted::record().cheatCalls.clear();
            return 0;
        });
    }
};

TEST_F(CheatHooksThreads, BatchesRunOnTheEmulationThread)
{
    cx::App app;
    cx::CliArgs args;
    args.cheats = {"00001000:01"};
    Start(app, args, true);
    Open(app);
    // The empty command waits for the batch queued by the load to run before the calls are
    // checked.
    app.emu.submit([] { return 0; });
    EXPECT_TRUE(HookHas(scripted::record().cheatCalls, "set 10000 1 00001000:01"));
    Stop(app);
}

TEST_F(CheatHooksThreads, ABatchForAnotherGameChangesNothing)
{
    cx::App app;
    StartLoaded(app, {"00001000:01"});
    HookGate gate;
    // Another game is loaded on the emulation thread before the queued batch runs.
    gate.holdThread(app, [&app] { app.cheats.game.key = "crc-0badf00d"; });
    app.cheats.apply();
    gate.release();
    app.emu.submit([] { return 0; });
    // The stale batch makes no core call at all.
    EXPECT_TRUE(scripted::record().cheatCalls.empty());
    Stop(app);
}

TEST_F(CheatHooksThreads, HardcoreWhileABatchWaitsLeavesTheCoreListEmpty)
{
    cx::App app;
    StartLoaded(app, {"00001000:01", "00001001:02"});
    HookGate gate;
    gate.holdThread(app);
    // The batch is queued while cheats are allowed, but hardcore begins before it runs.
    app.cheats.apply();  // built while cheats were allowed
    AchSetHardcoreState(app, true);
    app.achievements.hardcoreHook(true);
    gate.release();
    app.emu.submit([] { return 0; });
    // The hardcore hook's reset still reaches the core, but the waiting batch sets nothing.
    EXPECT_FALSE(scripted::record().cheatCalls.empty());
    EXPECT_EQ(HookSetCalls(), 0u);
    Stop(app);
}

}  // namespace
