// The state launch events at application level with the scripted core: a
// file opened with a state slot, a playlist opened on the disc of its state,
// and events that carry nothing.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "shell/events.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

namespace {

class AppLaunchEvents : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        scripted::script().stateSize = 64;
    }
    void TearDown() override
    {
        // g_openLastDir is global, so it is cleared to keep one test's last directory out of the
        // next.
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    void Start(cx::App &app)
    {
        StartHeadlessApp(app, Path("data"));
    }

    // Encodes the slot as slot + 1000 in data2, so slot 3 travels as 1003. data1 goes over as
    // given and these tests never free it. The router's stderr output is captured and thrown away.
    static void Route(cx::App &app, uint32_t code, void *data1, int32_t slot)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_USER;
        event.user.code = (Sint32)code;
        event.user.data1 = data1;
        event.user.data2 = (void *)(intptr_t)(slot + 1000);
        testing::internal::CaptureStderr();
        app.handleEvent(event, true);
        testing::internal::GetCapturedStderr();
    }
};

// After the open, the slot's state load is only pending, while currentSlot already reads 3.
TEST_F(AppLaunchEvents, AFileOpensAndItsSlotLoadsAfterTwoFrames)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("Game.j64");
    Route(app, cx::kEventOpenWithState, SDL_strdup(game.c_str()), 3);
    EXPECT_EQ(scripted::record().lastPath, game);
    EXPECT_TRUE(app.pendingLoad.active);
    EXPECT_EQ(app.pendingLoad.slot, 3);
    EXPECT_EQ(app.currentSlot, 3);
    app.shutdown();
}

TEST_F(AppLaunchEvents, APlaylistOpensOnTheDiscOfItsState)
{
    // With disc control on and a two-disc playlist, the launch names the playlist and Disc2. The
    // playlist becomes the loaded path, Disc2 is the mounted one, and slot 8 waits to load.
    scripted::script().discControl = true;
    cartridge("Disc1.cue", "FILE Disc1.bin BINARY");
    const std::string disc2 = cartridge("Disc2.cue", "FILE Disc2.bin BINARY");
    const std::string saga = cartridge("Saga.m3u", "Disc1.cue\nDisc2.cue\n");
    cx::App app;
    Start(app);
    Route(app, cx::kEventOpenWithStatePrompt, new cx::PlaylistStateLaunch{saga, disc2}, 8);
    EXPECT_EQ(app.host.loadedPath(), saga);
    EXPECT_EQ(app.host.mountedPath, disc2);
    EXPECT_TRUE(app.pendingLoad.active);
    EXPECT_EQ(app.pendingLoad.slot, 8);
    app.shutdown();
}

TEST_F(AppLaunchEvents, EventsWithoutAFileOpenNothing)
{
    cx::App app;
    Start(app);
    // Each code arrives with a null data1 and slot 0, so data2 is 1000. Nothing loads or notifies,
    // and no state load is left pending.
    for (uint32_t code : {cx::kEventOpenWithState, cx::kEventOpenWithStatePrompt, cx::kEventImportBios,
                          cx::kEventAddDisc})
        Route(app, code, nullptr, 0);
    EXPECT_EQ(scripted::record().loadCalls, 0);
    EXPECT_TRUE(app.notices.empty());
    EXPECT_FALSE(app.pendingLoad.active);
    app.shutdown();
}

}  // namespace
