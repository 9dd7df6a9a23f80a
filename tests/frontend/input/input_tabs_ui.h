// Driving the input settings tabs in a bare window on a Dear ImGui context
// without a renderer: a frame, a click at a point, on the n-th item of a
// label, a pick from a combo, and the ids of the player-slot combos.
#pragma once

#include "input/devices.h"

#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

struct InputTabsUi {
    template <class Draw>
    static void Frame(ImGuiHarness &ui, Draw &&draw)
    {
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1200, 700));
            ImGui::Begin("input tabs");
            draw();
            ImGui::End();
        });
    }
    template <class Draw>
    static void ClickAt(ImGuiHarness &ui, ImVec2 at, Draw &&draw)
    {
        ui.clickAt(at, [&] { Frame(ui, draw); });
        Frame(ui, draw);
    }
    // The ids the devices panel gives the eight player-slot combos, taken in
    // the window the panel is drawn in.
    static void SlotComboIds(ImGuiID (&ids)[8])
    {
        for (unsigned slot = 0; slot < 8; slot++) {
            ImGui::PushID((int)slot);
            ids[slot] = ImGui::GetID(cx::slotName(slot).c_str());
            ImGui::PopID();
        }
    }
    // The n-th item (from 0) with the label, or null.
    static const ImGuiHarness::Item *Nth(const ImGuiHarness &ui, const std::string &label, int n)
    {
        int seen = 0;
        for (const ImGuiHarness::Item &item : ui.items)
            if (item.label == label && seen++ == n)
                return &item;
        return nullptr;
    }
    // Clicks the n-th item (from 0) with the label.
    template <class Draw>
    static void ClickNth(ImGuiHarness &ui, const std::string &label, int n, Draw &&draw)
    {
        if (const ImGuiHarness::Item *item = Nth(ui, label, n))
            ClickAt(ui, item->rect.GetCenter(), draw);
        else
            ADD_FAILURE() << "no item " << n << " labelled " << label;
    }
    // Opens the combo with that id and picks the item with that label.
    template <class Draw>
    static void Pick(ImGuiHarness &ui, ImGuiID combo, const std::string &item, Draw &&draw)
    {
        ImRect rect;
        ASSERT_TRUE(ui.rectOf(combo, rect)) << item;
        ClickAt(ui, rect.GetCenter(), draw);
        const ImGuiHarness::Item *found = ui.find(item);
        ASSERT_NE(found, nullptr) << item;
        ClickAt(ui, found->rect.GetCenter(), draw);
    }
};
