/*
 * Turns raw key, button, stick and trigger events into intents that take drains once per frame.
 * Inputs are tracked by code: directions in held, where only the newest repeats; other presses in
 * down, so repeats of a held code are dropped; pad confirms in pressing while long press is on;
 * mapped triggers in triggers until released. forgetPad and reset clear that state.
 */
#include "tv/nav_input.h"

#include <algorithm>

namespace cx {
namespace tv {

namespace {

// Delay before a held direction's first repeat; kRepeatMs is the period after it, kLongPressMs the
// hold that makes LongConfirm.
constexpr uint64_t kFirstRepeatMs = 350;
constexpr uint64_t kRepeatMs = 80;
constexpr uint64_t kLongPressMs = 500;
// A stick direction presses beyond 16000 and lets go inside 8000, so a stick
// resting near the threshold does not flicker.
constexpr int kStickPress = 15999;
constexpr int kStickKeep = 7999;
// A trigger fires at 8000 and re-arms only at 3999 or below, so a trigger resting between never
// fires twice.
constexpr int kTriggerPress = 8000;
constexpr int kTriggerRelease = 3999;
// The input's number must fit below the kind bits of its code.
constexpr int kMaxInputNumber = 0xFFF;

// Numbers above 0xFFF or below 0 would run into the kind or pad bits of the code, so such events
// are ignored.
bool inputNumberFits(int number)
{
    return number >= 0 && number <= kMaxInputNumber;
}

template <typename T, typename Pred>
void eraseIf(std::vector<T> &items, Pred pred)
{
    items.erase(std::remove_if(items.begin(), items.end(), pred), items.end());
}

}  // namespace

void NavInput::press(uint32_t code, Intent intent, uint64_t nowMs)
{
    if (intent == Intent::None)
        return;
    // A direction already held is ignored; otherwise it becomes the newest, queues once now and
    // restarts the first-repeat delay.
    if (isDirection(intent)) {
        for (const Held &h : held)
            if (h.code == code)
                return;
        held.push_back({code, intent});
        restartRepeat = false;
        queue.push_back(intent);
        nextRepeat = nowMs + kFirstRepeatMs;
        return;
    }
    if (std::find(down.begin(), down.end(), code) != down.end())
        return;
    down.push_back(code);
    // Only a pad's confirm can be held long: the keyboard has Return for the
    // confirm and its menu key for the rest.
    if (intent == Intent::Confirm && longPress && isButtonCode(code)) {
        // Not queued yet: release queues Confirm or LongConfirm, or take fires LongConfirm after
        // 500 ms.
        pressing.push_back({code, nowMs, false});
        return;
    }
    queue.push_back(intent);
}

void NavInput::release(uint32_t code, uint64_t nowMs)
{
    eraseIf(down, [code](uint32_t c) { return c == code; });

    // E.g. pressed at 1000: released at 1300 queues Confirm; released at 1600 without a take
    // between queues LongConfirm; if take already fired it, nothing.
    for (auto it = pressing.begin(); it != pressing.end(); ++it) {
        if (it->code != code)
            continue;
        if (!it->fired) {
            // A clock that went backwards counts as a short press.
            const bool shortPress = nowMs < it->pressedAt || nowMs - it->pressedAt < kLongPressMs;
            queue.push_back(shortPress ? Intent::Confirm : Intent::LongConfirm);
        }
        pressing.erase(it);
        return;
    }

    for (size_t i = 0; i < held.size(); ++i) {
        if (held[i].code != code)
            continue;
        // Releasing an older held direction leaves the repeat timing alone.
        const bool newest = i + 1 == held.size();
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        if (newest) {
            restartRepeat = false;
            // The direction held before takes over after a fresh first delay.
            if (!held.empty())
                nextRepeat = nowMs + kFirstRepeatMs;
        }
        return;
    }
}

void NavInput::key(int scancode, bool isDown, bool shift, uint64_t nowMs)
{
    if (!inputNumberFits(scancode))
        return;
    if (!isDown) {
        release(keyCode(scancode), nowMs);
        return;
    }
    const Intent intent = intentForKey(scancode, shift);
    if (intent != Intent::None)
        press(keyCode(scancode), intent, nowMs);
}

void NavInput::padIntent(uint32_t pad, int button, Intent intent, bool isDown, uint64_t nowMs)
{
    if (!inputNumberFits(button))
        return;
    if (isDown)
        press(buttonCode(pad, button), intent, nowMs);
    else
        release(buttonCode(pad, button), nowMs);
}

void NavInput::padButton(int button, bool isDown, uint64_t nowMs)
{
    if (!inputNumberFits(button))
        return;
    if (isDown)
        press(kCodeButton + static_cast<uint32_t>(button), intentForButton(button), nowMs);
    else
        release(kCodeButton + static_cast<uint32_t>(button), nowMs);
}

void NavInput::stick(int axis, int16_t value, uint64_t nowMs)
{
    if (axis < 0 || axis > 3)
        return;
    const bool horizontal = axis == 0 || axis == 2;
    const Intent negative = horizontal ? Intent::Left : Intent::Up;
    const Intent positive = horizontal ? Intent::Right : Intent::Down;
    const int v = value;
    int32_t &state = stickDir[axis];

    if (state == 0) {
        if (v > kStickPress) {
            state = 1;
            press(stickCode(axis, true), positive, nowMs);
        } else if (v < -kStickPress) {
            state = -1;
            press(stickCode(axis, false), negative, nowMs);
        }
    } else if (state > 0) {
        // E.g. 20000 presses Right, 9000 keeps it, 5000 releases; -17000 would release and press
        // Left in the same call.
        if (v > kStickKeep)
            return;
        release(stickCode(axis, true), nowMs);
        state = 0;
        if (v < -kStickPress) {
            state = -1;
            press(stickCode(axis, false), negative, nowMs);
        }
    } else {
        if (v < -kStickKeep)
            return;
        release(stickCode(axis, false), nowMs);
        state = 0;
        if (v > kStickPress) {
            state = 1;
            press(stickCode(axis, true), positive, nowMs);
        }
    }
}

void NavInput::padAxis(int axis, int16_t value, uint64_t nowMs)
{
    if (axis >= 0 && axis <= 3) {
        stick(axis, value, nowMs);
        return;
    }
    if (axis != 4 && axis != 5)
        return;
    // Triggers page and never repeat: one intent per pull.
    bool &pulled = triggerDown[axis - 4];
    // E.g. values 9000, 5000, 9000 queue one page; 9000, 3000, 9000 queue two.
    if (!pulled) {
        if (value >= kTriggerPress) {
            pulled = true;
            queue.push_back(axis == 4 ? Intent::PagePrev : Intent::PageNext);
        }
    } else if (value <= kTriggerRelease) {
        pulled = false;
    }
}

void NavInput::padTrigger(uint32_t pad, int axis, Intent intent, int16_t value, uint64_t /*nowMs*/)
{
    if (intent == Intent::None || axis < 0 || axis > 5)
        return;
    const uint32_t code = triggerCode(pad, axis);
    auto it = std::find(triggers.begin(), triggers.end(), code);
    if (it != triggers.end()) {
        if (value <= kTriggerRelease)
            triggers.erase(it);  // re-armed
        return;
    }
    if (value >= kTriggerPress) {
        triggers.push_back(code);
        queue.push_back(intent);
    }
}

void NavInput::forgetPad(uint32_t pad)
{
    // Codes keep only 15 bits of the pad id, so the id is cut the same way before comparing.
    const uint32_t id = pad & 0x7FFFu;
    // Keys and stick directions carry no pad id: only a pad's own buttons
    // and triggers belong to it, whatever the id bits of other codes read.
    auto ownButton = [id](uint32_t code) { return isButtonCode(code) && padOfCode(code) == id; };
    auto ownTrigger = [id](uint32_t code) { return padOfCode(code) == id; };

    // Checked before erasing: if this pad held the newest direction and another remains, take
    // restarts the first-repeat delay for it.
    const bool newestOwn = !held.empty() && ownButton(held.back().code);
    eraseIf(down, ownButton);
    eraseIf(triggers, ownTrigger);
    eraseIf(pressing, [&](const Pressing &p) { return ownButton(p.code); });
    eraseIf(held, [&](const Held &h) { return ownButton(h.code); });
    if (newestOwn && !held.empty())
        restartRepeat = true;
}

void NavInput::reset()
{
    queue.clear();
    held.clear();
    down.clear();
    pressing.clear();
    triggers.clear();
    nextRepeat = 0;
    repeated = false;
    restartRepeat = false;
    triggerDown[0] = triggerDown[1] = false;
    std::fill(std::begin(stickDir), std::end(stickDir), 0);
}

std::vector<Intent> NavInput::take(uint64_t nowMs)
{
    std::vector<Intent> out;
    out.swap(queue);
    repeated = false;

    for (Pressing &p : pressing) {
        // The nowMs >= pressedAt test keeps a clock that went backwards from underflowing into a
        // long press.
        if (!p.fired && nowMs >= p.pressedAt && nowMs - p.pressedAt >= kLongPressMs) {
            p.fired = true;
            out.push_back(Intent::LongConfirm);
        }
    }

    if (restartRepeat) {
        restartRepeat = false;
        nextRepeat = nowMs + kFirstRepeatMs;
    }

    // E.g. nextRepeat 1000 at now 1170: one repeat fires and nextRepeat becomes 1000 + 80 × (170 /
    // 80 + 1) = 1240.
    if (!held.empty() && nowMs >= nextRepeat) {
        out.push_back(held.back().intent);
        repeated = true;
        // Stay on the 80 ms grid: a late frame skips the missed repeats
        // instead of firing them in a burst.
        nextRepeat += kRepeatMs * ((nowMs - nextRepeat) / kRepeatMs + 1);
    }
    return out;
}

}  // namespace tv
}  // namespace cx
