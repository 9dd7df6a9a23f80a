// Gamepads reach the core through the whole application: a headless App with
// the emulation thread and the scripted core, SDL's gamepad subsystem on the
// dummy video driver, and virtual gamepads whose added events open them. The
// UI thread polls and publishes; the emulation thread's frame reads the
// RetroPad masks, which the scripted core's run hook keeps for the test.
#include "shell/app.h"

#include "libretro/libretro.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

std::atomic<uint32_t> g_appPadsMask[2] = {0, 0};

void appPadsRecord()
{
    for (unsigned port = 0; port < 2; port++)
        g_appPadsMask[port].store((uint16_t)scripted::inputState(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK));
}

class AppPadsThreads : public CoreHostTest
{
protected:
    void TearDown() override
    {
        for (SDL_JoystickID id : attached)
            SDL_DetachVirtualJoystick(id);
        CoreHostTest::TearDown();
    }

    SDL_JoystickID Attach(const char *name)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.vendor_id = 0x045e;
        desc.product_id = 0x02ea;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = name;
        const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(id, 0u) << SDL_GetError();
        if (id != 0)
            attached.push_back(id);
        return id;
    }

    // One UI turn: events handled, input polled and published; then one frame.
    void Turn(cx::App &app)
    {
        SDL_UpdateGamepads();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            app.handleEvent(event, false);
        app.publishInput();
        ASSERT_TRUE(app.emu.advance(1));
    }

    std::vector<SDL_JoystickID> attached;
};

}  // namespace

TEST_F(AppPadsThreads, VirtualPadsOpenByTheirEventsAndPlayBothPorts)
{
    scripted::script().onRun = appPadsRecord;
    cx::App app;
    StartHeadlessAppThread(app, Path("data"));
    if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD))
        GTEST_SKIP() << "no SDL gamepad subsystem: " << SDL_GetError();
    if (!cx::InputManager::connectedPadNames().empty())
        GTEST_SKIP() << "a gamepad is connected already; this test counts SDL's virtual pads alone";
    OpenQuietly(app, cartridge("game.j64"));
    Turn(app);
    EXPECT_EQ(g_appPadsMask[0].load(), 0u);

    const SDL_JoystickID first = Attach("Corvane App Pad 1");
    Turn(app);
    ASSERT_EQ(app.input.openPads.size(), 1u) << "the added event opens the pad";
    EXPECT_EQ(app.input.openPads[0].id, first);
    SDL_Joystick *joy = SDL_GetGamepadJoystick(app.input.openPads[0].handle);

    struct Case {
        const char *name;
        int button; // -1: the left stick at X -20000
        uint32_t mask;
    };
    const Case cases[] = {
        {"east", SDL_GAMEPAD_BUTTON_EAST, 0x100},
        {"south", SDL_GAMEPAD_BUTTON_SOUTH, 0x1},
        {"left stick", -1, 0x40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.button >= 0)
            ASSERT_TRUE(SDL_SetJoystickVirtualButton(joy, c.button, true));
        else
            ASSERT_TRUE(SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFTX, -20000));
        Turn(app);
        EXPECT_EQ(g_appPadsMask[0].load(), c.mask);
        if (c.button >= 0)
            ASSERT_TRUE(SDL_SetJoystickVirtualButton(joy, c.button, false));
        else
            ASSERT_TRUE(SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFTX, 0));
        Turn(app);
        EXPECT_EQ(g_appPadsMask[0].load(), 0u);
    }

    Attach("Corvane App Pad 2");
    Turn(app);
    ASSERT_EQ(app.input.openPads.size(), 2u);
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(SDL_GetGamepadJoystick(app.input.openPads[1].handle),
                                             SDL_GAMEPAD_BUTTON_SOUTH, true));
    Turn(app);
    EXPECT_EQ(g_appPadsMask[1].load(), 0x1u);
    EXPECT_EQ(g_appPadsMask[0].load(), 0u);

    app.stopEmuThread();
    app.input.shutdown();
}
