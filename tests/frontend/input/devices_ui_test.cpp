// Applying the input settings against recording stand-ins: the port devices
// sent to the core host (with the lock refresh first and the Pro Controller
// flags stored before it), the TV half and the whole of the per-frame input
// step, and the controls overlay at game start.
#include "input/devices_ui.h"

#include "host/config.h"
#include "input/input.h"

#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using cx::DevKind;

// Records each call in order; the lock refresh notes the held device
// options as the application's lock callback would answer them then.
class DevicesUiRecordingHost : public cx::PortDeviceHost
{
public:
    // Holds the same flag array that applyPortDevicesWith writes, so the lock refresh shows
    // whether the flags were stored before it ran.
    explicit DevicesUiRecordingHost(std::atomic<bool> *pro) : pro(pro) {}
    void refreshLocks() override
    {
        // Both flags are read at the moment of the call, not when the host was built.
        const std::array<bool, cx::kConsolePortCount> flags{pro[0].load(), pro[1].load()};
        std::string p1, p2;
        // The cases expect "pad_pro" for a port whose flag is set and "auto" otherwise.
        cx::lockedCoreOptionFor("corvane_p1_device", p1, flags);
        cx::lockedCoreOptionFor("corvane_p2_device", p2, flags);
        // Kept in the same log as the device calls, so their relative order can be checked.
        calls.push_back("locks " + p1 + " " + p2);
    }
    void setControllerDevice(unsigned port, unsigned device) override
    {
        calls.push_back("device " + std::to_string(port) + " " + std::to_string(device));
    }
    std::atomic<bool> *pro;
    std::vector<std::string> calls;
};

class DevicesUiPorts : public testing::Test
{
protected:
    void SetUp() override { input.init(config, "/nonexistent-corvane-dir/"); }

    // A fresh recording host per call, so the log holds only this apply; the flags live in the
    // fixture and carry over between calls.
    std::vector<std::string> Apply()
    {
        DevicesUiRecordingHost host(pro);
        cx::applyPortDevicesWith(input, config, pro, host);
        return host.calls;
    }

    cx::Config config;
    cx::InputManager input;
    // One flag per console port, shared by every Apply in a test.
    std::atomic<bool> pro[cx::kConsolePortCount] = {false, false};
};

}  // namespace

// Each case expects the lock refresh first, then port 0's device, then port 1's; an id not offered
// on its port or a negative one sends 1 and leaves the kind at Pad.
TEST_F(DevicesUiPorts, StoredDevicesReachTheCoreAfterTheLockRefresh)
{
    struct Case {
        const char *name;
        unsigned port;
        int stored; // -2: nothing stored
        std::vector<std::string> calls;
        DevKind kind1, kind2;
    };
    // For PadPro the core is sent 1, yet the lock text already reads "pad_pro", which holds only
    // if the flag was set before the refresh.
    const Case cases[] = {
        {"nothing stored", 0, -2, {"locks auto auto", "device 0 1", "device 1 1"}, DevKind::Pad, DevKind::Pad},
        {"negative", 0, -1, {"locks auto auto", "device 0 1", "device 1 1"}, DevKind::Pad, DevKind::Pad},
        {"light gun on port 2 is not offered", 1, 4, {"locks auto auto", "device 0 1", "device 1 1"}, DevKind::Pad, DevKind::Pad},
        {"Pro Controller on port 1", 0, 65537, {"locks pad_pro auto", "device 0 1", "device 1 1"}, DevKind::PadPro, DevKind::Pad},
        {"Team Tap on port 1", 0, 257, {"locks auto auto", "device 0 257", "device 1 1"}, DevKind::TeamTap, DevKind::Pad},
        {"Amiga mouse through the adapter on port 2", 1, 770, {"locks auto auto", "device 0 1", "device 1 770"}, DevKind::Pad, DevKind::MouseAmigaAdapter},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both ports are cleared in the shared config so one case's stored device cannot carry
        // over into the next.
        cx::clearPortDevice(config, 0, "");
        cx::clearPortDevice(config, 1, "");
        if (c.stored != -2)
            cx::setPortDevice(config, c.port, "", c.stored);
        EXPECT_EQ(Apply(), c.calls);
        EXPECT_EQ(input.portKinds[0], c.kind1);
        EXPECT_EQ(input.portKinds[1], c.kind2);
        // Only a PadPro on port 0 sets its flag; no case stores PadPro on port 1.
        EXPECT_EQ(pro[0].load(), c.kind1 == DevKind::PadPro);
        EXPECT_FALSE(pro[1].load());
    }
}

// After clearing, the flag is dropped again before the refresh, so the lock text returns to "auto"
// and the kind to Pad.
TEST_F(DevicesUiPorts, ClearingTheProControllerFreesTheOptionAgain)
{
    cx::setPortDevice(config, 0, "", 65537);
    Apply();
    ASSERT_EQ(input.portKinds[0], DevKind::PadPro);
    cx::clearPortDevice(config, 0, "");
    EXPECT_EQ(Apply().front(), "locks auto auto");
    EXPECT_EQ(input.portKinds[0], DevKind::Pad);
    EXPECT_FALSE(pro[0].load());
}

// The keyboard stored for slot 3 stays off while port 0 is a joypad and turns on within the Apply
// that makes port 0 a TeamTap, while slot 0 is not given the keyboard.
TEST_F(DevicesUiPorts, ATeamTapActivatesItsSocketsInTheSameCall)
{
    cx::SlotSource keyboard;
    keyboard.kind = cx::SlotSource::Keyboard;
    cx::setSlot(config, 3, "", keyboard);
    Apply();
    EXPECT_FALSE(input.routes.keyboard[3]);
    cx::setPortDevice(config, 0, "", 257);
    Apply();
    EXPECT_TRUE(input.routes.keyboard[3]);
    EXPECT_FALSE(input.routes.keyboard[0]);
}

// The device stored for "game-a" is used only while contentId matches; for another game port 1
// goes back to id 1; calls.back() is port 1 because it is sent last.
TEST_F(DevicesUiPorts, APerGameDeviceAppliesOnlyToThatGame)
{
    cx::setPortDevice(config, 1, "game-a", 770);
    input.contentId = "game-a";
    std::vector<std::string> calls = Apply();
    EXPECT_EQ(calls.back(), "device 1 770");
    input.contentId = "game-b";
    calls = Apply();
    EXPECT_EQ(calls.back(), "device 1 1");
}

namespace {

// The application, TV shell and TV mode as plain state with a call log.
class DevicesUiStepHost : public cx::InputStepHost
{
public:
    bool contentLoaded() const override { return loaded; }
    bool paused() const override { return isPaused; }
    bool debuggerHalted() const override { return halted; }
    double now() const override { return clock; }
    SDL_Window *window() const override { return win; }
    bool desktopWindowOpen() const override { return windowOpen; }
    void closeLibraryWindow() override { calls.push_back("close library"); }
    void toast(const std::string &text, double seconds, int kind) override
    {
        calls.push_back("toast " + text + " " + std::to_string((int)seconds) + " " + std::to_string(kind));
    }
    bool tvMenuOpen() const override { return menuOpen; }
    // Flips the state as well as logging, so later queries in the same step see the new value.
    void toggleTvMenu() override
    {
        menuOpen = !menuOpen;
        calls.push_back("toggle menu");
    }
    void closeTvMenu() override
    {
        menuOpen = false;
        calls.push_back("close menu");
    }
    void noteCapture(bool capturing) override { calls.push_back(capturing ? "capture on" : "capture off"); }
    void shellFrame(uint64_t) override { calls.push_back("shell frame"); }
    bool tvModeOn() const override { return tvOn; }
    void toggleTvMode() override
    {
        tvOn = !tvOn;
        calls.push_back("toggle tv");
    }
    void deskPadFrame(uint64_t) override { calls.push_back("desk pad frame"); }
    void tvMoreSettingsFrame(uint64_t) override { calls.push_back("tv settings frame"); }

    // The calls other than the three frames and the capture note.
    std::vector<std::string> Actions() const
    {
        // Drops the three per-frame calls and both capture notes, leaving only the actions a
        // request or a change caused.
        std::vector<std::string> out;
        for (const std::string &c : calls)
            if (c != "shell frame" && c != "desk pad frame" && c != "tv settings frame" && c.rfind("capture", 0) != 0)
                out.push_back(c);
        return out;
    }

    bool loaded = false;
    bool isPaused = false;
    bool halted = false;
    double clock = 100.0;
    bool windowOpen = false;
    bool menuOpen = false;
    bool tvOn = false;
    SDL_Window *win = nullptr;
    std::vector<std::string> calls;
};

class DevicesUiStep : public testing::Test
{
protected:
    void SetUp() override { input.init(config, "/nonexistent-corvane-dir/"); }

    cx::Config config;
    cx::InputManager input;
    DevicesUiStepHost host;
};

}  // namespace

// With a game the request toggles the menu; without one it turns TV mode on, which then closes the
// library; during a capture nothing happens.
TEST_F(DevicesUiStep, ATvMenuRequestTogglesTheMenuWithAGameAndTvModeWithout)
{
    struct Case {
        const char *name;
        bool loaded;
        bool capturing;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        {"with a game", true, false, {"toggle menu"}},
        {"without a game", false, false, {"toggle tv", "close library"}},
        {"during a capture", true, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host and tvWasOn reset per case, so each starts from TV mode off and an empty
        // log.
        host = DevicesUiStepHost();
        input.tvWasOn = false;
        host.loaded = c.loaded;
        input.capture.active = c.capturing;
        input.tvMenuRequested = true;
        cx::tvInputFrame(host, input, 5);
        EXPECT_EQ(host.Actions(), c.actions);
        EXPECT_FALSE(input.tvMenuRequested); // served or dropped, never kept
        // The TV settings frame runs last even when the request was dropped.
        EXPECT_EQ(host.calls.back(), "tv settings frame");
    }
    input.capture.active = false;
}

// TV mode seen turning on closes the library on the first frame only; the second frame sees no
// change; a menu open while no game is loaded is closed.
TEST_F(DevicesUiStep, TvModeTurningOnClosesTheLibraryOnceAndAMenuWithoutAGameCloses)
{
    host.tvOn = true;
    cx::tvInputFrame(host, input, 1);
    cx::tvInputFrame(host, input, 2);
    EXPECT_EQ(host.Actions(), std::vector<std::string>({"close library"}));
    host.calls.clear();
    host.menuOpen = true;
    cx::tvInputFrame(host, input, 3);
    EXPECT_EQ(host.Actions(), std::vector<std::string>({"close menu"}));
    // The shell, the desktop navigation and the TV settings run in that order.
    const std::vector<std::string> frames{"capture off", "shell frame", "desk pad frame", "tv settings frame"};
    // The last four calls of the third frame: the capture note, then the three frames in order.
    EXPECT_EQ(std::vector<std::string>(host.calls.end() - 4, host.calls.end()), frames);
}

// A request made with no game is cleared, not held for the next frame that has one.
TEST_F(DevicesUiStep, AHelpRequestTogglesTheOverlayOnlyWithAGame)
{
    input.helpRequested = true;
    cx::inputFrame(host, input);
    EXPECT_FALSE(input.overlayState.shown);
    EXPECT_FALSE(input.helpRequested);
    host.loaded = true;
    cx::inputFrame(host, input);
    EXPECT_FALSE(input.overlayState.shown); // the earlier request was dropped
    input.helpRequested = true;
    cx::inputFrame(host, input);
    EXPECT_TRUE(input.overlayState.shown);
}

// inputFrame returns false while the automatic showing lasts and true on the frame that ends it,
// here 9 s later against an 8 s showing.
TEST_F(DevicesUiStep, AnAutomaticShowingEndsThroughTheStep)
{
    host.loaded = true;
    cx::overlayAutoShow(input.overlayState, host.clock);
    EXPECT_FALSE(cx::inputFrame(host, input));
    host.clock += 9.0;
    EXPECT_TRUE(cx::inputFrame(host, input));
    EXPECT_FALSE(input.overlayState.shown);
}

// Without autoshow and with no pad the keyboard player gets one toast, 4 s long and of kind 1;
// overlayHintGiven stops the second load from repeating it.
TEST_F(DevicesUiStep, TheKeyboardPlayerGetsTheHintOncePerRun)
{
    host.loaded = true;
    cx::controlsOverlayOnLoad(host, input, config);
    cx::controlsOverlayOnLoad(host, input, config);
    EXPECT_EQ(host.Actions(), std::vector<std::string>({"toast Press F3 for the controls 4 1"}));
    EXPECT_TRUE(input.overlayHintGiven);
    EXPECT_FALSE(input.overlayState.shown);
    EXPECT_FALSE(input.lastInputPad);
}

// With autoshow the overlay opens for 8 s from the host clock instead of the toast, and a keyboard
// player adds nothing to the seen list.
TEST_F(DevicesUiStep, WithAutoshowOnTheKeyboardPlayerSeesTheOverlay)
{
    config.setBool("ui.controls.autoshow", true);
    host.loaded = true;
    cx::controlsOverlayOnLoad(host, input, config);
    EXPECT_TRUE(input.overlayState.shown);
    EXPECT_TRUE(input.overlayState.autoShown);
    EXPECT_DOUBLE_EQ(input.overlayState.hideTime, host.clock + 8.0);
    EXPECT_TRUE(host.Actions().empty());
    EXPECT_EQ(config.get("ui.controls.seen_pads", "(none)"), "(none)");
}

// seen_pads is a comma-separated list matched by whole entry, so a longer entry that starts with
// the guid does not count; a new guid is appended after a comma.
TEST_F(DevicesUiStep, ANewPadModelIsShownTheOverlayAndRemembered)
{
    const std::string guid = "030000005e040000ea02000000007801";
    struct Case {
        const char *name;
        std::string seen;
        bool shows;
        std::string after;
    };
    const Case cases[] = {
        {"nothing seen yet", "", true, guid},
        {"another model seen", "0300aa", true, "0300aa," + guid},
        {"only a part of an entry", guid + "ff", true, guid + "ff," + guid},
        {"seen", "0300aa," + guid, false, "0300aa," + guid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        config.setBool("ui.controls.autoshow", true);
        if (c.seen.empty())
            config.erase("ui.controls.seen_pads");
        else
            config.set("ui.controls.seen_pads", c.seen);
        // The overlay state is reset per case so an earlier showing cannot hide this case's
        // result.
        input.overlayState = cx::ControlsOverlayState();
        cx::InputManager::Pad pad;
        pad.guid = guid;
        input.openPads.clear();
        input.openPads.push_back(pad);
        host.loaded = true;
        cx::controlsOverlayOnLoad(host, input, config);
        // Loading with one open pad puts pad 0 on slot 0 and marks the last input as a pad.
        EXPECT_EQ(input.routes.pad[0], 0);
        EXPECT_TRUE(input.lastInputPad);
        EXPECT_EQ(input.overlayState.shown, c.shows);
        EXPECT_EQ(config.get("ui.controls.seen_pads", ""), c.after);
    }
    input.openPads.clear(); // no SDL handle to close
}

namespace {

// Counts each call to the relative-mouse switch.
int g_devicesUiSwitches = 0;

// Always reports input focus, so focus never blocks capture in these cases.
SDL_WindowFlags devicesUiFocused(SDL_Window *)
{
    return SDL_WINDOW_INPUT_FOCUS;
}

// Stands in for the SDL switch: counts the call and reports success.
bool devicesUiSwitch(SDL_Window *, bool)
{
    ++g_devicesUiSwitches;
    return true;
}

}  // namespace

// Port 0 holds a mouse kind so capture is wanted; each case after the first adds one condition
// that must block it.
TEST_F(DevicesUiStep, TheMouseIsCapturedOnlyForARunningGameWithNoInterfaceInTheWay)
{
    // A non-null window pointer for the host to hand out.
    alignas(8) static char fakeWindow[8];
    host.win = reinterpret_cast<SDL_Window *>(fakeWindow);
    input.windowFlags = devicesUiFocused;
    input.setRelativeMouseMode = devicesUiSwitch;
    input.setPortKinds(DevKind::MouseSt, DevKind::Pad);
    struct Case {
        const char *name;
        bool loaded, paused, halted, windowOpen, menuOpen, imguiMouse;
        bool captured;
    };
    const Case cases[] = {
        {"running", true, false, false, false, false, false, true},
        {"no game", false, false, false, false, false, false, false},
        {"paused", true, true, false, false, false, false, false},
        {"halted by the debugger", true, false, true, false, false, false, false},
        {"a desktop window", true, false, false, true, false, false, false},
        {"the TV menu", true, false, false, false, true, false, false},
        {"over the interface", true, false, false, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImGuiHarness ui;
        // The interface's wishes are set before the step, which copies them into uiWantsMouse and
        // uiWantsKeyboard.
        ImGui::GetIO().WantCaptureMouse = c.imguiMouse;
        ImGui::GetIO().WantCaptureKeyboard = c.imguiMouse;
        input.relativeMode = false;
        host.loaded = c.loaded;
        host.isPaused = c.paused;
        host.halted = c.halted;
        host.windowOpen = c.windowOpen;
        host.menuOpen = c.menuOpen;
        cx::inputFrame(host, input);
        EXPECT_EQ(input.relativeMode, c.captured);
        EXPECT_EQ(input.uiWantsMouse, c.imguiMouse);
        EXPECT_EQ(input.uiWantsKeyboard, c.imguiMouse);
    }
    // Once captured, the interface's wish for the mouse is ignored.
    ImGuiHarness ui;
    ImGui::GetIO().WantCaptureMouse = true;
    // A fresh host clears the flags left by the last case.
    host = DevicesUiStepHost();
    host.win = reinterpret_cast<SDL_Window *>(fakeWindow);
    host.loaded = true;
    // Relative mode already on, so the step keeps it and reports the interface as not wanting the
    // mouse.
    input.relativeMode = true;
    cx::inputFrame(host, input);
    EXPECT_TRUE(input.relativeMode);
    EXPECT_FALSE(input.uiWantsMouse);
}
