/*
 * Turns one frame of host input into console input in two passes. First, for each player slot,
 * every routed pad and the keyboard are summed into a RouterSlotAccum: button sets are OR-ed and
 * analog values keep the largest. Then each console port is written according to its device kind,
 * and the Team Tap slots get their button sets last. Signed axes come from subtracting a minus
 * control from a plus one. The Router keeps unsent mouse and rotary fractions and the light-gun
 * aim between frames, so reset drops that carried state.
 */
#include "input/router.h"

#include "input/remap.h"

#include <algorithm>
#include <cmath>

namespace cx {

namespace {

// The per-slot sum of every device feeding it.
struct RouterSlotAccum {
    // main and extra are OR-ed over every source of the slot, so a control held on any source
    // counts once.
    ControlSet main = 0;
    ControlSet extra = 0;
    // Starts at zero and only grows through std::max, so no accumulated value is below zero.
    int16_t analog[kCtlCount] = {};
};

// Bit set of every control from first to last inclusive, in Ctl enum order.
constexpr ControlSet routerBits(Ctl first, Ctl last)
{
    ControlSet set = 0;
    for (int c = (int)first; c <= (int)last; c++)
        set |= ctlBit((Ctl)c);
    return set;
}

// Removed from a pointer port's buttons while it is pointing.
constexpr ControlSet kRouterKeypadBits = routerBits(Ctl::K0, Ctl::Hash);
// Stripped from every source's extras in all three overlay cases, so these never reach the
// accumulated extras.
constexpr ControlSet kRouterUiOnlyExtra = ctlBit(Ctl::Help) | ctlBit(Ctl::TvMenu);

bool routerHas(ControlSet set, Ctl c)
{
    return (set & ctlBit(c)) != 0;
}

// Relies on DevKind order: every kind declared from MouseSt to Rotary counts, plus LightGun.
bool routerPointerKind(DevKind kind)
{
    return (kind >= DevKind::MouseSt && kind <= DevKind::Rotary) || kind == DevKind::LightGun;
}

void routerAddSource(const HostSource &src, bool proPort, int32_t deadZone, KeypadOverlay *overlay,
                     RouterSlotAccum &acc)
{
    // On a Pro Controller port the Pro profile wins when the source has one; a source with neither
    // profile adds nothing.
    const Profile *profile = src.profile;
    if (proPort && src.proProfile)
        profile = src.proProfile;
    if (!profile)
        return;
    ControlSet main = evaluate(*profile, src.snapshot);
    ControlSet extra = evaluateExtra(*profile, src.snapshot);
    std::array<int16_t, kCtlCount> analog = evaluateAnalog(*profile, src.snapshot, deadZone);
    if (overlay) {
        // The overlay filters the buttons per source index, so each device's keypad use can be
        // told apart.
        main = overlay->filter(src.index, main);
        // While the overlay is open, analog and extras are dropped entirely and only filtered
        // buttons pass.
        if (overlay->open) {
            analog.fill(0);
            extra = 0;
        } else {
            extra &= ~kRouterUiOnlyExtra;
        }
    } else {
        // The overlay control toggles a keypad that is not there.
        main &= ~ctlBit(Ctl::Overlay);
        extra &= ~kRouterUiOnlyExtra;
    }
    acc.main |= main;
    acc.extra |= extra;
    for (int c = 0; c < kCtlCount; c++)
        acc.analog[c] = std::max(acc.analog[c], analog[(size_t)c]);
}

// Signed axis from two one-sided controls: PtR 32767 and PtL 0 give 32767, and both held give 0.
// The int arithmetic keeps the difference of two int16 values in range.
int routerDiff(const int16_t *a, Ctl plus, Ctl minus)
{
    return (int)a[(int)plus] - (int)a[(int)minus];
}

// Sends the whole part of t and keeps the fraction.
int routerTake(float t, float &rest)
{
    // trunc rounds toward zero, so rest keeps the sign of t: t = -2.7 sends -2 and keeps -0.7.
    const float whole = std::trunc(t);
    rest = t - whole;
    return (int)whole;
}

}  // namespace

// Restores the member initialisers' values. lastPointer -1 makes the first reported position
// compare as a move.
void Router::reset()
{
    for (unsigned p = 0; p < kConsolePortCount; p++) {
        remainder[p][0] = remainder[p][1] = 0.0f;
        gunAim[p][0] = gunAim[p][1] = 0.5f;
        gunStick[p] = false;
        lastPointerX[p] = lastPointerY[p] = -1.0f;
    }
}

void Router::route(const RouterConfig &config, const std::vector<HostSource> &pads, const HostSource *keyboard,
                   const PointerInput &pointer, KeypadOverlay *overlay, CoreInput &out)
{
    const DeviceSettings &ds = config.settings;
    // Percent to axis units in integer math: a deadzone of 10 gives 327670 / 100 = 3276.
    const int32_t deadZone = ds.deadzone * 32767 / 100;
    RouterSlotAccum acc[kPlayerSlotCount];

    for (unsigned s = 0; s < kPlayerSlotCount; s++) {
        // Only slots that are console ports can use a Pro profile. Team Tap slots always use the
        // standard one.
        const bool proPort = s < kConsolePortCount && config.portKinds[s] == DevKind::PadPro;
        const int32_t padIndex = config.routes.pad[s];
        // A route index of -1 (none) or one past the pad list is skipped.
        if (padIndex >= 0 && (size_t)padIndex < pads.size())
            routerAddSource(pads[(size_t)padIndex], proPort, deadZone, overlay, acc[s]);
        // The keyboard has no Pro profile: its standard one plays there too.
        if (config.routes.keyboard[s] && keyboard)
            routerAddSource(*keyboard, proPort, deadZone, overlay, acc[s]);
    }

    for (unsigned p = 0; p < kConsolePortCount; p++) {
        RouterSlotAccum &a = acc[p];
        const DevKind kind = config.portKinds[p];
        const int16_t *A = a.analog;
        const bool onMousePort = (int32_t)p == config.mousePort;
        // Only pointer kinds check this. Keys bound to both aiming and the keypad would otherwise
        // also press keypad keys.
        if (routerPointerKind(kind)) {
            // Aiming with keys that also sit on the keypad must not type on it.
            const bool pointing = A[(int)Ctl::PtL] || A[(int)Ctl::PtR] || A[(int)Ctl::PtU] || A[(int)Ctl::PtD] ||
                                  routerHas(a.extra, Ctl::MbL) || routerHas(a.extra, Ctl::MbR) ||
                                  routerHas(a.extra, Ctl::GunReload);
            if (pointing)
                a.main &= ~kRouterKeypadBits;
        }
        // Buttons go out for every kind, before the kind-specific part.
        out.addControls(p, a.main);

        switch (kind) {
        case DevKind::Pad:
        case DevKind::TeamTap:
            break;
        case DevKind::MouseSt:
        case DevKind::MouseAmiga:
        case DevKind::MouseAmigaAdapter: {
            float px = 0.0f, py = 0.0f;
            uint32_t pb = 0;
            // Only the port named by mousePort gets the host mouse, and only its left and right
            // buttons.
            if (onMousePort) {
                px = pointer.dx * ds.mouse_speed;
                py = pointer.dy * ds.mouse_speed;
                pb = pointer.buttons & 3u;
            }
            // At stick_speed 1, full deflection moves 8 units per frame. A PtR of 16384 moves
            // about 4.
            const float k = 8.0f * ds.stick_speed / 32767.0f;
            const float tx = (float)routerDiff(A, Ctl::PtR, Ctl::PtL) * k + px + remainder[p][0];
            const float ty = (float)routerDiff(A, Ctl::PtD, Ctl::PtU) * k + py + remainder[p][1];
            // The fraction stays in remainder, so slow motion adds up over frames instead of being
            // lost.
            const int sx = routerTake(tx, remainder[p][0]);
            const int sy = routerTake(ty, remainder[p][1]);
            unsigned buttons = 0;
            if (routerHas(a.extra, Ctl::MbL) || (pb & 1u))
                buttons |= 1u;
            if (routerHas(a.extra, Ctl::MbR) || (pb & 2u))
                buttons |= 2u;
            out.addMouse(p, sx, sy, buttons);
            break;
        }
        case DevKind::Rotary: {
            // At full deflection the dial turns rotary_speed units per frame. Host mouse dx is
            // scaled by the same factor.
            float t = (float)routerDiff(A, Ctl::PtR, Ctl::PtL) / 32767.0f * ds.rotary_speed;
            if (onMousePort)
                t += pointer.dx * ds.rotary_speed;
            t += remainder[p][0];
            out.addMouse(p, routerTake(t, remainder[p][0]), 0, 0);
            break;
        }
        case DevKind::Analog:
        case DevKind::Driving:
        case DevKind::Paddle:
        case DevKind::SixD: {
            // The first stick goes out for all four analog kinds. Paddle stops there.
            out.setAnalog(p, 0, 0, routerDiff(A, Ctl::AxLxP, Ctl::AxLxN));
            out.setAnalog(p, 0, 1, routerDiff(A, Ctl::AxLyP, Ctl::AxLyN));
            if (kind == DevKind::Paddle)
                break;
            uint16_t raw = 0;
            // Only SixD adds the second stick, the L1 and R1 analog buttons and the E and F raw
            // bits.
            if (kind == DevKind::SixD) {
                out.setAnalog(p, 1, 0, routerDiff(A, Ctl::AxRxP, Ctl::AxRxN));
                out.setAnalog(p, 1, 1, routerDiff(A, Ctl::AxRyP, Ctl::AxRyN));
                out.setAnalogButton(p, 10, A[(int)Ctl::AxL1]);
                out.setAnalogButton(p, 11, A[(int)Ctl::AxR1]);
                if (routerHas(a.extra, Ctl::E))
                    raw |= 0x4000;
                if (routerHas(a.extra, Ctl::F))
                    raw |= 0x8000;
            }
            out.setAnalogButton(p, 12, A[(int)Ctl::AxL2]);
            out.setAnalogButton(p, 13, A[(int)Ctl::AxR2]);
            if (routerHas(a.extra, Ctl::D))
                raw |= 0x200;
            // Raw bits go out only when at least one is set.
            if (raw)
                out.addRawPad(p, raw);
            break;
        }
        case DevKind::LightGun:
            routeGun(p, config, A, a.extra, pointer, out);
            break;
        // Each Pro extra control sets its own raw pad bit.
        case DevKind::PadPro: {
            uint16_t raw = 0;
            if (routerHas(a.extra, Ctl::ProX))
                raw |= 0x200;
            if (routerHas(a.extra, Ctl::ProY))
                raw |= 0x1000;
            if (routerHas(a.extra, Ctl::ProZ))
                raw |= 0x2000;
            if (routerHas(a.extra, Ctl::ProL))
                raw |= 0x400;
            if (routerHas(a.extra, Ctl::ProR))
                raw |= 0x800;
            if (raw)
                out.addRawPad(p, raw);
            break;
        }
        }
    }

    // Team Tap sockets: buttons and keypad keys k0..k6 only.
    for (unsigned s = kConsolePortCount; s < kPlayerSlotCount; s++)
        out.addTapControls(s, acc[s].main);
}

void Router::routeGun(unsigned p, const RouterConfig &config, const int16_t *A, ControlSet extra,
                      const PointerInput &pointer, CoreInput &out)
{
    const DeviceSettings &ds = config.settings;
    const PicRect &rect = config.rect;
    const bool reload = routerHas(extra, Ctl::GunReload);
    const bool onMousePort = (int32_t)p == config.mousePort;

    bool pointerMoved = false;
    // Moved means a new absolute position or any relative motion. The last position updates only
    // on the mouse port with a position.
    if (onMousePort && pointer.hasPosition) {
        pointerMoved = pointer.x != lastPointerX[p] || pointer.y != lastPointerY[p] || pointer.dx != 0.0f ||
                       pointer.dy != 0.0f;
        lastPointerX[p] = pointer.x;
        lastPointerY[p] = pointer.y;
    }

    const int stickX = routerDiff(A, Ctl::PtR, Ctl::PtL);
    const int stickY = routerDiff(A, Ctl::PtD, Ctl::PtU);
    bool useStick;
    // Source 1 forces the pointer and clears the stick latch. Source 2, or any stick deflection,
    // picks the stick. A moving pointer clears the latch. Otherwise a port without the mouse uses
    // the stick, and the mouse port keeps whichever drove it last.
    if (ds.gun_source == 1) {
        gunStick[p] = false;
        useStick = false;
    } else if (ds.gun_source == 2 || stickX != 0 || stickY != 0) {
        useStick = true;
    } else if (pointerMoved) {
        gunStick[p] = false;
        useStick = false;
    } else {
        useStick = !onMousePort || gunStick[p];
    }

    // Reloading (the control or the right button) fires while pointing away
    // from the screen.
    const bool fireOff = reload || (onMousePort && (pointer.buttons & 2u));
    unsigned buttons = 0;
    // On the mouse port, the left button or a reload fires, and the middle button is the gun's
    // second button.
    if (onMousePort) {
        if ((pointer.buttons & 1u) || fireOff)
            buttons |= 1u;
        if (pointer.buttons & 4u)
            buttons |= 2u;
    } else if (fireOff) {
        buttons |= 1u;
    }

    float px, py;
    if (useStick) {
        gunStick[p] = true;
        // At stick_speed 1, full deflection moves the aim 0.02 of the picture per frame: from 0.5
        // to 0.52.
        const float k = 0.02f * ds.stick_speed / 32767.0f;
        // Clamped below 1 so the aim maps to a point inside the picture.
        gunAim[p][0] = std::clamp(gunAim[p][0] + (float)stickX * k, 0.0f, 0.99999f);
        gunAim[p][1] = std::clamp(gunAim[p][1] + (float)stickY * k, 0.0f, 0.99999f);
        px = rect.x + gunAim[p][0] * rect.w;
        py = rect.y + gunAim[p][1] * rect.h;
    } else if (onMousePort && pointer.hasPosition) {
        px = pointer.x;
        py = pointer.y;
    } else {
        // With no aim source, the gun reports 0,0 with the off-screen flag set.
        out.setGun(p, 0, 0, true, buttons);
        return;
    }
    int gx = 0, gy = 0;
    // Window position to gun coordinates. A point outside the picture, or a reload, sets the
    // off-screen flag.
    const bool inside = gunCoords(rect, px, py, gx, gy);
    out.setGun(p, gx, gy, !inside || fireOff, buttons);
}

}  // namespace cx
