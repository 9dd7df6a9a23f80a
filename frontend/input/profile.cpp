#include "input/profile.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_scancode.h>

#include <cstdlib>

namespace cx {

namespace {

// Up to three keys per control, by control number; 0 ends a list. Keys are
// shared between groups on purpose (A is keypad 9 and stick left, the arrows
// the d-pad and the pointer): which group a port reads depends on the device
// it plays. The Pro Controller's X, Y, Z, L and R have no keys of their own:
// on the keyboard they come through keypad 9, 8, 7, 4 and 6.
constexpr uint16_t kKeyboardKeys[kCtlCount][3] = {
    {SDL_SCANCODE_UP},                                   // up
    {SDL_SCANCODE_DOWN},                                 // down
    {SDL_SCANCODE_LEFT},                                 // left
    {SDL_SCANCODE_RIGHT},                                // right
    {SDL_SCANCODE_X},                                    // a
    {SDL_SCANCODE_Z},                                    // b
    {SDL_SCANCODE_C},                                    // c
    {SDL_SCANCODE_RETURN},                               // option
    {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_BACKSPACE},       // pause
    {SDL_SCANCODE_0, SDL_SCANCODE_KP_0},                 // k0
    {SDL_SCANCODE_1, SDL_SCANCODE_KP_1},                 // k1
    {SDL_SCANCODE_2, SDL_SCANCODE_KP_2},                 // k2
    {SDL_SCANCODE_3, SDL_SCANCODE_KP_3},                 // k3
    {SDL_SCANCODE_4, SDL_SCANCODE_KP_4, SDL_SCANCODE_Q}, // k4
    {SDL_SCANCODE_5, SDL_SCANCODE_KP_5},                 // k5
    {SDL_SCANCODE_6, SDL_SCANCODE_KP_6, SDL_SCANCODE_E}, // k6
    {SDL_SCANCODE_7, SDL_SCANCODE_KP_7, SDL_SCANCODE_D}, // k7
    {SDL_SCANCODE_8, SDL_SCANCODE_KP_8, SDL_SCANCODE_S}, // k8
    {SDL_SCANCODE_9, SDL_SCANCODE_KP_9, SDL_SCANCODE_A}, // k9
    {SDL_SCANCODE_MINUS, SDL_SCANCODE_KP_DIVIDE},        // star
    {SDL_SCANCODE_EQUALS, SDL_SCANCODE_KP_MULTIPLY},     // hash
    {SDL_SCANCODE_F2},                                   // overlay
    {SDL_SCANCODE_V},                                    // d
    {SDL_SCANCODE_B},                                    // e
    {SDL_SCANCODE_N},                                    // f
    {SDL_SCANCODE_A},                                    // ax_lx_n
    {SDL_SCANCODE_D},                                    // ax_lx_p
    {SDL_SCANCODE_W},                                    // ax_ly_n
    {SDL_SCANCODE_S},                                    // ax_ly_p
    {SDL_SCANCODE_J},                                    // ax_rx_n
    {SDL_SCANCODE_L},                                    // ax_rx_p
    {SDL_SCANCODE_I},                                    // ax_ry_n
    {SDL_SCANCODE_K},                                    // ax_ry_p
    {SDL_SCANCODE_Q},                                    // ax_l2
    {SDL_SCANCODE_E},                                    // ax_r2
    {SDL_SCANCODE_U},                                    // ax_l1
    {SDL_SCANCODE_O},                                    // ax_r1
    {SDL_SCANCODE_LEFT},                                 // pt_l
    {SDL_SCANCODE_RIGHT},                                // pt_r
    {SDL_SCANCODE_UP},                                   // pt_u
    {SDL_SCANCODE_DOWN},                                 // pt_d
    {SDL_SCANCODE_Z},                                    // mb_l
    {SDL_SCANCODE_X},                                    // mb_r
    {SDL_SCANCODE_R},                                    // gun_reload
    {SDL_SCANCODE_F3},                                   // help
    {SDL_SCANCODE_F4},                                   // tvmenu
    {}, {}, {}, {}, {},                                  // pro_x .. pro_r
};

Binding keyBinding(int code)
{
    return {Binding::Key, code, 0, false};
}

Binding buttonBinding(SDL_GamepadButton button, bool hold = false)
{
    return {Binding::Button, (int32_t)button, 0, hold};
}

Binding axisBinding(SDL_GamepadAxis axis, int dir)
{
    return {Binding::Axis, (int32_t)axis, dir, false};
}

void fillKeyboard(Profile &p)
{
    for (int c = 0; c < kCtlCount; c++)
        for (uint16_t code : kKeyboardKeys[c])
            if (code != 0)
                p.bindings[c].push_back(keyBinding(code));
}

void fillPad(Profile &p, PadCaps caps, bool pro)
{
    auto set = [&p](Ctl c, std::vector<Binding> list) { p.bindings[(int)c] = std::move(list); };
    const Binding north = buttonBinding(SDL_GAMEPAD_BUTTON_NORTH);
    const Binding south = buttonBinding(SDL_GAMEPAD_BUTTON_SOUTH);
    const Binding east = buttonBinding(SDL_GAMEPAD_BUTTON_EAST);
    const Binding lShoulder = buttonBinding(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    const Binding rShoulder = buttonBinding(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    const Binding lStick = buttonBinding(SDL_GAMEPAD_BUTTON_LEFT_STICK);
    const Binding rStick = buttonBinding(SDL_GAMEPAD_BUTTON_RIGHT_STICK);
    const Binding lTrigger = axisBinding(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 1);
    const Binding rTrigger = axisBinding(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 1);
    const Binding rLeft = axisBinding(SDL_GAMEPAD_AXIS_RIGHTX, -1);
    const Binding rRight = axisBinding(SDL_GAMEPAD_AXIS_RIGHTX, 1);
    const Binding rUp = axisBinding(SDL_GAMEPAD_AXIS_RIGHTY, -1);
    const Binding rDown = axisBinding(SDL_GAMEPAD_AXIS_RIGHTY, 1);

    set(Ctl::Up, {buttonBinding(SDL_GAMEPAD_BUTTON_DPAD_UP)});
    set(Ctl::Down, {buttonBinding(SDL_GAMEPAD_BUTTON_DPAD_DOWN)});
    set(Ctl::Left, {buttonBinding(SDL_GAMEPAD_BUTTON_DPAD_LEFT)});
    set(Ctl::Right, {buttonBinding(SDL_GAMEPAD_BUTTON_DPAD_RIGHT)});
    set(Ctl::A, {east});
    set(Ctl::B, {south});
    set(Ctl::C, {buttonBinding(SDL_GAMEPAD_BUTTON_WEST)});
    set(Ctl::Option, {buttonBinding(SDL_GAMEPAD_BUTTON_START)});
    set(Ctl::Pause, {buttonBinding(SDL_GAMEPAD_BUTTON_BACK)});
    // On a Pro Controller port these inputs play X, Y, Z, L and R instead.
    if (!pro) {
        set(Ctl::K0, {north});
        set(Ctl::K1, {lShoulder});
        set(Ctl::K2, {rShoulder});
        set(Ctl::K3, {lTrigger});
        set(Ctl::K4, {rTrigger});
    }
    set(Ctl::K5, {lStick});
    set(Ctl::K6, {rStick});
    set(Ctl::K7, {rLeft});
    set(Ctl::K8, {rUp});
    set(Ctl::K9, {rRight});
    set(Ctl::Star, {rDown});
    // A short press of Guide is "#" and of Share the keypad overlay; held,
    // one of them opens the TV menu (the hold arbiter replays short presses).
    set(Ctl::Hash, {buttonBinding(SDL_GAMEPAD_BUTTON_GUIDE)});
    set(Ctl::Overlay, {buttonBinding(SDL_GAMEPAD_BUTTON_MISC1)});
    set(Ctl::D, {north});
    set(Ctl::E, {lStick});
    set(Ctl::F, {rStick});
    set(Ctl::AxLxN, {axisBinding(SDL_GAMEPAD_AXIS_LEFTX, -1)});
    set(Ctl::AxLxP, {axisBinding(SDL_GAMEPAD_AXIS_LEFTX, 1)});
    set(Ctl::AxLyN, {axisBinding(SDL_GAMEPAD_AXIS_LEFTY, -1)});
    set(Ctl::AxLyP, {axisBinding(SDL_GAMEPAD_AXIS_LEFTY, 1)});
    set(Ctl::AxRxN, {rLeft});
    set(Ctl::AxRxP, {rRight});
    set(Ctl::AxRyN, {rUp});
    set(Ctl::AxRyP, {rDown});
    set(Ctl::AxL2, {lTrigger});
    set(Ctl::AxR2, {rTrigger});
    set(Ctl::AxL1, {lShoulder});
    set(Ctl::AxR1, {rShoulder});
    set(Ctl::PtL, {rLeft});
    set(Ctl::PtR, {rRight});
    set(Ctl::PtU, {rUp});
    set(Ctl::PtD, {rDown});
    set(Ctl::MbL, {south});
    set(Ctl::MbR, {east});
    set(Ctl::GunReload, {lShoulder});
    set(Ctl::Help, {buttonBinding(SDL_GAMEPAD_BUTTON_TOUCHPAD)});
    set(Ctl::TvMenu, {buttonBinding(caps.hasShare ? SDL_GAMEPAD_BUTTON_MISC1 : SDL_GAMEPAD_BUTTON_GUIDE, true),
                      buttonBinding(SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1), buttonBinding(SDL_GAMEPAD_BUTTON_LEFT_PADDLE1),
                      buttonBinding(SDL_GAMEPAD_BUTTON_RIGHT_PADDLE2), buttonBinding(SDL_GAMEPAD_BUTTON_LEFT_PADDLE2)});
    set(Ctl::ProX, {lShoulder});
    set(Ctl::ProY, {north});
    set(Ctl::ProZ, {rShoulder});
    set(Ctl::ProL, {lTrigger});
    set(Ctl::ProR, {rTrigger});
}

inline bool isStickAxis(int32_t code)
{
    return code >= 0 && code < 4;
}

// Whether one binding is pressed in the snapshot, for the digital controls.
inline bool bindingActive(const Binding &b, const DeviceSnapshot &s)
{
    if (b.hold)
        return false;
    switch (b.kind) {
    case Binding::Key:
        return b.code >= 1 && b.code < DeviceSnapshot::kKeys && s.keys[b.code] != 0;
    case Binding::Button:
        return b.code >= 0 && b.code < DeviceSnapshot::kButtons && s.buttons[b.code] != 0;
    case Binding::Axis: {
        if (b.code < 0 || b.code >= DeviceSnapshot::kAxes)
            return false;
        const int v = s.axes[b.code];
        const int threshold = isStickAxis(b.code) ? kStickThreshold : kTriggerThreshold;
        return b.dir > 0 ? v > threshold : v < -threshold;
    }
    default:
        return false;
    }
}

// A stick half on a keypad control: only the dominant axis of the stick
// counts, by magnitude, so that -32768 is the largest push.
inline bool stickDominates(const Binding &b, const DeviceSnapshot &s)
{
    if (b.kind != Binding::Axis || !isStickAxis(b.code))
        return true;
    const int own = std::abs((int)s.axes[b.code]);
    const int other = std::abs((int)s.axes[b.code ^ 1]); // X pairs with Y of the same stick
    return own >= other;
}

inline bool isKeypadCtl(int c)
{
    return c >= (int)Ctl::K0 && c <= (int)Ctl::Hash;
}

ControlSet evaluateRange(const Profile &profile, const DeviceSnapshot &snapshot, int first, int last)
{
    ControlSet set = 0;
    for (int c = first; c <= last; c++) {
        for (const Binding &b : profile.bindings[c]) {
            if (bindingActive(b, snapshot)) {
                set |= ControlSet(1) << c;
                break;
            }
        }
    }
    return set;
}

// One binding's analog magnitude, before the limit to 32767.
inline int32_t bindingMagnitude(const Binding &b, const DeviceSnapshot &s, int32_t deadZone)
{
    if (b.hold)
        return 0;
    switch (b.kind) {
    case Binding::Key:
        return b.code >= 1 && b.code < DeviceSnapshot::kKeys && s.keys[b.code] != 0 ? 32767 : 0;
    case Binding::Button:
        return b.code >= 0 && b.code < DeviceSnapshot::kButtons && s.buttons[b.code] != 0 ? 32767 : 0;
    case Binding::Axis: {
        if (b.code < 0 || b.code >= DeviceSnapshot::kAxes)
            return 0;
        int32_t v = s.axes[b.code];
        if (b.dir <= 0)
            v = -v;
        const int32_t d = deadZone < 0 ? 0 : deadZone;
        if (v <= d || deadZone == 32767)
            return 0;
        // v > d here, so d < 32768 and the divisor is never zero; a dead zone
        // above 32767 never gets this far.
        return (int32_t)((int64_t)(v - d) * 32767 / (32767 - d));
    }
    default:
        return 0;
    }
}

}  // namespace

Profile Profile::builtin(DeviceClass deviceClass, PadCaps caps, bool pro)
{
    Profile p;
    if (deviceClass == DeviceClass::Keyboard)
        fillKeyboard(p);
    else
        fillPad(p, caps, pro);
    p.source.fill(Source::Default);
    p.stickDpad = true;
    return p;
}

ControlSet evaluate(const Profile &profile, const DeviceSnapshot &snapshot)
{
    ControlSet set = 0;
    for (int c = (int)Ctl::Up; c <= (int)Ctl::Overlay; c++) {
        const bool keypad = isKeypadCtl(c);
        for (const Binding &b : profile.bindings[c]) {
            if (bindingActive(b, snapshot) && (!keypad || stickDominates(b, snapshot))) {
                set |= ControlSet(1) << c;
                break;
            }
        }
    }
    if (profile.stickDpad) {
        const int x = snapshot.axes[SDL_GAMEPAD_AXIS_LEFTX];
        const int y = snapshot.axes[SDL_GAMEPAD_AXIS_LEFTY];
        if (x < -kStickThreshold)
            set |= ctlBit(Ctl::Left);
        else if (x > kStickThreshold)
            set |= ctlBit(Ctl::Right);
        if (y < -kStickThreshold)
            set |= ctlBit(Ctl::Up);
        else if (y > kStickThreshold)
            set |= ctlBit(Ctl::Down);
    }
    return set;
}

ControlSet evaluateExtra(const Profile &profile, const DeviceSnapshot &snapshot)
{
    return evaluateRange(profile, snapshot, (int)Ctl::D, (int)Ctl::F) |
           evaluateRange(profile, snapshot, (int)Ctl::MbL, (int)Ctl::ProR);
}

std::array<int16_t, kCtlCount> evaluateAnalog(const Profile &profile, const DeviceSnapshot &snapshot,
                                              int32_t deadZone)
{
    std::array<int16_t, kCtlCount> out{};
    for (int c = (int)Ctl::AxLxN; c <= (int)Ctl::PtD; c++) {
        int32_t best = 0;
        for (const Binding &b : profile.bindings[c]) {
            const int32_t m = bindingMagnitude(b, snapshot, deadZone);
            if (m > best)
                best = m;
        }
        out[c] = (int16_t)(best > 32767 ? 32767 : best);
    }
    return out;
}

}  // namespace cx
