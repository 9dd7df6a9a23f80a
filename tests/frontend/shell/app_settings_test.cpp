// The application's settings in the settings file: the defaults of an empty
// file, the read rules of each key, what a save writes (and what this run's
// command-line choices keep out of the file), a secondary instance's own
// file, the theme choice and the audio settings.
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

// Every Prepare in this fixture uses the same "data" directory, so each call rewrites the shared
// file. The globals are reset only in TearDown, and some tests reset the theme themselves.
class AppSettings : public CoreHostTest
{
protected:
    void TearDown() override
    {
        cx::theme::setMode(cx::theme::System);
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    // The App's paths for a data directory of the test, as instance n, with
    // the shared settings file (and the instance's own) written first.
    void Prepare(cx::App &app, const std::string &shared, int instance = 1, const std::string &own = "")
    {
        // The shared file is written on every call. Instance 1 then reads only this file.
        std::filesystem::create_directories(Path("data"));
        WriteFile(Path("data") + "/config.ini", shared);
        // A second or later instance also gets its own file, config-N.ini, written with own
        // (possibly empty).
        if (instance > 1)
            WriteFile(Path("data") + "/config-" + std::to_string(instance) + ".ini", own);
        std::string error;
        // The instance number chosen here decides which file a later save writes and which pad key
        // is read.
        ASSERT_TRUE(app.paths.resolve(Path("data"), error)) << error;
        ASSERT_TRUE(app.paths.applyInstance(instance, error)) << error;
    }

    // The keys and values of a saved settings file.
    std::map<std::string, std::string> Saved(const std::string &name = "config.ini")
    {
        // Parses a saved file into its key-to-value map, so tests compare raw saved text rather
        // than the App's values.
        cx::Config read;
        read.load(Path("data") + "/" + name);
        return read.entries;
    }
};

TEST_F(AppSettings, AnEmptyFileGivesTheDefaults)
{
    // An empty shared file must leave every setting at its default.
    cx::App app;
    Prepare(app, "");
    app.loadConfig();
    const cx::App::Settings &s = app.settings;
    EXPECT_FALSE(s.videoInteger);
    EXPECT_FALSE(s.videoLinear);
    EXPECT_FALSE(s.videoStretch);
    EXPECT_EQ(s.videoAspect, 0.0f);
    EXPECT_TRUE(s.vsync);
    EXPECT_FALSE(s.displayPacing);
    EXPECT_EQ(s.volume, 1.0f);
    EXPECT_FALSE(s.mute);
    EXPECT_EQ(s.audioTargetMs, 64.0f);
    EXPECT_FALSE(s.showFps);
    EXPECT_TRUE(s.homeLibrary);
    EXPECT_TRUE(s.autosave);
    EXPECT_FALSE(s.tray);
    EXPECT_TRUE(s.keepAwake);
    EXPECT_TRUE(s.viewports);
    EXPECT_FALSE(s.menubarInWindow);
    EXPECT_FALSE(s.fullscreenAutohideMenu);
    EXPECT_EQ(s.resumeMode, 1);
    EXPECT_TRUE(app.input.stickDpad);
    // -1 means the file made no emulation-thread choice. The next line shows that the App still
    // wants the thread in that case.
    EXPECT_EQ(s.emuThread, -1);
    EXPECT_TRUE(app.emuThreadWanted());
    EXPECT_FALSE(app.devFlow.breakAtBoot);
    EXPECT_FALSE(app.devFlow.reloadOnChange);
    EXPECT_EQ(s.tvSetting, cx::tv::TvSetting::Manual);
    EXPECT_FALSE(app.tvMode.isOn());
    EXPECT_EQ(app.tvMode.setting, cx::tv::TvSetting::Manual);
    EXPECT_EQ(cx::theme::choiceKey(), "system");
    EXPECT_EQ(s.windowWidth, 960);
    EXPECT_EQ(s.windowHeight, 760);
    EXPECT_EQ(s.uiScale, 1.0f);
    // With no input.pads entry for this instance, the pad filter is -1.
    EXPECT_EQ(app.input.padFilter, -1);
    EXPECT_TRUE(s.recent.empty());
    EXPECT_TRUE(cx::g_openLastDir.empty());
    EXPECT_TRUE(s.bios.cart.empty());
    EXPECT_TRUE(s.bios.cd.empty());
}

TEST_F(AppSettings, ValuesAreReadByTheirRules)
{
    // file is the settings text to load, holds checks the App after loading, and what labels the
    // case in failure messages.
    struct Case {
        std::string file;
        std::function<bool(const cx::App &)> holds;
        const char *what;
    };
    // Each case shows one reading rule. Out-of-range resume values (7, -3) fall back to 1 while 0
    // and 2 are kept. Only "1" and "true" read as true. Pacing text must match "display" exactly,
    // case included. The window is raised to at least 320 by 240. Recent entries skip empty values
    // and ignore recent.10 and above.
    const Case cases[] = {
        {"saves.resume=7\n", [](const cx::App &a) { return a.settings.resumeMode == 1; }, "resume 7 reads as 1"},
        {"saves.resume=2\n", [](const cx::App &a) { return a.settings.resumeMode == 2; }, "resume 2 stays 2"},
        {"saves.resume=0\n", [](const cx::App &a) { return a.settings.resumeMode == 0; }, "resume 0 stays 0"},
        {"saves.resume=-3\n", [](const cx::App &a) { return a.settings.resumeMode == 1; }, "resume -3 reads as 1"},
        {"video.vsync=yes\n", [](const cx::App &a) { return !a.settings.vsync; }, "only 1 and true are true"},
        {"video.vsync=true\nui.tray=1\n",
         [](const cx::App &a) { return a.settings.vsync && a.settings.tray; }, "true and 1 are true"},
        {"video.pacing=display\n", [](const cx::App &a) { return a.settings.displayPacing; }, "display pacing"},
        {"video.pacing=Display\n", [](const cx::App &a) { return !a.settings.displayPacing; },
         "other pacing text is the console's rate"},
        {"ui.emu_thread=0\n", [](const cx::App &a) { return a.settings.emuThread == 0 && !a.emuThreadWanted(); },
         "emulation thread off"},
        {"ui.emu_thread=1\n", [](const cx::App &a) { return a.settings.emuThread == 1; }, "emulation thread on"},
        {"window.w=100\nwindow.h=100\n",
         [](const cx::App &a) { return a.settings.windowWidth == 320 && a.settings.windowHeight == 240; },
         "the window is at least 320 by 240"},
        {"ui.tv_mode=off\n", [](const cx::App &a) { return a.settings.tvSetting == cx::tv::TvSetting::Off; },
         "TV mode off"},
        {"ui.tv_mode=auto\n", [](const cx::App &a) { return a.settings.tvSetting == cx::tv::TvSetting::Auto; },
         "TV mode automatic"},
        {"ui.tv_mode=sometimes\n",
         [](const cx::App &a) { return a.settings.tvSetting == cx::tv::TvSetting::Manual; },
         "other TV text keeps manual"},
        {"input.stick_dpad=0\n", [](const cx::App &a) { return !a.input.stickDpad; }, "stick as d-pad off"},
        {"audio.volume=0.25\naudio.target_ms=90\naudio.mute=1\n",
         [](const cx::App &a) {
             return a.settings.volume == 0.25f && a.settings.audioTargetMs == 90.0f && a.settings.mute;
         },
         "audio settings"},
        {"ui.theme=dark\n", [](const cx::App &) { return cx::theme::choiceKey() == "dark"; }, "theme dark"},
        {"ui.theme=custom:Missing\n", [](const cx::App &) { return cx::theme::choiceKey() == "system"; },
         "an unreadable custom theme falls back to system"},
        {"recent.0=a.j64\nrecent.1=\nrecent.2=b.cue\nrecent.10=c.j64\n",
         [](const cx::App &a) { return a.settings.recent == std::vector<std::string>{"a.j64", "b.cue"}; },
         "empty recent entries are skipped, keys above 9 ignored"},
        {"ui.last_dir=/games\n", [](const cx::App &) { return cx::g_openLastDir == "/games"; }, "last folder"},
    };
    // Every case gets a new App and a rewritten shared file, so cases do not carry values to each
    // other.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The theme cases set a global mode, so it is reset here before each App loads.
        // g_openLastDir is set only by the last case and is cleared by TearDown.
        cx::theme::setMode(cx::theme::System);
        cx::App app;
        Prepare(app, c.file);
        app.loadConfig();
        EXPECT_TRUE(c.holds(app)) << c.file;
    }
}

TEST_F(AppSettings, PadChoiceOfTheInstance)
{
    // For an instance and its shared and own file texts, filter is the padFilter expected after
    // loading.
    struct Case {
        int instance;
        std::string shared, own;
        int32_t filter;
    };
    // Instance 1 reads input.pads.1 from the shared file: "none" gives 0 and "3" gives 3. Instance
    // 2 reads input.pads.2, from its own file or from the shared one. In its own file, "none"
    // gives 0, while "12" and "0" give -1.
    const Case cases[] = {
        {1, "", "", -1},
        {1, "input.pads.1=none\n", "", 0},
        {1, "input.pads.1=3\n", "", 3},
        {1, "input.pads.2=none\n", "", -1},
        {2, "input.pads.1=none\n", "input.pads.2=none\n", 0},
        {2, "", "input.pads.2=12\n", -1},
        {2, "", "input.pads.2=0\n", -1},
        {2, "input.pads.2=2\n", "", 2},
    };
    // The instances write different files, but all cases share one directory. A config-2.ini from
    // an earlier case is rewritten by each instance-2 case.
    for (const Case &c : cases) {
        SCOPED_TRACE("instance " + std::to_string(c.instance) + " " + c.shared + c.own);
        cx::App app;
        Prepare(app, c.shared, c.instance, c.own);
        app.loadConfig();
        EXPECT_EQ(app.input.padFilter, c.filter);
    }
}

TEST_F(AppSettings, CoreOptionValuesReachTheCoreHost)
{
    // Keys with the opt. prefix go to the core host without the prefix. Other keys such as
    // ui.theme do not.
    cx::App app;
    Prepare(app, "opt.scripted_speed=on\nopt.scripted_region=pal\nui.theme=dark\n");
    app.loadConfig();
    // Exactly two values arrive, so ui.theme did not reach the core host's values.
    EXPECT_EQ(app.host.userValues.size(), 2u);
    EXPECT_EQ(app.host.userValues["scripted_speed"], "on");
    EXPECT_EQ(app.host.userValues["scripted_region"], "pal");
}

TEST_F(AppSettings, SaveWritesTheAppsValues)
{
    cx::App app;
    Prepare(app, "");
    app.loadConfig();
    // Fields are changed directly on the App, with no setter. saveConfig must still write them.
    app.settings.vsync = false;
    app.settings.displayPacing = true;
    app.settings.volume = 0.5f;
    app.settings.resumeMode = 2;
    app.settings.emuThread = 0;
    app.input.stickDpad = false;
    app.settings.keepAwake = false;
    cx::g_openLastDir = "/roms";
    ASSERT_TRUE(app.saveConfig());
    std::map<std::string, std::string> saved = Saved();
    // Booleans are saved as "0" and "1", and pacing is saved as its word.
    EXPECT_EQ(saved["video.vsync"], "0");
    EXPECT_EQ(saved["video.pacing"], "display");
    EXPECT_EQ(saved["audio.volume"], "0.5");
    // Untouched settings are written too, and a whole float such as 64 is saved without a decimal
    // part.
    EXPECT_EQ(saved["audio.target_ms"], "64");
    EXPECT_EQ(saved["saves.resume"], "2");
    EXPECT_EQ(saved["saves.autosave"], "1");
    EXPECT_EQ(saved["ui.emu_thread"], "0");
    EXPECT_EQ(saved["input.stick_dpad"], "0");
    EXPECT_EQ(saved["ui.keep_awake"], "0");
    EXPECT_EQ(saved["ui.last_dir"], "/roms");
    EXPECT_EQ(saved["ui.theme"], "system");
    EXPECT_EQ(saved["ui.tv_manual_on"], "0");

    // What was saved reads back the same.
    cx::App again;
    again.paths = app.paths;
    again.loadConfig();
    EXPECT_FALSE(again.settings.vsync);
    EXPECT_TRUE(again.settings.displayPacing);
    EXPECT_EQ(again.settings.volume, 0.5f);
    EXPECT_EQ(again.settings.resumeMode, 2);
    EXPECT_EQ(again.settings.emuThread, 0);
    EXPECT_FALSE(again.settings.keepAwake);
}

TEST_F(AppSettings, RecentFilesSaveAsTenKeysAndShrink)
{
    cx::App app;
    Prepare(app, "");
    app.loadConfig();
    // Twelve entries are added, two more than the file keeps.
    for (int i = 0; i < 12; ++i)
        app.settings.recent.push_back("game" + std::to_string(i) + ".j64");
    ASSERT_TRUE(app.saveConfig());
    std::map<std::string, std::string> saved = Saved();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(saved["recent." + std::to_string(i)], "game" + std::to_string(i) + ".j64");
    // Only recent.0 to recent.9 are written, so entries 10 and 11 stay out of the file.
    EXPECT_EQ(saved.count("recent.10"), 0u);
    EXPECT_EQ(saved.count("recent.11"), 0u);

    // Shrinking the list to nine and saving again must remove the recent.9 written by the first
    // save.
    app.settings.recent.resize(9);
    ASSERT_TRUE(app.saveConfig());
    saved = Saved();
    EXPECT_EQ(saved.count("recent.9"), 0u);
    EXPECT_EQ(saved["recent.8"], "game8.j64");
}

TEST_F(AppSettings, ThisRunsChoicesStayOutOfTheFile)
{
    // during runs between loadConfig and saveConfig. key is the file key checked after the save.
    struct Case {
        const char *what;
        std::string file;
        std::function<void(cx::App &)> during;
        std::string key;
        const char *expect; // null: the key is absent
    };
    // Pacing and theme chosen on the command line, or under a preview, keep the file's own value
    // (or no key at all). A change made after them is saved. A TV mode forced by --tv, or a TV
    // setting of off, writes no manual flag.
    const Case cases[] = {
        {"--pacing display unchanged keeps the file's pacing", "video.pacing=jaguar\n",
         [](cx::App &a) { a.settings.cliPacing = 1, a.settings.displayPacing = true; }, "video.pacing", "jaguar"},
        {"--pacing display unchanged writes none", "",
         [](cx::App &a) { a.settings.cliPacing = 1, a.settings.displayPacing = true; }, "video.pacing", nullptr},
        {"a pacing changed after --pacing is saved", "",
         [](cx::App &a) { a.settings.cliPacing = 1, a.settings.displayPacing = false; }, "video.pacing", "jaguar"},
        {"without --pacing the pacing is saved", "",
         [](cx::App &a) { a.settings.displayPacing = true; }, "video.pacing", "display"},
        {"--theme writes no theme", "",
         [](cx::App &a) { a.settings.themeFromCli = true, a.applyThemeChoice("light"); }, "ui.theme", nullptr},
        {"--theme keeps the file's theme", "ui.theme=dark\n",
         [](cx::App &a) { a.settings.themeFromCli = true, a.applyThemeChoice("light"); }, "ui.theme", "dark"},
        {"a choice in the settings after --theme is saved", "",
         [](cx::App &a) {
             a.settings.themeFromCli = true, a.applyThemeChoice("light");
             EXPECT_TRUE(a.setThemeChoice("dark"));
         },
         "ui.theme", "dark"},
        {"a preview saves the choice from before it", "",
         [](cx::App &a) {
             a.applyThemeChoice("light");
             a.settings.themePreview = true, a.settings.themeBeforePreview = "light";
             a.applyThemeChoice("dark");
         },
         "ui.theme", "light"},
        {"an absent emulation-thread choice stays absent", "", [](cx::App &) {}, "ui.emu_thread", nullptr},
        {"an emulation-thread choice stays", "ui.emu_thread=1\n", [](cx::App &) {}, "ui.emu_thread", "1"},
        {"TV mode forced by --tv is not saved as on", "",
         [](cx::App &a) { a.settings.tvForced = true; }, "ui.tv_manual_on", nullptr},
        {"TV mode off as a setting saves no manual flag", "ui.tv_mode=off\n", [](cx::App &) {}, "ui.tv_manual_on",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cx::theme::setMode(cx::theme::System);
        cx::App app;
        Prepare(app, c.file);
        app.loadConfig();
        // The choices are made after loading, as they would be during a run. The save then decides
        // what reaches the file.
        c.during(app);
        ASSERT_TRUE(app.saveConfig());
        const std::map<std::string, std::string> saved = Saved();
        // A case with a null expectation passes only when the key is absent. Otherwise the key
        // must exist and hold exactly the expected text.
        const auto it = saved.find(c.key);
        if (!c.expect)
            EXPECT_EQ(it, saved.end()) << it->second;
        else if (it == saved.end())
            ADD_FAILURE() << c.key << " missing";
        else
            EXPECT_EQ(it->second, c.expect);
    }
}

TEST_F(AppSettings, TheInputManagerKeepsTheSettingsAndResolvesFromThem)
{
    cx::App app;
    Prepare(app, "input.kb.b=k7\n");
    // The input manager has no store until loadConfig runs.
    EXPECT_EQ(app.input.store, nullptr);
    app.loadConfig();
    // After loading, the input manager and its store both point at the App's own config object.
    EXPECT_EQ(app.input.config, &app.config);
    ASSERT_NE(app.input.store, nullptr);
    EXPECT_EQ(app.input.store->config, &app.config);
    // "input.kb.b=k7" in the shared file becomes a single keyboard binding of code 7 for B, marked
    // as coming from the global settings.
    const std::vector<cx::Binding> &b = app.input.keyboardProfile.bindings[(int)cx::Ctl::B];
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].code, 7);
    EXPECT_EQ(app.input.keyboardProfile.source[(int)cx::Ctl::B], cx::Source::Global);
}

TEST_F(AppSettings, ASecondInstanceSavesOnlyItsWindowAndPadsIntoItsOwnFile)
{
    // The shared file's exact text is kept so it can be compared byte for byte after the save.
    const std::string shared = "video.vsync=1\nui.theme=dark\n";
    cx::App app;
    // Instance 2 reads window.w from its own file and the theme from the shared one.
    Prepare(app, shared, 2, "window.w=1000\n");
    app.loadConfig();
    EXPECT_EQ(app.settings.windowWidth, 1000);
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
    // vsync is changed, but the expected file below lacks it. An instance-2 save writes only
    // window and pad keys, and writes them only to config-2.ini.
    app.settings.vsync = false;
    app.config.setInt("window.h", 800);
    app.config.set("input.pads.2", "none");
    ASSERT_TRUE(app.saveConfig());
    EXPECT_EQ(Saved("config-2.ini"),
              (std::map<std::string, std::string>{{"input.pads.2", "none"}, {"window.h", "800"}, {"window.w", "1000"}}));
    // The shared file is untouched.
    EXPECT_EQ(ReadFile(Path("data") + "/config.ini"), shared);
}

TEST_F(AppSettings, ACustomThemeThatCannotBeReadFallsBackToSystem)
{
    // Prepare only sets paths here, with no loadConfig. applyThemeChoice works on the global theme
    // directly.
    cx::App app;
    Prepare(app, "");
    EXPECT_TRUE(app.applyThemeChoice("dark"));
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
    // A custom theme that cannot be read returns false and leaves the theme on system.
    EXPECT_FALSE(app.applyThemeChoice("custom:NoSuchTheme"));
    EXPECT_EQ(cx::theme::choiceKey(), "system");
    // Unknown plain text returns true, but the theme is still system.
    EXPECT_TRUE(app.applyThemeChoice("nonsense"));
    EXPECT_EQ(cx::theme::choiceKey(), "system");
    // The themes folder is "themes" directly under the data directory.
    EXPECT_EQ(app.themeStore().dir, app.paths.dataDir + "themes");
    EXPECT_FALSE(app.themeStore().readOnly);

    // Instance 2 uses the same data directory, but its theme store is read-only.
    cx::App second;
    Prepare(second, "", 2);
    EXPECT_TRUE(second.themeStore().readOnly);
}

TEST_F(AppSettings, AudioSettingsSetTheVolumeAndQueueTarget)
{
    struct Case {
        float volume, target;
        float gain;
    };
    // Each case gives a volume, a queue target and the expected gain: 0.25 stays 0.25, 3 is
    // limited to 1, and -1 to 0. The target goes to the queue unchanged.
    const Case cases[] = {{0.25f, 90.0f, 0.25f}, {3.0f, 40.0f, 1.0f}, {-1.0f, 64.0f, 0.0f}};
    for (const Case &c : cases) {
        cx::App app;
        app.settings.volume = c.volume;
        app.settings.audioTargetMs = c.target;
        // Mute is set in every case, yet the gain expected from applyAudioSettings is still the
        // limited volume.
        app.settings.mute = true;
        app.applyAudioSettings();
        // The App is never prepared or loaded, so the only values in play are the ones set just
        // above.
        EXPECT_EQ(app.audio.gain.load(), c.gain) << c.volume;
        EXPECT_EQ(app.audio.targetMs.load(), c.target) << c.target;
    }
}

}  // namespace

namespace {

// Points the built-in preset folder at a test folder for one test.
struct AppShaderDirGuard {
    // The built-in preset folder is process-wide, so it is pointed at the test's folder only while
    // the guard lives.
    explicit AppShaderDirGuard(const std::string &dir) { cx::ShaderChain::setBuiltinPresetDir(dir); }
    // Sets the folder back to an empty string when the guard leaves scope, including when an
    // ASSERT returns early.
    ~AppShaderDirGuard() { cx::ShaderChain::setBuiltinPresetDir(""); }
};

TEST_F(AppSettings, ShaderSettingsFollowTheBuildDefaultAndAreSaved)
{
    std::filesystem::create_directories(Path("shaders"));
    // A preset with one shader whose file exists, named to match the build default.
    WriteFile(Path("shaders") + "/cx-scanlines.slangp", "shaders = 1\nshader0 = a.slang\n");
    WriteFile(Path("shaders") + "/a.slang", "x");
    AppShaderDirGuard guard(Path("shaders"));
    cx::App app;
    Prepare(app, "shader.folder=/my/presets\n");
    app.loadConfig();
    // With no shader choice in the file, the chain follows the build default from the built-in
    // folder and is enabled with that preset's full path.
    EXPECT_EQ(app.video.chain.buildDefault, "cx-scanlines.slangp");
    EXPECT_TRUE(app.video.chain.followsDefault);
    EXPECT_TRUE(app.video.chain.enabled);
    EXPECT_EQ(app.video.chain.presetPath, Path("shaders") + "/cx-scanlines.slangp");
    // The last library folder is "librashader/" under the data directory.
    EXPECT_EQ(app.video.chain.libraryDirs.back(), app.paths.dataDir + "librashader/");
    ASSERT_TRUE(app.saveConfig());
    std::map<std::string, std::string> saved = Saved();
    // While the chain follows the build default, the save writes no enabled, preset or chosen key.
    // The preset folder read from the file is still saved.
    EXPECT_EQ(saved.count("shader.enabled"), 0u);
    EXPECT_EQ(saved.count("shader.preset"), 0u);
    EXPECT_EQ(saved.count("shader.chosen"), 0u);
    EXPECT_EQ(saved["shader.folder"], "/my/presets");

    // Turning the chain off stops it following the default, so the save writes enabled as "0" and
    // marks the choice with chosen "1".
    app.video.chain.enabled = false;
    ASSERT_TRUE(app.saveConfig());
    saved = Saved();
    EXPECT_EQ(saved["shader.enabled"], "0");
    EXPECT_EQ(saved["shader.chosen"], "1");
}

TEST_F(AppSettings, AShaderChoiceOfThisRunIsUsedButNotSaved)
{
    std::filesystem::create_directories(Path("shaders"));
    WriteFile(Path("shaders") + "/run.slangp", "shaders = 1\nshader0 = a.slang\n");
    WriteFile(Path("shaders") + "/a.slang", "x");
    WriteFile(Path("shaders") + "/broken.slangp", "shaders = 0\n");
    // The file's own choice is chosen and disabled, with a kept preset. Each case must leave these
    // three values in the file after saving.
    const std::string file = "shader.chosen=1\nshader.enabled=0\nshader.preset=/kept.slangp\n";
    struct Case {
        std::string override;
        bool enabled;
        std::string preset;
        std::string error;
    };
    // A working preset given for this run is enabled with its path. "off" disables the chain and
    // keeps the file's preset. A preset declaring zero shaders also disables the chain, keeps the
    // file's preset and records an error text.
    const Case cases[] = {
        {Path("shaders") + "/run.slangp", true, Path("shaders") + "/run.slangp", ""},
        {"off", false, "/kept.slangp", ""},
        {Path("shaders") + "/broken.slangp", false, "/kept.slangp", "preset says shaders = 0 (expected 1 to 64)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.override);
        cx::App app;
        Prepare(app, file);
        // The override is set before loadConfig, which applies it while reading the file.
        app.settings.shaderOverride = c.override;
        app.loadConfig();
        EXPECT_EQ(app.video.chain.enabled, c.enabled);
        EXPECT_EQ(app.video.chain.presetPath, c.preset);
        EXPECT_EQ(app.settings.shaderError, c.error);
        // A folder change made during this run must not reach the file either. The checks below
        // expect shader.folder to be absent.
        app.video.chain.presetFolder = "/changed";
        ASSERT_TRUE(app.saveConfig());
        const std::map<std::string, std::string> saved = Saved();
        // Whatever this run used, the save writes back the file's own enabled and preset values.
        EXPECT_EQ(saved.at("shader.enabled"), "0");
        EXPECT_EQ(saved.at("shader.preset"), "/kept.slangp");
        EXPECT_EQ(saved.count("shader.folder"), 0u);
    }
}

}  // namespace
