// The "Key / button bindings" tab: pick a device and scope, rebind each
// console control by capturing the next key or button, and set a pad
// model's menu buttons.
#include "input/remap_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "host/config.h"
#include "input/cheatsheet.h"
#include "input/devices.h"
#include "input/devices_ui.h"
#include "input/input.h"
#include "shell/app.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace cx {

// The tables live in the tab's own namespace so that no other file of a
// unity batch can meet their names.
namespace controlstab {
namespace {

// One titled group of table rows: the controls numbered first to last, inclusive, in Ctl order.
// The groups are drawn out of Ctl order; for example, the Pro Controller group (46..50) comes
// before the analog group (22..36). Together the groups cover 0..50 once each.
struct ControlsTabSection {
    const char *title;
    int first;
    int last;
};

// The table's groups in drawing order; the three app controls are three
// groups of one control each.
constexpr ControlsTabSection kSections[] = {
    {"Standard pad", 0, 8},
    {"Keypad (the Pro Controller's X Y Z and shoulders are keypad 9 8 7 and 4 6)", 9, 20},
    {"Pro Controller (6-button): read on a Pro Controller port only", 46, 50},
    {"Analog, driving, 6D and paddle controllers", 22, 36},
    {"Pointer: mouse, rotary and light gun (motion is also taken from the mouse itself)", 37, 43},
    {"App", 21, 21},
    {"App", 44, 44},
    {"App", 45, 45},
};

// The ten intents of the Menu buttons table, in row order. A row's index also serves as its ImGui
// ID.
constexpr tv::Intent kNavIntents[] = {
    tv::Intent::Confirm,  tv::Intent::Back,    tv::Intent::TileMenu,   tv::Intent::Favorite,   tv::Intent::Start,
    tv::Intent::TabPrev,  tv::Intent::TabNext, tv::Intent::PagePrev,  tv::Intent::PageNext,   tv::Intent::Search,
};

// Gamepad button codes that the TV-menu row singles out. A held Share gets the combined text in
// boundText, and a held Guide raises guideWarning.
constexpr int32_t kControlsTabShareButton = 15;
constexpr int32_t kControlsTabGuideButton = 5;
constexpr const char *kControlsTabWaiting = "...waiting for input...";

}  // namespace

// device indexes deviceItems: 0 is the keyboard, 1 every gamepad, and 2..padCount+1 one pad each.
// A negative value becomes the keyboard, and anything past the last pad becomes every gamepad.
// Example: with 2 pads, 4 > 3 gives 1, while 3 is kept.
int clampDevice(int device, size_t padCount)
{
    if (device < 0)
        return 0;
    return (size_t)device > padCount + 1 ? 1 : device;
}

LayerId editedLayer(int device, int scope, const std::string &contentId, const std::vector<TabPad> &pads)
{
    LayerId layer;
    // Any scope other than 1 edits the global layer. Scope 1 with an empty contentId also ends up
    // with no content id.
    layer.contentId = scope == 1 ? contentId : std::string();
    layer.deviceClass = device == 0 ? DeviceClass::Keyboard : DeviceClass::Pad;
    // Only a listed pad sets a guid. Device 1 stays the Pad class with an empty guid, the layer of
    // every gamepad.
    if (device >= 2 && (size_t)(device - 2) < pads.size())
        layer.padGuid = pads[(size_t)(device - 2)].guid;
    return layer;
}

std::string devicePreview(int device, const std::vector<TabPad> &pads)
{
    if (device == 0)
        return "Keyboard";
    // Same index test as editedLayer, so the preview names the layer actually being edited; the
    // port suffix of deviceItems is left out.
    if (device >= 2 && (size_t)(device - 2) < pads.size())
        return pads[(size_t)(device - 2)].name + " (this model)";
    return "Gamepads (every controller)";
}

std::vector<std::string> deviceItems(const std::vector<TabPad> &pads)
{
    std::vector<std::string> items{"Keyboard", "Gamepads (every controller)"};
    for (size_t n = 0; n < pads.size(); n++)
        items.push_back(pads[n].name + " (this model, port " + std::to_string(n + 1) + ")");
    return items;
}

// Short forms for the narrow source column. The table's tooltip shows sourceLabel's full text.
const char *sourceShort(Source source)
{
    switch (source) {
    case Source::Default:
        return "default";
    case Source::Global:
        return "global";
    case Source::GlobalPad:
        return "controller";
    case Source::Game:
        return "this game";
    case Source::GamePad:
        return "game+pad";
    }
    return "";
}

std::string boundText(const std::vector<Binding> &bindings, bool tvMenuRow, int device)
{
    if (bindings.empty())
        return "(unbound)";
    std::string text;
    for (const Binding &b : bindings) {
        if (!text.empty())
            text += ", ";
        // Only when editing every gamepad is a held Share replaced by the text covering pads
        // without Share. For one pad model or the keyboard, the binding's own display text is
        // shown.
        if (tvMenuRow && device == 1 && b.kind == Binding::Button && b.code == kControlsTabShareButton && b.hold)
            text += "Share (hold); Guide (hold) on pads without Share";
        else
            text += b.display();
    }
    return text;
}

bool guideWarning(int device, const std::vector<TabPad> &pads, const std::vector<Binding> &rowBindings)
{
    // True when editing every gamepad while any connected pad lacks Share, or when the row itself
    // holds a held Guide. With no pads and no held Guide, it is false.
    if (device == 1 && std::any_of(pads.begin(), pads.end(), [](const TabPad &p) { return !p.hasShare; }))
        return true;
    return std::any_of(rowBindings.begin(), rowBindings.end(), [](const Binding &b) {
        return b.kind == Binding::Button && b.code == kControlsTabGuideButton && b.hold;
    });
}

std::string capturePrompt(bool navCapture, const char *label, bool keyboard)
{
    // snprintf cuts a longer prompt at 191 characters plus the terminator. A null label prints as
    // an empty name.
    char text[192];
    if (navCapture)
        std::snprintf(text, sizeof text, "Press a gamepad button for the menu's \"%s\"  (Esc cancels)", label ? label : "");
    else
        std::snprintf(text, sizeof text, "Press %s for \"%s\"  (Esc cancels)",
                      keyboard ? "a key" : "a gamepad button or push a stick/trigger", label ? label : "");
    return text;
}

bool familyChoiceChanges(const NavProfile &profile, PadFamily detected, int item)
{
    // Auto changes something only when a family is stored.
    if (item == 0)
        return profile.familySet;
    if (item < 1 || item > 4)
        return false;
    // The family in force is the stored one, or else the detected one. Example: nothing stored and
    // detected family 2; item 3 means family 2, so it gives false, while item 2 gives true. Items
    // outside 0..4 give false.
    const PadFamily inForce = profile.familySet ? profile.family : detected;
    return (PadFamily)(item - 1) != inForce;
}

std::string familyChoice(const NavProfile &profile, PadFamily detected, int item)
{
    if (!familyChoiceChanges(profile, detected, item))
        return std::string();
    // "auto" removes the stored family. An empty result tells the caller to store nothing.
    return item == 0 ? std::string("auto") : std::string(familyKey((PadFamily)(item - 1)));
}

bool navKeysStored(const Config &config, const std::string &guid)
{
    // An empty guid never counts as stored, and no prefix is looked up for it.
    return !guid.empty() && !config.withPrefix(navKeyPrefix(guid)).empty();
}

bool navKeyStored(const Config &config, const std::string &guid, tv::Intent intent)
{
    return !guid.empty() && config.has(navKeyPrefix(guid) + navIntentKey(intent));
}

float deviceWidth(float avail, float fontSize)
{
    // 60% of avail, kept between 12 f and 28 f, then never wider than avail or narrower than 1.
    // Example: f = 16 and avail 1000 give 600, capped to 448. Avail 100 gives 192 from the floor,
    // then 100 from the avail cap.
    return std::max(1.0f, std::min(avail, std::min(28.0f * fontSize, std::max(12.0f * fontSize, 0.6f * avail))));
}

float keyboardPortWidth(float avail, float fontSize)
{
    // Same clamp with 40% of avail and bounds 9 f to 14 f.
    return std::max(1.0f, std::min(avail, std::min(14.0f * fontSize, std::max(9.0f * fontSize, 0.4f * avail))));
}

float familyWidth(float avail, float fontSize)
{
    // Same clamp with 40% of avail and bounds 10 f to 18 f.
    return std::max(1.0f, std::min(avail, std::min(18.0f * fontSize, std::max(10.0f * fontSize, 0.4f * avail))));
}

float bindsHeight(float availHeight, float fontSize)
{
    // Leaves 7 f for the widgets below, but keeps the result between 8 f and 40 f, so it can
    // exceed a small availHeight. Example: f = 16 and availHeight 300 give 300 − 112 = 188.
    return std::min(40.0f * fontSize, std::max(8.0f * fontSize, availHeight - 7.0f * fontSize));
}

}  // namespace controlstab

namespace {

void controlsTabColoredWrapped(theme::Color color, const std::string &text)
{
    // The color goes in as a packed ImU32; the pop after the text restores the previous text
    // color.
    ImGui::PushStyleColor(ImGuiCol_Text, (ImU32)color);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

void controlsTabDisabledText(const char *text)
{
    // Passed through "%s", so a "%" in the text prints as-is instead of being read as a format.
    ImGui::TextDisabled("%s", text);
}

// The menu buttons of every pad (read-only, the last used pad's family) or
// of one pad model (editable).
void controlsTabMenuButtons(App &app, int device, int scope, const std::vector<InputManager::PadInfo> &pads)
{
    InputManager &input = app.input;
    Config &config = app.config;
    const float f = ImGui::GetFontSize();
    // Editable only when device maps to a current pad. Otherwise the table shows, read-only, the
    // family profile of the last pad used.
    const bool oneModel = device >= 2 && (size_t)(device - 2) < pads.size();
    NavProfile profile;
    std::string guid;
    if (!oneModel) {
        const PadFamily family = input.navProfile(input.lastPadId).family;
        profile = familyNavProfile(family);
        ui::hint("Menu buttons are set per controller model: pick one in the Device list. This is the %s layout the "
                 "last pad you used gets by default.",
                 familyName(family));
    } else {
        const InputManager::PadInfo &pad = pads[(size_t)(device - 2)];
        profile = pad.navigation;
        guid = pad.guid;
        ui::hint("Which button does what in the library and the TV menu. The D-pad and left stick always move. Saved "
                 "for this controller model, for every game.");
        if (scope == 1)
            ui::hint("Menu buttons are global: this edits the controller's layer, not just this game.");
        // The Auto item names the pad's detected family, so the user sees what Auto resolves to.
        const std::string autoText = std::string("Auto (") + familyName(pad.family) + ")";
        const std::string preview = profile.familySet ? std::string(familyName(profile.family)) : autoText;
        ImGui::SetNextItemWidth(controlstab::familyWidth(ImGui::GetContentRegionAvail().x, f));
        std::string chosen;
        if (ui::beginCombo("Family", preview.c_str())) {
            for (int item = 0; item <= 4; item++) {
                // Auto is selected when no family is stored; otherwise the stored family's item
                // is.
                const bool selected = item == 0 ? !profile.familySet
                                                : profile.familySet && (int)profile.family == item - 1;
                const std::string label = item == 0 ? autoText : std::string(familyName((PadFamily)(item - 1)));
                ImGui::PushID(item);
                const bool picked = ImGui::Selectable(label.c_str(), selected);
                // The tooltip shows only for items whose pick would change something.
                if (ImGui::IsItemHovered() && controlstab::familyChoiceChanges(profile, pad.family, item))
                    ImGui::SetTooltip("Resets this controller's menu buttons to the family's defaults");
                if (picked)
                    chosen = controlstab::familyChoice(profile, pad.family, item);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        // Applied after EndCombo. The family key is stored, the last edit message is cleared since
        // it would be stale, and settings are saved and resolved again.
        if (!chosen.empty()) {
            setNavFamily(config, guid, chosen);
            input.lastNavEdit = InputManager::NavEdit{};
            input.saveSettings();
            input.reresolve();
        }
    }

    const ImGuiStyle &style = ImGui::GetStyle();
    // Room for the Set and Default buttons, each with frame padding on both sides, plus one gap
    // and the cell padding.
    const float buttons = ImGui::CalcTextSize("Set").x + ImGui::CalcTextSize("Default").x + 4.0f * style.FramePadding.x +
                          style.ItemSpacing.x + style.CellPadding.x;
    if (ImGui::BeginTable("##menubtns", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Does", ImGuiTableColumnFlags_WidthFixed, 7.5f * f);
        ImGui::TableSetupColumn("Button", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, buttons);
        ImGui::TableHeadersRow();
        for (int i = 0; i < (int)(sizeof controlstab::kNavIntents / sizeof controlstab::kNavIntents[0]); i++) {
            const tv::Intent intent = controlstab::kNavIntents[i];
            ImGui::PushID(i);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted(navIntentLabel(intent));
            ImGui::TableSetColumnIndex(1);
            // "Waiting" shows only on the intent under a menu-button capture.
            if (input.capturingBinding() && input.navCapture && input.navIntent == intent)
                controlsTabDisabledText(controlstab::kControlsTabWaiting);
            else
                ImGui::TextUnformatted(navButtonName(profile.family, profile.binding(intent)).c_str());
            if (oneModel) {
                ImGui::TableSetColumnIndex(2);
                if (ImGui::SmallButton("Set"))
                    input.beginNavCapture(guid, intent);
                ImGui::SameLine();
                // Default is disabled when this intent has no stored key, since there is nothing
                // to remove.
                ImGui::BeginDisabled(!controlstab::navKeyStored(config, guid, intent));
                if (ImGui::SmallButton("Default"))
                    input.resetNavBinding(guid, intent);
                ImGui::EndDisabled();
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    // The every-gamepad view ends here: it has no reset and no edit message.
    if (!oneModel)
        return;
    // Enabled only when the model has any stored menu-button key.
    ImGui::BeginDisabled(!controlstab::navKeysStored(config, guid));
    if (ImGui::SmallButton("Reset menu buttons")) {
        clearNavProfile(config, guid);
        input.lastNavEdit = InputManager::NavEdit{};
        input.saveSettings();
        input.reresolve();
    }
    ImGui::EndDisabled();
    const InputManager::NavEdit &edit = input.lastNavEdit;
    // Shown only for an edit of this model. The texts show that result 1 reports a swap and result
    // 2 a reserved button.
    if (edit.valid && edit.guid == guid) {
        if (edit.result == 1)
            ui::hint("Swapped with %s: it now has the button %s had.", navIntentLabel(edit.swappedWith),
                     navIntentLabel(edit.intent));
        else if (edit.result == 2)
            controlsTabColoredWrapped(theme::pal().warning,
                                      navButtonName(profile.family, edit.binding) +
                                          " is reserved (D-pad, left stick, or the TV-menu or controls-overlay button).");
    }
}

}  // namespace

// Draws numbered steps top to bottom. The device and scope pick the layer, the layer is resolved
// for the table, and button clicks edit the store. Changes are saved once at the end of the frame.
void drawControlsTab(App &app)
{
    InputManager &input = app.input;
    // References into InputManager, so the choices persist from frame to frame for the run.
    int &device = input.controlsDevice;
    int &scope = input.controlsScope;
    if (!input.store)
        return;
    BindingStore &store = *input.store;
    const float f = ImGui::GetFontSize();

    // Copied into plain TabPad values in the same order, so index n means the same pad to the
    // controlstab helpers.
    const std::vector<InputManager::PadInfo> padInfos = input.pads();
    std::vector<controlstab::TabPad> pads;
    for (const InputManager::PadInfo &p : padInfos)
        pads.push_back({p.name, p.guid, p.hasShare});

    // 1. Device.
    device = controlstab::clampDevice(device, pads.size());
    // clampDevice has just run, so a pad that went away already falls back to every gamepad before
    // anything indexes pads.
    ImGui::SetNextItemWidth(controlstab::deviceWidth(ImGui::GetContentRegionAvail().x, f));
    if (ui::beginCombo("Device", controlstab::devicePreview(device, pads).c_str())) {
        const std::vector<std::string> items = controlstab::deviceItems(pads);
        for (size_t i = 0; i < items.size(); i++) {
            ImGui::PushID((int)i);
            // A pick takes effect this frame; clampDevice checks it again on the next one.
            if (ImGui::Selectable(items[i].c_str(), device == (int)i))
                device = (int)i;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }

    // 2. Scope.
    const std::string contentId = input.contentId;
    drawScopeChoice(scope, contentId, "Game: %s");

    // 3. Who plays, or the keyboard's port.
    if (device >= 1) {
        ImGui::Checkbox("Left stick also drives the D-pad", &input.stickDpad);
        for (const InputManager::PadInfo &p : padInfos) {
            // A negative slot means the pad plays no player.
            const std::string slot = p.slot >= 0 ? slotName((unsigned)p.slot) : std::string("(not assigned)");
            ImGui::BulletText("%s: %s", slot.c_str(), p.name.c_str());
        }
        if (padInfos.empty())
            ui::hint("No gamepad connected.");
        ui::hint("Which controller plays which player: Settings > Input > Devices & players.");
    } else {
        static const char *const kPorts[] = {"Jaguar port 1", "Jaguar port 2"};
        // Edited in a copy, written back and saved only when the combo reports a change.
        int port = store.keyboardPort();
        ImGui::SetNextItemWidth(controlstab::keyboardPortWidth(ImGui::GetContentRegionAvail().x, f));
        if (ImGui::Combo("Keyboard plays", &port, kPorts, 2)) {
            store.setKeyboardPort(port);
            input.saveSettings();
        }
    }

    // 4.
    ui::hint("Keypad keys 7-9, * and # have no RetroPad button; the app presses them as keyboard keys the core reads.");

    // 5.
    if (device >= 1 && ImGui::CollapsingHeader("Menu buttons"))
        controlsTabMenuButtons(app, device, scope, padInfos);

    // 6. What the table shows.
    const LayerId layer = controlstab::editedLayer(device, scope, contentId, pads);
    PadCaps caps;
    // clampDevice keeps device − 2 below pads.size() here. The keyboard and every gamepad are
    // resolved as if Share were present.
    caps.hasShare = device >= 2 ? pads[(size_t)(device - 2)].hasShare : true;
    // Only pad devices can show a Pro Controller port; the keyboard never does.
    const bool pro = device >= 1 ? input.proPortFor(layer.padGuid) : false;
    const Profile resolved = store.resolve(layer.deviceClass, layer.padGuid, layer.contentId, caps, pro);
    if (pro)
        ui::hint("Showing the Pro Controller port defaults: X / Y / Z = Left Shoulder / North / Right Shoulder, L / R = "
                 "the triggers; keypad 0-4 are on the keypad overlay there.");

    // 7, 8.
    ImGui::Separator();
    const bool capturing = input.capturingBinding();
    if (capturing) {
        // The label comes from the captured intent, or from the captured control; an out-of-range
        // control gives "".
        const char *label = input.navCapture ? navIntentLabel(input.navIntent)
                                             : ((int)input.captureCtl < kCtlCount ? ctlLabel(input.captureCtl) : "");
        controlsTabColoredWrapped(theme::pal().success, controlstab::capturePrompt(input.navCapture, label, device == 0));
    }

    // 9.
    bool dirty = false;
    // Removes the whole layer. Like the row buttons, it only sets dirty and does not save right
    // away.
    if (ImGui::SmallButton("Reset this layer")) {
        store.clearLayer(layer);
        dirty = true;
    }
    ui::hint(scope == 1 ? "Overrides for this game." : "Your profile; the built-in defaults are underneath.");

    // 10. The table.
    const ImGuiStyle &style = ImGui::GetStyle();
    const char *const buttonLabels[] = {"Set", "Add", "Unbind", "Default", "Add hold"};
    // Reserves room for all five buttons, each with padding on both sides, plus four gaps and the
    // cell padding, even on rows without Add hold, so the column keeps one width.
    float buttons = 4.0f * style.ItemSpacing.x + style.CellPadding.x;
    for (const char *b : buttonLabels)
        buttons += ImGui::CalcTextSize(b).x + 2.0f * style.FramePadding.x;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const int tableFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("##binds", 3, tableFlags, ImVec2(avail.x, controlstab::bindsHeight(avail.y, f)))) {
        // Keeps the header row visible while the table scrolls.
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Control", ImGuiTableColumnFlags_WidthFixed, 6.5f * f);
        ImGui::TableSetupColumn("Bound to", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, buttons);
        ImGui::TableHeadersRow();
        const theme::Color muted = ImGui::GetColorU32(ImGuiCol_TextDisabled);
        // Each section is a title row in the Bound to column, followed by its controls.
        for (const controlstab::ControlsTabSection &section : controlstab::kSections) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(1);
            controlsTabColoredWrapped(muted, section.title);
            for (int c = section.first; c <= section.last; c++) {
                const Ctl ctl = (Ctl)c;
                const bool tvMenuRow = ctl == Ctl::TvMenu;
                // resolved.bindings and resolved.source are indexed by control number.
                const std::vector<Binding> &bindings = resolved.bindings[(size_t)c];
                // The control number scopes the buttons, whose labels repeat on every row.
                ImGui::PushID(c);
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::TextWrapped("%s", ctlLabel(ctl));
                ImGui::TableSetColumnIndex(1);
                // "Waiting" shows only on the control under a binding capture, not during a
                // menu-button capture.
                if (capturing && !input.navCapture && input.captureCtl == ctl)
                    controlsTabDisabledText(controlstab::kControlsTabWaiting);
                else
                    ImGui::TextWrapped("%s", controlstab::boundText(bindings, tvMenuRow, device).c_str());
                if (tvMenuRow && controlstab::guideWarning(device, pads, bindings))
                    ui::hint("Guide (hold) opens the TV menu, so a keypad chord that holds # (such as * + #) needs the "
                             "keypad overlay, a pad with Share, or this binding removed.");
                const Source source = resolved.source[(size_t)c];
                controlsTabDisabledText(controlstab::sourceShort(source));
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s", sourceLabel(source));
                ImGui::TableSetColumnIndex(2);
                // Set, Add and Add hold differ only in the two flags passed to beginCapture.
                if (ImGui::SmallButton("Set"))
                    input.beginCapture(layer, ctl, false, false);
                ImGui::SameLine();
                if (ImGui::SmallButton("Add"))
                    input.beginCapture(layer, ctl, true, false);
                if (tvMenuRow) {
                    ImGui::SameLine();
                    if (ImGui::SmallButton("Add hold"))
                        input.beginCapture(layer, ctl, true, true);
                }
                ImGui::SameLine();
                if (ImGui::SmallButton("Unbind")) {
                    // Unbind stores an empty list for the control in this layer. Default instead
                    // removes the layer's entry, and it is enabled only when the layer defines
                    // one.
                    store.set(layer, ctl, {});
                    dirty = true;
                }
                ImGui::SameLine();
                ImGui::BeginDisabled(!store.defined(layer, ctl));
                if (ImGui::SmallButton("Default")) {
                    store.clear(layer, ctl);
                    dirty = true;
                }
                ImGui::EndDisabled();
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }

    // 11. Once per frame, whatever was pressed.
    if (dirty) {
        input.saveSettings();
        input.reresolve();
    }

    // 12.
    ImGui::Spacing();
    if (ImGui::Button("Keypad overlay"))
        input.keypadOverlay.open = !input.keypadOverlay.open;
    ui::hint("Opens the on-screen keypad (F2 or the 'Keypad overlay' control).");
    if (ImGui::Button("Controls overlay"))
        overlayEvent(input.overlayState, OverlayEvent::Toggle);
    ui::hint("A cheat sheet of Player 1's bindings (F3, or the 'Controls overlay' control).");
}

}  // namespace cx
