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

// One frame of the interface; returns the text it drew (Dear ImGui's text
// log: items on one line are joined by a blank).
inline std::string drawUiFrameText(ImGuiHarness &ui, cx::App &app)
{
    std::string text;
    bool wantKeyboard = false;
    ui.frame([&] {
        ImGui::LogToBuffer();
        cx::drawUi(app, wantKeyboard);
        text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    });
    return text;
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
