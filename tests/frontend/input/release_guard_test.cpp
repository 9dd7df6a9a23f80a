// The release guard: what a device holds when it is armed stays hidden from
// the game until it is seen released, axis by axis with the stick and
// trigger thresholds, one mask per device.
#include "input/hold_arbiter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using cx::DeviceSnapshot;
using cx::ReleaseGuard;

namespace {

constexpr int kGuardKeyA = 4;     // scancode A
constexpr int kGuardLeftX = 0;    // left stick X
constexpr uint32_t kGuardPad = 3; // a pad's joystick instance id

// Builds a snapshot with the listed inputs held. Axis values are taken already as int16_t, and the
// trailing lists may be left out.
DeviceSnapshot guardHeld(std::vector<int> keys, std::vector<int> buttons = {},
                         std::vector<std::pair<int, int16_t>> axes = {})
{
    DeviceSnapshot s;
    for (int k : keys)
        s.keys[k] = 1;
    for (int b : buttons)
        s.buttons[b] = 1;
    for (auto [axis, value] : axes)
        s.axes[axis] = value;
    return s;
}

}  // namespace

// arm records what a device holds. apply then zeroes those inputs in that device's later snapshots
// until a snapshot shows each one released, after which they pass unchanged.
TEST(ReleaseGuard, HeldInputsReadReleasedUntilSeenReleasedThenPass)
{
    ReleaseGuard guard;
    guard.arm(0, guardHeld({kGuardKeyA}, {}, {{kGuardLeftX, 20000}}));
    ASSERT_TRUE(guard.armed());

    // Both still held: both hidden.
    DeviceSnapshot s = guardHeld({kGuardKeyA}, {}, {{kGuardLeftX, 20000}});
    guard.apply(0, s);
    EXPECT_EQ(s.keys[kGuardKeyA], 0);
    EXPECT_EQ(s.axes[kGuardLeftX], 0);

    // A released, the stick back to 16000 (not past the threshold): both
    // unmasked, and the small stick value is left as it is.
    s = guardHeld({}, {}, {{kGuardLeftX, 16000}});
    // Releasing both inputs clears the whole mask in one call, and a stick value below the
    // threshold is passed as read, not zeroed.
    guard.apply(0, s);
    EXPECT_EQ(s.axes[kGuardLeftX], 16000);
    EXPECT_FALSE(guard.armed()) << "the mask goes with its last input";

    // Pressed anew: they pass.
    s = guardHeld({kGuardKeyA}, {}, {{kGuardLeftX, 20000}});
    // With no mask left, apply leaves the snapshot as it is.
    guard.apply(0, s);
    EXPECT_EQ(s.keys[kGuardKeyA], 1);
    EXPECT_EQ(s.axes[kGuardLeftX], 20000);
}

// Releases are tracked per input: button 0 leaves the mask when it is seen up, while button 9 and
// the stick stay masked because they are still held.
TEST(ReleaseGuard, EachInputIsUnmaskedOnItsOwnRelease)
{
    ReleaseGuard guard;
    guard.arm(kGuardPad, guardHeld({}, {0, 9}, {{kGuardLeftX, 20000}}));

    DeviceSnapshot s = guardHeld({}, {9}, {{kGuardLeftX, 20000}});
    guard.apply(kGuardPad, s); // button 0 seen released
    EXPECT_EQ(s.buttons[9], 0);
    EXPECT_EQ(s.axes[kGuardLeftX], 0);
    ASSERT_EQ(guard.masks().size(), 1u);
    // masks() shows what is still hidden; only button 9 remains in the button list.
    EXPECT_EQ(guard.masks()[0].buttons, std::vector<int32_t>{9});

    s = guardHeld({}, {0, 9}, {{kGuardLeftX, 20000}});
    guard.apply(kGuardPad, s);
    EXPECT_EQ(s.buttons[0], 1) << "button 0 was released once, its new press passes";
    EXPECT_EQ(s.buttons[9], 0);
    EXPECT_EQ(s.axes[kGuardLeftX], 0);
    EXPECT_TRUE(guard.armed());
}

// Stick axes 0 to 3 count as held beyond 16000 in either direction, and trigger axes 4 and 5 only
// above 8000; -32768 on a trigger is not held. When nothing counts as held, arm makes no mask and
// apply passes the value through.
TEST(ReleaseGuard, AxesCountAsHeldPastTheStickAndTriggerThresholds)
{
    const struct {
        int axis;
        int16_t value;
        bool masked;
    } rows[] = {
        {0, 16000, false}, {0, 16001, true},  {0, -16000, false}, {0, -16001, true},
        {1, -32768, true}, {2, 32767, true},  {3, -20000, true},  {3, 0, false},
        {4, 8000, false},  {4, 8001, true},   {5, 8001, true},    {5, -32768, false},
    };
    for (const auto &row : rows) {
        ReleaseGuard guard;
        guard.arm(kGuardPad, guardHeld({}, {}, {{row.axis, row.value}}));
        EXPECT_EQ(guard.armed(), row.masked) << "axis " << row.axis << " at " << row.value;
        DeviceSnapshot s = guardHeld({}, {}, {{row.axis, row.value}});
        guard.apply(kGuardPad, s);
        EXPECT_EQ(s.axes[row.axis], row.masked ? 0 : row.value) << "axis " << row.axis << " at " << row.value;
    }
}

// Masks stay in the order of each device's first arm. A second arm of device 0 adds scancode 5 to
// the existing mask without repeating A.
TEST(ReleaseGuard, ArmingTwiceMergesIntoOneMaskPerDevice)
{
    ReleaseGuard guard;
    guard.arm(0, guardHeld({kGuardKeyA}));
    guard.arm(0, guardHeld({kGuardKeyA, 5}));
    guard.arm(kGuardPad, guardHeld({}, {1}));
    ASSERT_EQ(guard.masks().size(), 2u);
    EXPECT_EQ(guard.masks()[0].device, 0u);
    EXPECT_EQ(guard.masks()[0].keys, (std::vector<int32_t>{kGuardKeyA, 5})) << "each scancode once";
    EXPECT_EQ(guard.masks()[1].device, kGuardPad);
    EXPECT_EQ(guard.masks()[1].buttons, std::vector<int32_t>{1});

    // Scancode 0 counts too when a snapshot shows it.
    guard.arm(0, guardHeld({0}));
    // A newly seen key is appended after the keys already masked.
    EXPECT_EQ(guard.masks()[0].keys, (std::vector<int32_t>{kGuardKeyA, 5, 0}));
}

// The trigger at 8000 and the stick at -16000 sit exactly on their thresholds, so nothing counts
// as held and no mask is made.
TEST(ReleaseGuard, ArmingWithNothingHeldMakesNoMask)
{
    ReleaseGuard guard;
    guard.arm(0, DeviceSnapshot{});
    guard.arm(kGuardPad, guardHeld({}, {}, {{4, 8000}, {kGuardLeftX, -16000}}));
    EXPECT_FALSE(guard.armed());
    EXPECT_TRUE(guard.masks().empty());

    DeviceSnapshot s = guardHeld({kGuardKeyA});
    // A key pressed after such an arm passes through.
    guard.apply(0, s);
    EXPECT_EQ(s.keys[kGuardKeyA], 1);
}

// forget drops one device's mask and leaves the others. Forgetting a device that has no mask
// changes nothing, and clear drops every mask.
TEST(ReleaseGuard, ForgetAndClearDropMasks)
{
    ReleaseGuard guard;
    guard.arm(0, guardHeld({kGuardKeyA}));
    guard.arm(kGuardPad, guardHeld({}, {2}));

    guard.forget(kGuardPad);
    ASSERT_EQ(guard.masks().size(), 1u);
    EXPECT_EQ(guard.masks()[0].device, 0u);
    DeviceSnapshot pad = guardHeld({}, {2});
    guard.apply(kGuardPad, pad);
    EXPECT_EQ(pad.buttons[2], 1);

    guard.forget(99);
    EXPECT_TRUE(guard.armed());
    guard.clear();
    EXPECT_FALSE(guard.armed());
    DeviceSnapshot kb = guardHeld({kGuardKeyA});
    guard.apply(0, kb);
    EXPECT_EQ(kb.keys[kGuardKeyA], 1);
}

// apply on a different device leaves the key pressed, and device 0's mask stays because its
// release was never seen.
TEST(ReleaseGuard, AMaskTouchesOnlyItsOwnDevice)
{
    ReleaseGuard guard;
    guard.arm(0, guardHeld({kGuardKeyA}));
    DeviceSnapshot other = guardHeld({kGuardKeyA});
    guard.apply(kGuardPad, other);
    EXPECT_EQ(other.keys[kGuardKeyA], 1);
    EXPECT_TRUE(guard.armed());
}
