// A disc game with the real core keeps its progress whether the library or
// the command line starts it: started from the library, saved in slot 0 and
// quit; started from the command line (before the library has its entries),
// played and quit; the automatic state on disk is then the command-line
// session's, and the library's next start resumes it.
#include "shell/app.h"

#include "library/library_service.h"
#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_event_push.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/byte_compare.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

class DiscIdentityRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    // A desktop session on the shared data folder (only desktop runs keep
    // and offer automatic states), resume mode Ask; nothing loaded.
    void Start(cx::App &app)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        app.host.probeOptions();
        app.headless = false;
        app.settings.resumeMode = 1;
    }

    // The library started on the games folder, its one entry listed.
    void StartLibrary(cx::App &app)
    {
        app.config.set("library.dir.0", Path("games"));
        app.library.start(app.paths, app.config, false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (app.library.entries.empty() && std::chrono::steady_clock::now() < deadline) {
            app.library.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(app.library.entries.size(), 1u) << "the library never listed the disc";
        ASSERT_NE(app.library.entries[0].file.crc, 0u) << "the library has the disc's checksum";
    }

    // The library's start of its entry, its launch event routed as the
    // event loop routes it.
    static void LaunchFromLibrary(cx::App &app)
    {
        ASSERT_TRUE(app.library.launch(app.library.entries[0], false));
        SDL_PumpEvents();
        SDL_Event event;
        testing::internal::CaptureStderr();
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) == 1)
            app.handleEvent(event, true);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(app.host.isLoaded()) << err;
    }

    // No notice said that a state or the save RAM was not written.
    static void ExpectNothingRefused(const cx::App &app)
    {
        for (const cx::App::Notice &notice : app.notices) {
            EXPECT_EQ(notice.text.find("was not saved"), std::string::npos) << notice.text;
            EXPECT_EQ(notice.text.find("was not written"), std::string::npos) << notice.text;
        }
    }
};

TEST_F(DiscIdentityRealCore, ACommandLineSessionsAutomaticStateIsTheOneTheLibraryResumes)
{
    std::filesystem::create_directories(Path("games"));
    std::filesystem::create_directories(Path("data/system"));
    const std::string cue = disc_fixture::WriteTwoSessionBootCue(Path("games"), "twosession");
    std::string autoPath, libraryAuto, commandLineAuto;
    char crc[16] = {};

    {
        SCOPED_TRACE("started from the library");
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        ASSERT_NO_FATAL_FAILURE(StartLibrary(app));
        snprintf(crc, sizeof crc, "%08X", (unsigned)app.library.entries[0].file.crc);
        ASSERT_NO_FATAL_FAILURE(LaunchFromLibrary(app));
        EXPECT_FALSE(app.resumePrompt.open) << "nothing to resume yet";
        app.runInlineFrames(30);
        app.currentSlot = 0;
        TapKey(app, SDLK_F5, SDL_SCANCODE_F5);
        ASSERT_EQ(LastNotice(app), "State saved to Slot 0");
        autoPath = app.statePath(-1);
        app.framesSinceOpen = 400; // played long enough for an automatic state
        app.library.stop();
        app.shutdown();
        ExpectNothingRefused(app);
        ASSERT_TRUE(cx::fileExists(autoPath));
        libraryAuto = ReadFile(autoPath);
        EXPECT_NE(ReadFile(autoPath + ".id").find(std::string("crc=") + crc + "\n"), std::string::npos);
    }
    unwireRealCoreHost();

    {
        SCOPED_TRACE("started from the command line");
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        OpenQuietly(app, cue);
        ASSERT_EQ(app.statePath(-1), autoPath);
        ASSERT_TRUE(app.resumePrompt.open) << "the library session's automatic state is offered";
        app.answerResume(false, false);
        app.runInlineFrames(90);
        // The machine as it is at the quit, in a slot of its own.
        ASSERT_TRUE(app.saveState(9, true, {}));
        const std::string atQuit = ReadFile(app.statePath(9));
        app.framesSinceOpen = 400;
        app.shutdown();
        ExpectNothingRefused(app);
        commandLineAuto = ReadFile(autoPath);
        EXPECT_TRUE(bytecmp::Differ(commandLineAuto, libraryAuto))
            << "the automatic state on disk is still the library session's";
        EXPECT_TRUE(bytecmp::Same(commandLineAuto, atQuit)) << "the automatic state is not the machine at the quit";
        EXPECT_NE(ReadFile(autoPath + ".id").find(std::string("crc=") + crc + "\n"), std::string::npos)
            << "recorded for the disc as the library knows it";
    }
    unwireRealCoreHost();

    {
        SCOPED_TRACE("the library's next start");
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        ASSERT_NO_FATAL_FAILURE(StartLibrary(app));
        ASSERT_NO_FATAL_FAILURE(LaunchFromLibrary(app));
        ASSERT_TRUE(app.resumePrompt.open);
        app.answerResume(true, false);
        EXPECT_EQ(LastNotice(app), "State loaded from Auto-save");
        // Saved again at once, the machine is the command-line session's.
        ASSERT_TRUE(app.saveState(8, true, {}));
        EXPECT_TRUE(bytecmp::Same(ReadFile(app.statePath(8)), commandLineAuto)) << "the resumed machine is not the one quit";
        app.library.stop();
        app.shutdown();
    }
}

}  // namespace
