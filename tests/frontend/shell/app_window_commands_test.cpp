// The App's small commands on a headless App with the scripted core:
// notices, pause with the TV menu's pause and its refusals, the title, a new
// window, the file dialogs (through a stand-in for SDL's dialog), the TV-mode
// settings glue and the theme preview.
#include "tests/frontend/shell/app_event_push.h"
#include "tests/frontend/shell/dialog_failures.h"
#include "tests/frontend/shell/app_start.h"

#include "desktop/theme.h"
#include "desktop/theme_custom.h"
#include "shell/app.h"
#include "shell/events.h"
#include "shell/file_dialogs.h"
#include "shell/window_setup.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Fixture for the App's commands; the dialog record, the last open folder and the theme mode are
// process-wide, so they are reset around every test.
class AppCommands : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // DialogCalls is shared, so it is emptied here for the counts to reflect only this test's
        // dialogs.
        DialogCalls().clear();
    }
    void TearDown() override
    {
        DialogCalls().clear();
        // g_openLastDir is global and one test sets it; clearing it keeps the location out of
        // later tests.
        cx::g_openLastDir.clear();
        // The theme test changes the global theme, so System mode is restored.
        cx::theme::setMode(cx::theme::System);
        CoreHostTest::TearDown();
    }

    void Start(cx::App &app)
    {
        StartHeadlessApp(app, Path("data"));
        // The dialog opener is replaced with RecordDialogCall, so no system dialog opens and each
        // call lands in DialogCalls.
        app.openFileDialog = RecordDialogCall;
    }

    static void GiveWindow(cx::App &app)
    {
        // A hidden 64 by 48 window; the file dialogs show nothing without one, and the title test
        // reads its title, which starts as "commands".
        app.window = SDL_CreateWindow("commands", 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_NE(app.window, nullptr) << SDL_GetError();
    }

    // Collects the notice texts in order, so a whole list can be compared at once.
    static std::vector<std::string> NoticeTexts(const cx::App &app)
    {
        std::vector<std::string> texts;
        for (const cx::App::Notice &n : app.notices)
            texts.push_back(n.text);
        return texts;
    }
};

TEST_F(AppCommands, SevenNoticesLeaveTheNewestSixAndAHeadlessRunPrintsEach)
{
    cx::App app;
    Start(app);
    // Start may already have counted notices, so the count is checked relative to this value.
    const uint64_t counted = app.toastCount;
    testing::internal::CaptureStderr();
    for (int i = 1; i <= 7; ++i)
        app.toast("notice " + std::to_string(i), 2.0, i % 3 + 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // Seven notices leave the newest six: "notice 1" is dropped from the front.
    EXPECT_EQ(NoticeTexts(app), (std::vector<std::string>{"notice 2", "notice 3", "notice 4", "notice 5",
                                                          "notice 6", "notice 7"}));
    EXPECT_EQ(app.toastCount, counted + 7);
    // Kinds run i % 3 + 1, so the last notice, i = 7, has kind 7 % 3 + 1 = 2.
    EXPECT_EQ(app.notices.back().kind, 2);
    EXPECT_DOUBLE_EQ(app.notices.back().duration, 2.0);
    for (int i = 1; i <= 7; ++i)
        EXPECT_NE(err.find("[osd] notice " + std::to_string(i) + "\n"), std::string::npos) << err;
    app.shutdown();
}

TEST_F(AppCommands, PauseKeyRefusalsAndTheMenuPauseFollowTheStateTable)
{
    cx::App app;
    Start(app);
    std::string reason;

    // Running: the key pauses, and resumes.
    app.togglePause();
    EXPECT_TRUE(app.paused);
    app.togglePause();
    EXPECT_FALSE(app.paused);

    // Hardcore refuses the pause, never the resume.
    app.forceHardcoreRefusal = true;
    EXPECT_FALSE(app.pauseAllowed(reason));
    EXPECT_EQ(reason, "Hardcore: pausing is available again in 3 s");
    // Cleared so the refusal's notice is the only one left to check.
    app.notices.clear();
    app.togglePause();
    EXPECT_FALSE(app.paused);
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].text, "Hardcore: pausing is available again in 3 s");
    EXPECT_DOUBLE_EQ(app.notices[0].duration, 2.5);
    EXPECT_EQ(app.notices[0].kind, 2);
    // A pause already in place is resumed even while the refusal is forced.
    app.paused = true;
    app.togglePause();
    EXPECT_FALSE(app.paused);
    app.forceHardcoreRefusal = false;

    // Running, the menu opens: paused by the menu; the key is refused; the
    // menu's close runs the game again.
    reason.clear();
    // menuPause returns true here and also when refused later, so its result does not tell the two
    // apart; paused and menuRefused do.
    EXPECT_TRUE(app.menuPause(reason));
    EXPECT_TRUE(app.paused);
    EXPECT_TRUE(app.audio.paused.load());
    EXPECT_TRUE(app.menuPaused);
    EXPECT_TRUE(app.input.suspended);
    EXPECT_TRUE(app.menuPause(reason)) << "a second open changes nothing";
    app.notices.clear();
    app.togglePause();
    EXPECT_TRUE(app.paused);
    EXPECT_EQ(NoticeTexts(app), (std::vector<std::string>{"Close the menu to resume"}));
    // The close undoes all four: pause, audio pause, the menu flag and the input suspension.
    app.menuResume();
    EXPECT_FALSE(app.paused);
    EXPECT_FALSE(app.audio.paused.load());
    EXPECT_FALSE(app.menuPaused);
    EXPECT_FALSE(app.input.suspended);

    // Paused, the menu opens and closes: still paused.
    app.togglePause();
    ASSERT_TRUE(app.paused);
    EXPECT_TRUE(app.menuPause(reason));
    EXPECT_TRUE(app.menuPaused);
    app.menuResume();
    EXPECT_TRUE(app.paused);
    EXPECT_FALSE(app.menuPaused);
    // Back to running before the refusal case starts.
    app.togglePause();
    ASSERT_FALSE(app.paused);

    // A refused menu pause: the game runs, the menu has the controller, the
    // key says so; the close clears the refusal.
    app.forceHardcoreRefusal = true;
    reason.clear();
    // A refused menu pause still returns true and fills the reason, while the game keeps running
    // and input stays suspended.
    EXPECT_TRUE(app.menuPause(reason));
    EXPECT_EQ(reason, "Hardcore: pausing is available again in 3 s");
    EXPECT_FALSE(app.paused);
    EXPECT_TRUE(app.menuRefused);
    EXPECT_TRUE(app.input.suspended);
    app.notices.clear();
    app.togglePause();
    EXPECT_EQ(NoticeTexts(app), (std::vector<std::string>{"The menu has the controller"}));
    EXPECT_FALSE(app.paused);
    app.menuResume();
    EXPECT_FALSE(app.menuRefused);
    EXPECT_FALSE(app.input.suspended);
    app.forceHardcoreRefusal = false;
    app.shutdown();
}

TEST_F(AppCommands, WithLinkPlayTheMenuDoesNotPauseAndTheKeyStillDoes)
{
    cx::App app;
    Start(app);
    // Role 1 is stored for link play and set back to 0 before shutdown.
    app.netplay.role.store(1);
    std::string reason;
    EXPECT_TRUE(app.menuPause(reason));
    EXPECT_FALSE(app.paused);
    EXPECT_FALSE(app.menuPaused);
    EXPECT_FALSE(app.menuRefused);
    EXPECT_TRUE(app.input.suspended);
    app.notices.clear();
    app.togglePause();
    EXPECT_TRUE(app.paused);
    EXPECT_EQ(NoticeTexts(app), (std::vector<std::string>{"Paused"}));
    app.menuResume();
    EXPECT_TRUE(app.paused) << "the menu did not pause it, so its close does not resume it";
    EXPECT_FALSE(app.input.suspended);
    app.netplay.role.store(0);
    app.shutdown();
}

// Instance 0 and 1 both give no instance tag; the tags follow in the order instance, then pause,
// e.g. "Jag Ball", 3, paused gives "... - Jag Ball [Instance 3] [paused]".
TEST(WindowTitle, NamesTheGameTheInstanceAndThePause)
{
    struct Case {
        const char *content;
        int32_t instance;
        bool paused;
        const char *title;
    };
    const Case cases[] = {
        {"", 1, false, "Corvane"},
        {"", 0, false, "Corvane"},
        {"Jag Ball", 1, false, "Corvane - Jag Ball"},
        {"Jag Ball", 2, false, "Corvane - Jag Ball [Instance 2]"},
        {"Jag Ball", 3, true, "Corvane - Jag Ball [Instance 3] [paused]"},
        {"", 2, true, "Corvane [Instance 2] [paused]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::windowTitle(c.content, c.instance, c.paused), c.title);
    // The one-argument form names the instance with no game and no pause tag.
    EXPECT_EQ(cx::windowTitle(4), "Corvane [Instance 4]");
}

TEST_F(AppCommands, TheTitleFollowsTheGameAtMostOnceASecond)
{
    cx::App app;
    Start(app);
    GiveWindow(app);
    // The loaded cartridge's display name is its file name without ".j64", as the expected title
    // shows.
    OpenQuietly(app, cartridge("Jag Ball.j64"));
    app.paused = true;
    // A change stamped now is less than a second old, so the title stays as the window was
    // created.
    app.titleChangedAt = app.now();
    app.updateTitle();
    EXPECT_STREQ(SDL_GetWindowTitle(app.window), "commands") << "less than a second since the last change";
    // Stamped 1.5 s ago, past the one-second limit, so the title is rewritten.
    app.titleChangedAt = app.now() - 1.5;
    app.updateTitle();
    EXPECT_STREQ(SDL_GetWindowTitle(app.window), "Corvane - Jag Ball [paused]");

    // A game whose title is empty: the product name alone.
    app.host.displayName.clear();
    app.paused = false;
    app.titleChangedAt = app.now() - 1.5;
    app.updateTitle();
    EXPECT_STREQ(SDL_GetWindowTitle(app.window), "Corvane");
    app.shutdown();
}

TEST_F(AppCommands, TheFrameRateIsCountedOverWholeSeconds)
{
    cx::App app;
    Start(app);
    // A frame window that started 2 s ago with 120 frames gives 120 / 2 = 60 fps, and the frame
    // count restarts at 0.
    app.fpsWindowAt = app.now() - 2.0;
    app.titleFrames = 120;
    app.updateTitle();
    EXPECT_NEAR(app.fps, 60.0f, 0.5f);
    EXPECT_EQ(app.titleFrames, 0u);
    // The previous update restarted the window at now, so these 30 frames stay counted.
    app.titleFrames = 30;
    app.updateTitle();
    EXPECT_EQ(app.titleFrames, 30u) << "the new window has not lasted a second";
    app.shutdown();
}

TEST_F(AppCommands, ANewWindowThatCannotStartSaysWhy)
{
    cx::App app;
    Start(app);
    app.spawnWindow = [](const std::string &, std::string &error, const std::shared_ptr<cx::StartReport> &) {
        error = "cannot find the program";
        return false;
    };
    testing::internal::CaptureStderr();
    app.newWindow();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].text, "Could not open a new window: cannot find the program");
    EXPECT_DOUBLE_EQ(app.notices[0].duration, 5.0);
    EXPECT_EQ(app.notices[0].kind, 3);
    EXPECT_NE(err.find("new window failed: cannot find the program\n"), std::string::npos) << err;
    app.shutdown();
}

// A copy that started but could not get through its start-up says why
// later, from the thread that waits for it: the next pump tells it in a
// notice; a copy that started says nothing, and one still starting waits.
TEST_F(AppCommands, ANewWindowWhoseStartUpFailsSaysWhyOnceItHasSaid)
{
    // Static, so the lambda reaches it without capturing anything; cleared because a static
    // outlives a single run of the test.
    static std::vector<std::shared_ptr<cx::StartReport>> started;
    started.clear();
    cx::App app;
    Start(app);
    app.spawnWindow = [](const std::string &, std::string &, const std::shared_ptr<cx::StartReport> &report) {
        started.push_back(report);
        return true;
    };
    // Three spawns, each handed its own report.
    for (int i = 0; i < 3; ++i)
        app.newWindow();
    ASSERT_EQ(started.size(), 3u);
    for (const auto &report : started)
        ASSERT_NE(report, nullptr);
    app.notices.clear();
    testing::internal::CaptureStderr();
    // No report is done yet, so the pump says nothing.
    app.pumpNewWindows();
    EXPECT_TRUE(app.notices.empty()) << "nothing said yet";

    const std::string why = "16 copies of Corvane are already running on /data/";
    {
        // The report's mutex is taken as the waiting thread would take it before writing.
        std::lock_guard<std::mutex> lock(started[0]->mutex);
        started[0]->failure = why;
        started[0]->done = true;
    }
    {
        std::lock_guard<std::mutex> lock(started[1]->mutex);
        // Done without a failure: a window that came up, which gives no notice.
        started[1]->done = true; // its window is up
    }
    // Pumped twice, yet only one notice appears, so a failure is told once and its report is not
    // kept.
    app.pumpNewWindows();
    app.pumpNewWindows();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].text, "Could not open a new window: " + why);
    EXPECT_EQ(app.notices[0].kind, 3);
    EXPECT_NE(err.find("new window failed: " + why + "\n"), std::string::npos) << err;
    EXPECT_EQ(app.newWindowReports.size(), 1u) << "the third is still starting";
    app.shutdown();
}

TEST(OpenDialogPattern, JoinsTheCoreExtensionsAndAddsPlaylistsAndPatches)
{
    // The core's '|' list becomes ';' separated with m3u and ips appended; an empty list gives
    // just "m3u;ips", with no leading separator.
    EXPECT_EQ(cx::openDialogPattern("j64|jag|rom|abs|cof|bin|prg|cue|cdi|chd"),
              "j64;jag;rom;abs;cof;bin;prg;cue;cdi;chd;m3u;ips");
    EXPECT_EQ(cx::openDialogPattern("j64"), "j64;m3u;ips");
    EXPECT_EQ(cx::openDialogPattern(""), "m3u;ips");
    // A pattern is kept where SDL saw it while another one is made.
    const SDL_DialogFileFilter *first = cx::openDialogFilters("a;m3u;ips");
    const SDL_DialogFileFilter *second = cx::openDialogFilters("b;m3u;ips");
    EXPECT_EQ(cx::openDialogFilters("a;m3u;ips"), first);
    EXPECT_STREQ(first[0].pattern, "a;m3u;ips");
    EXPECT_STREQ(second[0].pattern, "b;m3u;ips");
    EXPECT_STREQ(first[0].name, "Atari Jaguar games, discs and IPS patches");
    EXPECT_STREQ(first[1].name, "All files");
    EXPECT_STREQ(first[1].pattern, "*");
}

TEST_F(AppCommands, EachFileDialogHasItsFiltersAndStartsInTheLastFolder)
{
    struct Case {
        void (cx::App::*show)();
        SDL_DialogFileCallback done;
        const char *name;
        const char *pattern;
        uint32_t code;
    };
    // The scripted core opens j64, rom and cue files.
    const Case cases[] = {
        {&cx::App::showOpenDialog, &cx::App::dialogDone, "Atari Jaguar games, discs and IPS patches",
         "j64;rom;cue;m3u;ips", cx::kEventOpenFile},
        {&cx::App::showDiscDialog, &cx::App::discDialogDone, "Jaguar CD images", "cue;cdi;chd", cx::kEventAddDisc},
        {&cx::App::showImportBiosDialog, &cx::App::importDialogDone, "BIOS images", "j64;rom;bin;jag",
         cx::kEventImportBios},
    };
    cx::App app;
    Start(app);
    // Without a window, none of the three show calls records a dialog.
    for (const Case &c : cases)
        (app.*c.show)();
    EXPECT_TRUE(DialogCalls().empty()) << "no dialog without a window";

    GiveWindow(app);
    cx::g_openLastDir = "/games/jaguar/";
    for (const Case &c : cases) {
        DialogCalls().clear();
        (app.*c.show)();
        ASSERT_EQ(DialogCalls().size(), 1u) << c.name;
        const DialogCall &call = DialogCalls()[0];
        EXPECT_EQ(call.callback, c.done);
        EXPECT_EQ(call.userdata, &app);
        EXPECT_EQ(call.window, app.window);
        EXPECT_EQ(call.filters, (std::vector<std::pair<std::string, std::string>>{{c.name, c.pattern},
                                                                                 {"All files", "*"}}));
        EXPECT_EQ(call.location, "/games/jaguar/");
        // Each dialog allows a single file.
        EXPECT_FALSE(call.many);

        // The choice comes back as the dialog's event with a copy of the
        // first file; a cancel (empty list) pushes nothing, a failure (no
        // list) only its notice.
        TakeUserEvents();
        // A list holding only its terminator is a cancel.
        const char *none[] = {nullptr};
        call.callback(call.userdata, none, 0);
        EXPECT_TRUE(TakeUserEvents().empty()) << c.name;
        // A null list is a failure: one dialog failure and no user event.
        call.callback(call.userdata, nullptr, -1);
        EXPECT_EQ(TakeDialogFailures().size(), 1u) << c.name;
        EXPECT_TRUE(TakeUserEvents().empty()) << c.name;
        const char *chosen[] = {"/games/jaguar/first.file", "/games/jaguar/second.file", nullptr};
        // Two files chosen; only the first is passed on.
        call.callback(call.userdata, chosen, 0);
        const std::vector<SDL_Event> events = TakeUserEvents();
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ((uint32_t)events[0].user.code, c.code);
        EXPECT_EQ(events[0].user.data2, nullptr);
        ASSERT_NE(events[0].user.data1, nullptr);
        EXPECT_STREQ((const char *)events[0].user.data1, "/games/jaguar/first.file");
        // data1 is a copy, not the dialog's string, so it is freed here as the router would free
        // it.
        EXPECT_NE(events[0].user.data1, (const void *)chosen[0]) << "a copy the router frees";
        SDL_free(events[0].user.data1);
    }

    // Without a last folder the dialog starts where the system likes.
    cx::g_openLastDir.clear();
    DialogCalls().clear();
    app.showOpenDialog();
    ASSERT_EQ(DialogCalls().size(), 1u);
    // With no last folder the recorded location reads "(none)".
    EXPECT_EQ(DialogCalls()[0].location, "(none)");
    app.shutdown();
}

TEST_F(AppCommands, TvSettingOffWhileTvModeShowsStoresManualOff)
{
    cx::App app;
    Start(app);
    // Set to true first so the test can see the off setting write it back as "0".
    app.config.setBool("ui.tv_manual_on", true);
    ASSERT_TRUE(app.tvMode.setOn(true));
    app.setTvSetting(cx::tv::TvSetting::Off);
    EXPECT_EQ(app.settings.tvSetting, cx::tv::TvSetting::Off);
    EXPECT_EQ(app.config.get("ui.tv_mode"), "off");
    EXPECT_EQ(app.config.get("ui.tv_manual_on"), "0");
    EXPECT_EQ(app.tvMode.setting, cx::tv::TvSetting::Off);
    EXPECT_FALSE(app.tvMode.isOn()) << "TV mode refuses to be on with the setting off";

    // Choosing the setting it has writes nothing new.
    app.config.erase("ui.tv_mode");
    app.setTvSetting(cx::tv::TvSetting::Off);
    EXPECT_EQ(app.config.get("ui.tv_mode", "(unset)"), "(unset)");
    // Auto writes "auto" and leaves ui.tv_manual_on at "0".
    app.setTvSetting(cx::tv::TvSetting::Auto);
    EXPECT_EQ(app.config.get("ui.tv_mode"), "auto");
    EXPECT_EQ(app.config.get("ui.tv_manual_on"), "0") << "only the off setting writes it";
    app.shutdown();
}

TEST_F(AppCommands, TvAutomaticSwitchesAreStoredAndTvModeLearnsTheFullScreenState)
{
    cx::App app;
    Start(app);
    // The first argument is the full-screen switch and the second the controller switch: after
    // (false, false) and then (false, true), full screen stores 0 and controller stores 1.
    app.setTvAuto(true, false);
    app.setTvAuto(false, false);
    EXPECT_EQ(app.config.get("ui.tv_auto_fullscreen"), "0");
    EXPECT_EQ(app.config.get("ui.tv_auto_controller"), "0");
    app.setTvAuto(false, true);
    EXPECT_EQ(app.config.get("ui.tv_auto_controller"), "1");

    app.fullscreen = true;
    // configureTvMode passes the current full-screen state to TV mode; tvFullscreenEdge passes the
    // change back to windowed.
    app.configureTvMode();
    EXPECT_TRUE(app.tvToldFullscreen);
    app.fullscreen = false;
    app.tvFullscreenEdge();
    EXPECT_FALSE(app.tvToldFullscreen);
    app.shutdown();
}

TEST_F(AppCommands, AThemePreviewIsUndoneOrKept)
{
    cx::App app;
    Start(app);
    // Light is the saved choice before any preview.
    ASSERT_TRUE(app.applyThemeChoice("light"));
    cx::theme::Custom custom;
    custom.name = "Dusk";
    app.themePreview(custom);
    EXPECT_TRUE(app.settings.themePreview);
    EXPECT_EQ(app.settings.themeBeforePreview, "light");
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Dusk");
    // A second preview keeps "light" as the choice to return to.
    custom.name = "Dawn";
    app.themePreview(custom);
    EXPECT_EQ(app.settings.themeBeforePreview, "light") << "the choice from before the first preview";
    // Ending without keeping restores light.
    app.themePreviewEnd(false);
    EXPECT_FALSE(app.settings.themePreview);
    EXPECT_EQ(cx::theme::choiceKey(), "light");

    app.themePreview(custom);
    // Ending with keep leaves Dawn; a further end with no preview running changes nothing.
    app.themePreviewEnd(true);
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Dawn");
    app.themePreviewEnd(false);
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Dawn") << "no preview runs";
    app.shutdown();
}

}  // namespace
