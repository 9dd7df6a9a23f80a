// The application object through its real start-up and shutdown, headless
// with SDL's dummy drivers and the scripted test core: construction, the
// start-up decisions and their lines, the early failures with their codes,
// and a shutdown that may run twice.
#include "shell/app.h"
#include "tests/support/text_lines.h"

#include "host/instance.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RunResult {
    int code = -1;
    std::vector<std::string> errLines;

    bool Has(const std::string &line) const
    {
        for (const std::string &l : errLines)
            if (l == line)
                return true;
        return false;
    }
};

class AppTest : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        sigaction(SIGINT, nullptr, &oldInt_);
        sigaction(SIGTERM, nullptr, &oldTerm_);
        cx::g_signalQuit = false;
    }
    void TearDown() override
    {
        // A headless run leaves its quit handlers installed; the test
        // program gets its own back.
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        cx::g_signalQuit = false;
        CoreHostTest::TearDown();
    }

    // A headless run on a data directory of its own inside the test folder,
    // running a game for two frames (the runner refuses a run without one).
    cx::CliArgs Headless(const std::string &dataDir = "data")
    {
        cx::CliArgs args;
        args.headless = true;
        args.dataDir = Path(dataDir);
        args.content = {cartridge("game.j64")};
        args.frames = 2;
        return args;
    }

    static RunResult Run(cx::App &app, const cx::CliArgs &args)
    {
        RunResult result;
        testing::internal::CaptureStderr();
        result.code = app.run(args);
        result.errLines = testtext::SplitLines(testing::internal::GetCapturedStderr());
        return result;
    }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

TEST_F(AppTest, ConstructionDoesNoSdlOrFileWork)
{
    const std::string data = Path("untouched");
    cx::App app;
    EXPECT_EQ(SDL_WasInit(0), 0u);
    EXPECT_FALSE(app.sdlUp);
    EXPECT_EQ(&app.host, &cx::CoreHost::instance());
    EXPECT_EQ(app.audio.rate.load(), 48000);
    EXPECT_EQ(app.audio.targetMs.load(), 64.0f);
    ASSERT_NE(app.tvHost, nullptr);
    ASSERT_NE(app.tvShell, nullptr);
    EXPECT_EQ(&app.tvShell->host, app.tvHost.get());
    // The store's job poster and folder are wired at start-up, not here.
    EXPECT_FALSE(app.cheatStore.post);
    EXPECT_TRUE(app.cheatStore.dir.empty());
    EXPECT_EQ(&app.netplay.host, &app.host);
    EXPECT_EQ(app.exitCode, 1);
    EXPECT_EQ(app.perfFrequency, 1u);
    EXPECT_TRUE(app.paths.dataDir.empty());
    EXPECT_FALSE(std::filesystem::exists(data));
}

TEST_F(AppTest, HeadlessRunKeepsItsDataDirectoryAndShutsDown)
{
    cx::App app;
    const RunResult run = Run(app, Headless());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(app.exitCode, 0);
    EXPECT_FALSE(app.sdlUp);
    EXPECT_EQ(SDL_WasInit(0), 0u);
    EXPECT_TRUE(app.quitting.load());
    EXPECT_GT(app.perfFrequency, 1u);
    EXPECT_EQ(app.paths.dataDir, Path("data") + "/");
    EXPECT_EQ(app.dataDirArg, cx::absolutePath(Path("data")));
    EXPECT_TRUE(app.tempDataDir.empty());
    EXPECT_EQ(app.paths.instance, 1);
    EXPECT_FALSE(app.instanceUnlocked);
    EXPECT_TRUE(app.startupFailure.empty());
    for (const char *folder : {"saves", "states", "system"})
        EXPECT_TRUE(std::filesystem::is_directory(Path("data") + "/" + folder)) << folder;
    EXPECT_TRUE(run.Has("[emu] channel=release, emulation thread default on, this run off"));
    EXPECT_TRUE(run.Has("[emu] ui.emu_thread unset -> wanted on"));

    // The destructor calls shutdown again; so may anyone.
    app.shutdown();
    EXPECT_FALSE(app.sdlUp);
}

TEST_F(AppTest, HeadlessRunWithoutDataDirUsesAFreshTemporaryFolderAndRemovesIt)
{
    const std::string tmp = Path("tmp");
    std::filesystem::create_directory(tmp);
    const char *oldTmp = getenv("TMPDIR");
    const std::string saved = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.c_str(), 1);

    std::string used;
    {
        cx::App app;
        cx::CliArgs args;
        args.headless = true;
        args.content = {cartridge("game.j64")};
        args.frames = 2;
        const RunResult run = Run(app, args);
        EXPECT_EQ(run.code, 0);
        used = app.paths.dataDir;
        EXPECT_TRUE(app.dataDirArg.empty());
    }
    if (oldTmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    EXPECT_EQ(used.rfind(tmp + "/cx-headless-", 0), 0u) << used;
    EXPECT_EQ(used.size(), tmp.size() + std::string("/cx-headless-XXXXXX/").size()) << used;
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST_F(AppTest, TemporaryFolderOfAFailedRunGoesWithTheAppWithoutFollowingLinks)
{
    const std::string tmp = Path("tmp");
    const std::string outside = Path("outside");
    std::filesystem::create_directory(tmp);
    std::filesystem::create_directory(outside);
    WriteFile(outside + "/keep.txt", "mine");
    const char *oldTmp = getenv("TMPDIR");
    const std::string saved = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    {
        cx::App app;
        cx::CliArgs args;
        args.headless = true;
        args.shader = "nosuch";
        const RunResult run = Run(app, args);
        EXPECT_EQ(run.code, 2);
        ASSERT_FALSE(app.tempDataDir.empty());
        // Something links out of the folder before it is removed.
        std::filesystem::create_directory_symlink(outside, app.tempDataDir + "/link");
    }
    if (oldTmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "mine");
}

TEST_F(AppTest, SixteenCopiesRunningRefuseTheNextWithoutShuttingDown)
{
    std::filesystem::create_directory(Path("data"));
    std::vector<std::unique_ptr<cx::InstanceLock>> held;
    for (int i = 0; i < 16; ++i) {
        held.push_back(std::make_unique<cx::InstanceLock>());
        ASSERT_EQ(held.back()->acquire(Path("data") + "/"), i + 1);
    }
    cx::App app;
    const RunResult run = Run(app, Headless());
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.Has("16 copies of Corvane are already running on " + Path("data") + "/"));
    // Kept for the program entry, which shows it where nobody reads the log.
    EXPECT_EQ(app.startupFailure, "16 copies of Corvane are already running on " + Path("data") + "/");
    // run returned without shutting down; the destructor does it.
    EXPECT_TRUE(app.sdlUp);
    app.shutdown();
    EXPECT_FALSE(app.sdlUp);
    app.shutdown();
    EXPECT_FALSE(app.sdlUp);
}

// A data folder that cannot be made ends the run at once; its reason is
// printed and kept for the program entry.
TEST_F(AppTest, ADataFolderThatCannotBeMadeEndsTheRunWithItsReason)
{
    WriteFile(Path("file"), "in the way");
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "headless");
        if (windowed) {
            SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
            SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
        }
        cx::App app;
        cx::CliArgs args = Headless("file/data");
        args.headless = !windowed;
        const RunResult run = Run(app, args);
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
        SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
        EXPECT_EQ(run.code, 1);
        const std::string prefix = "cannot create " + Path("file/data") + "/: ";
        EXPECT_EQ(app.startupFailure.rfind(prefix, 0), 0u) << app.startupFailure;
        EXPECT_GT(app.startupFailure.size(), prefix.size()) << "with the reason";
        EXPECT_TRUE(run.Has(app.startupFailure));
        EXPECT_TRUE(app.graphicsFailure.empty());
    }
}

TEST_F(AppTest, SecondInstanceSavesInItsOwnFolderAndSharesTheRest)
{
    std::filesystem::create_directory(Path("data"));
    cx::InstanceLock first;
    ASSERT_EQ(first.acquire(Path("data") + "/"), 1);
    cx::App app;
    const RunResult run = Run(app, Headless());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(app.paths.instance, 2);
    EXPECT_TRUE(run.Has("[app] instance 2 (saves in " + Path("data") + "/saves/instance-2/)"));
    EXPECT_EQ(app.config.path, Path("data") + "/config-2.ini");
    // The headless load saved in a folder of its own and read nothing from
    // the shared one; nothing was saved, so the folder went at the end.
    EXPECT_EQ(app.paths.savesDir, Path("data") + "/saves-i2-0/");
    EXPECT_FALSE(std::filesystem::exists(Path("data") + "/saves-i2-0"));
    EXPECT_TRUE(std::filesystem::is_directory(Path("data") + "/saves"));
    EXPECT_TRUE(app.host.saveFallbackDir.empty());
}

// Save RAM that another copy left in the shared saves folder does not reach
// a headless load of a second instance.
TEST_F(AppTest, SecondInstanceHeadlessLoadsStartWithoutSharedSaveRam)
{
    std::filesystem::create_directories(Path("data") + "/saves");
    WriteFile(Path("data") + "/saves/game.srm", std::string(16, '\x5a'));
    scripted::script().saveRamSize = 16;
    scripted::script().saveRamFill = 0x11;
    cx::InstanceLock first;
    ASSERT_EQ(first.acquire(Path("data") + "/"), 1);
    int32_t seen = -1;
    scripted::script().onRun = [&seen] {
        if (seen < 0)
            seen = scripted::record().saveRam.empty() ? 0 : scripted::record().saveRam[0];
    };
    cx::App app;
    const RunResult run = Run(app, Headless());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(app.paths.instance, 2);
    EXPECT_EQ(seen, 0x11);
}

TEST_F(AppTest, EmulationThreadChoiceAndItsLines)
{
    struct Case {
        std::string file;     // config.ini text
        int32_t cli;          // --emu-thread
        bool tvScript;
        bool used;
        std::string savedLine;
    };
    const Case cases[] = {
        {"", -1, false, false, "[emu] ui.emu_thread unset -> wanted on"},
        {"ui.emu_thread=1\n", -1, false, false, "[emu] ui.emu_thread on -> wanted on"},
        {"ui.emu_thread=0\n", -1, false, false, "[emu] ui.emu_thread off -> wanted off"},
        {"ui.emu_thread=0\n", 1, false, true, "[emu] ui.emu_thread off -> wanted off"},
        {"", 1, true, false, "[emu] ui.emu_thread unset -> wanted on"},
        {"", 0, false, false, "[emu] ui.emu_thread unset -> wanted on"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string dir = "data" + std::to_string(n++);
        std::filesystem::create_directory(Path(dir));
        WriteFile(Path(dir) + "/config.ini", c.file);
        cx::App app;
        cx::CliArgs args = Headless(dir);
        args.emuThread = c.cli;
        if (c.tvScript)
            args.tvTestScript = Path("script.txt");
        const RunResult run = Run(app, args);
        SCOPED_TRACE(c.file + " cli " + std::to_string(c.cli));
        EXPECT_EQ(app.useEmuThread, c.used);
        EXPECT_EQ(app.emuThreadWanted(), c.file != "ui.emu_thread=0\n");
        EXPECT_TRUE(run.Has(std::string("[emu] channel=release, emulation thread default on, this run ") +
                            (c.used ? "on" : "off")));
        EXPECT_TRUE(run.Has(c.savedLine));
        EXPECT_EQ(run.Has("[emu] --emu-thread on is ignored with --headless --tv-test-script (the script runs the "
                          "core inline)"),
                  c.tvScript);
        // The script file does not exist: the script cannot start.
        EXPECT_EQ(run.Has("headless: FAIL tv script: cannot read " + Path("script.txt")), c.tvScript);
        EXPECT_EQ(run.code, c.tvScript ? 1 : 0);
    }
}

TEST_F(AppTest, CommandLineChoicesReachTheirServices)
{
    std::filesystem::create_directory(Path("data"));
    WriteFile(Path("data") + "/config.ini", "debug.break_at_boot=1\ndebug.reload_on_change=1\n");
    cx::App app;
    cx::CliArgs args = Headless();
    args.breakpoints = {"gpu:F03000", "main"};
    args.symbols = Path("prog.cof");
    args.cartBios = Path("boot.rom");
    args.cdBios = Path("cd.bin");
    args.bootBios = "cart";
    args.verbose = true;
    args.optionOverrides = {{"scripted_speed", "on"}, {"scripted_region", "off"}, {"scripted_speed", "off"}};
    // No game: the run boots the BIOS instead, keeping the boot target (an
    // open would forget it), whatever becomes of the boot itself.
    args.content.clear();
    Run(app, args);
    // A headless run drops the saved homebrew flags.
    EXPECT_FALSE(app.devFlow.breakAtBoot);
    EXPECT_FALSE(app.devFlow.reloadOnChange);
    EXPECT_EQ(app.devFlow.breaks, args.breakpoints);
    EXPECT_TRUE(app.devFlow.watch.empty());
    EXPECT_TRUE(app.devFlow.arm);
    EXPECT_EQ(app.debug.symbols.picked, cx::absolutePath(Path("prog.cof")));
    EXPECT_TRUE(app.debug.symbols.pickedSticky);
    EXPECT_EQ(app.cliBios[1], cx::absolutePath(Path("boot.rom")));
    EXPECT_EQ(app.cliBios[2], cx::absolutePath(Path("cd.bin")));
    EXPECT_EQ(app.bootRole, 1);
    EXPECT_TRUE(app.host.verbose);
    // In command-line order: the later value of a key wins.
    EXPECT_EQ(app.host.overrides["scripted_speed"], "off");
    EXPECT_EQ(app.host.overrides["scripted_region"], "off");
}

TEST_F(AppTest, CommandLineHomebrewFlagsWinOverTheHeadlessDefault)
{
    cx::App app;
    cx::CliArgs args = Headless();
    args.breakAtBoot = true;
    args.reloadOnChange = true;
    args.watch = "sym:2";
    args.bootBios = "cd";
    const RunResult run = Run(app, args);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(app.devFlow.breakAtBoot);
    EXPECT_TRUE(app.devFlow.reloadOnChange);
    EXPECT_EQ(app.devFlow.watch, "sym:2");
    // The run's load used the watch spec (the scripted game has no symbol
    // "sym", so it became a note) and disarmed it: the specs apply to one
    // load.
    EXPECT_FALSE(app.devFlow.arm);
    bool noted = false;
    for (const std::string &line : run.errLines)
        noted |= line.rfind("[debug] --watch sym:2: ", 0) == 0;
    EXPECT_TRUE(noted);
    EXPECT_EQ(app.bootRole, 0);
    EXPECT_TRUE(app.cliBios[1].empty());
}

TEST_F(AppTest, SettingsCoreOptionValuesReachTheHost)
{
    std::filesystem::create_directory(Path("data"));
    WriteFile(Path("data") + "/config.ini", "opt.scripted_region=on\nui.theme=dark\n");
    cx::App app;
    const RunResult run = Run(app, Headless());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(app.host.userValues["scripted_region"], "on");
    EXPECT_EQ(app.host.userValues.count("theme"), 0u);
    EXPECT_EQ(app.host.userValues.count("ui.theme"), 0u);
    // The option probe captured the core's table.
    EXPECT_FALSE(app.host.defs.empty());
}

TEST_F(AppTest, RefusedStartUpChoicesEndWithTwo)
{
    struct Case {
        std::string shader;
        std::string netplay;
        std::string line;
    };
    const Case cases[] = {
        {"nosuch", "",
         "--shader: no preset 'nosuch' (a name in the bundled shaders folder such as cx-scanlines or "
         "slang-shaders/crt/crt-easymode, a .slangp file, or off)"},
        {"", "bogus", "--netplay wants host, join, join-discovered, browse or loopback, got 'bogus'"},
    };
    for (const Case &c : cases) {
        cx::App app;
        cx::CliArgs args = Headless();
        args.shader = c.shader;
        args.netplay = c.netplay;
        const RunResult run = Run(app, args);
        EXPECT_EQ(run.code, 2) << c.line;
        EXPECT_TRUE(run.Has(c.line)) << c.line;
        // Returned before shutdown; the destructor stops SDL.
        EXPECT_TRUE(app.sdlUp);
    }
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST_F(AppTest, ShaderOffSwitchesTheChainOffForTheRun)
{
    cx::App app;
    cx::CliArgs args = Headless();
    args.shader = "off";
    const RunResult run = Run(app, args);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.Has("[shader] this run: off (--shader)"));
    EXPECT_EQ(app.settings.shaderOverride, "off");
    EXPECT_FALSE(app.video.chain.enabled);
    EXPECT_EQ(app.video.chain.buildDefault, "cx-scanlines.slangp");
}

TEST_F(AppTest, ShaderNameIsResolvedInTheBuiltinFolderForTheRun)
{
    std::filesystem::create_directories(Path("shaders"));
    WriteFile(Path("shaders") + "/cx-scanlines.slangp", "shaders = 1\nshader0 = a.slang\n");
    WriteFile(Path("shaders") + "/a.slang", "x");
    cx::ShaderChain::setBuiltinPresetDir(Path("shaders"));
    cx::App app;
    cx::CliArgs args = Headless();
    args.shader = "cx-scanlines";
    const RunResult run = Run(app, args);
    cx::ShaderChain::setBuiltinPresetDir("");
    const std::string preset = Path("shaders") + "/cx-scanlines.slangp";
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.Has("[shader] this run: " + preset + " (--shader)"));
    EXPECT_EQ(app.settings.shaderOverride, preset);
    EXPECT_TRUE(app.video.chain.enabled);
    EXPECT_EQ(app.video.chain.presetPath, preset);
}

TEST_F(AppTest, ThemeFromTheCommandLineIsApplied)
{
    cx::App app;
    cx::CliArgs args = Headless();
    args.theme = "light";
    EXPECT_EQ(Run(app, args).code, 0);
    EXPECT_TRUE(app.settings.themeFromCli);
    EXPECT_EQ(cx::theme::choiceKey(), "light");
    // No theme file exists: a custom choice falls back to the system theme.
    EXPECT_FALSE(app.applyThemeChoice("custom:Nowhere"));
    EXPECT_EQ(cx::theme::choiceKey(), "system");
    EXPECT_TRUE(app.applyThemeChoice("dark"));
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
    EXPECT_EQ(app.themeStore().dir, app.paths.dataDir + "themes");
    EXPECT_FALSE(app.themeStore().readOnly);
    cx::theme::setMode(cx::theme::System);
}

TEST_F(AppTest, HeadlessRunTurnsTheFirstQuitSignalIntoAFlag)
{
    cx::App app;
    EXPECT_EQ(Run(app, Headless()).code, 0);
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    ASSERT_NE(now.sa_handler, SIG_DFL);
    EXPECT_TRUE(now.sa_flags & SA_RESETHAND);
    raise(SIGTERM);
    EXPECT_TRUE(cx::g_signalQuit.load());
    // The second signal would end the process.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(AppTest, WindowedRunInstallsNoQuitHandler)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGINT, &dfl, nullptr);
    // Hints, not the environment: SDL reads its own copy of the environment,
    // taken when the process first used it, and would open a real window.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    cx::App app;
    cx::CliArgs args;
    args.dataDir = Path("data");
    const RunResult run = Run(app, args);
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    // The dummy video driver makes no OpenGL window: the run ends as a
    // graphics failure, after start-up has decided what it tests here.
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.Has("cannot create window: OpenGL support is either not configured in SDL or not available in "
                        "current SDL video driver (dummy) or platform"));
    EXPECT_EQ(app.graphicsFailure, "OpenGL support is either not configured in SDL or not available in current SDL "
                                   "video driver (dummy) or platform");
    EXPECT_FALSE(app.headless);
    // The windowed default is the emulation thread.
    EXPECT_TRUE(app.useEmuThread);
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    EXPECT_FALSE(cx::g_signalQuit.load());
}

TEST_F(AppTest, ShutdownUnloadsContentAndStopsSdl)
{
    cx::App app;
    cx::CliArgs args = Headless();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.initSdl(args));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.sdlUp);
    EXPECT_GT(app.now(), 0.0);
    std::string error;
    WriteFile(Path("game.j64"), "JAGUAR");
    ASSERT_TRUE(app.host.loadContent(Path("game.j64"), error)) << error;
    app.shutdown();
    EXPECT_FALSE(app.host.isLoaded());
    EXPECT_FALSE(app.sdlUp);
    EXPECT_TRUE(app.quitting.load());
}

}  // namespace
