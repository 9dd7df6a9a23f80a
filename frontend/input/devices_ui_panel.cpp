// The "Devices & players" tab: the pad filter, the device of each console
// port, who plays each player slot and the device tuning, for every game or
// only the loaded one.
#include "input/devices_ui.h"

#include "desktop/ui.h"
#include "host/config.h"
#include "host/core_host.h"
#include "input/binding_store.h"
#include "input/input.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace cx {

namespace devicesui {

namespace {

// The id treated as a standard joypad entry; the Pro Controller goes right after the last entry
// with this id.
constexpr uint32_t kDevicesPanelJoypadId = 1;
constexpr DevKind kDevicesPanelProKind = DevKind::PadPro;

}  // namespace

std::vector<Choice> portChoices(unsigned port, const std::vector<Choice> &coreTypes)
{
    std::vector<Choice> choices;
    if (!coreTypes.empty()) {
        choices = coreTypes;
    } else {
        // Scans the kinds from 0 through LightGun in enum order and keeps each one whose libretro
        // id the port offers.
        for (unsigned k = 0; k <= (unsigned)DevKind::LightGun; k++) {
            const DevKind kind = (DevKind)k;
            if (portOffers(port, devLibretroId(kind)))
                choices.push_back({devKindLabel(kind), devLibretroId(kind)});
        }
    }
    const uint32_t proId = devLibretroId(kDevicesPanelProKind);
    if (portOffers(port, proId)) {
        // at stays 0 when no joypad entry exists, so the Pro Controller goes first; with ids [1,
        // 5, 1, 7] it ends at 3, after the second joypad.
        size_t at = 0;
        for (size_t i = 0; i < choices.size(); i++)
            if (choices[i].id == kDevicesPanelJoypadId)
                at = i + 1;
        // The Pro Controller is always offered, the core's own list included,
        // but never twice.
        const bool listed = std::any_of(choices.begin(), choices.end(), [&](const Choice &c) { return c.id == proId; });
        if (!listed)
            choices.insert(choices.begin() + (std::ptrdiff_t)at, Choice{devKindLabel(kDevicesPanelProKind), proId});
    }
    return choices;
}

std::string portPreview(const std::vector<Choice> &choices, int current, bool gameScope, bool gameDefines)
{
    // Fallback label when current matches nothing: the first choice, or "Standard Joypad" for an
    // empty list.
    std::string label = choices.empty() ? std::string("Standard Joypad") : choices.front().label;
    for (const Choice &c : choices)
        if (current >= 0 && c.id == (uint32_t)current) {
            label = c.label;
            break;
        }
    return gameScope && !gameDefines ? "(same as everywhere) " + label : label;
}

std::string slotNowText(const SlotAssignment &routes, unsigned slot, const std::vector<std::string> &padNames)
{
    // Slots past kPlayerSlotCount have no route entry to read, so they report "nobody".
    if (slot >= kPlayerSlotCount)
        return "nobody";
    const int32_t pad = routes.pad[slot];
    const bool keyboard = routes.keyboard[slot];
    if (pad < 0)
        return keyboard ? "keyboard" : "nobody";
    // A pad index with no matching name, for example one just unplugged, also reads as "nobody".
    if ((size_t)pad >= padNames.size())
        return "nobody";
    return keyboard ? padNames[(size_t)pad] + " + keyboard" : padNames[(size_t)pad];
}

std::string slotPreview(const SlotSource &source, bool gameScope, bool gameDefines, const std::string &now)
{
    std::string text = gameScope && !gameDefines ? "(same as everywhere) " : "";
    switch (source.kind) {
    case SlotSource::Nobody:
        text += "Nobody";
        break;
    case SlotSource::Keyboard:
        text += "Keyboard";
        break;
    case SlotSource::Pad:
        // substr keeps the whole GUID when it is shorter than 8 characters.
        text += "Gamepad: " + source.guid.substr(0, 8);
        break;
    // Auto, and any other kind, reads as "Automatic".
    default:
        text += "Automatic";
        break;
    }
    return text + "  ->  " + now;
}

std::vector<SlotItem> slotItems(const std::vector<SlotPad> &pads)
{
    std::vector<SlotItem> items;
    // The three fixed items always come first, so pad items start at index 3.
    items.push_back({"Automatic (next free controller)", SlotSource{SlotSource::Auto, {}, 0}});
    items.push_back({"Keyboard", SlotSource{SlotSource::Keyboard, {}, 0}});
    items.push_back({"Nobody", SlotSource{SlotSource::Nobody, {}, 0}});
    for (const SlotPad &pad : pads) {
        std::string label = pad.name;
        // The first pad of a GUID gets no suffix; ordinal 1 becomes " #2", ordinal 2 " #3".
        if (pad.guidOrdinal != 0)
            label += " #" + std::to_string(pad.guidOrdinal + 1);
        items.push_back({label, SlotSource{SlotSource::Pad, pad.guid, pad.guidOrdinal}});
    }
    return items;
}

float choiceWidth(float avail, float fontSize)
{
    // 55% of the width, kept between 14 and 30 font sizes and never wider than avail. Font 16:
    // avail 1000 gives 480; avail 300 gives 224; avail 100 gives 100. The result is at least 1.
    return std::max(1.0f, std::min(avail, std::min(30.0f * fontSize, std::max(14.0f * fontSize, 0.55f * avail))));
}

float tuningWidth(float avail, float fontSize)
{
    // 40% of the width, kept between 10 and 20 font sizes, capped by avail and at least 1. Font
    // 16, avail 1000: 400 is capped to 320.
    return std::max(1.0f, std::min(avail, std::min(20.0f * fontSize, std::max(10.0f * fontSize, 0.4f * avail))));
}

std::string speedText(float value)
{
    char text[32];
    // Three decimals: 1.5 is stored as "1.500".
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string mouseDrivesText(int item)
{
    // Items 0, 1 and 2 become "-1", "0" and "1"; an item out of range is clamped first.
    return std::to_string(std::clamp(item, 0, 2) - 1);
}

bool mouseHintFor(DevKind mouseKind)
{
    return mouseKind == DevKind::MouseSt || mouseKind == DevKind::MouseAmiga ||
           mouseKind == DevKind::MouseAmigaAdapter || mouseKind == DevKind::Rotary;
}

const char *keyboardDefaultPlayer(bool haveStore, int keyboardPort)
{
    // keyboardPort is 0-based, so 1 means the second port.
    return haveStore && keyboardPort == 1 ? "Player 2" : "Player 1";
}

}  // namespace devicesui

namespace {

// Saves (one notice when the file cannot be written), re-resolves and tells
// the core the port devices, so the change acts on the running game.
void devicesPanelCommit(App &app)
{
    // The order matters: the resolved settings have to be up to date before the port devices are
    // sent to the core.
    app.input.saveSettings();
    app.input.reresolve();
    applyPortDevices(app);
}

void devicesPanelSection(const char *title)
{
    ImGui::SeparatorText(title);
}

}  // namespace

void drawScopeChoice(int &scope, const std::string &contentId, const char *gameFormat)
{
    // Without a game only the global scope makes sense, so the stored scope is reset as well.
    if (contentId.empty())
        scope = 0;
    ImGui::RadioButton("Everywhere", &scope, 0);
    ImGui::SameLine();
    ImGui::BeginDisabled(contentId.empty());
    ImGui::RadioButton("This game only", &scope, 1);
    ImGui::EndDisabled();
    if (!contentId.empty())
        ui::hint(gameFormat, contentId.c_str());
}

void drawDevicesPanel(App &app)
{
    using devicesui::Choice;
    InputManager &input = app.input;
    // A reference, so the radio buttons write into the input manager and the scope survives
    // between frames.
    int &scope = input.devicesScope;
    Config &config = app.config;
    CoreHost &host = app.host;
    const float f = ImGui::GetFontSize();

    drawPadFilter(app);
    ImGui::Separator();

    const std::string contentId = input.contentId;
    drawScopeChoice(scope, contentId, "(%s)");
    ui::hint("Choices apply to this scope; a game's own choice overrides the global one.");
    ImGui::Separator();
    const bool gameScope = scope == 1;
    // An empty gameId addresses the global settings in every resolve, set and clear call below.
    const std::string gameId = gameScope ? contentId : std::string();

    devicesPanelSection("Controller ports");
    const bool loaded = hostGameLoaded(host);
    for (unsigned port = 0; port < kConsolePortCount; port++) {
        std::vector<Choice> coreTypes;
        if (loaded) {
            // Called before each read of the core's controllerPorts.
            host.noteWaitingRead("controllerPorts");
            // A port the core did not describe falls back to the built-in kinds.
            if (port < host.controllerPorts.size())
                for (const CoreHost::ControllerType &t : host.controllerPorts[port])
                    coreTypes.push_back({t.description, t.id});
        }
        const std::vector<Choice> choices = devicesui::portChoices(port, coreTypes);
        const int current = resolvePortDevice(config, port, gameId);
        const bool defined = portDeviceDefined(config, port, gameId);
        const std::string preview = devicesui::portPreview(choices, current, gameScope, defined);
        char label[32];
        // Ports are shown 1-based.
        std::snprintf(label, sizeof label, "Jaguar port %u", port + 1);
        ImGui::SetNextItemWidth(devicesui::choiceWidth(ImGui::GetContentRegionAvail().x, f));
        bool changed = false;
        if (ui::beginCombo(label, preview.c_str())) {
            // Only in game scope: this entry removes the game's own choice, and it shows as
            // selected while the game defines none.
            if (gameScope && ImGui::Selectable("(same as everywhere)", !defined)) {
                clearPortDevice(config, port, gameId);
                changed = true;
            }
            for (size_t i = 0; i < choices.size(); i++) {
                // In game scope a value inherited from the global setting is not highlighted, so a
                // highlighted entry is always one stored at this scope.
                const bool selected = (!gameScope || defined) && current >= 0 && choices[i].id == (uint32_t)current;
                // Indexed IDs keep entries with equal labels apart.
                ImGui::PushID((int)i);
                if (ImGui::Selectable(choices[i].label.c_str(), selected)) {
                    setPortDevice(config, port, gameId, (int)choices[i].id);
                    changed = true;
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        // Committed after EndCombo, at most once per combo per frame.
        if (changed)
            devicesPanelCommit(app);
        // The kind the input manager applied, which can differ from the stored choice.
        const DevKind now = input.portKinds[port];
        ui::hint("Now: %s. %s", devKindLabel(now), devKindHelp(now));
    }
    // Without a game the built-in kinds are listed.
    if (!loaded)
        ui::hint("The list is the core's own once a game is loaded.");

    devicesPanelSection("Players: which controller plays whom");
    // Routes are refreshed first so that each slot's "now" text is current.
    input.updateRoutes();
    // The team taps decide which player slots exist.
    const SlotFlags active =
        activeSlots(input.portKinds[0] == DevKind::TeamTap, input.portKinds[1] == DevKind::TeamTap);
    const std::vector<InputManager::PadInfo> pads = input.pads();
    std::vector<std::string> padNames;
    std::vector<devicesui::SlotPad> slotPads;
    for (const InputManager::PadInfo &p : pads) {
        padNames.push_back(p.name);
        slotPads.push_back({p.name, p.guid, p.guidOrdinal});
    }
    const std::vector<devicesui::SlotItem> items = devicesui::slotItems(slotPads);
    for (unsigned slot = 0; slot < kPlayerSlotCount; slot++) {
        // Inactive slots are hidden, but their stored choice stays as it is.
        if (!active[slot])
            continue;
        // Every slot combo uses the same item labels, so the slot index keeps their IDs apart.
        ImGui::PushID((int)slot);
        const SlotSource source = resolveSlot(config, slot, gameId);
        const bool defined = slotDefined(config, slot, gameId);
        const std::string now = devicesui::slotNowText(input.routes, slot, padNames);
        const std::string preview = devicesui::slotPreview(source, gameScope, defined, now);
        ImGui::SetNextItemWidth(devicesui::choiceWidth(ImGui::GetContentRegionAvail().x, f));
        bool changed = false;
        if (ui::beginCombo(slotName(slot).c_str(), preview.c_str())) {
            if (gameScope && ImGui::Selectable("(same as everywhere)", !defined)) {
                clearSlot(config, slot, gameId);
                changed = true;
            }
            for (size_t i = 0; i < items.size(); i++) {
                ImGui::PushID((int)i);
                // As for the ports, an entry is highlighted only when it is stored at this scope.
                if (ImGui::Selectable(items[i].label.c_str(), defined && source == items[i].source)) {
                    setSlot(config, slot, gameId, items[i].source);
                    changed = true;
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        if (changed)
            devicesPanelCommit(app);
        ImGui::PopID();
    }
    // Without a store the keyboard's default is reported as Player 1.
    const bool haveStore = input.store != nullptr;
    ui::hint("With no explicit choice the keyboard plays %s and controllers are handed out in the order they were "
             "plugged in.",
             devicesui::keyboardDefaultPlayer(haveStore, haveStore ? input.store->keyboardPort() : 0));

    devicesPanelSection("Tuning");
    // The sliders edit this local copy; each change is written key by key with set, and the copy
    // is loaded again on the next frame.
    DeviceSettings tuning = DeviceSettings::load(config, gameId);
    bool tuned = false;
    // Called before each tuning row, because SetNextItemWidth applies to the next widget only.
    auto width = [&] { ImGui::SetNextItemWidth(devicesui::tuningWidth(ImGui::GetContentRegionAvail().x, f)); };
    struct SpeedRow {
        const char *label;
        float *value;
        const char *key;
    };
    const SpeedRow speeds[] = {{"Mouse speed", &tuning.mouse_speed, "mouse_speed"},
                               {"Rotary speed", &tuning.rotary_speed, "rotary_speed"},
                               {"Stick / key pointer speed", &tuning.stick_speed, "stick_speed"}};
    for (const SpeedRow &row : speeds) {
        width();
        // A logarithmic slider from 0.1x to 8x gives fine steps near 1x.
        if (ImGui::SliderFloat(row.label, row.value, 0.1f, 8.0f, "%.2fx", ImGuiSliderFlags_Logarithmic)) {
            DeviceSettings::set(config, gameId, row.key, devicesui::speedText(*row.value));
            tuned = true;
        }
    }
    width();
    if (ImGui::SliderInt("Stick dead zone", &tuning.deadzone, 0, 40, "%d%%")) {
        // The stored value is clamped to 0..40 whatever the slider hands back.
        DeviceSettings::set(config, gameId, "deadzone", std::to_string(std::clamp(tuning.deadzone, 0, 40)));
        tuned = true;
    }
    static const char *const kMouseDrives[] = {"Automatic", "Jaguar port 1", "Jaguar port 2"};
    // The stored mouse_port values -1, 0 and 1 map to items 0, 1 and 2.
    int mouseItem = std::clamp(tuning.mouse_port + 1, 0, 2);
    width();
    if (ImGui::Combo("Mouse drives", &mouseItem, kMouseDrives, 3)) {
        DeviceSettings::set(config, gameId, "mouse_port", devicesui::mouseDrivesText(mouseItem));
        tuned = true;
    }
    static const char *const kGunSources[] = {"Automatic", "Mouse only", "Stick / keys only"};
    // A stored gun_source outside 0..2 shows as its nearest item.
    int gunItem = std::clamp(tuning.gun_source, 0, 2);
    width();
    if (ImGui::Combo("Light gun aims with", &gunItem, kGunSources, 3)) {
        DeviceSettings::set(config, gameId, "gun_source", std::to_string(std::clamp(gunItem, 0, 2)));
        tuned = true;
    }
    ui::hint("Sensitivity, dead zone and response curve are also in Core options (applied inside the emulated device).");
    // One commit covers every tuning row changed this frame.
    if (tuned)
        devicesPanelCommit(app);
    // Shown only for the mouse kinds that mouseHintFor lists.
    if (devicesui::mouseHintFor(input.mousePortKind()))
        ui::hint("The mouse is captured while the game has focus and no menu is open. Esc or F10 releases it; click "
                 "the picture or press F10 to capture it again.");
}

}  // namespace cx
