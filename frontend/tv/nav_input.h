// The source of navigation intents: raw key, gamepad button, stick and
// trigger events go in, a queue of intents comes out once per frame, with
// auto-repeat of the newest held direction and, when switched on, a long
// press on a gamepad's confirm button. Times are millisecond ticks passed in
// by the caller; nothing here reads a clock or a device.
#pragma once

#include "tv/intent.h"

#include <cstdint>
#include <vector>

namespace cx {
namespace tv {

// Every held input is identified by one 32-bit code: the kind in bits 12 to
// 15 (1 gamepad button, 2 key, 3 stick direction or trigger), the input's
// number below it and, for a pad's own inputs, the low 15 bits of the pad's
// joystick id in bits 16 to 30.
constexpr uint32_t kCodeButton = 0x1000;
constexpr uint32_t kCodeKey = 0x2000;
constexpr uint32_t kCodeAxis = 0x3000;

constexpr uint32_t padBits(uint32_t pad)
{
    return (pad & 0x7FFFu) << 16;
}
constexpr uint32_t keyCode(int scancode)
{
    return kCodeKey + static_cast<uint32_t>(scancode);
}
constexpr uint32_t buttonCode(uint32_t pad, int button)
{
    return (kCodeButton + static_cast<uint32_t>(button)) | padBits(pad);
}
// Stick directions carry no pad id: the sticks of all pads are one.
constexpr uint32_t stickCode(int axis, bool positive)
{
    return kCodeAxis + 2u * static_cast<uint32_t>(axis) + (positive ? 1u : 0u);
}
constexpr uint32_t triggerCode(uint32_t pad, int axis)
{
    return (kCodeAxis + static_cast<uint32_t>(axis)) | padBits(pad);
}
constexpr uint32_t padOfCode(uint32_t code)
{
    return (code >> 16) & 0x7FFFu;
}
constexpr bool isButtonCode(uint32_t code)
{
    return (code & 0xF000u) == kCodeButton;
}

class NavInput
{
public:
    // A key press or release; the operating system's key repeats must not
    // be passed in. Scancodes without an intent are ignored.
    void key(int scancode, bool isDown, bool shift, uint64_t nowMs);
    // A pad button the caller already mapped to an intent; a press with
    // intent None is ignored.
    void padIntent(uint32_t pad, int button, Intent intent, bool isDown, uint64_t nowMs);
    // A pad button with its default intent (intentForButton) and no pad id.
    void padButton(int button, bool isDown, uint64_t nowMs);
    // Stick axes 0 to 3 and the triggers 4 and 5, which page (PagePrev,
    // PageNext); no pad id.
    void padAxis(int axis, int16_t value, uint64_t nowMs);
    // A trigger the caller mapped to an intent, tracked per pad and axis.
    void padTrigger(uint32_t pad, int axis, Intent intent, int16_t value, uint64_t nowMs);
    // The stick half of padAxis alone.
    void stick(int axis, int16_t value, uint64_t nowMs);
    // Drops the buttons, triggers and long-press timers of a removed pad.
    void forgetPad(uint32_t pad);
    // Forgets everything held, queued or timed; longPress keeps its value.
    void reset();
    // The intents gathered since the last call, then due long presses and at
    // most one auto-repeat.
    std::vector<Intent> take(uint64_t nowMs);

private:
    struct Held {
        uint32_t code;
        Intent intent;
    };
    struct Pressing {
        uint32_t code;
        uint64_t pressedAt;
        bool fired;
    };

    void press(uint32_t code, Intent intent, uint64_t nowMs);
    void release(uint32_t code, uint64_t nowMs);

    std::vector<Intent> queue;
    std::vector<Held> held;  // direction inputs, oldest first; the newest repeats
    uint64_t nextRepeat = 0;
    int32_t stickDir[4] = {0, 0, 0, 0};
    bool triggerDown[2] = {false, false};  // the fixed trigger mapping of padAxis
    std::vector<uint32_t> down;            // other keys and buttons

public:
    // A confirm held on a pad button for 500 ms becomes LongConfirm.
    bool longPress = false;

private:
    std::vector<Pressing> pressing;  // pad confirms timed for a long press
    std::vector<uint32_t> triggers;  // pressed through padTrigger

public:
    // The last take ended with an auto-repeat.
    bool repeated = false;

private:
    bool restartRepeat = false;  // restart the repeat delay at the next take
};

}  // namespace tv
}  // namespace cx
