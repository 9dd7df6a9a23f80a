// SDL's virtual gamepads play the real core, run inline through the core
// host: the input manager polls in the core's input-poll callback and answers
// its input-state callback, and after each field the core's own record of
// what it read (hostPadMask, hostKeypadKeys) holds the pads' buttons, the
// stick as the d-pad, a second pad on port 2, and a keypad key from a button
// with no key ever typed (the host's priming key-up after the load lets the
// core read keypad keys).
#include "host/core_host.h"
#include "input/input.h"
#include "libretro/libretro.h"
#include "libretro/libretro_input.h"
#include "tests/frontend/input/virtual_pads_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include "tests/support/test_paths.h"

namespace {

bool g_padsRealCoreNoKeys[SDL_SCANCODE_COUNT] = {};

// The host keyboard stays out of these runs.
const bool *padsRealCoreKeyboard(int *count)
{
    if (count)
        *count = SDL_SCANCODE_COUNT;
    return g_padsRealCoreNoKeys;
}

cx::CoreHost &padsRealCoreHost() { return cx::CoreHost::instance(); }

class PadsRealCore : public InputVirtualPadsTest
{
protected:
    void SetUp() override
    {
        InputVirtualPadsTest::SetUp();
        if (IsSkipped())
            return;
        cart = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";
        if (!std::filesystem::exists(cart))
            GTEST_SKIP() << "test data missing: " << cart << " (../shared/testdata)";
        padsRealCoreHost().stopSession();
        std::filesystem::create_directories(Path("system"));
        std::filesystem::create_directories(Path("saves"));
        padsRealCoreHost().setDirectories(Path("system/"), Path("saves/"));
        input.keyboardState = padsRealCoreKeyboard;
        padsRealCoreHost().inputPoll = [this] { input.poll(true, 1); };
        padsRealCoreHost().inputState = [this](unsigned port, unsigned device, unsigned index, unsigned id) {
            return input.state(port, device, index, id);
        };
    }
    void TearDown() override
    {
        padsRealCoreHost().stopSession();
        padsRealCoreHost().inputPoll = nullptr;
        padsRealCoreHost().inputState = nullptr;
        InputVirtualPadsTest::TearDown();
    }

    SDL_Joystick *JoyOf(size_t index) { return SDL_GetGamepadJoystick(input.openPads[index].handle); }

    std::string cart;
};

}  // namespace

TEST_F(PadsRealCore, ButtonsSticksAndASecondPadReachTheCoreInline)
{
    AttachXbox("Corvane Real Pad 1");
    AttachXbox("Corvane Real Pad 2");
    Init();
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 2u);
    std::string error;
    ASSERT_TRUE(padsRealCoreHost().loadContent(cart, error)) << error;
    padsRealCoreHost().runFrame();
    EXPECT_EQ(hostPadMask[0], 0u);

    struct Case {
        const char *name;
        size_t pad;
        int button; // -1: the left stick pushed left instead
        unsigned port;
        uint16_t mask;
    };
    const Case cases[] = {
        {"east plays A", 0, SDL_GAMEPAD_BUTTON_EAST, 0, 1u << RETRO_DEVICE_ID_JOYPAD_A},
        {"south plays B", 0, SDL_GAMEPAD_BUTTON_SOUTH, 0, 1u << RETRO_DEVICE_ID_JOYPAD_B},
        {"the stick plays the d-pad", 0, -1, 0, 1u << RETRO_DEVICE_ID_JOYPAD_LEFT},
        {"the second pad plays port 2", 1, SDL_GAMEPAD_BUTTON_SOUTH, 1, 1u << RETRO_DEVICE_ID_JOYPAD_B},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Joystick *joy = JoyOf(c.pad);
        if (c.button >= 0)
            ASSERT_TRUE(SDL_SetJoystickVirtualButton(joy, c.button, true));
        else
            ASSERT_TRUE(SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFTX, -20000));
        SDL_UpdateGamepads();
        padsRealCoreHost().runFrame();
        EXPECT_EQ(hostPadMask[c.port], c.mask);
        EXPECT_EQ(hostPadMask[1 - c.port], 0u);
        if (c.button >= 0)
            ASSERT_TRUE(SDL_SetJoystickVirtualButton(joy, c.button, false));
        else
            ASSERT_TRUE(SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFTX, 0));
        SDL_UpdateGamepads();
        padsRealCoreHost().runFrame();
        EXPECT_EQ(hostPadMask[c.port], 0u);
    }
}

TEST_F(PadsRealCore, TheNorthButtonPressesKeypadZeroWithNoKeyTyped)
{
    AttachXbox("Corvane Real Keypad Pad");
    Init();
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 1u);
    std::string error;
    ASSERT_TRUE(padsRealCoreHost().loadContent(cart, error)) << error;
    padsRealCoreHost().runFrame();
    EXPECT_EQ(hostKeypadKeys[0], 0u);
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(JoyOf(0), SDL_GAMEPAD_BUTTON_NORTH, true));
    SDL_UpdateGamepads();
    padsRealCoreHost().runFrame();
    EXPECT_EQ(hostKeypadKeys[0] & 1u, 1u);
    EXPECT_EQ(hostPadMask[0], 0u);
}
