// Save states with the real core: two different cartridges of one file name
// in two folders share their state files' names. The second is never offered
// the first's automatic state and F7 refuses the first's slot with a message
// naming the game it belongs to, while the first's own states still load and
// bring its machine back.
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_event_push.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/content_helpers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class StatesIdentityRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    static void Drop(cx::App &app, const std::string &path)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_DROP_FILE;
        event.drop.data = path.c_str();
        app.handleEvent(event, true);
    }

    std::string Cart(const std::string &folder, const std::vector<uint8_t> &image)
    {
        std::filesystem::create_directories(Path(folder));
        const std::string path = Path(folder + "/Game.j64");
        WriteFile(path, std::string(image.begin(), image.end()));
        return path;
    }
};

TEST_F(StatesIdentityRealCore, TwoCartridgesOfOneNameNeverShareTheirStates)
{
    const std::vector<uint8_t> firstImage = content_test::CartImage();
    std::vector<uint8_t> secondImage = firstImage;
    secondImage[0x3000] = 0x55; // another game, the same behaviour
    const std::string first = Cart("a", firstImage), second = Cart("b", secondImage);

    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
    testing::internal::CaptureStderr();
    app.host.probeOptions();
    app.headless = false; // only desktop runs keep and offer automatic states
    app.settings.resumeMode = 1; // ask
    Drop(app, first);
    ASSERT_TRUE(app.host.isLoaded());
    app.runInlineFrames(60);
    ASSERT_TRUE(app.saveState(1, true, {}));
    ASSERT_TRUE(app.saveState(-1, true, {}));
    const std::string slot1 = ReadFile(Path("data/states/Game.slot1.state"));
    ASSERT_EQ(slot1.size(), 0x280000u);

    // The second game: no resume offer, no slot, and F7 says why.
    Drop(app, second);
    ASSERT_TRUE(app.host.isLoaded());
    EXPECT_EQ(app.host.loadedPath(), cx::absolutePath(second));
    EXPECT_FALSE(app.resumePrompt.open);
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_FALSE(app.slotExists(1));
    EXPECT_FALSE(app.slotExists(-1));
    app.runInlineFrames(5);
    app.currentSlot = 1;
    TapKey(app, SDLK_F7, SDL_SCANCODE_F7);
    char crc[16];
    snprintf(crc, sizeof crc, "%08X", content_test::ZlibCrc(firstImage));
    ASSERT_FALSE(app.notices.empty());
    EXPECT_EQ(app.notices.back().text,
              "This state belongs to another game (" + cx::absolutePath(first) + ", CRC " + crc + ")");
    EXPECT_EQ(app.notices.back().kind, 2);
    EXPECT_EQ(app.notices.back().duration, 5.0);
    // Its own save makes slot 3 the second game's.
    ASSERT_TRUE(app.saveState(3, true, {}));
    EXPECT_TRUE(app.slotExists(3));

    // The first game again: its automatic state is offered and its slot loads.
    Drop(app, first);
    ASSERT_TRUE(app.host.isLoaded());
    ASSERT_TRUE(app.resumePrompt.open);
    app.answerResume(true, false);
    EXPECT_EQ(app.notices.back().text, "State loaded from Auto-save");
    EXPECT_FALSE(app.slotExists(3)) << "the second game's slot";
    app.runInlineFrames(10);
    TapKey(app, SDLK_F7, SDL_SCANCODE_F7);
    EXPECT_EQ(app.notices.back().text, "State loaded from Slot 1");
    // Saved again at once, the loaded machine gives the same state.
    ASSERT_TRUE(app.saveState(2, true, {}));
    EXPECT_TRUE(ReadFile(Path("data/states/Game.slot2.state")) == slot1);
    testing::internal::GetCapturedStderr();
    app.shutdown();
}

}  // namespace
