// The keypad overlay's tap player and its per-source filter (remap.h).
#include "input/remap.h"

namespace cx {

namespace {

constexpr Ctl kKeypadGrid[4][3] = {
    {Ctl::K1, Ctl::K2, Ctl::K3},
    {Ctl::K4, Ctl::K5, Ctl::K6},
    {Ctl::K7, Ctl::K8, Ctl::K9},
    {Ctl::Star, Ctl::K0, Ctl::Hash},
};

// Four rows is a power of two, so masking wraps any value into 0 to 3, negatives included: -1 & 3
// gives 3.
int32_t keypadWrapRow(int32_t row)
{
    return row & 3;
}

// In C++ a negative value % 3 stays negative, so 3 is added and the remainder taken again: -1
// gives (-1 + 3) % 3 = 2.
int32_t keypadWrapCol(int32_t col)
{
    return (col % 3 + 3) % 3;
}

bool keypadIsKey(Ctl c)
{
    return c >= Ctl::K0 && c <= Ctl::Hash;
}

}  // namespace

Ctl KeypadOverlay::keyAt(int32_t r, int32_t c)
{
    return kKeypadGrid[keypadWrapRow(r)][keypadWrapCol(c)];
}

void KeypadOverlay::toggle()
{
    open = !open;
}

// The cursor wraps at every edge: Up from row 0 lands on row 3.
void KeypadOverlay::move(int32_t dRow, int32_t dCol)
{
    // In 64 bits, so no sum of two int32 values can overflow.
    row = (int32_t)(((int64_t)row + dRow) & 3);
    col = (int32_t)((((int64_t)col + dCol) % 3 + 3) % 3);
}

// Only keypad keys are queued. When the queue is full, the new tap is dropped, not an old one.
void KeypadOverlay::tap(Ctl key)
{
    if (!keypadIsKey(key) || queue.size() >= kMaxQueued)
        return;
    queue.push_back(key);
}

void KeypadOverlay::press()
{
    tap(keyAt(row, col));
}

// Each queued key is held for kHoldFrames ticks, then comes a gap of kGapFrames ticks with no key,
// so two taps of the same key stay apart. The next key starts on the first tick after the gap.
void KeypadOverlay::tick()
{
    if (holdLeft > 0) {
        if (--holdLeft == 0) {
            current = kNoKey;
            gapLeft = kGapFrames;
        }
        return;
    }
    if (gapLeft > 0) {
        gapLeft--;
        return;
    }
    if (!queue.empty()) {
        current = queue.front();
        queue.pop_front();
        holdLeft = kHoldFrames;
    }
}

ControlSet KeypadOverlay::held() const
{
    // The bit is set only while a key is being held, never during the gap.
    if (holdLeft > 0 && (unsigned)current < (unsigned)kCtlCount)
        return ctlBit(current);
    return 0;
}

// Only controls that were up last call and are down now act. Controls held when the overlay opens
// or closes stay in swallowed, and the game does not get them until they are released.
ControlSet KeypadOverlay::filter(unsigned source, ControlSet in)
{
    if (source >= kSources)
        return in;
    const ControlSet prev = prevIn[source];
    prevIn[source] = in;
    const ControlSet edges = in & ~prev;
    const auto edge = [edges](Ctl c) { return hasCtl(edges, c); };

    if (edge(Ctl::Overlay)) {
        open = !open;
        swallowed[source] = in;
        return 0;
    }
    if (!open) {
        swallowed[source] &= in;
        // A swallowed bit is dropped once its control is released, and the Overlay bit itself
        // never reaches the game.
        return in & ~swallowed[source] & ~ctlBit(Ctl::Overlay);
    }
    if (edge(Ctl::Up))
        move(-1, 0);
    if (edge(Ctl::Down))
        move(1, 0);
    if (edge(Ctl::Left))
        move(0, -1);
    if (edge(Ctl::Right))
        move(0, 1);
    if (edge(Ctl::A) || edge(Ctl::B))
        press();
    if (edge(Ctl::C)) {
        open = false;
        swallowed[source] = in;
        return 0;
    }
    swallowed[source] &= in;
    // While the overlay is open, every control goes to it and the game gets none.
    return 0;
}

}  // namespace cx
