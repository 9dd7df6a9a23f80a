// Save-state slots at application level with the scripted core (inline, no
// emulation thread): the slot files and their names, the thumbnail beside
// each state, the refusals and their notices, the automatic state written
// when a game is left, pending loads, opening a game with a state and its
// disc, and the offer to resume.
#include "tests/frontend/achievements/ach_hardcore_state.h"
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "host/png_read.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/support/unwritable_folders.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t kStateSize = 64;

class AppStates : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        scripted::script().stateSize = kStateSize;
    }
    void TearDown() override
    {
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    // An App on the test's data directory with its hooks wired; a desktop
    // run unless headless (only desktop runs keep automatic states).
    void Start(cx::App &app, bool headless = false)
    {
        cx::CliArgs args;
        args.headless = true;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(app.initSdl(args));
        testing::internal::GetCapturedStderr();
        std::string error;
        ASSERT_TRUE(app.paths.resolve(Path("data"), error)) << error;
        app.loadConfig();
        app.wireHost();
        app.headless = headless;
    }

    void Open(cx::App &app, const std::string &path) { OpenQuietly(app, path); }

    // One inline step of exactly one frame, as the loop makes it.
    static void Step(cx::App &app)
    {
        app.inlineClock.lastStep = app.now() - 1.0;
        app.stepEmulation();
    }

    std::string States(const std::string &name) const { return Path("data/states/" + name); }

    // Two cartridges of one file name, a/Game.j64 and b/Game.j64, with
    // different bytes: their paths.
    std::pair<std::string, std::string> SameNamedGames()
    {
        std::filesystem::create_directories(Path("a"));
        std::filesystem::create_directories(Path("b"));
        return {cartridge("a/Game.j64", "the first game"), cartridge("b/Game.j64", "the second one")};
    }

    // A two-disc playlist; the discs are cue files the core host lists.
    std::string Playlist()
    {
        scripted::script().discControl = true;
        cartridge("disc1.cue", "FILE disc1.bin BINARY");
        cartridge("disc2.cue", "FILE disc2.bin BINARY");
        return cartridge("Saga.m3u", "disc1.cue\ndisc2.cue\n");
    }

    static cx::App::Notice Last(const cx::App &app)
    {
        return app.notices.empty() ? cx::App::Notice{} : app.notices.back();
    }

    static void ExpectNotice(const cx::App &app, const std::string &text, double seconds, int kind)
    {
        ASSERT_FALSE(app.notices.empty()) << "expected: " << text;
        EXPECT_EQ(app.notices.back().text, text);
        EXPECT_EQ(app.notices.back().duration, seconds) << text;
        EXPECT_EQ(app.notices.back().kind, kind) << text;
    }

    static std::vector<std::string> Names(const std::string &dir)
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The file's modification time in nanoseconds since the Unix epoch.
    static int64_t ModifiedNs(const std::string &file)
    {
        struct stat st;
        if (stat(file.c_str(), &st) != 0)
            return 0;
        return (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    }

    // Moves the file's modification time by the given seconds.
    static void Age(const std::string &file, int seconds)
    {
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(seconds));
    }
};

TEST_F(AppStates, SlotFilesAreNamedAfterTheGame)
{
    cx::App app;
    Start(app);
    Open(app, cartridge("Game.j64"));
    const std::string states = app.paths.statesDir;
    EXPECT_EQ(app.statePath(3), states + "Game.slot3.state");
    EXPECT_EQ(app.thumbPath(3), states + "Game.slot3.png");
    EXPECT_EQ(app.statePath(0), states + "Game.slot0.state");
    EXPECT_EQ(app.statePath(12), states + "Game.slot12.state");
    EXPECT_EQ(app.statePath(-1), states + "Game.auto.state");
    EXPECT_EQ(app.thumbPath(-1), states + "Game.auto.png");
    EXPECT_EQ(app.statePath(-2), "");
    EXPECT_EQ(app.thumbPath(-2), "");

    // A second instance keeps its automatic states in a folder of its own.
    std::string error;
    ASSERT_TRUE(app.paths.applyInstance(2, error)) << error;
    EXPECT_EQ(app.statePath(-1), states + "instance-2/Game.auto.state");
    EXPECT_EQ(app.thumbPath(-1), states + "instance-2/Game.auto.png");
    EXPECT_EQ(app.statePath(3), states + "Game.slot3.state") << "numbered slots are shared";
}

TEST_F(AppStates, SavingWritesTheStateAndAThumbnailOfItsFrame)
{
    cx::App app;
    Start(app);
    Open(app, cartridge("Game.j64"));
    app.runInlineFrames(3);
    // Cached pictures: the saved slot's goes, the others stay.
    app.slotThumbs[3] = cx::SlotThumb{0, 1, 1, 5};
    app.slotThumbs[4] = cx::SlotThumb{0, 1, 1, 5};
    EXPECT_FALSE(app.slotExists(3));
    EXPECT_EQ(app.slotTime(3), 0);

    ASSERT_TRUE(app.saveState(3, false, {}));
    ExpectNotice(app, "State saved to Slot 3", 3.0, 1);
    EXPECT_EQ(app.slotThumbs.count(3), 0u);
    EXPECT_EQ(app.slotThumbs.count(4), 1u);
    EXPECT_TRUE(app.slotExists(3));
    EXPECT_EQ(app.slotTime(3), ModifiedNs(States("Game.slot3.state")));
    EXPECT_NE(app.slotTime(3), 0);

    const std::string state = ReadFile(States("Game.slot3.state"));
    ASSERT_EQ(state.size(), kStateSize);
    EXPECT_EQ(state.substr(0, 4), "SCRP");

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(cx::readPngRgba(States("Game.slot3.png"), rgba, width, height));
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 224);
    for (int y : {0, 100, 223})
        for (int x : {0, 17, 319}) {
            const uint32_t p = scripted::pixel(3, (unsigned)x, (unsigned)y);
            const uint8_t *at = &rgba[((size_t)y * 320 + x) * 4];
            EXPECT_EQ(at[0], (uint8_t)(p >> 16)) << x << "," << y;
            EXPECT_EQ(at[1], (uint8_t)(p >> 8)) << x << "," << y;
            EXPECT_EQ(at[2], (uint8_t)p) << x << "," << y;
        }
    EXPECT_EQ(Names(app.paths.statesDir),
              (std::vector<std::string>{"Game.slot3.png", "Game.slot3.state", "Game.slot3.state.id"}))
        << "no temporary file stays";
    // The record names the game: the CRC-32 and size of its file.
    char crc[16];
    snprintf(crc, sizeof crc, "%08X", cx::lib::crc32Update(0, "JAGUAR", 6));
    EXPECT_EQ(ReadFile(States("Game.slot3.state.id")), std::string("CXSTATEID1\ncrc=") + crc +
                                                          "\nsize=6\nips=\nname=" +
                                                          cx::absolutePath(Path("Game.j64")) + "\nend\n");
}

TEST_F(AppStates, ABadThumbnailWriteNeverReplacesAGoodOne)
{
    cx::App app;
    Start(app);
    Open(app, cartridge("Game.j64"));
    app.runInlineFrames(2);
    ASSERT_TRUE(app.saveState(1, false, {}));
    const std::string good = ReadFile(States("Game.slot1.png"));

    // The temporary file cannot be made: the state is saved, the old
    // picture stays although the frame has changed.
    app.runInlineFrames(5);
    const std::string tmp = States("Game.slot1.png." + std::to_string(cx::processId()) + ".tmp");
    std::filesystem::create_directories(tmp + "/x");
    ASSERT_TRUE(app.saveState(1, false, {}));
    ExpectNotice(app, "State saved to Slot 1", 3.0, 1);
    EXPECT_EQ(ReadFile(States("Game.slot1.png")), good);
    std::filesystem::remove_all(tmp);

    // The state is refused: neither the state nor the picture changes.
    const std::string oldState = ReadFile(States("Game.slot1.state"));
    app.runInlineFrames(5);
    scripted::script().failSerialize = true;
    EXPECT_FALSE(app.saveState(1, false, {}));
    ExpectNotice(app, "Save state failed: retro_serialize failed", 4.0, 3);
    EXPECT_EQ(ReadFile(States("Game.slot1.png")), good);
    EXPECT_EQ(ReadFile(States("Game.slot1.state")), oldState);

    // The picture cannot be renamed into place (a folder holds its name):
    // the temporary file is removed.
    scripted::script().failSerialize = false;
    std::filesystem::create_directories(States("Game.slot2.png/keep"));
    ASSERT_TRUE(app.saveState(2, false, {}));
    EXPECT_TRUE(std::filesystem::is_directory(States("Game.slot2.png")));
    for (const std::string &name : Names(app.paths.statesDir))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(AppStates, RefusalsAndQuietSaves)
{
    cx::App app;
    Start(app);
    // No game.
    EXPECT_FALSE(app.saveState(0, false, {}));
    ExpectNotice(app, "No game loaded", 3.0, 1);
    EXPECT_FALSE(app.loadState(0));
    EXPECT_EQ(app.notices.size(), 2u);
    ExpectNotice(app, "No game loaded", 3.0, 1);
    EXPECT_FALSE(app.saveState(0, true, {}));
    EXPECT_EQ(app.notices.size(), 2u) << "quiet";
    EXPECT_FALSE(app.slotExists(0));

    Open(app, cartridge("Game.j64"));
    app.runInlineFrames(1);
    app.notices.clear();

    // A quiet save shows nothing, whether it works or fails.
    EXPECT_TRUE(app.saveState(5, true, {}));
    scripted::script().stateSize = 0;
    EXPECT_FALSE(app.saveState(6, true, {}));
    EXPECT_TRUE(app.notices.empty());
    EXPECT_FALSE(app.saveState(6, false, {}));
    ExpectNotice(app, "Save state failed: the core cannot save states", 4.0, 3);
    scripted::script().stateSize = kStateSize;

    // A state file that cannot be written: the system's reason, and no
    // thumbnail.
    bool saved = true;
    LogInUnwritableFolders({States("")}, [&] { saved = app.saveState(6, false, {}); });
    EXPECT_FALSE(saved);
    ExpectNotice(app, "Save state failed: cannot write " + app.statePath(6) + ": Permission denied", 4.0, 3);
    EXPECT_FALSE(Exists(States("Game.slot6.png")));
    EXPECT_FALSE(app.slotExists(6));
    // A folder in the state file's place is no state and stays as it is: the
    // save goes under the game's own name.
    std::filesystem::create_directories(States("Game.slot6.state/taken"));
    EXPECT_FALSE(app.slotExists(6)) << "a folder is no state";
    char own[32];
    snprintf(own, sizeof own, "Game-%08X", cx::lib::crc32Update(0, "JAGUAR", 6));
    EXPECT_TRUE(app.saveState(6, false, {}));
    ExpectNotice(app,
                 "Slot 6 saved as " + std::string(own) + ".slot6.state: Game.slot6.state is a folder; it is kept",
                 5.0, 2);
    EXPECT_EQ(app.statePath(6), States(std::string(own) + ".slot6.state"));
    EXPECT_TRUE(Exists(States(std::string(own) + ".slot6.png")));
    EXPECT_TRUE(std::filesystem::is_directory(States("Game.slot6.state/taken")));
    EXPECT_TRUE(app.slotExists(6));
    // One that cannot be read.
    WriteFile(States("Game.slot9.state"), "");
    EXPECT_FALSE(app.loadState(9));
    ExpectNotice(app, "Load state failed: cannot read " + app.statePath(9), 4.0, 3);
    EXPECT_EQ(scripted::record().unserializeCalls, 0);

    // The debugger holds the game halted.
    app.debug.halted = true;
    EXPECT_FALSE(app.saveState(5, false, {}));
    ExpectNotice(app, "The debugger has the game halted - resume it first (F9)", 2.5, 2);
    const size_t count = app.notices.size();
    EXPECT_FALSE(app.saveState(5, true, {}));
    EXPECT_EQ(app.notices.size(), count);
    EXPECT_FALSE(app.loadState(5));
    ExpectNotice(app, "The debugger has the game halted - resume it first (F9)", 2.5, 2);
    EXPECT_EQ(scripted::record().unserializeCalls, 0);
    app.debug.halted = false;

    // Slots below the automatic one do not exist.
    EXPECT_FALSE(app.saveState(-2, false, {}));
    EXPECT_FALSE(app.loadState(-2));
    EXPECT_FALSE(app.slotExists(-2));
}

TEST_F(AppStates, LoadingASlot)
{
    cx::App app;
    Start(app);
    Open(app, cartridge("Game.j64"));
    app.runInlineFrames(4);

    // An empty slot leaves the game alone.
    const int runs = scripted::record().runCalls;
    EXPECT_FALSE(app.loadState(4));
    ExpectNotice(app, "Slot 4 is empty", 3.0, 1);
    EXPECT_EQ(scripted::record().unserializeCalls, 0);
    EXPECT_EQ(scripted::record().frame, 4u);
    EXPECT_EQ(scripted::record().runCalls, runs);

    ASSERT_TRUE(app.saveState(2, false, {}));
    app.runInlineFrames(6);
    ASSERT_EQ(scripted::record().frame, 10u);
    const uint64_t serial = app.debug.viewSerial.load();
    EXPECT_TRUE(app.loadState(2));
    ExpectNotice(app, "State loaded from Slot 2", 3.0, 1);
    EXPECT_EQ(scripted::record().frame, 4u) << "the saved frame is back";
    EXPECT_EQ(app.debug.viewSerial.load(), serial + 1);

    ASSERT_TRUE(app.saveState(-1, true, {}));
    EXPECT_TRUE(app.loadState(-1));
    ExpectNotice(app, "State loaded from Auto-save", 3.0, 1);

    // A state the core refuses: the reason, the game as it was.
    WriteFile(States("Game.slot7.state"), "garbage");
    app.runInlineFrames(1);
    EXPECT_FALSE(app.loadState(7));
    ExpectNotice(app, "Load state failed: the core rejected the state", 4.0, 3);
    EXPECT_EQ(scripted::record().frame, 5u);
    EXPECT_EQ(app.debug.viewSerial.load(), serial + 2) << "only the two loads";
}

TEST_F(AppStates, HardcoreSavesButRefusesLoads)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("Game.j64");
    Open(app, game);
    app.runInlineFrames(1);
    AchSetHardcoreState(app, true);
    EXPECT_TRUE(app.saveState(0, false, {}));
    ExpectNotice(app, "State saved to Slot 0", 3.0, 1);
    EXPECT_FALSE(app.loadState(0));
    ExpectNotice(app, "Hardcore mode: loading save states is disabled", 3.5, 2);
    EXPECT_EQ(scripted::record().unserializeCalls, 0);

    // Opening with a state is refused before anything is opened.
    const std::string other = cartridge("Other.j64");
    const int loads = scripted::record().loadCalls;
    app.openAndLoadState(other, 5, "");
    ExpectNotice(app, "Hardcore mode: loading save states is disabled", 3.5, 2);
    EXPECT_EQ(scripted::record().loadCalls, loads);
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_EQ(app.currentSlot, 0) << "refused before the slot is taken";
}

TEST_F(AppStates, TheAutomaticStateIsWrittenOnlyWhenDue)
{
    struct Case {
        const char *name;
        uint64_t frames; // the scripted core runs at 60 frames per second
        bool headless;
        int32_t mode;
        bool hardcore;
        cx::NetRole role;
        uint32_t watchdog;
        bool written;
    };
    const Case cases[] = {
        {"five seconds", 300, false, 1, false, cx::NetOff, 0, true},
        {"always", 600, false, 2, false, cx::NetOff, 0, true},
        {"under five seconds", 299, false, 1, false, cx::NetOff, 0, false},
        {"headless", 600, true, 1, false, cx::NetOff, 0, false},
        {"resume off", 600, false, 0, false, cx::NetOff, 0, false},
        {"hardcore", 600, false, 1, true, cx::NetOff, 0, false},
        {"netplay", 600, false, 1, false, cx::NetJoin, 0, false},
        {"watchdog", 600, false, 1, false, cx::NetOff, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scripted::reset();
        scripted::script().stateSize = kStateSize;
        std::filesystem::remove_all(Path("data"));
        cx::App app;
        Start(app, c.headless);
        Open(app, cartridge("Game.j64"));
        app.runInlineFrames(1);
        app.framesSinceOpen = c.frames;
        app.settings.resumeMode = c.mode;
        AchSetHardcoreState(app, c.hardcore);
        app.netplay.role = c.role;
        app.host.watchdogCount = c.watchdog;
        const size_t notices = app.notices.size();
        testing::internal::CaptureStderr();
        app.closeContent();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(Exists(States("Game.auto.state")), c.written);
        EXPECT_EQ(Exists(States("Game.auto.png")), c.written);
        EXPECT_EQ(app.notices.size(), notices) << "the automatic state is saved quietly";
        app.shutdown();
    }
}

// The automatic state is written quietly, but one that cannot be written
// is told, in the log and in a notice, with the system's reason: closing
// the game and quitting alike. A folder in its file's place sends it under
// the game's own name, where the next open offers it.
TEST_F(AppStates, AnAutomaticStateThatCannotBeWrittenIsTold)
{
    for (const char *way : {"close", "quit"}) {
        SCOPED_TRACE(way);
        std::filesystem::remove_all(Path("data"));
        cx::App app;
        Start(app);
        Open(app, cartridge("Game.j64"));
        app.runInlineFrames(2);
        app.framesSinceOpen = 400;
        const std::string state = app.statePath(-1);
        const std::string log = LogInUnwritableFolders({States("")}, [&] {
            if (std::string(way) == "close")
                app.closeContent();
            else
                app.autoSave({}); // as the quit does
        });
        EXPECT_FALSE(Exists(state));
        const std::string why = "cannot write " + state + ": Permission denied";
        EXPECT_NE(log.find("[app] the automatic state was not saved: " + why), std::string::npos) << log;
        ExpectNotice(app, "The automatic state was not saved: " + why, 5.0, 3);
        app.shutdown();
    }

    // A folder where the automatic state goes.
    std::filesystem::remove_all(Path("data"));
    char own[32];
    snprintf(own, sizeof own, "Game-%08X", cx::lib::crc32Update(0, "JAGUAR", 6));
    {
        cx::App app;
        Start(app);
        std::filesystem::create_directories(States("Game.auto.state"));
        Open(app, cartridge("Game.j64"));
        app.runInlineFrames(2);
        app.framesSinceOpen = 400;
        app.closeContent();
        ExpectNotice(app, "Auto-save saved as " + std::string(own) + ".auto.state: Game.auto.state is a folder; it is kept",
                     5.0, 2);
        EXPECT_TRUE(Exists(States(std::string(own) + ".auto.state")));
        EXPECT_TRUE(std::filesystem::is_directory(States("Game.auto.state")));
        app.settings.resumeMode = 1;
        Open(app, cartridge("Game.j64"));
        EXPECT_TRUE(app.resumePrompt.open) << "the automatic state is offered at the next open";
        app.shutdown();
    }
}

// A state whose record is there but cannot be read (empty or damaged) may be
// another game's: it loads, by F7, the resume offer or the states lists,
// with a one-line caution. A recorded state and one without any record load
// as before.
TEST_F(AppStates, AStateWhoseRecordCannotBeReadLoadsWithACaution)
{
    cx::App app;
    Start(app);
    Open(app, cartridge("Game.j64"));
    app.runInlineFrames(2);
    ASSERT_TRUE(app.saveState(0, true, {}));
    ASSERT_TRUE(app.saveState(1, true, {}));
    ASSERT_TRUE(app.saveState(2, true, {}));
    ASSERT_TRUE(app.saveState(-1, true, {}));
    WriteFile(States("Game.slot0.state.id"), "");
    WriteFile(States("Game.slot1.state.id"), "CXSTATEID1\ncrc=12");
    std::filesystem::remove(States("Game.slot2.state.id"));
    const std::string caution = "; its record cannot be read: it may be another game's of this name";
    ASSERT_TRUE(app.loadState(0));
    ExpectNotice(app, "State loaded from Slot 0" + caution, 5.0, 2);
    ASSERT_TRUE(app.loadState(1));
    ExpectNotice(app, "State loaded from Slot 1" + caution, 5.0, 2);
    ASSERT_TRUE(app.loadStateFile(States("Game.slot1.state"), "Game.slot1.state"));
    ExpectNotice(app, "State loaded from Game.slot1.state" + caution, 5.0, 2);
    ASSERT_TRUE(app.loadState(2));
    ExpectNotice(app, "State loaded from Slot 2", 3.0, 1);
    ASSERT_TRUE(app.loadState(-1));
    ExpectNotice(app, "State loaded from Auto-save", 3.0, 1);

    // The resume offer of an automatic state with a damaged record.
    WriteFile(States("Game.auto.state.id"), "CXSTATEID1\n");
    app.settings.resumeMode = 1;
    Open(app, cartridge("Game.j64"));
    ASSERT_TRUE(app.resumePrompt.open);
    EXPECT_TRUE(app.resumePrompt.recordUnreadable);
    app.answerResume(true, false);
    ExpectNotice(app, "State loaded from Auto-save" + caution, 5.0, 2);
    app.shutdown();
}

// Leaving a game by quitting or by opening another file keeps its automatic
// state; reopening the same file for a reload does not write one.
TEST_F(AppStates, QuittingOrOpeningAnotherFileWritesTheAutomaticState)
{
    for (const char *way : {"quit", "another file", "reload"}) {
        SCOPED_TRACE(way);
        scripted::reset();
        scripted::script().stateSize = kStateSize;
        std::filesystem::remove_all(Path("data"));
        cx::App app;
        Start(app);
        const std::string game = cartridge("Game.j64");
        Open(app, game);
        app.runInlineFrames(4);
        app.framesSinceOpen = 400;
        if (std::string(way) == "quit") {
            app.shutdown();
        } else if (std::string(way) == "another file") {
            Open(app, cartridge("Other.j64"));
        } else {
            app.reloading = true;
            Open(app, game);
            app.reloading = false;
        }
        const bool written = std::string(way) != "reload";
        ASSERT_EQ(Exists(States("Game.auto.state")), written);
        if (written) {
            EXPECT_EQ(ReadFile(States("Game.auto.state")).substr(0, 4), "SCRP");
            EXPECT_TRUE(Exists(States("Game.auto.png")));
        }
        app.shutdown();
    }
}

// A keyboard whose A key is held down, for the release guard to see.
const bool *KeyAHeld(int *numkeys)
{
    static bool keys[SDL_SCANCODE_COUNT] = {};
    keys[SDL_SCANCODE_A] = true;
    *numkeys = SDL_SCANCODE_COUNT;
    return keys;
}

// Every way out of a running game leaves it the same way: the in-game TV
// menu closes, held inputs are dropped and guarded until released, the
// resume prompt and a pending state load go, and the automatic state is
// written (a reload of the same file leaves it alone).
TEST_F(AppStates, EveryWayOutOfAGameLeavesItTheSameWay)
{
    struct Case {
        const char *way;
        bool written;
    };
    const Case cases[] = {
        {"another file", true},
        {"close", true},
        {"BIOS boot", true},
        {"reload", false},
    };
    for (const Case &c : cases) {
        for (const bool menu : {false, true}) {
            SCOPED_TRACE(std::string(c.way) + (menu ? ", TV menu open" : ""));
            scripted::reset();
            scripted::script().stateSize = kStateSize;
            std::filesystem::remove_all(Path("data"));
            cx::App app;
            Start(app);
            ASSERT_NE(app.tvShell, nullptr);
            Open(app, cartridge("Game.j64"));
            app.runInlineFrames(4);
            app.framesSinceOpen = 400;
            app.tvShell->menuOpen = menu;
            app.input.tvMenuRequested = true;
            app.input.releaseGuard.clear();
            app.input.keyboardState = KeyAHeld;
            app.resumePrompt.open = true;
            app.pendingLoad.active = true;

            const std::string way = c.way;
            testing::internal::CaptureStderr();
            bool done = true;
            if (way == "another file")
                done = app.openContent(cartridge("Other.j64"));
            else if (way == "close")
                app.closeContent();
            else if (way == "BIOS boot")
                done = app.bootBios(2, "");
            else
                done = app.reloadContent();
            testing::internal::GetCapturedStderr();
            EXPECT_TRUE(done);
            EXPECT_EQ(app.host.isLoaded(), way != "close");

            EXPECT_FALSE(app.tvShell->menuOpen);
            EXPECT_FALSE(app.input.tvMenuRequested);
            ASSERT_EQ(app.input.releaseGuard.masks().size(), 1u) << "the held key is guarded";
            EXPECT_EQ(app.input.releaseGuard.masks()[0].device, 0u);
            EXPECT_EQ(app.input.releaseGuard.masks()[0].keys, std::vector<int32_t>{SDL_SCANCODE_A});
            EXPECT_FALSE(app.resumePrompt.open);
            EXPECT_FALSE(app.pendingLoad.active);
            EXPECT_EQ(Exists(States("Game.auto.state")), c.written);
            EXPECT_EQ(Exists(States("Game.auto.png")), c.written);
            app.input.keyboardState = SDL_GetKeyboardState;
            app.shutdown();
        }
    }
}

// Two different cartridges of one file name in two folders. The first keeps
// the plain name; the second finds that name's states recorded for the first
// and keeps its slots, automatic state, thumbnails and records under a name
// of its own, so neither ever writes over, offers or loads the other's.
TEST_F(AppStates, TwoGamesOfOneNameKeepTheirOwnStates)
{
    const auto [first, second] = SameNamedGames();
    char own[32];
    snprintf(own, sizeof own, "Game-%08X", cx::lib::crc32Update(0, "the second one", 14));
    cx::App app;
    Start(app);
    Open(app, first);
    app.runInlineFrames(3);
    ASSERT_TRUE(app.saveState(1, true, {}));
    ASSERT_TRUE(app.saveState(-1, true, {}));
    app.closeContent();
    const std::vector<std::string> firstFiles = {"Game.auto.png",   "Game.auto.state",  "Game.auto.state.id",
                                                 "Game.slot1.png",  "Game.slot1.state", "Game.slot1.state.id"};
    ASSERT_EQ(Names(app.paths.statesDir), firstFiles);
    std::vector<std::string> firstBytes;
    for (const std::string &name : firstFiles)
        firstBytes.push_back(ReadFile(States(name)));

    Open(app, second);
    EXPECT_EQ(app.statePath(1), States(std::string(own) + ".slot1.state"));
    EXPECT_EQ(app.thumbPath(-1), States(std::string(own) + ".auto.png"));
    EXPECT_FALSE(app.resumePrompt.open) << "no resume offer for the other game's automatic state";
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_FALSE(app.slotExists(1));
    EXPECT_FALSE(app.slotExists(-1));
    const int loads = scripted::record().unserializeCalls;
    EXPECT_FALSE(app.loadState(1));
    ExpectNotice(app, "Slot 1 is empty", 3.0, 1);
    EXPECT_EQ(scripted::record().unserializeCalls, loads) << "nothing reached the core";
    app.runInlineFrames(2);
    ASSERT_TRUE(app.saveState(1, false, {}));
    ExpectNotice(app, "State saved to Slot 1", 3.0, 1);
    ASSERT_TRUE(app.saveState(-1, true, {}));
    EXPECT_TRUE(app.slotExists(1));
    app.closeContent();
    for (size_t i = 0; i < firstFiles.size(); ++i)
        EXPECT_TRUE(ReadFile(States(firstFiles[i])) == firstBytes[i]) << firstFiles[i] << " is the first game's";
    for (const char *tail : {".auto.png", ".auto.state", ".auto.state.id", ".slot1.png", ".slot1.state",
                             ".slot1.state.id"})
        EXPECT_TRUE(Exists(States(own + std::string(tail)))) << own << tail;

    // Each game again: its own resume offer, its own slot.
    Open(app, first);
    EXPECT_EQ(app.statePath(1), States("Game.slot1.state"));
    ASSERT_TRUE(app.resumePrompt.open) << "its own automatic state is offered";
    EXPECT_EQ(app.resumePrompt.name, "Game");
    app.answerResume(true, false);
    EXPECT_EQ(scripted::record().frame, 3u);
    ASSERT_TRUE(app.loadState(1));
    EXPECT_EQ(scripted::record().frame, 3u);
    app.closeContent();
    Open(app, second);
    EXPECT_EQ(app.statePath(1), States(std::string(own) + ".slot1.state")) << "the name stays the game's";
    ASSERT_TRUE(app.resumePrompt.open);
    app.answerResume(true, false);
    EXPECT_EQ(scripted::record().frame, 2u);
    app.runInlineFrames(1);
    ASSERT_TRUE(app.loadState(1));
    EXPECT_EQ(scripted::record().frame, 2u);
}

// Both games' states under the plain name (the second game saved over the
// first one's slot before games had names of their own): each keeps the
// plain name, loads its own and is refused the other's. A save over the
// other's goes under the game's own name, says so, and leaves state,
// record, thumbnail and progress byte for byte; the slot then finds it.
TEST_F(AppStates, ASaveOverAnotherGamesStateGoesUnderTheOwnName)
{
    const auto [first, second] = SameNamedGames();
    char own[32];
    snprintf(own, sizeof own, "Game-%08X", cx::lib::crc32Update(0, "the first game", 14));
    cx::App app;
    Start(app);
    Open(app, first);
    app.runInlineFrames(3);
    ASSERT_TRUE(app.saveState(0, true, {}));
    ASSERT_TRUE(app.saveState(1, true, {}));
    app.closeContent();
    // Slot 0 holds the second game's state now, as it could before.
    cx::lib::StateIdentity other;
    other.crc = cx::lib::crc32Update(0, "the second one", 14);
    other.size = 14;
    other.name = cx::absolutePath(second);
    cx::lib::writeStateRecord(States("Game.slot0.state"), other);
    WriteFile(States("Game.slot0.state.rcp"), "progress");

    const std::vector<std::string> kept = {"Game.slot0.state", "Game.slot0.state.id", "Game.slot0.png",
                                           "Game.slot0.state.rcp"};
    std::vector<std::string> bytes;
    for (const std::string &name : kept)
        bytes.push_back(ReadFile(States(name)));
    Open(app, first);
    EXPECT_EQ(app.statePath(0), States("Game.slot0.state")) << "the plain name holds states of its own";
    EXPECT_FALSE(app.slotExists(0)) << "the other game's slot shows empty";
    EXPECT_TRUE(app.slotExists(1));
    char crc[16];
    snprintf(crc, sizeof crc, "%08X", other.crc);
    EXPECT_FALSE(app.loadState(0));
    ExpectNotice(app, "This state belongs to another game (" + other.name + ", CRC " + crc + ")", 5.0, 2);

    app.runInlineFrames(1);
    ASSERT_TRUE(app.saveState(0, false, {}));
    ExpectNotice(app,
                 "Slot 0 saved as " + std::string(own) + ".slot0.state: Game.slot0.state belongs to another game (" +
                     other.name + ", CRC " + crc + "); it is kept",
                 5.0, 2);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(ReadFile(States(kept[i])) == bytes[i]) << kept[i];
    // Every reader of the slot finds the own name's state.
    EXPECT_EQ(app.statePath(0), States(std::string(own) + ".slot0.state"));
    EXPECT_EQ(app.thumbPath(0), States(std::string(own) + ".slot0.png"));
    EXPECT_TRUE(Exists(app.thumbPath(0)));
    EXPECT_TRUE(app.slotExists(0));
    EXPECT_EQ(app.slotTime(0), ModifiedNs(States(std::string(own) + ".slot0.state")));
    // Saved again, quietly: the same file, nothing more to tell.
    app.runInlineFrames(1);
    const size_t told = app.notices.size();
    ASSERT_TRUE(app.saveState(0, true, {}));
    EXPECT_EQ(app.notices.size(), told);
    app.runInlineFrames(3);
    ASSERT_TRUE(app.loadState(0));
    EXPECT_EQ(scripted::record().frame, 2u) << "the state saved last";
    ExpectNotice(app, "State loaded from Slot 0", 3.0, 1);
    // Its other slots: the plain one it has, and new ones under its own name.
    EXPECT_EQ(app.statePath(1), States("Game.slot1.state"));
    ASSERT_TRUE(app.saveState(2, true, {}));
    EXPECT_EQ(app.statePath(2), States(std::string(own) + ".slot2.state"));
    app.closeContent();
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(ReadFile(States(kept[i])) == bytes[i]) << kept[i];

    Open(app, second);
    EXPECT_EQ(app.statePath(0), States("Game.slot0.state"));
    EXPECT_TRUE(app.slotExists(0)) << "its record, its state";
    EXPECT_FALSE(app.slotExists(1));
    EXPECT_FALSE(app.slotExists(2));
    app.closeContent();
    Open(app, first);
    EXPECT_EQ(app.statePath(0), States(std::string(own) + ".slot0.state")) << "found again in a new session";
}

// A game that cannot be told apart (a disc the library has not hashed) and
// a slot recorded for a known game: the save goes under a free name, which
// the slot finds for the rest of the session; the recorded state stays.
TEST_F(AppStates, AGameThatIsNotKnownSavesApart)
{
    cx::App app;
    Start(app);
    const std::string disc = cartridge("Game.cue", "FILE Game.bin BINARY");
    cx::lib::StateIdentity known;
    known.crc = 0x12345678;
    known.size = 2352;
    known.name = "/discs/Game.cue";
    WriteFile(States("Game.slot0.state"), std::string(kStateSize, 'k'));
    cx::lib::writeStateRecord(States("Game.slot0.state"), known);
    const std::string record = ReadFile(States("Game.slot0.state.id"));
    Open(app, disc);
    ASSERT_FALSE(app.stateIdentity().known());
    app.runInlineFrames(4);
    ASSERT_TRUE(app.saveState(0, false, {}));
    ExpectNotice(app,
                 "Slot 0 saved as Game (saved apart).slot0.state: Game.slot0.state is recorded for a game "
                 "(/discs/Game.cue, CRC 12345678) that this one cannot be told apart from; it is kept",
                 5.0, 2);
    EXPECT_EQ(ReadFile(States("Game.slot0.state")), std::string(kStateSize, 'k'));
    EXPECT_EQ(ReadFile(States("Game.slot0.state.id")), record);
    EXPECT_EQ(app.statePath(0), States("Game (saved apart).slot0.state"));
    EXPECT_TRUE(Exists(States("Game (saved apart).slot0.png")));
    EXPECT_FALSE(Exists(States("Game (saved apart).slot0.state.id"))) << "nothing to record";
    app.runInlineFrames(2);
    ASSERT_TRUE(app.saveState(0, true, {}));
    EXPECT_FALSE(Exists(States("Game (saved apart 2).slot0.state"))) << "the same file again";
    app.runInlineFrames(2);
    ASSERT_TRUE(app.loadState(0));
    EXPECT_EQ(scripted::record().frame, 6u);
    // A file without a record is this game's to write over as before: a
    // game that is not known writes no record, so it keeps no copies.
    WriteFile(States("Game.slot1.state"), std::string(kStateSize, 'n'));
    ASSERT_TRUE(app.saveState(1, true, {}));
    EXPECT_FALSE(Exists(States("Game (before records).slot1.state")));
}

// A states folder written before records and own names: states without a
// record belong to every game of their name and load for either as before
// (the resume offer says their game was not recorded); a damaged record is
// an unknown owner, loads for either, and is never written over or removed:
// the save goes under the game's own name.
TEST_F(AppStates, StatesWrittenBeforeRecordsLoadAsBefore)
{
    const auto [first, second] = SameNamedGames();
    {
        cx::App app;
        Start(app);
        Open(app, first);
        app.runInlineFrames(3);
        ASSERT_TRUE(app.saveState(0, true, {}));
        ASSERT_TRUE(app.saveState(-1, true, {}));
        app.runInlineFrames(1);
        ASSERT_TRUE(app.saveState(4, true, {}));
        app.shutdown();
    }
    std::filesystem::remove(States("Game.slot0.state.id"));
    std::filesystem::remove(States("Game.auto.state.id"));
    WriteFile(States("Game.slot4.state.id"), "CXSTATEID1\ncrc=12");
    const std::string slot4 = ReadFile(States("Game.slot4.state"));

    for (const std::string &game : {second, first}) {
        SCOPED_TRACE(game);
        cx::App app;
        Start(app);
        Open(app, game);
        EXPECT_EQ(app.statePath(0), States("Game.slot0.state")) << "nobody's states keep the plain name";
        EXPECT_TRUE(app.resumePrompt.open);
        EXPECT_TRUE(app.resumePrompt.unrecorded);
        EXPECT_TRUE(app.slotExists(0));
        EXPECT_TRUE(app.slotExists(4));
        ASSERT_TRUE(app.loadState(0));
        EXPECT_EQ(scripted::record().frame, 3u);
        ASSERT_TRUE(app.loadState(4));
        EXPECT_EQ(scripted::record().frame, 4u);
        app.runInlineFrames(2);
        char own[32];
        snprintf(own, sizeof own, "Game-%08X", cx::lib::crc32Update(0, ReadFile(game).data(), ReadFile(game).size()));
        ASSERT_TRUE(app.saveState(4, true, {}));
        ExpectNotice(app,
                     "Slot 4 saved as " + std::string(own) + ".slot4.state: Game.slot4.state has a record that "
                     "cannot be read, so it may be another game's; it is kept",
                     5.0, 2);
        EXPECT_TRUE(ReadFile(States("Game.slot4.state")) == slot4);
        EXPECT_EQ(ReadFile(States("Game.slot4.state.id")), "CXSTATEID1\ncrc=12");
        ASSERT_TRUE(app.loadState(4));
        EXPECT_EQ(scripted::record().frame, 6u) << "the own name's state";
        app.shutdown();
    }
}

// Cartridge saves follow the rule of states: a save RAM written by one game
// is recorded for it, a second game of the same file name neither reads nor
// writes it and keeps a save of its own name, a save without a record (made
// before records) still loads for any game of its name, and a save whose
// record cannot be read is never written over.
TEST_F(AppStates, TwoGamesOfOneNameKeepTheirOwnSaveRam)
{
    scripted::script().saveRamSize = 16;
    const auto [first, second] = SameNamedGames();
    std::filesystem::create_directories(Path("c"));
    const std::string third = cartridge("c/Game.j64", "a third game");
    char own[32];
    snprintf(own, sizeof own, "Game-%08X.srm", cx::lib::crc32Update(0, "the second one", 14));
    const auto bytesOf = [](uint8_t value) { return std::vector<uint8_t>(16, value); };
    const auto fileOf = [](uint8_t value) { return std::string(16, (char)value); };

    cx::App app;
    Start(app);
    const std::string saves = app.paths.savesDir;
    // The game writes its save; leaving it flushes it.
    const auto play = [&](const std::string &game, uint8_t loaded, uint8_t written) {
        Open(app, game);
        EXPECT_EQ(scripted::record().saveRam, bytesOf(loaded)) << "loaded for " << game;
        scripted::record().saveRam = bytesOf(written);
        app.closeContent();
    };
    play(first, 0x00, 0xA1);
    ASSERT_EQ(ReadFile(saves + "Game.srm"), fileOf(0xA1));
    const std::string firstRecord = ReadFile(saves + "Game.srm.id");
    EXPECT_NE(firstRecord.find("name=" + cx::absolutePath(first) + "\n"), std::string::npos) << firstRecord;

    play(second, 0x00, 0xB2);
    EXPECT_EQ(ReadFile(saves + "Game.srm"), fileOf(0xA1)) << "the first game's save is kept";
    EXPECT_EQ(ReadFile(saves + "Game.srm.id"), firstRecord);
    EXPECT_EQ(ReadFile(saves + own), fileOf(0xB2));
    EXPECT_NE(ReadFile(saves + own + ".id").find("name=" + cx::absolutePath(second) + "\n"), std::string::npos);
    play(first, 0xA1, 0xA3);
    play(second, 0xB2, 0xB4);
    EXPECT_EQ(ReadFile(saves + "Game.srm"), fileOf(0xA3));
    EXPECT_EQ(ReadFile(saves + own), fileOf(0xB4));

    // A save without its record is nobody's: any game of its name loads it.
    std::filesystem::remove(saves + "Game.srm.id");
    Open(app, third);
    EXPECT_EQ(app.host.saveRamPath(), saves + "Game.srm");
    EXPECT_EQ(scripted::record().saveRam, bytesOf(0xA3));
    app.closeContent();

    // A damaged record: the save loads, is never written over, and the
    // game's save goes under its own name, where its next session finds it.
    WriteFile(saves + "Game.srm.id", "CXSTATEID1\nsize=");
    char firstOwn[32];
    snprintf(firstOwn, sizeof firstOwn, "Game-%08X.srm", cx::lib::crc32Update(0, "the first game", 14));
    Open(app, first);
    EXPECT_EQ(scripted::record().saveRam, bytesOf(0xA3));
    app.host.takeMessages();
    scripted::record().saveRam = bytesOf(0xC5);
    EXPECT_TRUE(app.host.flushSaveRam(false));
    EXPECT_EQ(ReadFile(saves + firstOwn), fileOf(0xC5));
    scripted::record().saveRam = bytesOf(0xC6);
    EXPECT_TRUE(app.host.flushSaveRam(true));
    EXPECT_EQ(app.host.saveRamPath(), saves + firstOwn);
    const std::vector<cx::OsdMessage> told = app.host.takeMessages();
    ASSERT_EQ(told.size(), 1u) << "told once";
    EXPECT_EQ(told[0].text, std::string("Save RAM written to ") + firstOwn +
                                ": Game.srm has a record that cannot be read, so it may be another game's; it is "
                                "kept");
    EXPECT_EQ(told[0].level, 2);
    app.closeContent();
    EXPECT_EQ(ReadFile(saves + "Game.srm"), fileOf(0xA3));
    EXPECT_EQ(ReadFile(saves + "Game.srm.id"), "CXSTATEID1\nsize=");
    EXPECT_EQ(ReadFile(saves + firstOwn), fileOf(0xC6));
    Open(app, first);
    EXPECT_EQ(app.host.saveRamPath(), saves + firstOwn);
    EXPECT_EQ(scripted::record().saveRam, bytesOf(0xC6));
}

// Copy 2 of the program keeps its saves apart and reads the shared one while
// it has none. Its own folder holds the first game's save and the shared one
// the second's (copies of the plain name from before records): the second
// game keeps the plain name, never reads the first one's save but its own
// shared one, and its save, refused the first one's file, goes under its
// own name in its own folder.
TEST_F(AppStates, ASaveRecordedForAnotherGameIsNeitherReadNorWritten)
{
    scripted::script().saveRamSize = 16;
    const auto [first, second] = SameNamedGames();
    cx::App app;
    Start(app);
    std::string error;
    ASSERT_TRUE(app.paths.applyInstance(2, error)) << error;
    app.host.saveFallbackDir = app.paths.sharedSavesDir;
    const std::string own = app.paths.savesDir, shared = app.paths.sharedSavesDir;
    ASSERT_NE(own, shared);
    std::filesystem::create_directories(own);
    const auto identity = [](const std::string &path, const std::string &bytes) {
        cx::lib::StateIdentity id;
        id.crc = cx::lib::crc32Update(0, bytes.data(), bytes.size());
        id.size = bytes.size();
        id.name = cx::absolutePath(path);
        return id;
    };
    WriteFile(own + "Game.srm", std::string(16, '\xA1'));
    cx::lib::writeStateRecord(own + "Game.srm", identity(first, "the first game"));
    WriteFile(shared + "Game.srm", std::string(16, '\xB2'));
    cx::lib::writeStateRecord(shared + "Game.srm", identity(second, "the second one"));
    const std::string firstRecord = ReadFile(own + "Game.srm.id");

    Open(app, second);
    EXPECT_EQ(app.host.saveRamPath(), own + "Game.srm");
    EXPECT_EQ(scripted::record().saveRam, std::vector<uint8_t>(16, 0xB2)) << "its own shared save, not the other's";
    app.host.takeMessages();
    scripted::record().saveRam.assign(16, 0xB3);
    EXPECT_TRUE(app.host.flushSaveRam(false));
    char ownName[32];
    snprintf(ownName, sizeof ownName, "Game-%08X.srm", cx::lib::crc32Update(0, "the second one", 14));
    const std::vector<cx::OsdMessage> told = app.host.takeMessages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, "Save RAM written to " + std::string(ownName) + ": Game.srm belongs to another game (" +
                                cx::absolutePath(first) + ", CRC " + [] {
                                    char crc[16];
                                    snprintf(crc, sizeof crc, "%08X", cx::lib::crc32Update(0, "the first game", 14));
                                    return std::string(crc);
                                }() + "); it is kept");
    EXPECT_EQ(app.host.saveRamPath(), own + ownName);
    app.closeContent();
    EXPECT_EQ(ReadFile(own + ownName), std::string(16, '\xB3'));
    EXPECT_NE(ReadFile(own + ownName + ".id").find("name=" + cx::absolutePath(second) + "\n"), std::string::npos);
    EXPECT_EQ(ReadFile(own + "Game.srm"), std::string(16, '\xA1'));
    EXPECT_EQ(ReadFile(own + "Game.srm.id"), firstRecord);
    EXPECT_EQ(ReadFile(shared + "Game.srm"), std::string(16, '\xB2')) << "the shared save is never written";
    // Its next session reads its own save.
    Open(app, second);
    EXPECT_EQ(app.host.saveRamPath(), own + ownName);
    EXPECT_EQ(scripted::record().saveRam, std::vector<uint8_t>(16, 0xB3));
}

// States and a cartridge save without records (from before records) that a
// known game is about to replace are kept first, once, under names that say
// so: every byte, the thumbnail, the progress and the date.
TEST_F(AppStates, FilesWithoutARecordAreKeptOnceBeforeAKnownGameReplacesThem)
{
    scripted::script().saveRamSize = 16;
    cx::App app;
    Start(app);
    const std::string saves = app.paths.savesDir;
    std::filesystem::create_directories(app.paths.statesDir);
    WriteFile(States("Game.slot0.state"), std::string(kStateSize, 'o'));
    WriteFile(States("Game.slot0.png"), "old picture");
    WriteFile(States("Game.slot0.state.rcp"), "old progress");
    WriteFile(States("Game.auto.state"), std::string(kStateSize, 'a'));
    WriteFile(saves + "Game.srm", std::string(16, '\x5A'));
    Age(States("Game.slot0.state"), -3600);
    const int64_t date = ModifiedNs(States("Game.slot0.state"));

    Open(app, cartridge("Game.j64"));
    EXPECT_EQ(scripted::record().saveRam, std::vector<uint8_t>(16, 0x5A)) << "nobody's save loads";
    app.runInlineFrames(2);
    ASSERT_TRUE(app.saveState(0, false, {}));
    ExpectNotice(app, "State saved to Slot 0", 3.0, 1);
    ASSERT_GE(app.notices.size(), 2u);
    EXPECT_EQ(app.notices[app.notices.size() - 2].text,
              "The earlier Slot 0 state had no record; it is kept as Game (before records).slot0.state");
    EXPECT_EQ(ReadFile(States("Game (before records).slot0.state")), std::string(kStateSize, 'o'));
    EXPECT_EQ(ReadFile(States("Game (before records).slot0.png")), "old picture");
    EXPECT_EQ(ReadFile(States("Game (before records).slot0.state.rcp")), "old progress");
    EXPECT_EQ(ModifiedNs(States("Game (before records).slot0.state")), date);
    EXPECT_FALSE(Exists(States("Game (before records).slot0.state.id"))) << "a kept copy names no game";
    EXPECT_TRUE(Exists(States("Game.slot0.state.id"))) << "the slot is the game's now";
    // Once: the slot has its record now.
    app.runInlineFrames(1);
    ASSERT_TRUE(app.saveState(0, true, {}));
    scripted::record().saveRam.assign(16, 0x5B);
    app.framesSinceOpen = 400;
    app.closeContent();
    EXPECT_EQ(ReadFile(States("Game (before records).auto.state")), std::string(kStateSize, 'a'));
    EXPECT_EQ(ReadFile(saves + "Game (before records).srm"), std::string(16, '\x5A'));
    EXPECT_EQ(ReadFile(saves + "Game.srm"), std::string(16, '\x5B'));

    Open(app, cartridge("Game.j64"));
    EXPECT_TRUE(app.resumePrompt.open);
    EXPECT_FALSE(app.resumePrompt.unrecorded) << "its own, recorded automatic state";
    app.runInlineFrames(1);
    ASSERT_TRUE(app.saveState(0, true, {}));
    scripted::record().saveRam.assign(16, 0x5C);
    app.framesSinceOpen = 400;
    app.closeContent();
    const std::vector<std::string> names = Names(app.paths.statesDir);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string &name) { return name.find("before records") != std::string::npos; }),
              4) << "two states, a picture and the progress, kept once";
    EXPECT_FALSE(Exists(saves + "Game (before records 2).srm"));
    EXPECT_EQ(ReadFile(saves + "Game (before records).srm"), std::string(16, '\x5A'));
}

// Two games of one name, and the first one's save from before records: the
// second, run first, reads it (it is nobody's) and replaces it with its own,
// keeping it; the first, with no save of its own, reads the kept one.
TEST_F(AppStates, AGameWithoutASaveOfItsOwnReadsTheOneKeptFromBeforeRecords)
{
    scripted::script().saveRamSize = 16;
    const auto [first, second] = SameNamedGames();
    cx::App app;
    Start(app);
    const std::string saves = app.paths.savesDir;
    WriteFile(saves + "Game.srm", std::string(16, '\xA1'));

    Open(app, second);
    EXPECT_EQ(scripted::record().saveRam, std::vector<uint8_t>(16, 0xA1));
    scripted::record().saveRam.assign(16, 0xB2);
    app.host.takeMessages();
    app.closeContent();
    const std::vector<cx::OsdMessage> kept = app.host.takeMessages();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].text, "The earlier Game.srm had no record; it is kept as Game (before records).srm");
    EXPECT_EQ(ReadFile(saves + "Game (before records).srm"), std::string(16, '\xA1'));
    EXPECT_EQ(ReadFile(saves + "Game.srm"), std::string(16, '\xB2'));

    char own[32];
    snprintf(own, sizeof own, "Game-%08X", cx::lib::crc32Update(0, "the first game", 14));
    Open(app, first);
    EXPECT_EQ(app.host.saveRamPath(), saves + own + ".srm");
    EXPECT_EQ(scripted::record().saveRam, std::vector<uint8_t>(16, 0xA1));
    const std::vector<cx::OsdMessage> told = app.host.takeMessages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, "Save RAM read from Game (before records).srm: this game has no save of its own yet");
    scripted::record().saveRam.assign(16, 0xA3);
    app.closeContent();
    EXPECT_EQ(ReadFile(saves + own + ".srm"), std::string(16, '\xA3'));
    EXPECT_EQ(ReadFile(saves + "Game (before records).srm"), std::string(16, '\xA1')) << "never written";
    Open(app, first);
    EXPECT_EQ(scripted::record().saveRam, std::vector<uint8_t>(16, 0xA3)) << "its own save from now on";
}

// A cartridge rebuilt at the same path keeps its save: the save recorded for
// that file loads and is written back recorded for the new content. A state
// of the earlier build is another game's: not found for its slot, and kept.
TEST_F(AppStates, SaveRamFollowsACartridgeRebuiltInPlace)
{
    scripted::script().saveRamSize = 16;
    cx::App app;
    Start(app);
    const std::string saves = app.paths.savesDir;
    const std::string game = cartridge("Game.j64", "build one");
    Open(app, game);
    app.runInlineFrames(2);
    ASSERT_TRUE(app.saveState(0, true, {}));
    scripted::record().saveRam.assign(16, 0x01);
    app.closeContent();
    const std::string oldState = ReadFile(States("Game.slot0.state"));

    for (const char *build : {"build two", "build three, longer"}) {
        SCOPED_TRACE(build);
        const uint8_t loaded = scripted::record().saveRam[0];
        cartridge("Game.j64", build);
        const bool reload = std::string(build) != "build two";
        if (reload) {
            ASSERT_TRUE(app.reloadContent());
        } else {
            Open(app, game);
        }
        EXPECT_EQ(app.host.saveRamPath(), saves + "Game.srm");
        EXPECT_EQ(scripted::record().saveRam, std::vector<uint8_t>(16, loaded)) << "the earlier build's save";
        EXPECT_FALSE(app.slotExists(0)) << "the earlier build's state";
        scripted::record().saveRam.assign(16, (uint8_t)(loaded + 1));
        ASSERT_TRUE(app.host.flushSaveRam(false));
        char crc[64];
        snprintf(crc, sizeof crc, "crc=%08X\nsize=%zu\n", cx::lib::crc32Update(0, build, strlen(build)), strlen(build));
        EXPECT_NE(ReadFile(saves + "Game.srm.id").find(crc), std::string::npos) << ReadFile(saves + "Game.srm.id");
    }
    EXPECT_EQ(ReadFile(saves + "Game.srm"), std::string(16, '\x03'));
    const std::vector<std::string> saveFiles = Names(saves);
    EXPECT_EQ(saveFiles, (std::vector<std::string>{"Game.srm", "Game.srm.id"})) << "one save, not one per build";
    EXPECT_FALSE(app.loadStateFile(States("Game.slot0.state"), "Game.slot0.state"));
    EXPECT_EQ(Last(app).text.rfind("This state belongs to another game", 0), 0u) << Last(app).text;
    EXPECT_TRUE(ReadFile(States("Game.slot0.state")) == oldState);
}

// The automatic state, refused its plain file (another game's), goes under
// the game's own name, and the game's next open offers it.
TEST_F(AppStates, ARefusedAutomaticStateIsSavedUnderTheOwnNameAndOffered)
{
    const auto [first, second] = SameNamedGames();
    cx::App app;
    Start(app);
    Open(app, second);
    app.runInlineFrames(2);
    ASSERT_TRUE(app.saveState(-1, true, {}));
    app.closeContent();
    const std::string others = ReadFile(States("Game.auto.state"));
    // Recorded for the second game, but lying where the first looks first:
    // its record is damaged.
    WriteFile(States("Game.auto.state.id"), "CXSTATEID1\n");

    char own[32];
    snprintf(own, sizeof own, "Game-%08X", cx::lib::crc32Update(0, "the first game", 14));
    Open(app, first);
    ASSERT_TRUE(app.resumePrompt.open);
    app.answerResume(false, false);
    app.runInlineFrames(5);
    app.framesSinceOpen = 400;
    app.closeContent();
    ExpectNotice(app,
                 "Auto-save saved as " + std::string(own) + ".auto.state: Game.auto.state has a record that cannot "
                 "be read, so it may be another game's; it is kept",
                 5.0, 2);
    EXPECT_EQ(ReadFile(States("Game.auto.state")), others);
    EXPECT_EQ(ReadFile(States("Game.auto.state.id")), "CXSTATEID1\n");

    Open(app, first);
    ASSERT_TRUE(app.resumePrompt.open);
    EXPECT_EQ(app.resumePrompt.time, ModifiedNs(States(std::string(own) + ".auto.state")));
    EXPECT_FALSE(app.resumePrompt.unrecorded);
    app.answerResume(true, false);
    EXPECT_EQ(scripted::record().frame, 5u);
}

TEST_F(AppStates, TheAutomaticFolderOfALaterInstanceIsMadeOnFirstUse)
{
    cx::App app;
    Start(app);
    std::string error;
    ASSERT_TRUE(app.paths.applyInstance(3, error)) << error;
    Open(app, cartridge("Game.j64"));
    app.runInlineFrames(1);
    app.framesSinceOpen = 400;
    ASSERT_FALSE(Exists(States("instance-3")));
    app.closeContent();
    EXPECT_TRUE(Exists(States("instance-3/Game.auto.state")));
    EXPECT_TRUE(Exists(States("instance-3/Game.auto.png")));
    EXPECT_FALSE(Exists(States("Game.auto.state")));
}

TEST_F(AppStates, ABiosOnlyBootHasNoAutomaticStateOrResume)
{
    cx::App app;
    Start(app);
    app.settings.resumeMode = 2;
    std::string error;
    ASSERT_TRUE(app.host.loadNoContent(error)) << error;
    app.runInlineFrames(1);
    app.framesSinceOpen = 1000;
    EXPECT_FALSE(app.autoSave({}));
    EXPECT_FALSE(Exists(app.statePath(-1)));
    // Nothing is offered, even with a file of its name in place.
    WriteFile(app.statePath(-1), std::string(kStateSize, 'x'));
    app.offerResume();
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_FALSE(app.resumePrompt.open);
}

TEST_F(AppStates, APendingLoadRunsTwoFramesAfterTheOpen)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("Game.j64");
    Open(app, game);
    app.runInlineFrames(5);
    ASSERT_TRUE(app.saveState(-1, true, {}));
    app.closeContent();

    app.settings.resumeMode = 2; // always
    Open(app, game);
    EXPECT_FALSE(app.resumePrompt.open);
    ASSERT_TRUE(app.pendingLoad.active);
    EXPECT_EQ(app.pendingLoad.slot, -1);
    EXPECT_EQ(app.pendingLoad.countdown, 2u);
    EXPECT_EQ(app.pendingLoad.frameMark, app.emu.framesRun.load() + 2);

    Step(app);
    EXPECT_TRUE(app.pendingLoad.active);
    EXPECT_EQ(scripted::record().unserializeCalls, 0);
    Step(app);
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_EQ(scripted::record().unserializeCalls, 1);
    EXPECT_EQ(scripted::record().frame, 5u);
    ExpectNotice(app, "State loaded from Auto-save", 3.0, 1);

    // A close cancels a pending load, and so does another open.
    Open(app, game);
    ASSERT_TRUE(app.pendingLoad.active);
    app.closeContent();
    EXPECT_FALSE(app.pendingLoad.active);
    Open(app, game);
    ASSERT_TRUE(app.pendingLoad.active);
    app.settings.resumeMode = 0;
    Open(app, game);
    EXPECT_FALSE(app.pendingLoad.active);
}

TEST_F(AppStates, TheResumeOfferFollowsTheMode)
{
    struct Case {
        const char *name;
        int32_t mode;
        bool hardcore;
        cx::NetRole role;
        bool state;
        bool headless;
        bool prompt;
        bool pending;
    };
    const Case cases[] = {
        {"ask", 1, false, cx::NetOff, true, false, true, false},
        {"always", 2, false, cx::NetOff, true, false, false, true},
        {"off", 0, false, cx::NetOff, true, false, false, false},
        {"hardcore", 1, true, cx::NetOff, true, false, false, false},
        {"netplay", 2, false, cx::NetHost, true, false, false, false},
        {"no automatic state", 2, false, cx::NetOff, false, false, false, false},
        {"headless", 2, false, cx::NetOff, true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scripted::reset();
        scripted::script().stateSize = kStateSize;
        std::filesystem::remove_all(Path("data"));
        cx::App app;
        Start(app, c.headless);
        const std::string game = cartridge("Game.j64");
        Open(app, game);
        app.runInlineFrames(1);
        if (c.state) {
            ASSERT_TRUE(app.saveState(-1, true, {}));
        }
        app.closeContent();

        app.settings.resumeMode = c.mode;
        AchSetHardcoreState(app, c.hardcore);
        app.netplay.role = c.role;
        Open(app, game);
        EXPECT_EQ(app.resumePrompt.open, c.prompt);
        EXPECT_EQ(app.pendingLoad.active, c.pending);
        if (c.prompt) {
            EXPECT_EQ(app.resumePrompt.name, "Game");
            EXPECT_EQ(app.resumePrompt.time, app.slotTime(-1));
            EXPECT_GT(app.resumePrompt.time, 0);
            EXPECT_TRUE(app.resumePrompt.disc.empty());
            EXPECT_FALSE(app.resumePrompt.unrecorded);
        }
        if (c.pending) {
            EXPECT_EQ(app.pendingLoad.slot, -1);
        }
        app.shutdown();
    }
}

TEST_F(AppStates, AnsweringThePrompt)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("Game.j64");
    Open(app, game);
    app.runInlineFrames(3);
    ASSERT_TRUE(app.saveState(-1, true, {}));
    app.runInlineFrames(3);

    // Nothing without a prompt.
    app.answerResume(true, true);
    EXPECT_EQ(app.settings.resumeMode, 1);
    EXPECT_EQ(scripted::record().unserializeCalls, 0);

    // No: the prompt goes, nothing else ("always" is ignored).
    app.resumePrompt.open = true;
    app.answerResume(false, true);
    EXPECT_FALSE(app.resumePrompt.open);
    EXPECT_EQ(app.settings.resumeMode, 1);
    EXPECT_EQ(scripted::record().unserializeCalls, 0);

    // Yes: the automatic state is loaded.
    app.resumePrompt.open = true;
    app.answerResume(true, false);
    EXPECT_FALSE(app.resumePrompt.open);
    EXPECT_EQ(scripted::record().frame, 3u);
    ExpectNotice(app, "State loaded from Auto-save", 3.0, 1);
    EXPECT_EQ(app.settings.resumeMode, 1);

    // Always: stored in the settings file, then loaded.
    app.runInlineFrames(2);
    app.resumePrompt.open = true;
    app.answerResume(true, true);
    EXPECT_EQ(app.settings.resumeMode, 2);
    EXPECT_EQ(scripted::record().frame, 3u);
    EXPECT_EQ(scripted::record().unserializeCalls, 2);
    cx::Config saved;
    saved.load(app.paths.configFile);
    EXPECT_EQ(saved.get("saves.resume"), "2");
}

TEST_F(AppStates, OpeningAnotherGameWithAState)
{
    cx::App app;
    Start(app);
    const std::string other = cartridge("Other.j64");
    Open(app, other);
    app.runInlineFrames(7);
    ASSERT_TRUE(app.saveState(6, true, {}));
    ASSERT_TRUE(app.saveState(-1, true, {}));
    app.closeContent();

    Open(app, cartridge("Game.j64"));
    app.runInlineFrames(2);
    // Ask mode, and Other has an automatic state: still no prompt.
    ASSERT_EQ(app.settings.resumeMode, 1);
    app.openAndLoadState(other, 6, "");
    EXPECT_EQ(scripted::record().lastPath, other);
    EXPECT_FALSE(app.resumePrompt.open);
    EXPECT_FALSE(app.launchNoResume);
    EXPECT_EQ(app.currentSlot, 6);
    ASSERT_TRUE(app.pendingLoad.active);
    EXPECT_EQ(app.pendingLoad.slot, 6);
    EXPECT_EQ(app.pendingLoad.countdown, 2u);
    EXPECT_EQ(app.pendingLoad.frameMark, app.emu.framesRun.load() + 2);
    Step(app);
    Step(app);
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_EQ(scripted::record().frame, 7u);
    ExpectNotice(app, "State loaded from Slot 6", 3.0, 1);

    // The automatic slot keeps the current slot.
    app.openAndLoadState(other, -1, "");
    EXPECT_EQ(app.currentSlot, 6);
    // Nothing at all for no path or a slot below the automatic one.
    const int loads = scripted::record().loadCalls;
    app.openAndLoadState("", 1, "");
    app.openAndLoadState(other, -2, "");
    EXPECT_EQ(scripted::record().loadCalls, loads);
    EXPECT_EQ(app.currentSlot, 6);
}

TEST_F(AppStates, TheRunningGameLoadsAtOnce)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("Game.j64");
    Open(app, game);
    app.runInlineFrames(4);
    ASSERT_TRUE(app.saveState(8, true, {}));
    app.runInlineFrames(4);
    const int loads = scripted::record().loadCalls;
    app.openAndLoadState(game, 8, "");
    EXPECT_EQ(scripted::record().loadCalls, loads) << "not opened again";
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_EQ(scripted::record().frame, 4u);
    ExpectNotice(app, "State loaded from Slot 8", 3.0, 1);
    EXPECT_EQ(app.currentSlot, 8);

    // An empty slot of the running game says so at once.
    app.openAndLoadState(game, 9, "");
    ExpectNotice(app, "Slot 9 is empty", 3.0, 1);
}

TEST_F(AppStates, APlaylistStateMountsItsDisc)
{
    cx::App app;
    Start(app);
    const std::string saga = Playlist();
    const std::string disc2 = Path("disc2.cue");

    // A disc that is not in the playlist: the game opens, nothing loads.
    app.openAndLoadState(saga, 8, Path("disc9.cue"));
    ASSERT_TRUE(app.host.isLoaded());
    EXPECT_EQ(app.host.mountedPath, Path("disc1.cue"));
    ExpectNotice(app, "Could not mount the state disc", 3.5, 2);
    EXPECT_FALSE(app.pendingLoad.active);

    // The second disc: mounted at once, the load waits two frames.
    app.closeContent();
    app.openAndLoadState(saga, 8, disc2);
    EXPECT_EQ(app.host.mountedPath, disc2);
    EXPECT_EQ(app.host.displayName, "disc2");
    EXPECT_EQ(scripted::record().discIndex, 1u);
    ASSERT_TRUE(app.pendingLoad.active);
    EXPECT_EQ(app.pendingLoad.slot, 8);
    EXPECT_EQ(app.statePath(8), app.paths.statesDir + "disc2.slot8.state");

    // The same playlist on its first disc: the state's disc is mounted and
    // the state loaded at once.
    app.runInlineFrames(3);
    ASSERT_TRUE(app.saveState(8, true, {}));
    app.host.discSetIndex(0);
    ASSERT_EQ(app.host.displayName, "disc1");
    app.runInlineFrames(3);
    app.openAndLoadState(saga, 8, disc2);
    EXPECT_EQ(app.host.mountedPath, disc2);
    EXPECT_EQ(scripted::record().frame, 3u);
    ExpectNotice(app, "State loaded from Slot 8", 3.0, 1);
}

TEST_F(AppStates, APlaylistResumesOnTheDiscOfItsNewestAutomaticState)
{
    cx::App app;
    Start(app);
    const std::string saga = Playlist();
    const std::string disc2 = Path("disc2.cue");

    // Played on to the second disc and left there.
    Open(app, saga);
    app.runInlineFrames(2);
    app.host.discSetIndex(1);
    ASSERT_EQ(app.host.displayName, "disc2");
    app.runInlineFrames(4);
    app.framesSinceOpen = 600;
    app.closeContent();
    ASSERT_TRUE(Exists(States("disc2.auto.state")));
    // An older automatic state of the first disc.
    WriteFile(States("disc1.auto.state"), std::string(kStateSize, 'x'));
    Age(States("disc1.auto.state"), -60);

    // Ask: the prompt names the second disc and the load mounts it.
    Open(app, saga);
    EXPECT_EQ(app.host.mountedPath, Path("disc1.cue"));
    ASSERT_TRUE(app.resumePrompt.open);
    EXPECT_EQ(app.resumePrompt.name, "disc2");
    EXPECT_EQ(app.resumePrompt.disc, disc2);
    EXPECT_EQ(app.resumePrompt.time, ModifiedNs(States("disc2.auto.state")));
    EXPECT_LT(app.slotTime(-1), app.resumePrompt.time) << "the first disc's own state is older";
    app.answerResume(true, false);
    EXPECT_EQ(app.host.mountedPath, disc2);
    EXPECT_EQ(scripted::record().discIndex, 1u);
    EXPECT_EQ(scripted::record().frame, 6u);
    ExpectNotice(app, "State loaded from Auto-save", 3.0, 1);
    app.closeContent();

    // Always: the second disc is mounted at once and its state loads two
    // frames later.
    app.settings.resumeMode = 2;
    Open(app, saga);
    EXPECT_FALSE(app.resumePrompt.open);
    EXPECT_EQ(app.host.mountedPath, disc2);
    ASSERT_TRUE(app.pendingLoad.active);
    Step(app);
    Step(app);
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_EQ(scripted::record().frame, 6u);
    ExpectNotice(app, "State loaded from Auto-save", 3.0, 1);
    app.closeContent();

    // A newer state of the first disc wins and needs no mount.
    Age(States("disc1.auto.state"), 3600);
    app.settings.resumeMode = 1;
    Open(app, saga);
    ASSERT_TRUE(app.resumePrompt.open);
    EXPECT_EQ(app.resumePrompt.name, "disc1");
    EXPECT_TRUE(app.resumePrompt.disc.empty());
}

TEST_F(AppStates, ThumbnailsNeedAGameAndTheInterface)
{
    cx::App app;
    Start(app);
    EXPECT_EQ(app.slotThumb(0), nullptr);
    Open(app, cartridge("Game.j64"));
    app.runInlineFrames(1);
    ASSERT_TRUE(app.saveState(0, true, {}));
    ASSERT_TRUE(Exists(States("Game.slot0.png")));
    EXPECT_EQ(app.slotThumb(0), nullptr) << "Dear ImGui is not up";

    app.slotThumbs[0] = cx::SlotThumb{0, 2, 2, 1};
    app.slotThumbs[-1] = cx::SlotThumb{0, 2, 2, 1};
    app.invalidateThumbs();
    EXPECT_TRUE(app.slotThumbs.empty());
    // Every open empties the cache.
    app.slotThumbs[2] = cx::SlotThumb{0, 2, 2, 1};
    Open(app, cartridge("Game.j64"));
    EXPECT_TRUE(app.slotThumbs.empty());
}

}  // namespace
