// The hold arbiter: hold inputs per device, press and release edges at given
// tick times, fires, replayed taps over polled frames, going live or not,
// forgetting and clearing.
#include "input/hold_arbiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cx::Binding;
using cx::DeviceSnapshot;
using cx::HoldArbiter;

namespace {

// Fields run kind, code, direction, hold flag, as the identity test's reads of input.dir and
// input.hold show; every constant here sets the hold flag.
const Binding kHoldKeyA{Binding::Key, 4, 0, true};      // scancode A
const Binding kHoldKeyB{Binding::Key, 5, 0, true};      // scancode B
const Binding kHoldShare{Binding::Button, 15, 0, true}; // Share / misc1
const Binding kHoldGuide{Binding::Button, 5, 0, true};
// Device number for pad entries; keyboard entries in these tests use device 0, so the two never
// share an entry.
constexpr uint32_t kHoldPad = 7;

// What the game sees of one input over polled frames: each frame the host
// state is filled in, the arbiter rewrites it, then the frame ends.
std::string holdFramesSeen(HoldArbiter &arb, uint32_t device, const Binding &b, bool hostDown, int frames)
{
    std::string seen;
    for (int i = 0; i < frames; i++) {
        DeviceSnapshot snap;
        // The reference picks the keys or buttons array by kind, so one helper serves both and can
        // read the slot after apply has rewritten it.
        uint8_t &slot = b.kind == Binding::Key ? snap.keys[b.code] : snap.buttons[b.code];
        slot = hostDown ? 1 : 0;
        // For a matching entry apply overwrites the slot: 0 while the input is withheld, 1 while a
        // tap is replayed, the host value otherwise.
        arb.apply(device, snap);
        // One character per frame, so "11110000" reads as four replayed frames followed by the
        // host's up state.
        seen += slot ? '1' : '0';
        // frame() runs after the slot is read, so the first frame after a release already shows
        // the tap and each frame() counts one replayed frame down.
        arb.frame();
    }
    return seen;
}

// "device:k<scancode>" or "device:b<button>", one per entry in order.
std::string holdEntryText(const HoldArbiter::HoldInput &e)
{
    // The trailing space lets entries join into one comparable string: device 0 with key 4 gives
    // "0:k4 ".
    return std::to_string(e.device) + (e.input.kind == Binding::Key ? ":k" : ":b") + std::to_string(e.input.code) + " ";
}

// Lists the entries in the order inputs() keeps them, which the ordering tests compare exactly.
std::string holdDevices(const HoldArbiter &arb)
{
    std::string out;
    for (const HoldArbiter::HoldInput &e : arb.inputs())
        out += holdEntryText(e);
    return out;
}

}  // namespace

TEST(HoldArbiter, AShortPressIsWithheldThenReplayedForFourFramesOnlyWhileLive)
{
    const struct {
        bool live;
        const char *whileHeld;
        const char *afterRelease;
    } rows[] = {
        {true, "000", "11110000"},
        {false, "000", "00000000"},
    };
    for (const auto &row : rows) {
        HoldArbiter arb;
        arb.setHoldInputs(0, {kHoldKeyA});
        arb.setLive(row.live);
        // Pressed at 1000 and released at 1499, the press lasts 499 ms, one short of the 500 ms
        // fire threshold, so it counts as a tap.
        arb.press(0, kHoldKeyA, 1000);
        EXPECT_TRUE(arb.withholds(0, kHoldKeyA));
        // While held, the host's down state is hidden in every frame, live or not.
        EXPECT_EQ(holdFramesSeen(arb, 0, kHoldKeyA, true, 3), row.whileHeld) << "live " << row.live;
        arb.release(0, kHoldKeyA, 1499);
        EXPECT_FALSE(arb.withholds(0, kHoldKeyA));
        EXPECT_EQ(arb.takeFires(1499), 0) << "live " << row.live;
        // Live, the tap shows as down for four frames while the host reports up; not live, nothing
        // is replayed and the host state shows through.
        EXPECT_EQ(holdFramesSeen(arb, 0, kHoldKeyA, false, 8), row.afterRelease) << "live " << row.live;
        EXPECT_EQ(arb.takeFires(5000), 0) << "a tap never fires later";
    }
}

TEST(HoldArbiter, AHeldInputFiresOnceAtFiveHundredMillisecondsAndItsReleaseDoesNothingMore)
{
    HoldArbiter arb;
    arb.setHoldInputs(0, {kHoldKeyA});
    arb.setLive(true);
    arb.press(0, kHoldKeyA, 1000);
    const struct {
        uint64_t now;
        int fires;
    } calls[] = {{1499, 0}, {1500, 1}, {1600, 0}, {1999, 0}};
    for (const auto &c : calls)
        EXPECT_EQ(arb.takeFires(c.now), c.fires) << "at " << c.now;
    ASSERT_NE(arb.find(0, kHoldKeyA), nullptr);
    EXPECT_TRUE(arb.find(0, kHoldKeyA)->fired);

    // A release after a fire queues no second fire and starts no tap.
    arb.release(0, kHoldKeyA, 2000);
    EXPECT_EQ(arb.takeFires(2000), 0);
    EXPECT_EQ(arb.pendingFires(), 0);
    EXPECT_EQ(holdFramesSeen(arb, 0, kHoldKeyA, false, 5), "00000") << "no tap after a fire";
}

TEST(HoldArbiter, AHoldReleasedBeforeAnyoneAskedStillFiresOnce)
{
    HoldArbiter arb;
    arb.setHoldInputs(0, {kHoldKeyA});
    arb.setLive(true);
    arb.press(0, kHoldKeyA, 1000);
    // Held 700 ms with no takeFires in between, the release itself queues the fire that
    // pendingFires counts.
    arb.release(0, kHoldKeyA, 1700);
    EXPECT_EQ(arb.pendingFires(), 1);
    EXPECT_EQ(holdFramesSeen(arb, 0, kHoldKeyA, false, 5), "00000") << "a long press is no tap";
    // The queued fire is handed out at the next call whatever its time, and only once.
    EXPECT_EQ(arb.takeFires(1710), 1);
    EXPECT_EQ(arb.takeFires(1720), 0);
}

TEST(HoldArbiter, ARepeatedPressKeepsTheFirstPressTime)
{
    HoldArbiter arb;
    arb.setHoldInputs(0, {kHoldKeyA});
    arb.press(0, kHoldKeyA, 1000);
    // A press without a release in between leaves since at the first press; counted from 1400, the
    // fire would come only at 1900.
    arb.press(0, kHoldKeyA, 1400); // key repeat
    ASSERT_NE(arb.find(0, kHoldKeyA), nullptr);
    EXPECT_EQ(arb.find(0, kHoldKeyA)->since, 1000u);
    EXPECT_EQ(arb.takeFires(1500), 1) << "timed from the first press";
}

TEST(HoldArbiter, ANewPressCancelsARunningTap)
{
    HoldArbiter arb;
    arb.setHoldInputs(0, {kHoldKeyA});
    arb.setLive(true);
    arb.press(0, kHoldKeyA, 1000);
    arb.release(0, kHoldKeyA, 1100);
    // One of the four tap frames has been shown.
    EXPECT_EQ(holdFramesSeen(arb, 0, kHoldKeyA, false, 1), "1");
    // The new press drops the three remaining tap frames and withholds the input again.
    arb.press(0, kHoldKeyA, 1120);
    EXPECT_EQ(arb.find(0, kHoldKeyA)->tapFrames, 0);
    EXPECT_EQ(holdFramesSeen(arb, 0, kHoldKeyA, true, 2), "00") << "held again, withheld again";
}

TEST(HoldArbiter, GoingNotLiveEndsATapAndAReleaseThenSchedulesNone)
{
    HoldArbiter arb;
    arb.setHoldInputs(0, {kHoldKeyA});
    arb.setLive(true);
    arb.press(0, kHoldKeyA, 1000);
    arb.release(0, kHoldKeyA, 1100);
    EXPECT_EQ(holdFramesSeen(arb, 0, kHoldKeyA, false, 2), "11");
    // Going not live drops the two remaining tap frames at once.
    arb.setLive(false);
    EXPECT_FALSE(arb.live());
    EXPECT_EQ(arb.find(0, kHoldKeyA)->tapFrames, 0);
    EXPECT_EQ(holdFramesSeen(arb, 0, kHoldKeyA, false, 3), "000");

    // While not live, a short press and release schedule neither a tap nor a fire.
    arb.press(0, kHoldKeyA, 2000);
    arb.release(0, kHoldKeyA, 2100);
    EXPECT_EQ(arb.find(0, kHoldKeyA)->tapFrames, 0);
    EXPECT_EQ(arb.takeFires(2200), 0);
}

TEST(HoldArbiter, SettingTheSameListAgainKeepsAHeldInputHeld)
{
    HoldArbiter arb;
    arb.setHoldInputs(0, {kHoldKeyA, kHoldKeyB});
    arb.press(0, kHoldKeyA, 1000);
    // An identical list keeps each entry with its down state and press time, so the fire still
    // comes at 1500.
    arb.setHoldInputs(0, {kHoldKeyA, kHoldKeyB});
    const HoldArbiter::HoldInput *e = arb.find(0, kHoldKeyA);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->down);
    EXPECT_EQ(e->since, 1000u);
    EXPECT_EQ(arb.takeFires(1500), 1);

    // Dropped from the list, the entry and its state go.
    arb.setHoldInputs(0, {kHoldKeyB});
    EXPECT_FALSE(arb.isHoldInput(0, kHoldKeyA));
    EXPECT_TRUE(arb.isHoldInput(0, kHoldKeyB));
}

TEST(HoldArbiter, OnlyKeysAndButtonsInRangeBecomeHoldInputsOncePerIdentity)
{
    // Axis and None kinds never become entries; keys 0 and 512 and buttons -1 and 26 fall outside
    // the accepted ranges, while key 511 and button 25 at the upper edges are kept.
    const struct {
        std::vector<Binding> list;
        const char *entries;
    } rows[] = {
        {{{Binding::Axis, 4, 1, true}}, ""},
        {{{Binding::None, 0, 0, true}}, ""},
        {{{Binding::Key, 0, 0, true}, {Binding::Key, 512, 0, true}}, ""},
        {{{Binding::Button, -1, 0, true}, {Binding::Button, 26, 0, true}}, ""},
        {{{Binding::Key, 511, 0, true}, {Binding::Button, 25, 0, true}}, "0:k511 0:b25 "},
        // Two controls holding the same key; direction and hold flag are not
        // part of the identity, and the entry keeps neither.
        {{kHoldKeyA, kHoldKeyA, {Binding::Key, 4, 0, false}}, "0:k4 "},
        {{kHoldShare, kHoldKeyA, kHoldShare}, "0:b15 0:k4 "},
    };
    for (const auto &row : rows) {
        HoldArbiter arb;
        // Duplicates by kind and code collapse to their first occurrence, so share, A, share gives
        // share then A.
        arb.setHoldInputs(0, row.list);
        std::string got;
        for (const HoldArbiter::HoldInput &e : arb.inputs()) {
            // Each stored entry has direction 0 and no hold flag, whatever the binding in the list
            // carried.
            EXPECT_EQ(e.input.dir, 0);
            EXPECT_FALSE(e.input.hold);
            got += holdEntryText(e);
        }
        EXPECT_EQ(got, row.entries);
    }
}

TEST(HoldArbiter, AnotherDevicesEntriesFollowTheNewDevicesInTheirOrder)
{
    HoldArbiter arb;
    arb.setHoldInputs(1, {kHoldShare, kHoldGuide});
    arb.setHoldInputs(2, {kHoldGuide});
    arb.press(1, kHoldGuide, 300);
    // Device 2, set after device 1, comes first: a device's entries go before those already
    // listed, in its own list order.
    EXPECT_EQ(holdDevices(arb), "2:b5 1:b15 1:b5 ");
    arb.setHoldInputs(0, {kHoldKeyA});
    // Device 0 is set last and goes to the front in the same way.
    EXPECT_EQ(holdDevices(arb), "0:k4 2:b5 1:b15 1:b5 ");
    ASSERT_NE(arb.find(1, kHoldGuide), nullptr);
    EXPECT_TRUE(arb.find(1, kHoldGuide)->down) << "other devices keep their state";
    // Only device 1's guide was pressed, so device 2's entry for the same button is not withheld.
    EXPECT_FALSE(arb.withholds(2, kHoldGuide));
}

TEST(HoldArbiter, ApplyWritesKeysForKeysAndButtonsForButtonsOfThatDeviceOnly)
{
    HoldArbiter arb;
    arb.setHoldInputs(0, {kHoldKeyA});
    // The pad's entry is button 4, the same code as the keyboard's key 4, so only the kind tells
    // them apart.
    arb.setHoldInputs(kHoldPad, {{Binding::Button, 4, 0, true}});
    arb.press(0, kHoldKeyA, 10);
    arb.press(kHoldPad, {Binding::Button, 4, 0, true}, 10);

    DeviceSnapshot pad;
    pad.keys[4] = 1; // a pad snapshot never has keys; shows the key entry is not used
    pad.buttons[4] = 1;
    // On the pad only the button slot is rewritten; the key slot with the same code keeps its
    // value.
    arb.apply(kHoldPad, pad);
    EXPECT_EQ(pad.buttons[4], 0);
    EXPECT_EQ(pad.keys[4], 1);

    DeviceSnapshot kb;
    kb.keys[4] = 1;
    kb.buttons[4] = 1;
    // On device 0 the key entry clears the key slot and leaves button 4 alone.
    arb.apply(0, kb);
    EXPECT_EQ(kb.keys[4], 0);
    EXPECT_EQ(kb.buttons[4], 1);

    DeviceSnapshot other;
    other.keys[4] = 1;
    other.buttons[4] = 1;
    // Device 3 has no entries, so apply leaves its snapshot untouched.
    arb.apply(3, other);
    EXPECT_EQ(other.keys[4], 1);
    EXPECT_EQ(other.buttons[4], 1);

    // withholds matches on device, kind and code; the hold flag of the query plays no part.
    EXPECT_TRUE(arb.withholds(kHoldPad, {Binding::Button, 4, 0, false}));
    EXPECT_FALSE(arb.withholds(kHoldPad, kHoldKeyA)) << "kind is part of the identity";
    EXPECT_FALSE(arb.withholds(0, kHoldKeyB)) << "no entry";
}

TEST(HoldArbiter, EdgesOfOtherInputsAndAReleaseWithoutAPressChangeNothing)
{
    HoldArbiter arb;
    arb.setHoldInputs(0, {kHoldKeyA});
    arb.setLive(true);
    // A release with no press, then presses of an input without an entry, of an entry's input on
    // the wrong device, and of an axis.
    arb.release(0, kHoldKeyA, 1000);
    arb.press(0, kHoldKeyB, 1000);
    arb.press(kHoldPad, kHoldKeyA, 1000);
    arb.release(kHoldPad, kHoldKeyA, 3000);
    arb.press(0, {Binding::Axis, 0, 1, false}, 1000);
    // The single entry stays idle, and none of those edges added an entry.
    const HoldArbiter::HoldInput *e = arb.find(0, kHoldKeyA);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->down);
    EXPECT_EQ(e->tapFrames, 0);
    EXPECT_EQ(arb.pendingFires(), 0);
    EXPECT_EQ(arb.inputs().size(), 1u);
    EXPECT_EQ(arb.takeFires(9000), 0);
}

TEST(HoldArbiter, ForgetDropsOneDeviceKeepingTheOthersOrder)
{
    HoldArbiter arb;
    arb.setHoldInputs(3, {kHoldGuide});
    arb.setHoldInputs(2, {kHoldShare, kHoldGuide});
    arb.setHoldInputs(0, {kHoldKeyA});
    // Set in the order 3, 2, 0, the devices are listed newest first.
    EXPECT_EQ(holdDevices(arb), "0:k4 2:b15 2:b5 3:b5 ");
    // forget removes both of device 2's entries and leaves the others in place.
    arb.forget(2);
    EXPECT_EQ(holdDevices(arb), "0:k4 3:b5 ");
    // Forgetting a device that has no entries changes nothing.
    arb.forget(9);
    EXPECT_EQ(holdDevices(arb), "0:k4 3:b5 ");
}

TEST(HoldArbiter, ClearReturnsEveryInputToIdleWithoutAFireAndKeepsTheList)
{
    HoldArbiter arb;
    arb.setHoldInputs(0, {kHoldKeyA, kHoldKeyB});
    arb.setLive(true);
    arb.press(0, kHoldKeyA, 1000);
    arb.press(0, kHoldKeyB, 1000);
    // Key B was held 800 ms, past the threshold, so its release queued a fire; key A is still
    // down.
    arb.release(0, kHoldKeyB, 1800); // one pending fire
    // clear drops queued fires and the down and fired flags, but keeps the entries and the live
    // flag.
    arb.clear();
    EXPECT_EQ(arb.pendingFires(), 0);
    EXPECT_EQ(arb.takeFires(5000), 0);
    EXPECT_EQ(arb.inputs().size(), 2u);
    const HoldArbiter::HoldInput *e = arb.find(0, kHoldKeyA);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->down);
    EXPECT_FALSE(e->fired);
    EXPECT_EQ(e->since, 1000u) << "the press time stays";
    EXPECT_TRUE(arb.live()) << "clear is not going not live";
    // The release of the key that was held when clearing is no tap.
    arb.release(0, kHoldKeyA, 1100);
    // Key A's entry is no longer down, so its release is treated like one without a press and
    // replays nothing.
    EXPECT_EQ(holdFramesSeen(arb, 0, kHoldKeyA, false, 2), "00");
}
