// An input manager with SDL's virtual gamepads under the dummy video driver:
// each test attaches the pads it needs (AttachVirtualGamepad makes one for
// other fixtures too), and every pad is detached again at the end. Skips
// when SDL cannot start its gamepads or a real pad is connected (the tests
// count the virtual pads alone).
#pragma once

#include "host/config.h"
#include "input/input.h"
#include "tests/support/temp_dir.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// A virtual gamepad with every standard button and axis, and the Share
// button (misc1) when asked. The name and ids make its GUID. The caller
// detaches it.
inline SDL_JoystickID AttachVirtualGamepad(const char *name, uint16_t vendor, uint16_t product, bool misc1)
{
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    uint32_t mask = 0;
    for (int b = 0; b <= SDL_GAMEPAD_BUTTON_DPAD_RIGHT; b++)
        mask |= 1u << b;
    if (misc1)
        mask |= 1u << SDL_GAMEPAD_BUTTON_MISC1;
    desc.button_mask = mask;
    desc.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1;
    desc.name = name;
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    EXPECT_NE(id, 0u) << SDL_GetError();
    return id;
}

class InputVirtualPadsTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
        if (!SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD))
            GTEST_SKIP() << "no SDL video or gamepad subsystem: " << SDL_GetError();
        sdlUp = true;
        if (!cx::InputManager::connectedPadNames().empty())
            GTEST_SKIP() << "a gamepad is connected already; these tests count SDL's virtual pads alone";
    }

    void TearDown() override
    {
        input.shutdown();
        for (SDL_JoystickID id : attached)
            SDL_DetachVirtualJoystick(id);
        SDL_ResetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
        if (sdlUp)
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD);
        // Later windows in the process get the real video driver again.
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
        TempDirTest::TearDown();
    }

    SDL_JoystickID Attach(const char *name, uint16_t vendor, uint16_t product, bool misc1)
    {
        const SDL_JoystickID id = AttachVirtualGamepad(name, vendor, product, misc1);
        if (id != 0)
            attached.push_back(id);
        return id;
    }

    // An Xbox One pad (SDL names its type from the ids), with or without Share.
    SDL_JoystickID AttachXbox(const char *name, bool misc1 = true) { return Attach(name, 0x045e, 0x02ea, misc1); }

    static std::string GuidOf(SDL_JoystickID id)
    {
        char text[64] = {};
        SDL_GUIDToString(SDL_GetJoystickGUIDForID(id), text, (int)sizeof text);
        return text;
    }

    const cx::InputManager::Pad *PadOf(SDL_JoystickID id) const
    {
        for (const cx::InputManager::Pad &p : input.openPads)
            if (p.id == id)
                return &p;
        return nullptr;
    }

    void Init() { input.init(config, dir + "/"); }

    bool sdlUp = false;
    std::vector<SDL_JoystickID> attached;
    cx::Config config;
    cx::InputManager input;
};
