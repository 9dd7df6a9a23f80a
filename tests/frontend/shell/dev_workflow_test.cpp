// The homebrew workflow at application level, with the scripted core and a
// scripted debugger: the debug boot plan (reloads, hardcore, the command
// line's specs and their notes, breakpoints following their symbols), arming
// and finishing a load, the two settings, reload on change, the per-frame
// synchronisation and the silent GDB attachment.
#include "tests/frontend/achievements/ach_hardcore_state.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/shell/dev_debugger_stand_in.h"
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class DevWorkflow : public CoreHostTest
{
protected:
    void Start(cx::App &app)
    {
        StartHeadlessApp(app, Path("data"));
        debugger = std::make_shared<StandInDebugger>();
        // The four symbols that every expected address below is worked from. Start replaces any
        // debugger the headless start set, so the call log begins empty.
        debugger->table = {{"main", 0x4000}, {"loop", 0x4100}, {"buffer", 0x8000}, {"gpu_loop", 0xF03010}};
        app.devFlow.debugger = debugger;
    }

    // The command line's specs, armed for the next load.
    static void Specs(cx::App &app, std::vector<std::string> breaks, const std::string &watch)
    {
        app.devFlow.breaks = std::move(breaks);
        app.devFlow.watch = watch;
        // arm rises only when at least one spec is given, so Specs(app, {}, "") disarms. Each plan
        // that consumes the specs lowers it again.
        app.devFlow.arm = !app.devFlow.breaks.empty() || !watch.empty();
    }

    // Gives the file a modification time later by the given seconds.
    static void Touch(const std::string &path, int seconds)
    {
        // The offset is added to the file's current time, so successive calls add up: Touch by 2
        // and then by 4 leaves the file 6 seconds later.
        const auto was = std::filesystem::last_write_time(path);
        std::filesystem::last_write_time(path, was + std::chrono::seconds(seconds));
    }

    // One UI frame's content watch with the poll interval already passed.
    static void PollNow(cx::App &app)
    {
        // Zeroing nextPoll makes the poll due whatever now() reads. A plain pollContentChange
        // would be skipped until the interval has passed.
        app.devFlow.nextPoll = 0.0;
        app.pollContentChange();
    }

    std::shared_ptr<StandInDebugger> debugger;
};

TEST_F(DevWorkflow, AReloadOfTheLoadedPathIsTheSameContent)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    // Nothing is open yet, so even the path about to be opened is not the same content.
    EXPECT_FALSE(app.planDebugBoot(game).sameContent) << "nothing loaded";
    OpenQuietly(app, game);

    // The session's breakpoint is what carry() returns, and the plan must take it over for a
    // reload of the same path.
    debugger->session.breakpoints = {{0, 0x4000, true, "main", 0}};
    debugger->ClearCalls();
    const cx::App::DebugBoot plan = app.planDebugBoot(game);
    EXPECT_TRUE(plan.sameContent);
    EXPECT_TRUE(app.debug.reloading);
    ASSERT_EQ(plan.carry.breakpoints.size(), 1u) << "the session's breakpoints are carried";
    EXPECT_EQ(plan.carry.breakpoints[0].address, 0x4000u);
    EXPECT_TRUE(plan.arm);
    // Because ClearCalls ran just before, the first logged call of the plan is the symbol path
    // being set.
    EXPECT_EQ(debugger->Calls().front(), "setContent " + game) << "the symbols are read afresh";

    // Reset by hand so each fresh plan below can show that reloading stays false rather than
    // carrying over true. The empty path stands for a BIOS-only boot and still reaches
    // symbolsSetContent.
    app.debug.reloading = false;
    for (const std::string &other : {cartridge("other.j64"), std::string()}) {
        const cx::App::DebugBoot fresh = app.planDebugBoot(other);
        EXPECT_FALSE(fresh.sameContent) << other;
        EXPECT_TRUE(fresh.carry.breakpoints.empty()) << other;
        EXPECT_FALSE(app.debug.reloading) << other;
        EXPECT_EQ(debugger->content, other);
    }
}

TEST_F(DevWorkflow, ANewPlanArmsNothing)
{
    // A default plan: watchLength and watchAccess start at 1, not 0, and nothing is armed or
    // noted.
    const cx::App::DebugBoot plan;
    EXPECT_FALSE(plan.arm);
    EXPECT_FALSE(plan.breakAtStart);
    EXPECT_FALSE(plan.sameContent);
    EXPECT_FALSE(plan.armed);
    EXPECT_TRUE(plan.carry.breakpoints.empty());
    EXPECT_FALSE(plan.carry.watchOn);
    EXPECT_EQ(plan.carry.watchAddress, 0u);
    EXPECT_EQ(plan.carry.watchLength, 1u);
    EXPECT_EQ(plan.carry.watchAccess, 1u);
    EXPECT_TRUE(plan.carry.watchSymbol.empty());
    EXPECT_EQ(plan.rebound, 0);
    EXPECT_TRUE(plan.notes.empty());
}

TEST_F(DevWorkflow, HardcoreArmsNothingAndKeepsTheSpecs)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    app.devFlow.breakAtBoot = true;
    Specs(app, {"main", "nosuch"}, "buffer");
    // With hardcore on, the plan arms and notes nothing, yet devFlow.arm stays up so the same
    // specs apply to a later load without hardcore.
    app.debug.hardcore = true;
    cx::App::DebugBoot plan = app.planDebugBoot(game);
    EXPECT_FALSE(plan.arm);
    EXPECT_FALSE(plan.breakAtStart);
    EXPECT_TRUE(plan.carry.breakpoints.empty());
    EXPECT_FALSE(plan.carry.watchOn);
    EXPECT_TRUE(plan.notes.empty()) << "no note either";
    EXPECT_TRUE(app.devFlow.arm) << "kept for a load without hardcore";
    testing::internal::CaptureStderr();
    // An unarmed plan must neither reach armOnCore nor print the armed line.
    app.armDebugBootOnCore(plan);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing logged as armed";
    EXPECT_EQ(debugger->Count("armOnCore"), 0u);
    EXPECT_FALSE(app.toolsAllowedNextGame());

    app.debug.hardcore = false;
    EXPECT_TRUE(app.toolsAllowedNextGame());
    // Now the specs are consumed: main becomes the one breakpoint, nosuch the one note, buffer the
    // watchpoint, and breakAtStart comes from breakAtBoot.
    plan = app.planDebugBoot(game);
    EXPECT_TRUE(plan.arm);
    EXPECT_TRUE(plan.breakAtStart);
    EXPECT_EQ(plan.carry.breakpoints.size(), 1u);
    EXPECT_TRUE(plan.carry.watchOn);
    EXPECT_EQ(plan.notes.size(), 1u);
    EXPECT_FALSE(app.devFlow.arm);
}

TEST_F(DevWorkflow, TheSpecsApplyOnceToTheFirstProgramAfterABiosBoot)
{
    cx::App app;
    Start(app);
    Specs(app, {"main"}, std::string());
    // An empty path plans a BIOS boot; the specs skip it and stay armed.
    const cx::App::DebugBoot bios = app.planDebugBoot(std::string());
    EXPECT_TRUE(bios.carry.breakpoints.empty());
    EXPECT_FALSE(bios.arm);
    EXPECT_TRUE(app.devFlow.arm) << "left armed for the program after the BIOS";

    const std::string game = cartridge("game.j64");
    const cx::App::DebugBoot first = app.planDebugBoot(game);
    ASSERT_EQ(first.carry.breakpoints.size(), 1u);
    EXPECT_FALSE(app.devFlow.arm);
    // The first plan with a program lowered devFlow.arm, so a second plan for the same program
    // carries nothing.
    const cx::App::DebugBoot second = app.planDebugBoot(game);
    EXPECT_TRUE(second.carry.breakpoints.empty()) << "one load only";
    EXPECT_FALSE(second.arm);
}

TEST_F(DevWorkflow, BreakSpecsBecomeBreakpointsOrNotes)
{
    cx::App app;
    Start(app);
    // The repeats of main ("68k:main" and "$4000") fold into the first breakpoint because target
    // and address match, while "gpu:main" stays because its target differs. "loop+10" is hex:
    // 0x4100 + 0x10 = 0x4110. "", "cpu:main", "nosuch" and the odd "main+1" (0x4001) become notes,
    // in spec order.
    Specs(app,
          {"main", "68k:main", "gpu_loop", "dsp:$F1B020", "", "cpu:main", "nosuch", "main+1", "$4000", "loop+10",
           "gpu:main"},
          std::string());
    const cx::App::DebugBoot plan = app.planDebugBoot(cartridge("game.j64"));

    struct Expected {
        int32_t target;
        uint32_t address;
        const char *symbol;
        int32_t offset;
    };
    // Breakpoints appear in the order of their first spec. Target 0 is the 68k, 1 the GPU and 2
    // the DSP, as the specs' prefixes show.
    const Expected breakpoints[] = {
        {0, 0x4000, "main", 0},       // "main"; "68k:main" and "$4000" name it again
        {1, 0xF03010, "gpu_loop", 0}, // the address says GPU
        {2, 0xF1B020, "", 0},         // the prefix says DSP; no symbol near it
        {0, 0x4110, "loop", 0x10},
        {1, 0x4000, "main", 0},       // the same address on another processor
    };
    ASSERT_EQ(plan.carry.breakpoints.size(), std::size(breakpoints));
    for (size_t i = 0; i < std::size(breakpoints); ++i) {
        const cx::DebugBreakpoint &bp = plan.carry.breakpoints[i];
        EXPECT_EQ(bp.target, breakpoints[i].target) << i;
        EXPECT_EQ(bp.address, breakpoints[i].address) << i;
        EXPECT_TRUE(bp.enabled) << i;
        EXPECT_EQ(bp.symbol, breakpoints[i].symbol) << i;
        EXPECT_EQ(bp.offset, breakpoints[i].offset) << i;
    }
    const std::vector<std::string> notes = {
        "--break : no address or symbol",
        "--break cpu:main: 'cpu' is not a processor (68k, gpu or dsp)",
        "--break nosuch: no symbol 'nosuch' (3 symbols from game.cof)",
        "--break main+1: $004001 is odd, so it is not an instruction",
    };
    EXPECT_EQ(plan.notes, notes);
    EXPECT_TRUE(plan.arm);
    EXPECT_FALSE(plan.carry.watchOn);
}

TEST_F(DevWorkflow, WatchSpecsBecomeTheWatchpointOrANote)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    struct Case {
        const char *spec;
        bool on;
        uint32_t address, length, access;
        const char *symbol;
        uint32_t offset;
        const char *note;
    };
    // Access 1 is the default, 2 comes with r and 3 with rw. $FFFFF0 plus 16 bytes ends exactly at
    // 0xFFFFFF, while 17 runs one byte past the bus. A failing spec leaves the default watch
    // fields, arms nothing and adds one note.
    const Case cases[] = {
        {"buffer", true, 0x8000, 1, 1, "buffer", 0, nullptr},
        {"buffer+4:16:rw", true, 0x8004, 16, 3, "buffer", 4, nullptr},
        {"$FFFFF0:16:r", true, 0xFFFFF0, 16, 2, "", 0, nullptr},
        {"$FFFFF0:17", false, 0, 1, 1, "", 0, "--watch $FFFFF0:17: the range runs off the 24-bit bus"},
        {"nosuch:4", false, 0, 1, 1, "", 0, "--watch nosuch:4: no symbol 'nosuch' (3 symbols from game.cof)"},
        {"buffer:1:2:3", false, 0, 1, 1, "", 0,
         "--watch buffer:1:2:3: too many ':' fields (ADDRESS[:LENGTH][:r|w|rw])"},
        {"buffer:r:w", false, 0, 1, 1, "", 0, "--watch buffer:r:w: the access kind is given twice"},
        {"buffer:xx", false, 0, 1, 1, "", 0, "--watch buffer:xx: 'xx' is neither a length in bytes nor r, w or rw"},
    };
    for (const Case &c : cases) {
        // Specs is set anew each round because each plan consumes it.
        Specs(app, {}, c.spec);
        const cx::App::DebugBoot plan = app.planDebugBoot(game);
        EXPECT_EQ(plan.carry.watchOn, c.on) << c.spec;
        EXPECT_EQ(plan.carry.watchAddress, c.address) << c.spec;
        EXPECT_EQ(plan.carry.watchLength, c.length) << c.spec;
        EXPECT_EQ(plan.carry.watchAccess, c.access) << c.spec;
        EXPECT_EQ(plan.carry.watchSymbol, c.symbol) << c.spec;
        EXPECT_EQ(plan.carry.watchOffset, c.offset) << c.spec;
        EXPECT_EQ(plan.arm, c.on) << c.spec;
        const std::vector<std::string> notes = c.note ? std::vector<std::string>{c.note} : std::vector<std::string>();
        EXPECT_EQ(plan.notes, notes) << c.spec;
    }
}

TEST_F(DevWorkflow, AWatchSpecReplacesACarriedWatchpoint)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    OpenQuietly(app, game);
    // A carried watchpoint at 0x9000 of 2 bytes, which the spec buffer:8 replaces with 0x8000 of 8
    // bytes.
    debugger->session.watchOn = true;
    debugger->session.watchAddress = 0x9000;
    debugger->session.watchLength = 2;
    Specs(app, {}, "buffer:8");
    const cx::App::DebugBoot plan = app.planDebugBoot(game);
    EXPECT_TRUE(plan.carry.watchOn);
    EXPECT_EQ(plan.carry.watchAddress, 0x8000u);
    EXPECT_EQ(plan.carry.watchLength, 8u);

    // A failing spec leaves the carried one as it was.
    Specs(app, {}, "nosuch");
    // The plan above consumed the specs, so they are armed again before the failing spec is tried.
    const cx::App::DebugBoot kept = app.planDebugBoot(game);
    EXPECT_EQ(kept.carry.watchAddress, 0x9000u);
    EXPECT_EQ(kept.carry.watchLength, 2u);
    EXPECT_EQ(kept.notes.size(), 1u);
}

TEST_F(DevWorkflow, BreakpointsFollowTheirSymbolsToTheRebuiltProgram)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    OpenQuietly(app, game);
    // Three breakpoints at main+4, at loop and at a symbol-less 0x5000. Each case starts again
    // from these, because carry() hands out the session unchanged.
    debugger->session.breakpoints = {
        {0, 0x4004, true, "main", 4}, {0, 0x4100, true, "loop", 0}, {0, 0x5000, true, "", 0}};
    struct Case {
        uint32_t main, loop;
        int rebound;
        const char *notice;
    };
    // Rebound counts changed addresses only. Case one moves nothing. Case two moves main's
    // breakpoint from 0x4004 to 0x4204. Case three also moves loop's to 0x4300. The notice is
    // singular or plural to match, and none shows for 0.
    const Case cases[] = {
        {0x4000, 0x4100, 0, nullptr},
        {0x4200, 0x4100, 1, "1 breakpoint followed its symbol to the new build"},
        {0x4200, 0x4300, 2, "2 breakpoints followed their symbols to the new build"},
    };
    for (const Case &c : cases) {
        debugger->table["main"] = c.main;
        debugger->table["loop"] = c.loop;
        const cx::App::DebugBoot plan = app.planDebugBoot(game);
        EXPECT_EQ(plan.rebound, c.rebound) << c.main;
        ASSERT_EQ(plan.carry.breakpoints.size(), 3u);
        EXPECT_EQ(plan.carry.breakpoints[0].address, c.main + 4);
        EXPECT_EQ(plan.carry.breakpoints[2].address, 0x5000u) << "no symbol: stays";

        app.notices.clear();
        testing::internal::CaptureStderr();
        // Finishing turns a nonzero rebound into a 4-second notice of kind 1. Its stderr is
        // captured only to keep the test output quiet.
        app.finishDebugBoot(plan, true, game);
        testing::internal::GetCapturedStderr();
        if (!c.notice) {
            EXPECT_TRUE(app.notices.empty());
            continue;
        }
        ASSERT_EQ(app.notices.size(), 1u);
        EXPECT_EQ(app.notices[0].text, c.notice);
        EXPECT_EQ(app.notices[0].duration, 4.0);
        EXPECT_EQ(app.notices[0].kind, 1);
    }

    // Without symbols nothing is rebound.
    debugger->readable = false;
    // readable false makes symbolsEnsure fail, so main's move to 0x4800 is not followed and the
    // first breakpoint keeps 0x4004.
    debugger->table["main"] = 0x4800;
    EXPECT_EQ(app.planDebugBoot(game).rebound, 0);
    EXPECT_EQ(app.planDebugBoot(game).carry.breakpoints[0].address, 0x4004u);
}

TEST_F(DevWorkflow, ArmingLogsWhatWasArmedOrTheRefusal)
{
    cx::App app;
    Start(app);
    struct Case {
        size_t breakpoints;
        bool watch;
        bool atStart;
        bool accepts;
        const char *line;
    };
    // The line counts breakpoints, singular for 1 and plural otherwise, 0 included. The watchpoint
    // and break at start are named only when set. A refusal replaces the whole line and leaves
    // armed false.
    const Case cases[] = {
        {1, true, true, true, "[debug] armed before the first instruction: 1 breakpoint, the watchpoint, break at start\n"},
        {0, false, true, true, "[debug] armed before the first instruction: 0 breakpoints, break at start\n"},
        {2, false, false, true, "[debug] armed before the first instruction: 2 breakpoints\n"},
        {2, true, false, false, "[debug] the core refused the debugger: nothing armed for this load\n"},
    };
    for (const Case &c : cases) {
        cx::App::DebugBoot plan;
        for (size_t i = 0; i < c.breakpoints; ++i)
            plan.carry.breakpoints.push_back({0, 0x4000 + 2 * (uint32_t)i, true, "", 0});
        plan.carry.watchOn = c.watch;
        plan.breakAtStart = c.atStart;
        plan.arm = true;
        debugger->accepts = c.accepts;
        testing::internal::CaptureStderr();
        app.armDebugBootOnCore(plan);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(plan.armed, c.accepts);
        EXPECT_EQ(debugger->armedAtStart, c.atStart);
        EXPECT_EQ(debugger->armedCarry.breakpoints.size(), c.breakpoints);
    }

    // Nothing to arm: the core is not asked.
    debugger->ClearCalls();
    // A default plan has arm false.
    cx::App::DebugBoot idle;
    testing::internal::CaptureStderr();
    app.armDebugBootOnCore(idle);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(debugger->Count("armOnCore"), 0u);
    EXPECT_FALSE(idle.armed);
}

TEST_F(DevWorkflow, FinishingShowsTheNotesAndHandsThePlanOver)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    cx::App::DebugBoot plan;
    plan.arm = true;
    plan.armed = true;
    plan.carry.breakpoints = {{0, 0x4000, true, "main", 0}};
    // Two notes whose order on stderr and in the notices must match plan.notes.
    plan.notes = {"--break x: no symbol 'x' (none)", "--watch y: the range runs off the 24-bit bus"};
    app.debug.reloading = true;
    app.devFlow.reloadPending = true;
    testing::internal::CaptureStderr();
    app.finishDebugBoot(plan, true, game);
    const std::string err = testing::internal::GetCapturedStderr();
    // Each note is printed with a "[debug] " prefix, and comparing the find offsets proves the
    // order.
    const size_t first = err.find("[debug] --break x: no symbol 'x' (none)\n");
    const size_t second = err.find("[debug] --watch y: the range runs off the 24-bit bus\n");
    ASSERT_NE(first, std::string::npos) << err;
    ASSERT_NE(second, std::string::npos) << err;
    EXPECT_LT(first, second) << "in order";
    ASSERT_EQ(app.notices.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(app.notices[i].text, plan.notes[i]);
        EXPECT_EQ(app.notices[i].duration, 8.0);
        EXPECT_EQ(app.notices[i].kind, 3);
    }
    // adopt receives the armed flag and the carry, and syncCore is not called for this load.
    EXPECT_EQ(debugger->Count("adopt"), 1u);
    EXPECT_EQ(debugger->Count("syncCore"), 0u) << "adopt takes notice of the core itself";
    EXPECT_TRUE(debugger->adoptedArmed);
    EXPECT_EQ(debugger->adoptedCarry.breakpoints.size(), 1u);
    EXPECT_FALSE(app.debug.reloading);
    EXPECT_FALSE(app.devFlow.reloadPending);
    // The content watch now follows the loaded path, with the file's current stamp committed.
    EXPECT_EQ(app.devFlow.contentWatch.path(), game);
    EXPECT_EQ(app.devFlow.contentWatch.committed(), cx::stampFile(game));

    // Nothing armed: only the new core is noticed. A BIOS-only boot clears
    // the watch.
    debugger->ClearCalls();
    testing::internal::CaptureStderr();
    // A default plan with an empty path: the log is exactly syncCore, and the watch path is
    // cleared.
    app.finishDebugBoot(cx::App::DebugBoot(), true, std::string());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(debugger->Calls(), std::vector<std::string>{"syncCore"});
    EXPECT_TRUE(app.devFlow.contentWatch.path().empty());
}

TEST_F(DevWorkflow, AFailedLoadHandsNothingOverAndKeepsTheWatch)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    Specs(app, {"main", "nosuch"}, std::string());
    OpenQuietly(app, game);
    // The specs armed this first load once, inside openContent, and adopt followed. The failing
    // nosuch spec only added a note.
    EXPECT_EQ(debugger->Count("armOnCore"), 1u) << "armed inside the load";
    EXPECT_EQ(debugger->Count("adopt"), 1u);
    EXPECT_EQ(app.devFlow.contentWatch.path(), game);

    // From here on the scripted core refuses content, so the broken cartridge cannot load.
    scripted::script().acceptContent = false;
    const std::string broken = cartridge("broken.j64");
    app.debug.reloading = true;
    cx::App::DebugBoot plan;
    plan.arm = true;
    plan.notes = {"--break z: no address or symbol"};
    app.notices.clear();
    testing::internal::CaptureStderr();
    // With loaded false, the notes and notices still appear and reloading is cleared. But adopt is
    // not called again, and the watch stays on the last game that loaded.
    app.finishDebugBoot(plan, false, broken);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[debug] --break z: no address or symbol\n"), std::string::npos) << "the notes still show";
    EXPECT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(debugger->Count("adopt"), 1u);
    EXPECT_FALSE(app.debug.reloading);
    EXPECT_EQ(app.devFlow.contentWatch.path(), game);

    // The open road: the load goes on past a bad spec.
    testing::internal::CaptureStderr();
    // A real load that fails also leaves the watch and arms nothing. The specs were already
    // consumed by the first load.
    EXPECT_FALSE(app.openContent(broken));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.devFlow.contentWatch.path(), game);
    EXPECT_EQ(debugger->Count("armOnCore"), 1u) << "a failed load arms nothing";
}

TEST_F(DevWorkflow, ABadSpecIsANoteAndTheLoadGoesOn)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    // One bad spec and one good one: the load succeeds with the good breakpoint armed, and the bad
    // one is shown as a kind 3 notice.
    Specs(app, {"cpu:main", "main"}, std::string());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(game));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[debug] armed before the first instruction: 1 breakpoint\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[debug] --break cpu:main: 'cpu' is not a processor (68k, gpu or dsp)\n"), std::string::npos)
        << err;
    EXPECT_TRUE(app.host.isLoaded());
    bool noted = false;
    for (const cx::App::Notice &notice : app.notices)
        noted |= notice.text == "--break cpu:main: 'cpu' is not a processor (68k, gpu or dsp)" && notice.kind == 3;
    EXPECT_TRUE(noted);
}

TEST_F(DevWorkflow, TheSettingsAreStoredAndSaved)
{
    cx::App app;
    Start(app);
    app.setBreakAtBoot(true);
    app.setReloadOnChange(true);
    EXPECT_TRUE(app.devFlow.breakAtBoot);
    EXPECT_TRUE(app.devFlow.reloadOnChange);
    cx::Config saved;
    saved.load(app.paths.configFile);
    // The defaults passed to getBool are the opposite of the expected value, so a missing key
    // fails the check.
    EXPECT_TRUE(saved.getBool("debug.break_at_boot", false));
    EXPECT_TRUE(saved.getBool("debug.reload_on_change", false));

    app.setBreakAtBoot(false);
    app.setReloadOnChange(false);
    saved.load(app.paths.configFile);
    EXPECT_FALSE(saved.getBool("debug.break_at_boot", true));
    EXPECT_FALSE(saved.getBool("debug.reload_on_change", true));
    EXPECT_FALSE(app.devFlow.breakAtBoot);
}

TEST_F(DevWorkflow, SwitchingReloadOnChangeOnIgnoresEarlierChanges)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    OpenQuietly(app, game);
    // The file changes before the setting is turned on. Turning it on commits the current stamp,
    // so five polls find nothing new.
    Touch(game, 2);
    app.setReloadOnChange(true);
    EXPECT_EQ(app.devFlow.contentWatch.committed(), cx::stampFile(game));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i)
        PollNow(app);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().loadCalls, 1) << err;

    // Switching it off leaves the watch; polling stops.
    app.setReloadOnChange(false);
    EXPECT_EQ(app.devFlow.contentWatch.path(), game);
    // With the setting off, the watch keeps its path but polls no longer look at the file.
    Touch(game, 4);
    for (int i = 0; i < 5; ++i)
        PollNow(app);
    EXPECT_EQ(scripted::record().loadCalls, 1);
}

TEST_F(DevWorkflow, ARewrittenProgramReloadsOnceAfterTwoFurtherPolls)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    app.devFlow.reloadOnChange = true;
    OpenQuietly(app, game);
    ASSERT_EQ(scripted::record().loadCalls, 1);
    // New content and a later time: the first poll sees the change, and the load waits for two
    // further polls to settle.
    WriteFile(game, "JAGUAR");
    Touch(game, 1);

    testing::internal::CaptureStderr();
    PollNow(app);
    PollNow(app);
    EXPECT_EQ(scripted::record().loadCalls, 1) << "still settling";
    PollNow(app);
    EXPECT_EQ(scripted::record().loadCalls, 2) << "reloaded after two further polls";
    // Six more polls after the reload bring no second reload and no polled line.
    for (int i = 0; i < 6; ++i)
        PollNow(app);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().loadCalls, 2) << "exactly once";
    const std::string line = "[debug] " + game + " changed on disk: reloading\n";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << err;
    EXPECT_EQ(app.host.loadedPath(), game);
    EXPECT_EQ(debugger->Count("rearm"), 1u);
    EXPECT_GT(debugger->Count("setContent " + game), 1u) << "the reload went through the plan";
    // The eighth poll after the reload is logged, for whoever waits to count
    // reloads; the sixth was not.
    const std::string counted = "[debug] " + game + " polled 8 times since the reload\n";
    EXPECT_EQ(err.find("polled"), std::string::npos) << err;
    testing::internal::CaptureStderr();
    // These are polls seven to ten after the reload. Only the eighth prints, so the captured text
    // is exactly one line.
    for (int i = 0; i < 4; ++i)
        PollNow(app);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), counted);
    EXPECT_EQ(scripted::record().loadCalls, 2);

    // Between polls a quarter of a second passes.
    const double before = app.now();
    app.devFlow.nextPoll = 0.0;
    app.pollContentChange();
    // A poll sets the next one at least 0.25 s after the time read before it. A second call before
    // then returns without moving nextPoll.
    EXPECT_GE(app.devFlow.nextPoll, before + 0.25);
    const double next = app.devFlow.nextPoll;
    app.pollContentChange();
    EXPECT_EQ(app.devFlow.nextPoll, next) << "not looked at before that";
}

TEST_F(DevWorkflow, ATruncatedFileWaitsForItsContent)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    app.devFlow.reloadOnChange = true;
    OpenQuietly(app, game);
    // An empty file is not loaded, however many polls pass. Once content returns, three polls are
    // enough for one reload.
    WriteFile(game, "");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6; ++i)
        PollNow(app);
    EXPECT_EQ(scripted::record().loadCalls, 1);
    WriteFile(game, "JAGUAR2");
    for (int i = 0; i < 3; ++i)
        PollNow(app);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().loadCalls, 2);
}

TEST_F(DevWorkflow, NoPollingWithoutTheSettingOrAGame)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    OpenQuietly(app, game);
    // The setting is off here, so polls never reload.
    Touch(game, 1);
    for (int i = 0; i < 5; ++i)
        PollNow(app);
    EXPECT_EQ(scripted::record().loadCalls, 1) << "reload on change is off";

    app.devFlow.reloadOnChange = true;
    testing::internal::CaptureStderr();
    // Closing keeps the watch's path, yet with nothing loaded the touch brings no reload.
    app.closeContent();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.devFlow.contentWatch.path(), game) << "closing keeps the watch";
    Touch(game, 2);
    for (int i = 0; i < 5; ++i)
        PollNow(app);
    EXPECT_EQ(scripted::record().loadCalls, 1) << "nothing loaded";
}

TEST_F(DevWorkflow, AChangeWhileHaltedInlineReleasesTheHaltAndReloadsLater)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    app.devFlow.reloadOnChange = true;
    OpenQuietly(app, game);
    // Halted inline: the third poll finds the change, releases the halt and sets a pending reload
    // and a 3-second kind 1 notice, but loads nothing yet.
    app.debug.halted = true;
    Touch(game, 1);
    app.notices.clear();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        PollNow(app);
    EXPECT_EQ(scripted::record().loadCalls, 1);
    EXPECT_TRUE(app.devFlow.reloadPending);
    EXPECT_EQ(debugger->Count("releaseHalt"), 1u);
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].text, "The program was rebuilt - reloading");
    EXPECT_EQ(app.notices[0].duration, 3.0);
    EXPECT_EQ(app.notices[0].kind, 1);

    // Still halted: the reload waits.
    PollNow(app);
    EXPECT_EQ(scripted::record().loadCalls, 1);
    // The halt ended: the reload comes on this frame, whatever the clock.
    app.debug.halted = false;
    // nextPoll set far ahead shows that the pending reload does not wait for the poll interval
    // once the halt is over.
    app.devFlow.nextPoll = app.now() + 100.0;
    app.pollContentChange();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().loadCalls, 2) << err;
    EXPECT_FALSE(app.devFlow.reloadPending);
    EXPECT_EQ(debugger->Count("rearm"), 1u);
}

TEST_F(DevWorkflow, NoReloadFromInsideTheCoresFrame)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    app.devFlow.reloadOnChange = true;
    OpenQuietly(app, game);
    Touch(game, 1);
    // A UI turn inside the frame, as the halted frame's turns are.
    bool inside = false;
    // onRun runs inside runFrame, so polling there stands for a UI turn during the frame. inside
    // records whether the host reported being in the frame.
    scripted::script().onRun = [&] {
        inside = app.host.inFrame();
        for (int i = 0; i < 3; ++i)
            PollNow(app);
    };
    testing::internal::CaptureStderr();
    app.host.runFrame();
    scripted::script().onRun = nullptr;
    EXPECT_TRUE(inside);
    EXPECT_EQ(scripted::record().loadCalls, 1) << "not inside the frame";
    EXPECT_TRUE(app.devFlow.reloadPending);
    EXPECT_EQ(debugger->Count("releaseHalt"), 0u) << "nothing was halted";
    // The frame is over: a plain poll, not due by the clock, still performs the pending reload.
    app.pollContentChange();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().loadCalls, 2) << "after the frame";
    EXPECT_FALSE(app.devFlow.reloadPending);
}

TEST_F(DevWorkflow, SyncDebugTakesItsSevenSteps)
{
    cx::App app;
    Start(app);
    app.sessionHardcore = true;
    app.hardcoreNextGame = true;
    // Seven calls come in a fixed order. With nothing loaded, contentLoaded and hardcore are 0 and
    // the tick is still. Both hardcore flags read false afterwards.
    app.syncDebug();
    EXPECT_EQ(debugger->Calls(), (std::vector<std::string>{"syncCore", "frameEnded", "syncHalt", "contentLoaded 0",
                                                            "hardcore 0", "tick still", "wakeViews"}));
    EXPECT_FALSE(app.sessionHardcore.load()) << "follows the next game's hardcore";
    EXPECT_FALSE(app.hardcoreNextGame.load());

    OpenQuietly(app, cartridge("game.j64"));
    // Loaded with hardcore on: the calls report loaded 1, hardcore 1 and a live tick.
    AchSetHardcoreState(app, true);
    debugger->ClearCalls();
    app.syncDebug();
    EXPECT_EQ(debugger->Calls(), (std::vector<std::string>{"syncCore", "frameEnded", "syncHalt", "contentLoaded 1",
                                                            "hardcore 1", "tick live", "wakeViews"}));
    // Paused without a halt, then halted without a pause: each one alone makes the tick still.
    for (const bool paused : {true, false}) {
        app.paused = paused;
        app.debug.halted = !paused;
        debugger->ClearCalls();
        app.syncDebug();
        EXPECT_EQ(debugger->Count("tick still"), 1u) << "paused or halted";
    }
    app.paused = false;
    app.debug.halted = false;
    AchSetHardcoreState(app, false);
}

TEST_F(DevWorkflow, TheGdbHostAttachesSilentlyOnlyWhenItMay)
{
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("game.j64"));
    struct Case {
        bool stub, given, attached, works;
        bool asked;
        const char *line;
    };
    // Attach is asked only with the stub enabled, the table given and no core attached yet. The
    // line prints only when attach succeeds, so a failing attach stays silent.
    const Case cases[] = {
        {true, true, false, true, true, "[debug] gdb host attached (silent): halts are visible to the app\n"},
        {true, true, false, false, true, ""},
        {false, true, false, true, false, ""},
        {true, false, false, true, false, ""},
        {true, true, true, true, false, ""},
    };
    for (const Case &c : cases) {
        app.gdbStubEnabled = c.stub;
        debugger->given = c.given;
        debugger->attached = c.attached;
        debugger->attachWorks = c.works;
        debugger->ClearCalls();
        testing::internal::CaptureStderr();
        app.attachGdbHostOnCore();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(debugger->Count("attach"), c.asked ? 1u : 0u);
    }

    // Nothing loaded: never.
    testing::internal::CaptureStderr();
    // With nothing loaded, attach is never asked, even when every other condition holds.
    app.closeContent();
    testing::internal::GetCapturedStderr();
    app.gdbStubEnabled = true;
    debugger->given = true;
    debugger->attached = false;
    debugger->ClearCalls();
    app.attachGdbHostOnCore();
    EXPECT_EQ(debugger->Count("attach"), 0u);
}

}  // namespace
