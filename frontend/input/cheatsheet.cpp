/*
 * Decides what happens to the controls overlay at game start, and runs its shown and hidden state
 * through plain functions on ControlsOverlayState. It also turns a resolved Profile into the rows
 * of a cheat sheet. buildSheet creates a SheetBuilder over the profile and the output sheet.
 * sheetDeviceSection then appends the sections for the device kind through that builder, and
 * buildSheet appends the App section last. Each row's value comes from bindingsLabel over the
 * profile's list for one control.
 */
#include "input/cheatsheet.h"

#include <array>
#include <utility>

namespace cx {

namespace {

constexpr double kOverlayAutoShowSeconds = 8.0;

void controlsOverlayHide(ControlsOverlayState &state)
{
    // All three fields are reset together, so a later toggle starts with no timer running.
    state.shown = false;
    state.hideTime = 0.0;
    state.autoShown = false;
}

}  // namespace

int32_t autoShowDecision(const AutoShowInput &input)
{
    // With no game loaded nothing happens, whatever the other flags say.
    if (!input.gameLoaded)
        return kAutoShowNothing;
    if (input.settingOn) {
        // With the setting on, a pad player sees the overlay only the first time the pad model
        // shows up. If padSeen is false the result is kAutoShowShowAndRemember, and if it is true
        // the result is kAutoShowNothing.
        if (input.padPlayer)
            return input.padSeen ? kAutoShowNothing : kAutoShowShowAndRemember;
        return kAutoShowShow;
    }
    // With the setting off, a keyboard player gets the hint only while hintGiven is false, and a
    // pad player never gets anything.
    if (input.padPlayer || input.hintGiven)
        return kAutoShowNothing;
    return kAutoShowHint;
}

void overlayAutoShow(ControlsOverlayState &state, double now)
{
    state.shown = true;
    state.autoShown = true;
    // For example, now 100.0 gives a hide time of 108.0. Calling this on an overlay that was
    // toggled on also turns it into an automatic showing.
    state.hideTime = now + kOverlayAutoShowSeconds;
}

bool overlayEvent(ControlsOverlayState &state, OverlayEvent event)
{
    if (event == OverlayEvent::Toggle) {
        // The hide time stays, but only an automatic showing hides by itself.
        state.shown = !state.shown;
        // Clearing autoShown stops overlayTick from acting on the old hide time, so toggling off
        // and back on gives an overlay that stays.
        state.autoShown = false;
        return false;
    }
    const bool dismiss = event == OverlayEvent::Click || event == OverlayEvent::Touch || event == OverlayEvent::Escape;
    // A dismissal counts only while the overlay is shown, so the caller consumes the event only
    // when it actually hid something.
    if (!dismiss || !state.shown)
        return false;
    controlsOverlayHide(state);
    return true;
}

bool overlayTick(ControlsOverlayState &state, double now)
{
    // The negated test also treats a hide time of 0 or below as no timer. With a hide time of
    // 108.0, a tick at 107.9 does nothing and a tick at exactly 108.0 hides.
    if (!state.shown || !state.autoShown || !(state.hideTime > 0.0) || now < state.hideTime)
        return false;
    controlsOverlayHide(state);
    return true;
}

std::string bindingsLabel(const std::vector<Binding> &bindings)
{
    if (bindings.empty())
        return "(unbound)";
    std::string text;
    // For example, two bindings give "<first>, <second>" with each part taken from
    // Binding::display.
    for (const Binding &binding : bindings) {
        if (!text.empty())
            text += ", ";
        text += binding.display();
    }
    return text;
}

std::string Sheet::text() const
{
    // For example, title "T", heading "H" and a row "A" with value "x" give "T\n\nH\n  A: x\n".
    std::string out = title + "\n";
    for (const SheetLine &row : rows) {
        if (row.heading)
            out += "\n" + row.label + "\n";
        else
            out += "  " + row.label + ": " + row.value + "\n";
    }
    return out;
}

namespace {

// The Pro Controller's five extra buttons and the keypad keys the console
// reads them as.
constexpr std::array<std::pair<Ctl, Ctl>, 5> kPro = {{
    {Ctl::ProX, Ctl::K9},
    {Ctl::ProY, Ctl::K8},
    {Ctl::ProZ, Ctl::K7},
    {Ctl::ProL, Ctl::K4},
    {Ctl::ProR, Ctl::K6},
}};

// Appends the rows of one sheet from one profile.
class SheetBuilder
{
public:
    // Holds references only, so the profile and the sheet must outlive the builder.
    SheetBuilder(const Profile &profile, Sheet &sheet) : profile(profile), sheet(sheet) {}

    void head(const char *text) { sheet.rows.push_back({text, std::string(), true}); }
    void line(const char *label, std::string value) { sheet.rows.push_back({label, std::move(value), false}); }
    void ctl(Ctl c, const char *label = nullptr)
    {
        // A null label falls back to ctlLabel, the control's own name.
        sheet.rows.push_back({label ? label : ctlLabel(c), bindingsLabel(bindings(c)), false});
    }
    void buttons()
    {
        ctl(Ctl::A, "A");
        ctl(Ctl::B, "B");
        ctl(Ctl::C, "C");
        ctl(Ctl::Option, "Option");
        ctl(Ctl::Pause, "Pause");
    }
    void keypad()
    {
        // Steps through the underlying enum values, so it lists every control that lies between K0
        // and Hash inclusive in Ctl's order.
        for (Ctl c = Ctl::K0; c <= Ctl::Hash; c = (Ctl)((unsigned)c + 1))
            ctl(c);
    }
    // The D-pad block of the joypad and the Pro Controller port; the stick
    // line only where a gamepad is described.
    void directions(bool gamepad)
    {
        head("Directions");
        ctl(Ctl::Up);
        ctl(Ctl::Down);
        ctl(Ctl::Left);
        ctl(Ctl::Right);
        // The stick line appears only when the source is a gamepad and the profile has stickDpad
        // set.
        if (gamepad && profile.stickDpad)
            line("Left stick", "also the D-pad");
    }
    // A Pro button with no binding of its own shows what its keypad key is
    // bound to, since that is what the console reads.
    void proRows()
    {
        for (const auto &[pro, key] : kPro) {
            const std::vector<Binding> &own = bindings(pro);
            const std::vector<Binding> &keyed = bindings(key);
            // An own binding is shown as is. When both lists are empty, the normal row shows
            // "(unbound)". Only an unbound Pro button whose keypad key is bound gets the fallback
            // line.
            if (!own.empty() || keyed.empty()) {
                ctl(pro);
                continue;
            }
            // The digit is the key's offset from K0 in Ctl's order, for example the offset of K4
            // for ProL.
            const int digit = (int)key - (int)Ctl::K0;
            line(ctlLabel(pro), bindingsLabel(keyed) + " (keypad " + std::to_string(digit) + ")");
        }
    }
    // Indexed by the control's underlying value.
    const std::vector<Binding> &bindings(Ctl c) const { return profile.bindings[(size_t)c]; }

private:
    const Profile &profile;
    Sheet &sheet;
};

void sheetDeviceSection(SheetBuilder &b, const Profile &profile, DevKind kind, bool gamepad)
{
    // Any kind not listed here adds no rows.
    switch (kind) {
    case DevKind::Pad:
    // A team tap shows the same sections as a plain pad.
    case DevKind::TeamTap:
        b.directions(gamepad);
        b.head("Buttons");
        b.buttons();
        b.head("Keypad (also the Pro Controller's X Y Z and shoulders)");
        b.keypad();
        break;
    case DevKind::MouseSt:
    case DevKind::MouseAmiga:
    case DevKind::MouseAmigaAdapter:
        b.head("Mouse");
        b.line("Move / click", "your mouse or trackpad (Esc or F10 releases it)");
        b.ctl(Ctl::PtL, "Move left");
        b.ctl(Ctl::PtR, "Move right");
        b.ctl(Ctl::PtU, "Move up");
        b.ctl(Ctl::PtD, "Move down");
        b.ctl(Ctl::MbL, "Left button");
        b.ctl(Ctl::MbR, "Right button");
        break;
    case DevKind::Rotary:
        b.head("Rotary");
        b.line("Spin", "mouse left / right");
        b.ctl(Ctl::PtL, "Spin counter-clockwise");
        b.ctl(Ctl::PtR, "Spin clockwise");
        b.head("Buttons");
        b.buttons();
        b.head("Keypad");
        b.keypad();
        break;
    case DevKind::Analog:
        b.head("Analog stick");
        b.ctl(Ctl::AxLxN, "Left");
        b.ctl(Ctl::AxLxP, "Right");
        b.ctl(Ctl::AxLyN, "Forward (up)");
        b.ctl(Ctl::AxLyP, "Back (down)");
        b.head("Buttons");
        b.ctl(Ctl::A, "A");
        b.ctl(Ctl::B, "B");
        b.ctl(Ctl::C, "C");
        b.ctl(Ctl::D, "D");
        b.ctl(Ctl::Up, "Hat up");
        b.ctl(Ctl::Down, "Hat down");
        b.ctl(Ctl::Left, "Hat left");
        b.ctl(Ctl::Right, "Hat right");
        break;
    case DevKind::Driving:
        b.head("Driving controller");
        b.ctl(Ctl::AxLxN, "Steer left");
        b.ctl(Ctl::AxLxP, "Steer right");
        b.ctl(Ctl::AxR2, "Accelerator");
        b.ctl(Ctl::AxL2, "Brake");
        b.ctl(Ctl::Up, "Gear up");
        b.ctl(Ctl::Down, "Gear down");
        b.head("Buttons");
        b.ctl(Ctl::A, "A");
        b.ctl(Ctl::B, "B");
        b.ctl(Ctl::C, "C");
        b.ctl(Ctl::D, "D");
        break;
    case DevKind::Paddle:
        b.head("Paddle / analog stick (BattleSphere)");
        b.ctl(Ctl::AxLxN, "Left");
        b.ctl(Ctl::AxLxP, "Right");
        b.ctl(Ctl::AxLyN, "Up");
        b.ctl(Ctl::AxLyP, "Down");
        b.head("Pad (stays live)");
        b.ctl(Ctl::Up);
        b.ctl(Ctl::Down);
        b.ctl(Ctl::Left);
        b.ctl(Ctl::Right);
        b.buttons();
        b.head("Keypad");
        b.keypad();
        break;
    case DevKind::SixD:
        b.head("Translate");
        b.ctl(Ctl::AxLxN, "Left");
        b.ctl(Ctl::AxLxP, "Right");
        b.ctl(Ctl::AxLyN, "Up");
        b.ctl(Ctl::AxLyP, "Down");
        b.ctl(Ctl::AxR2, "Fore (thrust)");
        b.ctl(Ctl::AxL2, "Aft");
        b.head("Rotate");
        b.ctl(Ctl::AxRxN, "Yaw left");
        b.ctl(Ctl::AxRxP, "Yaw right");
        b.ctl(Ctl::AxRyN, "Pitch up");
        b.ctl(Ctl::AxRyP, "Pitch down");
        b.ctl(Ctl::AxR1, "Roll right");
        b.ctl(Ctl::AxL1, "Roll left");
        b.head("Buttons");
        b.ctl(Ctl::A, "A");
        b.ctl(Ctl::B, "B");
        b.ctl(Ctl::C, "C");
        b.ctl(Ctl::D, "D");
        b.ctl(Ctl::E, "E");
        b.ctl(Ctl::F, "F");
        b.ctl(Ctl::Option, "G");
        b.ctl(Ctl::Pause, "Rezero");
        break;
    case DevKind::LightGun:
        b.head("Light gun");
        b.line("Aim / shoot", "the mouse over the picture; left click fires");
        b.ctl(Ctl::PtL, "Aim left");
        b.ctl(Ctl::PtR, "Aim right");
        b.ctl(Ctl::PtU, "Aim up");
        b.ctl(Ctl::PtD, "Aim down");
        b.ctl(Ctl::B, "Trigger (pad B)");
        b.ctl(Ctl::GunReload, "Reload (shoot off-screen; also right click)");
        b.ctl(Ctl::A, "Aux A (pad A)");
        b.ctl(Ctl::C, "Aux B (pad C)");
        b.ctl(Ctl::Option, "Start (Option)");
        b.ctl(Ctl::Pause, "Select (Pause)");
        break;
    case DevKind::PadPro: {
        b.directions(gamepad);
        b.head("Buttons");
        b.buttons();
        b.head("Pro buttons (the Jaguar reads them as keypad 9 8 7, 4 6)");
        b.proRows();
        b.head("Keypad");
        b.keypad();
        // Keypad 0 to 4 have no pad button on this port when the pad's
        // buttons play the Pro buttons: only the overlay reaches them.
        bool lowKeysUnbound = true;
        // The note is added only when all five of these keys have empty lists in this profile.
        for (Ctl c : {Ctl::K0, Ctl::K1, Ctl::K2, Ctl::K3, Ctl::K4})
            lowKeysUnbound = lowKeysUnbound && b.bindings(c).empty();
        // The note names the Overlay control's own bindings, so it stays correct after a rebind.
        if (gamepad && lowKeysUnbound)
            b.line("Keypad 0-4", "no pad button on a Pro Controller port: use the keypad overlay (" +
                                     bindingsLabel(profile.bindings[(size_t)Ctl::Overlay]) +
                                     ", or View > Keypad overlay)");
        break;
    }
    }
}

}  // namespace

Sheet buildSheet(const Profile &profile, DevKind kind, SheetSource source, const std::string &padName)
{
    Sheet sheet;
    // Anything other than SheetSource::Keyboard counts as a gamepad, both for the title and for
    // the stick and keypad notes.
    const bool gamepad = source != SheetSource::Keyboard;
    sheet.title = std::string("Player 1: ") + devKindLabel(kind) + " - " +
                  (!gamepad ? std::string("keyboard") : padName.empty() ? std::string("gamepad") : padName);
    SheetBuilder b(profile, sheet);
    sheetDeviceSection(b, profile, kind, gamepad);
    // The App section is always last, after whatever the device section added, and the TV mode
    // line is fixed text.
    b.head("App");
    b.ctl(Ctl::Overlay);
    b.ctl(Ctl::Help);
    b.ctl(Ctl::TvMenu);
    b.line("TV mode", "Ctrl/Cmd+Shift+T");
    return sheet;
}

}  // namespace cx
