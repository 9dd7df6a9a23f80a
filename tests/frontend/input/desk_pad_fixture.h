// An application for the desktop gamepad navigation and the TV settings
// window tests: a constructed App (nothing started) over the idle core
// host, with SDL events made by the input tests' builders. Pads that are not open get the
// default Xbox-layout navigation map: A confirms, B goes back, X opens the
// tile menu, Y is favourite, Start is start, LB/RB the tabs, LT/RT the
// letter pages, Back is search.
#pragma once

#include "shell/app.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/input/input_test_events.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <utility>
#include <vector>

class DeskPadAppTest : public CoreHostTest
{
protected:
    static constexpr SDL_JoystickID kPad = 77;

    void SetUp() override
    {
        CoreHostTest::SetUp();
        app = std::make_unique<cx::App>();
    }
    void TearDown() override
    {
        app.reset();
        host().contentLoaded = false;
        CoreHostTest::TearDown();
    }

    static SDL_Event Button(int button, bool down, SDL_JoystickID pad = kPad)
    {
        return down ? inputTestButtonDown(pad, button) : inputTestButtonUp(pad, button);
    }
    static SDL_Event Axis(int axis, int16_t value, SDL_JoystickID pad = kPad) { return inputTestAxis(pad, axis, value); }
    static SDL_Event Key(SDL_Scancode scancode, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false)
    {
        return inputTestKeyTyped(scancode, SDLK_UNKNOWN, mod, repeat);
    }
    static SDL_Event Plain(SDL_EventType type) { return inputTestPlain(type); }
    static SDL_Event Removed(SDL_JoystickID pad = kPad) { return inputTestPadRemoved(pad); }

    // The key events waiting in Dear ImGui's input queue, in order, as
    // (key, down); emptied by taking.
    static std::vector<std::pair<ImGuiKey, bool>> TakeQueuedKeys()
    {
        std::vector<std::pair<ImGuiKey, bool>> keys;
        ImGuiContext *ctx = ImGui::GetCurrentContext();
        if (!ctx)
            return keys;
        for (const ImGuiInputEvent &e : ctx->InputEventsQueue)
            if (e.Type == ImGuiInputEventType_Key)
                keys.push_back({e.Key.Key, e.Key.Down});
        ctx->InputEventsQueue.resize(0);
        return keys;
    }

    std::unique_ptr<cx::App> app;
};
