// How a file dialog ended: a choice, a cancel or a failure, for the App's
// own dialogs and every other dialog's callback. A failure becomes one
// notice with SDL's reason and the dialog's other way to give the file; a
// cancel stays silent. Headless App (SDL's dummy drivers): SDL's dialog
// driver hint set to one that does not exist makes a real dialog call fail
// at once, as on a desktop with neither a portal nor zenity.
#include "tests/frontend/shell/app_event_push.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/shell/dialog_failures.h"

#include "desktop/theme_ui.h"
#include "fonts/fonts_ui.h"
#include "library/library_service.h"
#include "shell/app.h"
#include "shell/dialog_result.h"
#include "shell/events.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Every test plants this reason with SDL_SetError before a callback runs, and the expected notices
// are built from it, so a callback must read SDL's current error to pass.
const char kDialogTestReason[] = "File dialog driver unsupported";

// Each test gets its own headless App started on the data folder; failure notices and user events
// are drained on both ends so no test sees another's events.
class DialogResult : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        StartHeadlessApp(app, Path("data"));
        // Events queued while the App starts are dropped here, so the first TakeUserEvents in a
        // test returns only what that test caused.
        TakeUserEvents();
    }
    void TearDown() override
    {
        // Resetting the driver hint keeps a test that set "no-such-driver" from making dialogs
        // fail in later tests; leftover failure events are taken so their payloads are freed
        // before shutdown.
        SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER);
        TakeDialogFailures();
        app.shutdown();
        CoreHostTest::TearDown();
    }

    cx::App app;
};

// An empty instead adds nothing after the reason's full stop, a reason already ending in "." gets
// no second one, and an empty reason reads "no reason given."
TEST(DialogFailureText, GivesTheReasonThenTheOtherWay)
{
    const struct {
        const char *reason;
        const char *instead;
        const char *text;
    } cases[] = {
        {"File dialog driver unsupported", "",
         "Could not open a file dialog: File dialog driver unsupported."},
        {"Could not run zenity: exit code 255", cx::kDialogInsteadDropOrArgument,
         "Could not open a file dialog: Could not run zenity: exit code 255. Drop the file on the window or give it "
         "on the command line."},
        {"The portal went away.", "Give the folder in config.ini as library.dir.0.",
         "Could not open a file dialog: The portal went away. Give the folder in config.ini as library.dir.0."},
        {"", "", "Could not open a file dialog: no reason given."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::dialogFailureText(c.reason, c.instead), c.text) << c.reason;
}

TEST_F(DialogResult, AChoiceIsItsEventACancelNothingAndAFailureOneNotice)
{
    const std::string chosenFile = Path("games/first.j64");
    const char *chosen[] = {chosenFile.c_str(), "/games/second.j64", nullptr};
    const char *cancelled[] = {nullptr};
    // Zenity answers a cancel with one empty file name, which must count as a cancel and not as a
    // choice of "".
    const char *zenityCancel[] = {"", nullptr};  // zenity's empty answer
    const struct {
        const char *name;
        const char *const *files;
        bool choice;
        bool failure;
    } outcomes[] = {
        {"choice", chosen, true, false},
        {"cancel", cancelled, false, false},
        {"zenity cancel", zenityCancel, false, false},
        {"failure", nullptr, false, true},
    };
    const struct {
        SDL_DialogFileCallback done;
        uint32_t code;
    } dialogs[] = {
        {&cx::App::dialogDone, cx::kEventOpenFile},
        {&cx::App::discDialogDone, cx::kEventAddDisc},
        {&cx::App::importDialogDone, cx::kEventImportBios},
    };
    const std::string notice = std::string("Could not open a file dialog: ") + kDialogTestReason +
                               ". Drop the file on the window or give it on the command line.";
    for (const auto &dialog : dialogs) {
        for (const auto &outcome : outcomes) {
            SCOPED_TRACE(outcome.name);
            SDL_SetError("%s", kDialogTestReason);
            // A null list stands for SDL's failure case and a list whose first entry is null or
            // empty for a cancel; the last argument is the filter index, -1 where no list came
            // back.
            dialog.done(&app, outcome.files, outcome.files ? 0 : -1);
            // Failures are taken first, and TakeDialogFailures pushes every other user event back,
            // so the events compared below hold no failure notice.
            const std::vector<std::string> failures = TakeDialogFailures();
            const std::vector<SDL_Event> events = TakeUserEvents();
            if (outcome.choice) {
                ASSERT_EQ(events.size(), 1u);
                EXPECT_EQ((uint32_t)events[0].user.code, dialog.code);
                ASSERT_NE(events[0].user.data1, nullptr);
                // Only the first chosen file reaches the event; "/games/second.j64" is dropped.
                EXPECT_EQ((const char *)events[0].user.data1, chosenFile);
                // No handler runs here, so the test frees the SDL-allocated path itself.
                SDL_free(events[0].user.data1);
            } else {
                EXPECT_TRUE(events.empty());
            }
            // All three App dialogs name the same other way, dropping the file or giving it on the
            // command line.
            EXPECT_EQ(failures, outcome.failure ? std::vector<std::string>{notice} : std::vector<std::string>{});
        }
    }
}

TEST_F(DialogResult, TheRoutedFailureIsShownAsAFailureNoticeAndLogged)
{
    SDL_SetError("%s", kDialogTestReason);
    // The callback only queues a kEventDialogFailed event; the notice appears only once
    // handleEvent takes that event.
    cx::App::dialogDone(&app, nullptr, -1);
    const std::vector<SDL_Event> events = TakeUserEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ((uint32_t)events[0].user.code, cx::kEventDialogFailed);
    const size_t before = app.notices.size();
    testing::internal::CaptureStderr();
    app.handleEvent(events[0], true);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.notices.size(), before + 1);
    const cx::App::Notice &shown = app.notices.back();
    EXPECT_EQ(shown.text, std::string("Could not open a file dialog: ") + kDialogTestReason +
                              ". Drop the file on the window or give it on the command line.");
    EXPECT_EQ(shown.kind, 3);
    // The notice text also goes to stderr with a "[dialog] " prefix and a newline.
    EXPECT_NE(err.find("[dialog] " + shown.text + "\n"), std::string::npos) << err;

    // An event without its text shows nothing.
    app.handleEvent(UserEventOf(cx::kEventDialogFailed, nullptr, 0), true);
    // A failure event whose data1 is null adds no notice.
    EXPECT_EQ(app.notices.size(), before + 1);
}

TEST_F(DialogResult, CtrlOWithNoDialogAvailableTellsWhyAndOpensNothing)
{
    app.window = SDL_CreateWindow("dialogs", 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(app.window, nullptr) << SDL_GetError();
    // Ctrl+O reaches SDL through openFileDialog, pointed here at the real SDL call, and the
    // unknown driver hint makes that call fail before it returns.
    app.openFileDialog = SDL_ShowOpenFileDialog;
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "no-such-driver"));
    const size_t before = app.notices.size();
    testing::internal::CaptureStderr();
    TapKey(app, SDLK_O, SDL_SCANCODE_O, SDL_KMOD_LCTRL);
    // SDL failed at once, on this thread: its error still says why.
    const std::string reason = SDL_GetError();
    // The queued failure event becomes a notice only once it is handled, as the main loop would.
    for (const SDL_Event &event : TakeUserEvents())
        app.handleEvent(event, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(reason.find("driver"), std::string::npos) << reason;
    ASSERT_EQ(app.notices.size(), before + 1) << err;
    EXPECT_EQ(app.notices.back().text, cx::dialogFailureText(reason, cx::kDialogInsteadDropOrArgument));
    EXPECT_EQ(app.notices.back().kind, 3);
    // The failed dialog leaves the core with no content loaded.
    EXPECT_FALSE(app.host.isLoaded());
}

TEST_F(DialogResult, EveryOtherDialogTellsAFailureAndKeepsACancelSilent)
{
    // The cover and folder callbacks both point at this service; after every failure and cancel
    // its pending lists must still be empty, since neither queues a pick.
    cx::LibraryService library;
    const struct {
        const char *name;
        std::function<void(const char *const *)> done;
        std::string instead;
    } dialogs[] = {
        {"theme import", [](const char *const *files) { cx::theme_ui::importDone(nullptr, files, 0); }, ""},
        {"theme export",
         [](const char *const *files) { cx::theme_ui::exportDone(new std::string("text"), files, 0); }, ""},
        {"font file", [](const char *const *files) { cx::fonts_ui::fontDialogDone(nullptr, files, 0); }, ""},
        {"cover image",
         [&](const char *const *files) {
             // The userdata carries the service and the key; the cover dialog's other way is the
             // fixed kDialogInsteadCoverTile text.
             cx::LibraryService::coverDone(new cx::LibraryService::CoverPick{&library, "key"}, files, 0);
         },
         cx::kDialogInsteadCoverTile},
        {"library folder",
         [&](const char *const *files) {
             // A folder pick carries its own instead text, which the failure notice repeats after
             // the reason.
             cx::LibraryService::folderDone(new cx::LibraryService::FolderPick{&library, "Give it here."}, files, 0);
         },
         "Give it here."},
    };
    const char *cancelled[] = {nullptr};
    const char *zenityCancel[] = {"", nullptr};
    for (const auto &dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        SDL_SetError("%s", kDialogTestReason);
        // A null list is the failure case, which must give exactly one notice.
        dialog.done(nullptr);
        const std::string notice = cx::dialogFailureText(kDialogTestReason, dialog.instead);
        EXPECT_EQ(TakeDialogFailures(), std::vector<std::string>{notice});
        dialog.done(cancelled);
        dialog.done(zenityCancel);
        // Neither form of cancel, a null first entry or zenity's empty name, gives any notice.
        EXPECT_TRUE(TakeDialogFailures().empty());
    }
    // The service's mutex guards its pending lists, so they are read under it.
    std::lock_guard<std::mutex> lock(library.mutex);
    EXPECT_TRUE(library.pendingCovers.empty());
    EXPECT_TRUE(library.pendingFolders.empty());
}

TEST_F(DialogResult, TheLibraryFolderFailureNamesTheNextFreeFolderKey)
{
    // The hint makes addFolderDialog's real SDL call fail at once, so the reason comes from SDL
    // itself.
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "no-such-driver"));
    cx::LibraryService library;
    const struct {
        size_t folders;
        const char *instead;
    } cases[] = {
        {0, "Give the folder in config.ini as library.dir.0."},
        {2, "Give the folder in config.ini as library.dir.2."},
        {32, ""},  // every key taken: no other way
    };
    // The next free key is library.dir.<folder count>: 0 folders name library.dir.0, 2 name
    // library.dir.2; at 32 no key is free and the notice names no other way.
    for (const auto &c : cases) {
        library.folders.assign(c.folders, Path("games"));
        library.addFolderDialog(nullptr);
        // SDL's error is read right after the failed call, before another SDL call can replace it.
        const std::string reason = SDL_GetError();
        const std::vector<std::string> failures = TakeDialogFailures();
        ASSERT_EQ(failures.size(), 1u) << c.folders;
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(failures[0], cx::dialogFailureText(reason, c.instead)) << c.folders;
    }
}

}  // namespace
