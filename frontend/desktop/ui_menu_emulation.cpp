// The Emulation menu of the main menu bar: pause, reset, fast-forward, save
// states and slots, the state manager and cheats, and the disc part with its
// tray and disc choice run on the thread that owns the core.
#include "desktop/ui_menu_bar.h"

#include "desktop/ui.h"

#include "shell/app.h"

#include <imgui.h>

#include <string>

namespace cx {

namespace ui {

namespace {

constexpr int32_t kMenuSlotCount = 10;

// While the debugger holds the game, the state entries say why they wait,
// disabled as they are.
void menuHaltedTooltip(bool halted)
{
    if (halted && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip | ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", kResumeDebuggerFirst);
}

void menuSlots(App &app)
{
    if (!ImGui::BeginMenu("Slot"))
        return;
    for (int32_t slot = 0; slot < kMenuSlotCount; slot++)
        if (ImGui::MenuItem(slotLabel(slot, app.slotExists(slot)).c_str(), nullptr, app.currentSlot == slot))
            app.currentSlot = slot;
    ImGui::EndMenu();
}

void menuDiscs(App &app, const MenuConditions &cond)
{
    const CoreHost::DiscInfo info = app.host.discInfo();
    if (!info.active)
        return;
    ImGui::Separator();
    if (info.count > 0 && ImGui::MenuItem(info.ejected ? "Close tray" : "Open tray", nullptr, false, cond.controllable))
        menuToggleTray(app);
    if (ImGui::MenuItem("Add disc image...", nullptr, false, cond.controllable))
        app.showDiscDialog();
    if (info.count < 2 || !ImGui::BeginMenu("Disc"))
        return;
    for (uint32_t i = 0; i < info.count; i++) {
        const std::string label = i < info.labels.size() ? info.labels[i] : "Disc " + std::to_string(i + 1);
        ImGui::PushID((int)i);
        const bool chosen = ImGui::MenuItem(label.c_str(), nullptr, info.index == i, cond.controllable);
        ImGui::PopID();
        if (chosen) {
            menuSelectDisc(app, i);
            break;
        }
    }
    ImGui::EndMenu();
}

}  // namespace

bool menuToggleTray(App &app)
{
    // The tray's state is read where it is changed, so the toggle goes the
    // other way from the tray as it is, not as last published.
    return app.callReleased([&app] { app.host.discSetEject(!app.host.discInfo().ejected); });
}

bool menuSelectDisc(App &app, uint32_t index)
{
    return app.callReleased([&app, index] { app.host.discSetIndex(index); });
}

void drawEmulationMenu(App &app)
{
    if (!ImGui::BeginMenu("Emulation"))
        return;
    const MenuFacts facts = menuFactsOf(app);
    const MenuConditions cond = menuConditions(facts);

    if (ImGui::MenuItem(app.paused ? "Resume" : "Pause", "F8", false, cond.controllable))
        app.togglePause();
    if (ImGui::MenuItem("Reset", "Ctrl+R", false, cond.controllable))
        app.reset();
    ImGui::MenuItem("Fast-forward (hold Tab)", nullptr, &app.fastForward, cond.controllable);
    ImGui::Separator();
    if (ImGui::MenuItem("Save state", "F5", false, cond.running))
        app.saveState(app.currentSlot, false, EmuThread::GiveUp());
    menuHaltedTooltip(facts.debuggerHalted);
    if (ImGui::MenuItem("Load state", "F7", false, cond.running && app.slotExists(app.currentSlot)))
        app.loadState(app.currentSlot);
    menuHaltedTooltip(facts.debuggerHalted);
    menuSlots(app);
    if (ImGui::MenuItem("State manager...", nullptr, false, cond.running))
        ui::showWindow(app.statesWindowOpen);
    menuHaltedTooltip(facts.debuggerHalted);
    if (ImGui::MenuItem("Cheats...", nullptr, false, cond.controllable))
        ui::showWindow(app.cheatsOpen);
    menuDiscs(app, cond);
    ImGui::EndMenu();
}

}  // namespace ui

}  // namespace cx
