// Drives the whole desktop interface frame in the Dear ImGui test harness:
// one frame at a time, and clicks as the pointer makes them.
#pragma once

#include "desktop/desktop.h"
#include "shell/app.h"

#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <string>

// One frame of the interface; returns the keyboard flag it stored (the flag
// starts true, so a frame that forgets to store it shows).
inline bool drawUiFrame(ImGuiHarness &ui, cx::App &app)
{
    bool wantKeyboard = true;
    ui.frame([&] { cx::drawUi(app, wantKeyboard); });
    return wantKeyboard;
}

// The pointer goes to the point, is pressed for one frame and released in
// the next.
inline void clickUiAt(ImGuiHarness &ui, cx::App &app, ImVec2 point)
{
    ui.clickAt(point, [&] { drawUiFrame(ui, app); });
}

// Clicks the centre of the item with the label the last frame drew.
inline void clickUiItem(ImGuiHarness &ui, cx::App &app, const std::string &label)
{
    const ImGuiHarness::Item *item = ui.find(label);
    ASSERT_NE(item, nullptr) << label;
    clickUiAt(ui, app, item->rect.GetCenter());
}
