// TV scripts in a headless App over the scripted core: the reader's lines
// and errors, the start with its virtual gamepad, the scheduling of lines,
// every verb's failure text and effect, and the expectations with their
// messages.
#include "tv/tv_script.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/input/virtual_pads_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/text_lines.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Wraps the text in a stream so the parser reads it as it would read a script file, and passes on
// the parser's result; the error text is what the tests below compare.
bool ReadScript(const std::string &text, std::vector<cx::TvScriptLine> &lines, std::string &error)
{
    std::istringstream in(text);
    return cx::parseTvScript(in, lines, error);
}

TEST(TvScriptRead, CommentsAndBlankLinesCountInTheLineNumbers)
{
    std::vector<cx::TvScriptLine> lines;
    std::string error;
    ASSERT_TRUE(ReadScript("# a script\n\n0 key tap Return # the comment goes\n   \n5\tpad  down a\n5 expect tv=0\r\n",
                           lines, error))
        << error;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].number, 3u);
    EXPECT_EQ(lines[0].time, 0u);
    EXPECT_EQ(lines[0].words, (std::vector<std::string>{"key", "tap", "Return"}));
    EXPECT_EQ(lines[1].number, 5u);
    EXPECT_EQ(lines[1].time, 5u);
    EXPECT_EQ(lines[1].words, (std::vector<std::string>{"pad", "down", "a"}));
    EXPECT_EQ(lines[2].words, (std::vector<std::string>{"expect", "tv=0"}));

    // Cleared so that the reads below are judged on their own lines alone.
    lines.clear();
    EXPECT_TRUE(ReadScript("# only a comment\n\n", lines, error));
    EXPECT_TRUE(lines.empty());
    // The largest 64-bit value is still a time; one more than it is refused in the next test.
    EXPECT_TRUE(ReadScript("18446744073709551615 key tap Return", lines, error));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].time, 18446744073709551615ull);
}

TEST(TvScriptRead, TheFirstErrorNamesItsLine)
{
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"12ms key tap Return", "line 1: '12ms' is not a time in ms"},
        {"# first\n\n-5 key tap Return", "line 3: '-5' is not a time in ms"},
        {"+5 key tap Return", "line 1: '+5' is not a time in ms"},
        {"18446744073709551616 key tap Return", "line 1: '18446744073709551616' is not a time in ms"},
        {"0 hintreset\n10 hintreset\n5 hintreset\n1 x", "line 3: time goes backwards"},
        {"0 hintreset\n\n7", "line 3: no verb"},
        {"7 # the verb is a comment", "line 1: no verb"},
    };
    // Fresh lines and error for each case, so nothing left by an earlier case can match.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<cx::TvScriptLine> lines;
        std::string error;
        EXPECT_FALSE(ReadScript(c.text, lines, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(TvScriptRead, VeryLongLinesAreRead)
{
    // The first line has 20002 words: "expect", then "toast=" plus the 300000-character word (so
    // 300006 characters), then 20000 copies of "w". The line after it is still numbered 2, so the
    // long line counts as one line.
    const std::string word(300000, 'x');
    std::string text = "0 expect toast=" + word;
    for (int i = 0; i < 20000; ++i)
        text += " w";
    std::vector<cx::TvScriptLine> lines;
    std::string error;
    ASSERT_TRUE(ReadScript(text + "\n1 hintreset", lines, error)) << error;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].words.size(), 20002u);
    EXPECT_EQ(lines[0].words[1].size(), word.size() + 6);
    EXPECT_EQ(lines[1].number, 2u);
}

class TvScriptApp : public CoreHostTest
{
protected:
    // Clears the process-wide quit flag so that a quit raised in one test does not carry into the
    // next.
    void TearDown() override
    {
        cx::g_signalQuit = false;
        CoreHostTest::TearDown();
    }

    // A headless App started for a script, over a data folder whose
    // settings file holds the text.
    void Start(cx::App &app, const std::string &settings = std::string())
    {
        // The settings file is written even when the text is empty, so every start sees a
        // config.ini.
        std::filesystem::create_directories(Path("data"));
        WriteFile(Path("data") + "/config.ini", settings);
        StartHeadlessApp(app, Path("data"), Path("script.txt"));
    }

    struct Steps {
        bool begun = false;
        // Stays -1 when the script did not begin, since the step is then never run.
        int rc = -1;                     // the first step's result
        std::string err;                 // standard error, whole
        std::vector<std::string> errLines;

        // A line matches only as a whole line of the captured error, not as a part of one.
        bool HasErr(const std::string &line) const
        {
            for (const std::string &l : errLines)
                if (l == line)
                    return true;
            return false;
        }
    };

    // Writes the script, begins it and runs its first step, which runs
    // every line due at once; the script stays installed.
    Steps Begin(cx::App &app, const std::string &text, bool windowed = false)
    {
        WriteFile(Path("script.txt"), text);
        cx::CliArgs args;
        args.tvTestScript = Path("script.txt");
        Steps out;
        // Error output is captured across both the begin and the first step, so messages from
        // either land in err.
        testing::internal::CaptureStderr();
        out.begun = app.tvScriptBegin(args, windowed);
        if (out.begun)
            out.rc = app.tvScriptStep();
        out.err = testing::internal::GetCapturedStderr();
        out.errLines = testtext::SplitLines(out.err);
        return out;
    }

    // Begin, then the end of the script.
    Steps Script(cx::App &app, const std::string &text, bool windowed = false)
    {
        const Steps out = Begin(app, text, windowed);
        // The end's own output is captured and dropped, so it never reaches the test log or a
        // later capture.
        testing::internal::CaptureStderr();
        app.tvScriptEnd();
        testing::internal::GetCapturedStderr();
        return out;
    }
};

TEST_F(TvScriptApp, AScriptThatCannotStartSaysWhy)
{
    cx::App app;
    Start(app);
    const std::string missing = Path("no-such-script.txt");
    cx::CliArgs args;
    args.tvTestScript = missing;
    // Headless begins print "headless:", windowed ones "tv:", and runTvScript prints the headless
    // line once more and returns 1, which gives the three lines below in that order.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.tvScriptBegin(args, false));
    EXPECT_FALSE(app.tvScriptBegin(args, true));
    EXPECT_EQ(app.runTvScript(args), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "headless: FAIL tv script: cannot read " + missing + "\ntv: FAIL tv script: cannot read " + missing +
                  "\nheadless: FAIL tv script: cannot read " + missing + "\n");
    // A failed begin leaves no run installed.
    EXPECT_EQ(app.tvScriptRun, nullptr);

    // A parse failure is reported with the script's line number and the windowed prefix, and no
    // virtual pad is left open.
    const Steps parse = Begin(app, "# x\n0 hintreset\nsoon hintreset\n", true);
    EXPECT_FALSE(parse.begun);
    EXPECT_EQ(parse.errLines, std::vector<std::string>{"tv: FAIL tv script: line 3: 'soon' is not a time in ms"});
    EXPECT_EQ(app.tvScriptRun, nullptr);
    EXPECT_TRUE(app.input.openPads.empty());
}

TEST_F(TvScriptApp, TheVirtualPadIsTheOnlyPadWhileTheScriptRuns)
{
    cx::App app;
    Start(app);
    // A script with no lines finishes in its first step: a step returns 1 when every line has run
    // without failure, 0 while lines are still waiting (see the timing test) and 2 after a
    // failure.
    const Steps run = Begin(app, "# nothing to do\n");
    ASSERT_TRUE(run.begun) << run.err;
    EXPECT_EQ(run.rc, 1);
    ASSERT_NE(app.tvScriptRun, nullptr);
    ASSERT_EQ(app.input.openPads.size(), 1u);
    EXPECT_EQ(app.input.openPads[0].id, app.tvScriptRun->padId);
    EXPECT_TRUE(app.input.openPads[0].hasShare);
    EXPECT_EQ(app.input.pads()[0].name, "Corvane test pad");
    EXPECT_GE(app.input.padFilter, 1);
    const SDL_JoystickID padId = app.tvScriptRun->padId;
    app.tvScriptEnd();
    EXPECT_EQ(app.tvScriptRun, nullptr);
    EXPECT_TRUE(app.input.openPads.empty());
    // After the end the virtual joystick is gone from SDL's own list, not only from the app's open
    // pads.
    int count = 0;
    SDL_JoystickID *ids = SDL_GetJoysticks(&count);
    for (int i = 0; ids && i < count; ++i)
        EXPECT_NE(ids[i], padId);
    SDL_free(ids);
}

TEST_F(TvScriptApp, APadWithoutAShareButtonStopsTheScript)
{
    cx::App app;
    Start(app);
    // A mapping of the virtual pad's model (its name and ids make the GUID)
    // without misc1 replaces the one SDL makes for it.
    const SDL_JoystickID probe = AttachVirtualGamepad("Corvane test pad", 0, 0, false);
    ASSERT_NE(probe, 0u);
    char guid[64];
    SDL_GUIDToString(SDL_GetJoystickGUIDForID(probe), guid, sizeof guid);
    SDL_DetachVirtualJoystick(probe);
    app.tvScriptDrain();
    ASSERT_GE(SDL_AddGamepadMapping((std::string(guid) + ",Corvane test pad,a:b0,b:b1,x:b2,y:b3").c_str()), 0)
        << SDL_GetError();

    // Without the Share button the begin refuses, names the cause, and leaves no pad open.
    const Steps run = Begin(app, "0 hintreset\n");
    EXPECT_FALSE(run.begun);
    EXPECT_TRUE(run.HasErr("headless: FAIL tv script: the virtual gamepad did not open as a pad with a Share button"));
    EXPECT_EQ(app.tvScriptRun, nullptr);
    EXPECT_TRUE(app.input.openPads.empty());
}

TEST_F(TvScriptApp, EveryVerbFailsWithItsMessageOnItsLine)
{
    cx::App app;
    Start(app);
    const struct {
        const char *line;
        const char *message;
    } cases[] = {
        {"load", "load wants a path"},
        {"load /no/such/game.j64", "could not load /no/such/game.j64"},
        {"key", "unknown key ''"},
        {"key push Return", "key wants down|up|tap"},
        {"key tap ctrl+shift+nosuch", "unknown key 'ctrl+shift+nosuch'"},
        {"pad tap x1", "unknown pad button 'x1'"},
        {"pad push a", "pad wants down|up|tap"},
        {"axis sideways 100", "unknown pad axis 'sideways'"},
        {"mouse 10", "mouse wants X Y"},
        {"mouse 10 2x", "mouse wants X Y"},
        {"focus away", "focus wants lost|gained"},
        {"wait library", "wait is windowed only"},
        {"shot a.png", "shot is windowed only"},
        {"quit", "quit is windowed only"},
        {"command nosuch", "command wants settings|bios|library|tvmode"},
        {"tvsetting Auto", "tvsetting wants off|manual|auto"},
        {"fullscreen yes", "fullscreen wants on|off"},
        {"hardcore-pause maybe", "hardcore-pause wants deny|allow"},
        {"settings-group", "settings-group wants a group key"},
        {"capture keys", "capture wants help|tvmenu"},
        {"capture nav:jump", "capture nav: wants a menu intent key (confirm, back, ...) and a pad"},
        {"navdefault jump", "navdefault wants a menu intent key and a pad"},
        {"Key tap Return", "unknown verb 'Key'"},
        {"frobnicate 1 2", "unknown verb 'frobnicate'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const Steps run = Script(app, std::string("# first\n\n0 ") + c.line + "\n0 hintreset\n");
        ASSERT_TRUE(run.begun);
        EXPECT_EQ(run.rc, 2);
        EXPECT_TRUE(run.HasErr(std::string("headless: FAIL tv script line 3: ") + c.message)) << run.err;
    }
    // The load of a missing file had a save folder of its own made; the
    // one without a path did not get that far. Empty, it goes at the end.
    EXPECT_TRUE(Exists(Path("data") + "/saves0"));
    // Only one of the two load cases counts as a load.
    EXPECT_EQ(app.headlessLoads, 1u);
    // Shutdown removes the empty save folder.
    app.shutdown();
    EXPECT_FALSE(Exists(Path("data") + "/saves0"));
}

TEST_F(TvScriptApp, InAWindowAFailureIsPrintedAndTheNextLineRuns)
{
    cx::App app;
    Start(app);
    app.toast("a notice", 1.0, 1);
    // In a window "wait games" fails on its argument, whereas headless any wait is refused; the
    // missing shot path and the unknown verb fail too.
    const Steps run = Script(app, "0 wait games\n0 shot\n0 frobnicate\n0 hintreset\n", true);
    ASSERT_TRUE(run.begun);
    // Windowed, failures are printed but the step still returns 1.
    EXPECT_EQ(run.rc, 1);
    EXPECT_TRUE(run.HasErr("tv: FAIL tv script line 1: wait wants library"));
    EXPECT_TRUE(run.HasErr("tv: FAIL tv script line 2: shot wants a path"));
    EXPECT_TRUE(run.HasErr("tv: FAIL tv script line 3: unknown verb 'frobnicate'"));
    // Zero notices shows that the fourth line, hintreset, still ran after the three failures and
    // cleared the notice made before the script.
    EXPECT_EQ(app.toastCount, 0u);
}

TEST_F(TvScriptApp, LinesRunWhenTheirTimeDifferenceHasPassed)
{
    cx::App app;
    Start(app);
    // The first two lines are due at once and run in one step; the third
    // is far off.
    const Steps run = Begin(app, "0 typing on\n0 hardcore-pause deny\n100000000 typing off\n");
    ASSERT_TRUE(run.begun);
    // 0 means lines are still waiting; next is the index of the third line, the first not yet run.
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(app.tvScriptRun->next, 2u);
    EXPECT_TRUE(app.imguiWantsKeyboard);
    EXPECT_TRUE(app.forceHardcoreRefusal);
    // A second step at once runs nothing: far too little time has passed.
    EXPECT_EQ(app.tvScriptStep(), 0);
    EXPECT_EQ(app.tvScriptRun->next, 2u);
    // Measured from when the previous line ran: once that lies far enough
    // back, the line is due.
    app.tvScriptRun->lastLineTime = 100000000 - 1;
    app.tvScriptRun->lastStepTicks = 0;
    SDL_Delay(2);
    EXPECT_EQ(app.tvScriptStep(), 1);
    EXPECT_FALSE(app.imguiWantsKeyboard);
    app.tvScriptEnd();
    // With no script installed a step returns 1.
    EXPECT_EQ(app.tvScriptStep(), 1);
}

TEST_F(TvScriptApp, KeysTravelTheApplicationsEventPath)
{
    cx::App app;
    Start(app);
    // Ctrl+Shift+T toggles TV mode, whichever prefix comes first; not while
    // a text field has the keyboard.
    const Steps run = Script(app,
                             "0 key tap ctrl+shift+t\n0 expect tv=1\n0 key tap shift+ctrl+t\n0 expect tv=0\n"
                             "0 typing on\n0 key tap ctrl+shift+t\n0 expect tv=0\n");
    ASSERT_TRUE(run.begun);
    EXPECT_EQ(run.rc, 1) << run.err;
}

TEST_F(TvScriptApp, VerbsSetTheApplicationsState)
{
    cx::App app;
    Start(app);
    app.toast("an earlier notice", 1.0, 1);
    const Steps run = Begin(app,
                            "0 tvsetting auto\n0 expect tv-setting=auto\n0 expect cfg=ui.tv_mode:absent\n"
                            "0 hardcore-pause deny\n0 settings-group audio\n"
                            "0 capture help\n0 expect capturing=1\n0 key tap F6\n0 expect capturing=0\n"
                            "0 expect kb-bind=help:F6\n"
                            "0 hintreset\n0 expect toast-count=0\n"
                            "0 command settings\n0 expect settings-open=1\n"
                            "0 fullscreen on\n0 expect fullscreen=1\n"
                            "0 capture nav:confirm\n0 pad tap y\n");
    ASSERT_TRUE(run.begun);
    EXPECT_EQ(run.rc, 1) << run.err;
    // Eight lines above start with expect, and all eight are counted.
    EXPECT_EQ(app.tvScriptRun->expects, 8u);
    EXPECT_EQ(app.tvMode.setting, cx::tv::TvSetting::Auto);
    EXPECT_TRUE(app.forceHardcoreRefusal);
    std::string why;
    EXPECT_FALSE(app.pauseAllowed(why));
    // The refusal forced by "hardcore-pause deny" shows up in pauseAllowed with its reason text.
    EXPECT_EQ(why, "Hardcore: pausing is available again in 3 s");
    EXPECT_EQ(app.tvShell->focus.getItem("settings/rail"), "audio");
    EXPECT_FALSE(app.config.has("ui.tv_hint_shown"));
    const std::string navKey = cx::navKeyPrefix(app.input.pads()[0].guid) + "confirm";
    // "capture nav:confirm" followed by a tap of y stored "by" under the pad's nav key for
    // confirm.
    EXPECT_EQ(app.config.get(navKey), "by");

    testing::internal::CaptureStderr();
    // The lines are replaced directly and next is reset to 0, so one step runs both at once:
    // navdefault removes the stored nav key, and allow lifts the forced refusal.
    app.tvScriptRun->lines = {{9, 0, {"navdefault", "confirm"}}, {10, 0, {"hardcore-pause", "allow"}}};
    app.tvScriptRun->next = 0;
    EXPECT_EQ(app.tvScriptStep(), 1);
    app.tvScriptEnd();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app.config.has(navKey));
    EXPECT_FALSE(app.forceHardcoreRefusal);
}

TEST_F(TvScriptApp, ExpectationsCompareTextAndSayWhatTheyFound)
{
    cx::App app;
    Start(app, "input.kb.help=k58~hold\n");
    app.toast("Save state", 1.0, 1);
    const struct {
        const char *line;
        // counted is the run's expect count after the line: the line without "=" is not counted,
        // but unknown names and failed comparisons are.
        const char *message; // null: passes
        uint32_t counted;
    } cases[] = {
        {"expect fullscreen", "expect wants name=value", 0},
        {"expect foo=1", "unknown expect 'foo'", 1},
        {"expect tv=1", "expected tv=1, got 0", 1},
        {"expect toast=Save    state", nullptr, 1},
        {"expect toast=Save", "expected toast=Save, got Save state", 1},
        {"expect toast-count=1", nullptr, 1},
        {"expect tv-screen=", nullptr, 1},
        {"expect tv-setting=manual extra words", nullptr, 1},
        {"expect menu-slot=none", nullptr, 1},
        {"expect menu-page=root", nullptr, 1},
        {"expect menu-open=0", nullptr, 1},
        {"expect home-visible=1", nullptr, 1},
        {"expect loaded=0", nullptr, 1},
        {"expect paused=0", nullptr, 1},
        {"expect desk-pending=0", nullptr, 1},
        {"expect cfg=ui.tv_mode", "cfg wants KEY:VALUE or KEY:absent", 1},
        {"expect cfg=ui.tv_mode:absent", nullptr, 1},
        {"expect cfg=ui.tv_mode:auto", "expected config ui.tv_mode=auto, got absent", 1},
        {"expect cfg=input.kb.help:k58~hold", nullptr, 1},
        {"expect cfg=input.padguid.{padguid}.nav.confirm:absent", nullptr, 1},
        {"expect core-option=jaguar_bios", "core-option wants KEY:VALUE or KEY:absent", 1},
        {"expect core-option=no_such_option:absent", nullptr, 1},
        {"expect core-option=no_such_option:1", "expected core option no_such_option=1, got absent", 1},
        {"expect kb-bind=help", "kb-bind wants help|tvmenu:KEY", 1},
        {"expect kb-bind=menu:F4", "kb-bind wants help|tvmenu:KEY", 1},
        {"expect kb-bind=tvmenu:NoSuchKey", "kb-bind wants help|tvmenu:KEY", 1},
        {"expect kb-bind=tvmenu:F4", nullptr, 1},
        // F1 is bound to help only as a hold binding.
        {"expect kb-bind=help:F1", "the keyboard profile does not bind help:F1", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const Steps run = Begin(app, std::string("0 ") + c.line + "\n");
        ASSERT_TRUE(run.begun);
        EXPECT_EQ(app.tvScriptRun->expects, c.counted);
        if (c.message) {
            EXPECT_EQ(run.rc, 2);
            EXPECT_TRUE(run.HasErr(std::string("headless: FAIL tv script line 1: ") + c.message))
                << run.err;
        } else {
            EXPECT_EQ(run.rc, 1) << run.err;
        }
        // Each case ends its run so the next Begin starts from no script.
        testing::internal::CaptureStderr();
        app.tvScriptEnd();
        testing::internal::GetCapturedStderr();
    }

    // With no pad open the pad's GUID cannot stand in.
    Begin(app, "# no lines\n");
    app.input.setPadFilter(0);
    app.tvScriptRun->lines = {{1, 0, {"expect", "cfg={padguid}.x:absent"}}, {2, 0, {"navdefault", "confirm"}}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.tvScriptStep(), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "headless: FAIL tv script line 1: {padguid}: no pad is open\n");
}

TEST_F(TvScriptApp, LoadGivesEachGameItsOwnSavesAndThePadReachesIt)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    const Steps run = Script(app, "0 load " + game +
                                      "\n0 expect loaded=1\n0 expect paused=0\n0 expect home-visible=0\n"
                                      "0 expect core-input=0\n0 pad down a\n0 expect core-input=1\n0 pad up a\n"
                                      "0 expect core-input=0\n0 axis lefty 70000\n0 expect core-input=1\n");
    ASSERT_TRUE(run.begun);
    EXPECT_EQ(run.rc, 1) << run.err;
    // The first load's saves go to saves0 under the data folder, with a trailing slash, and the
    // loaded path is the absolute form of the cartridge path.
    EXPECT_EQ(app.paths.savesDir, Path("data") + "/saves0/");
    EXPECT_TRUE(Exists(Path("data") + "/saves0"));
    EXPECT_EQ(app.host.loadedPath(), cx::absolutePath(game));

    // The next load has the next folder, and a game that does not open
    // leaves the check failing.
    const std::string bad = cartridge("bad.j64", "");
    // The empty cartridge does not load, yet its load still gets the next folder, saves1.
    const Steps second = Script(app, "0 load " + bad + "\n");
    EXPECT_EQ(second.rc, 2);
    EXPECT_TRUE(second.HasErr("headless: FAIL tv script line 1: could not load " + bad)) << second.err;
    EXPECT_EQ(app.paths.savesDir, Path("data") + "/saves1/");
    EXPECT_TRUE(Exists(Path("data") + "/saves1"));

    // At the end a load's folder that nothing was saved in goes; one that
    // holds something stays.
    WriteFile(Path("data") + "/saves0/game.srm", "ram");
    app.shutdown();
    EXPECT_TRUE(Exists(Path("data") + "/saves0/game.srm"));
    EXPECT_FALSE(Exists(Path("data") + "/saves1"));
}

TEST_F(TvScriptApp, AHeadlessRunStartsTheLibraryAndEndsWithItsOkLine)
{
    std::filesystem::create_directories(Path("games"));
    cartridge("games/game.j64");
    cx::App app;
    // The library folder holds one cartridge; the run below waits for its scan to finish.
    Start(app, "library.dir.0=" + Path("games") + "\n");
    WriteFile(Path("script.txt"), "0 expect loaded=0\n0 hintreset\n");
    cx::CliArgs args;
    args.tvTestScript = Path("script.txt");
    args.frames = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = app.runTvScript(args);
    const std::string err = testing::internal::GetCapturedStderr();
    // The OK line counts the script's two lines and its one expect, and is printed to standard
    // output, not to the error stream.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "headless: OK (tv script: 2 line(s), 1 expect(s))\n");
    EXPECT_EQ(code, 0) << err;
    // After the run the scan has stopped and found the single cartridge, and no script or pad is
    // left.
    EXPECT_FALSE(app.library.scanning.load());
    ASSERT_EQ(app.library.entries.size(), 1u);
    EXPECT_EQ(app.tvScriptRun, nullptr);
    EXPECT_TRUE(app.input.openPads.empty());
}

}  // namespace
