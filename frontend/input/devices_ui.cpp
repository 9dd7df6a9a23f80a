/*
 * Connects the input manager to the application when ports or games change and on every frame.
 * applyPortDevicesWith resolves each port's stored device and falls back to the joypad when the
 * port does not offer it. It refreshes the held core options, hands the devices to the core
 * through a host interface, and passes the resulting kinds to the input manager. tvInputFrame and
 * inputFrame run the per-frame step against InputStepHost, which DevicesUiAppHost adapts to the
 * App. controlsOverlayOnLoad decides on load whether to show the controls overlay or a hint, and
 * the rest builds and applies the per-window controller filter.
 */
#include "input/devices_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "desktop/ui_windows.h"
#include "host/config.h"
#include "host/core_host.h"
#include "input/input.h"
#include "shell/app.h"
#include "shell/host_reads.h"
#include "tv/tv.h"

#include <SDL3/SDL_timer.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace cx {

namespace {

constexpr const char *kDevicesUiAutoshowKey = kControlsAutoshowKey;
// Holds the GUIDs of pads already greeted with the overlay, comma-separated.
constexpr const char *kDevicesUiSeenPadsKey = "ui.controls.seen_pads";
constexpr const char *kDevicesUiF3Hint = kControlsHintNotice;
// Must equal the Pro Controller's libretro id in the device table for isPro to be found.
constexpr uint32_t kDevicesUiProId = 65537;

// The application, its TV shell and TV mode as the input step sees them.
class DevicesUiAppHost : public InputStepHost
{
public:
    // Keeps a reference, so each entry point builds one on the stack per call and it never
    // outlives the app. The TV shell calls do nothing, and tvMenuOpen reports false, when the app
    // has no TV shell.
    explicit DevicesUiAppHost(App &app) : app(app) {}
    bool contentLoaded() const override
    {
        return hostGameLoaded(app.host);
    }
    bool paused() const override { return app.paused; }
    bool debuggerHalted() const override { return app.debug.core.halt().halted; }
    double now() const override { return app.now(); }
    SDL_Window *window() const override { return app.window; }
    bool desktopWindowOpen() const override { return app.desktopWindowOpen(); }
    void closeLibraryWindow() override { app.library.visible = false; }
    void toast(const std::string &text, double seconds, int kind) override { app.toast(text, seconds, kind); }
    bool tvMenuOpen() const override { return app.tvShell && app.tvShell->menuOpen; }
    void toggleTvMenu() override
    {
        if (app.tvShell)
            app.tvShell->toggleMenu();
    }
    void closeTvMenu() override
    {
        if (app.tvShell)
            app.tvShell->closeMenu();
    }
    void noteCapture(bool capturing) override
    {
        if (app.tvShell)
            app.tvShell->noteCapture(capturing);
    }
    void shellFrame(uint64_t nowMs) override
    {
        if (app.tvShell)
            app.tvShell->frame(nowMs);
    }
    bool tvModeOn() const override { return app.tvMode.isOn(); }
    void toggleTvMode() override { app.tvMode.toggle(); }
    void deskPadFrame(uint64_t nowMs) override { cx::deskPadFrame(app, nowMs); }
    void tvMoreSettingsFrame(uint64_t nowMs) override { cx::tvMoreSettingsFrame(app, nowMs); }
    App &app;
};

const char *devicesUiDeviceOption(unsigned port)
{
    // Any port other than 0 gets port 2's option.
    return port == 0 ? "corvane_p1_device" : "corvane_p2_device";
}

}  // namespace

void CoreHostPortDevices::refreshLocks()
{
    // Both calls forward to the core host singleton, which lets tests pass another PortDeviceHost.
    CoreHost::instance().refreshLocks();
}

void CoreHostPortDevices::setControllerDevice(unsigned port, unsigned device)
{
    CoreHost::instance().setControllerDevice(port, device);
}

void applyPortDevicesWith(InputManager &input, const Config &config, std::atomic<bool> *pro, PortDeviceHost &host)
{
    const std::string id = input.contentId;
    std::array<bool, kConsolePortCount> isPro{};
    std::array<uint32_t, kConsolePortCount> sent{};
    for (unsigned port = 0; port < kConsolePortCount; port++) {
        // -1 when no scope stores a device for the port.
        const int d = resolvePortDevice(config, port, id);
        // A missing device, or one the port does not offer, becomes the joypad (1): a mouse (258)
        // stored for port 0 sends 1.
        const uint32_t f = d >= 0 && portOffers(port, (uint32_t)d) ? (uint32_t)d : 1u;
        // Tested before coreClaimFor, which would turn the Pro Controller's id into the joypad's.
        isPro[port] = f == kDevicesUiProId;
        // pro is optional; when given, it holds one flag per port.
        if (pro)
            pro[port].exchange(isPro[port]);
        sent[port] = coreClaimFor(f);
    }
    // The held device options must follow before the core sees the devices.
    host.refreshLocks();
    std::array<DevKind, kConsolePortCount> kinds{};
    for (unsigned port = 0; port < kConsolePortCount; port++) {
        host.setControllerDevice(port, sent[port]);
        std::string held;
        lockedCoreOptionFor(devicesUiDeviceOption(port), held, isPro);
        // A joypad is passed as -1 so the held option decides. On a Pro port the core gets 1 and
        // the option reads "pad_pro", giving PadPro; on a plain joypad port "auto" gives Pad.
        kinds[port] = effectiveDevKind(sent[port] == 1 ? -1 : (int)sent[port], held);
    }
    input.setPortKinds(kinds[0], kinds[1]);
    // Routes are rebuilt after the kinds are set, so they see the new devices.
    input.updateRoutes();
}

void applyPortDevices(App &app)
{
    CoreHostPortDevices host;
    applyPortDevicesWith(app.input, app.config, app.proPort, host);
}

void tvInputFrame(InputStepHost &host, InputManager &input, uint64_t nowMs)
{
    const bool capturing = input.capturingBinding();
    const bool menuRequest = input.tvMenuRequested;
    // The request is consumed every frame, whether or not it is served.
    input.tvMenuRequested = false;
    // A request that cannot be served now is dropped, not kept.
    if (menuRequest && !capturing) {
        // With a game loaded the request toggles the TV menu; without one it toggles TV mode
        // itself.
        if (host.contentLoaded())
            host.toggleTvMenu();
        else
            host.toggleTvMode();
    }
    const bool tvOn = host.tvModeOn();
    // Only the off-to-on edge closes the library window, tracked through tvWasOn.
    if (tvOn && !input.tvWasOn)
        host.closeLibraryWindow();
    input.tvWasOn = tvOn;
    // The TV menu cannot stay open once no game is loaded.
    if (host.tvMenuOpen() && !host.contentLoaded())
        host.closeTvMenu();
    host.noteCapture(capturing);
    host.shellFrame(nowMs);
    host.deskPadFrame(nowMs);
    host.tvMoreSettingsFrame(nowMs);
    // Held inputs tick as live only while a game runs unpaused with the TV menu closed.
    const bool live = host.contentLoaded() && !host.paused() && !host.tvMenuOpen();
    input.tickHolds(nowMs, live);
}

void tvInputFrame(App &app, uint64_t nowMs)
{
    DevicesUiAppHost host(app);
    tvInputFrame(host, app.input, nowMs);
}

bool inputFrame(InputStepHost &host, InputManager &input)
{
    tvInputFrame(host, input, SDL_GetTicks());
    bool uiOpen = host.desktopWindowOpen() || host.tvMenuOpen();
    bool overUi = false;
    // No ImGui context means no interface state to read; uiWantsKeyboard then keeps its previous
    // value.
    if (ImGui::GetCurrentContext()) {
        const ImGuiIO &io = ImGui::GetIO();
        // While the mouse is captured the interface's wish for it is ignored.
        if (io.WantCaptureMouse && !input.relativeMode) {
            overUi = true;
            uiOpen = true;
        }
        input.uiWantsKeyboard = io.WantCaptureKeyboard;
    }
    const bool gameRunning = host.contentLoaded() && !host.paused() && !host.debuggerHalted();
    input.syncMouseCapture(host.window(), gameRunning, uiOpen, overUi);
    const bool help = input.helpRequested;
    input.helpRequested = false;
    // The help request is consumed even without a game, in which case it does nothing.
    if (help && host.contentLoaded())
        overlayEvent(input.overlayState, OverlayEvent::Toggle);
    return overlayTick(input.overlayState, host.now());
}

bool inputFrame(App &app)
{
    DevicesUiAppHost host(app);
    return inputFrame(host, app.input);
}

void controlsOverlayOnLoad(InputStepHost &host, InputManager &input, Config &config)
{
    // Routes are rebuilt first so that slot 0's pad position reflects the pads open now.
    input.updateRoutes();
    AutoShowInput in;
    in.settingOn = config.getBool(kDevicesUiAutoshowKey, false);
    in.gameLoaded = host.contentLoaded();
    const int32_t padIndex = input.routes.pad[0];
    in.padPlayer = padIndex >= 0;
    std::string guid;
    // A position outside the open pad list leaves guid empty, so that pad never counts as seen.
    if (in.padPlayer && (size_t)padIndex < input.openPads.size())
        guid = input.openPads[(size_t)padIndex].guid;
    const std::string seen = config.get(kDevicesUiSeenPadsKey, "");
    // Whole comma-separated entries only: part of a GUID is another model.
    in.padSeen = !guid.empty() && ("," + seen + ",").find("," + guid + ",") != std::string::npos;
    in.hintGiven = input.overlayHintGiven;
    const int32_t decision = autoShowDecision(in);
    // Records whether slot 0 plays on a pad.
    input.lastInputPad = in.padPlayer;
    switch (decision) {
    case kAutoShowShow:
        overlayAutoShow(input.overlayState, host.now());
        break;
    case kAutoShowShowAndRemember:
        overlayAutoShow(input.overlayState, host.now());
        if (!guid.empty())
            config.set(kDevicesUiSeenPadsKey, seen.empty() ? guid : seen + "," + guid);
        break;
    case kAutoShowHint:
        // Marks the hint as given so it is shown only once per input manager.
        input.overlayHintGiven = true;
        host.toast(kDevicesUiF3Hint, 4.0, 1);
        break;
    default:
        break;
    }
}

void controlsOverlayOnLoad(App &app)
{
    DevicesUiAppHost host(app);
    controlsOverlayOnLoad(host, app.input, app.config);
}

bool App::desktopWindowOpen() const
{
    // Any open ImGui popup also counts as an open window.
    if (anyDesktopWindowOpen(*this, true))
        return true;
    if (ImGui::GetCurrentContext())
        return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    return false;
}

// n is a 1-based controller number: n = 2 with one connected name gives "Controller 2 (not
// connected)".
std::string padFilterPreview(int32_t n, const std::vector<std::string> &names)
{
    if (n < 0)
        return "All controllers";
    if (n == 0)
        return "Keyboard only (no controllers)";
    std::string preview = "Controller " + std::to_string(n);
    preview += (size_t)n <= names.size() ? ": " + names[(size_t)n - 1] : std::string(" (not connected)");
    return preview;
}

std::string padFilterCaption(int32_t instance)
{
    std::string caption = "Controllers used by this window";
    // Instance 1 keeps the plain caption.
    if (instance >= 2)
        caption += " [Instance " + std::to_string(instance) + "]";
    return caption;
}

std::string padFilterValue(int32_t pick)
{
    if (pick == 0)
        return "none";
    // 1-9 become their digits, 0 "none", and anything else, -1 included, "all".
    if (pick >= 1 && pick <= 9)
        return std::to_string(pick);
    return "all";
}

void drawPadFilter(App &app)
{
    InputManager &input = app.input;
    const std::vector<std::string> names = InputManager::connectedPadNames();
    const int32_t n = input.padFilter;
    const std::string preview = padFilterPreview(n, names);
    // An instance number of 0 or below is treated as instance 1.
    const int32_t instance = app.paths.instance > 0 ? app.paths.instance : 1;
    const std::string caption = padFilterCaption(instance);
    const float f = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    // Aims for 55% of the free width, held between 14 and 30 font sizes, yet never wider than the
    // free width nor under 1 pixel. At font 16 and width 300, 165 rises to 224.
    ImGui::SetNextItemWidth(std::max(1.0f, std::min(avail, std::min(30.0f * f, std::max(14.0f * f, 0.55f * avail)))));
    // -2 means nothing was picked this frame.
    int32_t pick = -2;
    if (ui::beginCombo("##padfilter", preview.c_str())) {
        if (ImGui::Selectable("All controllers", n < 0))
            pick = -1;
        if (ImGui::Selectable("Keyboard only (no controllers)", n == 0))
            pick = 0;
        // Only the first nine controllers are listed, matching the digits padFilterValue can
        // store.
        for (size_t i = 0; i < names.size() && i < 9; i++) {
            const int32_t pos = (int32_t)i + 1;
            // The "##pad" suffix keeps item ids distinct when two controllers share a name.
            const std::string label = "Controller " + std::to_string(pos) + ": " + names[i] + "##pad" + std::to_string(pos);
            if (ImGui::Selectable(label.c_str(), n == pos))
                pick = pos;
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(caption.c_str());
    if (pick != -2) {
        input.setPadFilter(pick);
        // Each window instance stores its own filter under its instance number.
        app.config.set("input.pads." + std::to_string(instance), padFilterValue(pick));
        // The input settings' save: one notice when the file cannot be written.
        input.saveSettings();
        input.reresolve();
        // The filter is re-resolved first, then port devices are applied again for the new set of
        // pads.
        applyPortDevices(app);
    }
    ui::hint("Running two windows for local play or netplay tests? Give each its own controller here; the keyboard "
             "goes to whichever window has focus. Controller numbers follow the order they were connected.");
}

}  // namespace cx
