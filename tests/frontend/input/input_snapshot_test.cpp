// The hand-off of core input from the UI thread to the emulation thread:
// relative motion is delivered exactly once, everything else is the newest
// publication, the oldest untaken stamp wins and the counters count. The
// *Threads suite runs a publisher and a consumer at once.
#include "input/core_input.h"
#include "libretro/libretro.h"
#include "tests/frontend/input/input_fixture.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using cx::CoreInput;
using cx::InputSnapshot;

namespace {

// The emulation side's take, as the application's input-poll callback does.
CoreInput snapshotTake(InputSnapshot &snap, uint64_t *stamp = nullptr, uint64_t *publications = nullptr)
{
    // Holds the snapshot's own mutex across consumeLocked, which expects the caller to hold it;
    // the stamp and count are copied out only when asked for.
    CoreInput taken;
    uint64_t s, p;
    {
        std::lock_guard<std::mutex> lock(snap.mutex);
        p = snap.consumeLocked(taken, s);
    }
    if (stamp)
        *stamp = s;
    if (publications)
        *publications = p;
    return taken;
}

// A frame carrying only mouse motion: x,y on port 0 and x2,y2 on port 1.
CoreInput snapshotMotion(int x, int y, int x2 = 0, int y2 = 0)
{
    CoreInput in;
    in.addMouse(0, x, y, 0);
    in.addMouse(1, x2, y2, 0);
    return in;
}

}  // namespace

TEST(InputSnapshot, MotionPublishedTwiceIsDeliveredOnce)
{
    InputSnapshot snap;
    // Two publications with no take between them add their motion: 5+7=12 and -1-2=-3 on port 0,
    // 100+0 and 0-100 on port 1.
    snap.publish(snapshotMotion(5, -1, 100, 0), 0);
    snap.publish(snapshotMotion(7, -2, 0, -100), 0);
    CoreInput first = snapshotTake(snap);
    EXPECT_EQ(first.ports[0].mouseX, 12);
    EXPECT_EQ(first.ports[0].mouseY, -3);
    EXPECT_EQ(first.ports[1].mouseX, 100);
    EXPECT_EQ(first.ports[1].mouseY, -100);
    // No new publication came since the first take, so every port's motion is zero.
    CoreInput second = snapshotTake(snap);
    for (const CoreInput::PortState &p : second.ports) {
        EXPECT_EQ(p.mouseX, 0);
        EXPECT_EQ(p.mouseY, 0);
    }
    snap.publish(snapshotMotion(1, 1), 0);
    EXPECT_EQ(snapshotTake(snap).ports[0].mouseX, 1) << "motion after a take starts from zero";
}

TEST(InputSnapshot, EverythingButMotionIsTheNewestPublication)
{
    InputSnapshot snap;
    // busyFrame fills many fields; newer replaces them all except motion, which older carries into
    // the expected frame.
    CoreInput older = inputtest::busyFrame();
    snap.publish(older, 0);
    CoreInput newer;
    newer.addControls(0, cx::ctlBit(cx::Ctl::Pause));
    newer.setGun(1, 7, 8, false, 1);
    snap.publish(newer, 0);
    CoreInput taken = snapshotTake(snap);
    CoreInput expected = newer;
    expected.carryMotion(older);
    EXPECT_TRUE(inputtest::coreInputSame(taken, expected));
    // Pause alone reads back as mask 0x4 in the taken joypad state.
    EXPECT_EQ(taken.state(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK), 0x4);
    EXPECT_EQ(taken.state(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_LEFT), 0) << "buttons are replaced";

    // A take without a new publication sees the same frame, without motion.
    CoreInput again = snapshotTake(snap);
    // Expected without carryMotion: the motion went with the first take.
    expected = newer;
    EXPECT_TRUE(inputtest::coreInputSame(again, expected));
}

TEST(InputSnapshot, TheOldestUntakenStampWins)
{
    InputSnapshot snap;
    const CoreInput in;
    uint64_t stamp = 99;
    snap.publish(in, 0);
    snapshotTake(snap, &stamp);
    // Zero means no stamp is waiting; the 99 written beforehand shows the take overwrote it.
    EXPECT_EQ(stamp, 0u) << "no stamp waiting";
    snap.publish(in, 100);
    // A zero stamp does not clear the waiting 100, and the later 200 does not replace it.
    snap.publish(in, 0);
    snap.publish(in, 200);
    EXPECT_EQ(snap.stamp, 100u);
    snapshotTake(snap, &stamp);
    EXPECT_EQ(stamp, 100u);
    // Taking clears the waiting stamp to zero.
    EXPECT_EQ(snap.stamp, 0u);
    snapshotTake(snap, &stamp);
    EXPECT_EQ(stamp, 0u) << "a stamp is handed over once";
    snap.publish(in, 300);
    snapshotTake(snap, &stamp);
    EXPECT_EQ(stamp, 300u);
}

TEST(InputSnapshot, CountsPublicationsAndTakes)
{
    InputSnapshot snap;
    const CoreInput in;
    // publish returns the running count, starting at 1.
    EXPECT_EQ(snap.publish(in, 0), 1u);
    EXPECT_EQ(snap.publish(in, 0), 2u);
    uint64_t publications = 0;
    snapshotTake(snap, nullptr, &publications);
    EXPECT_EQ(publications, 2u);
    // A take reports the running total, so a take with no new publication still reports 2.
    snapshotTake(snap, nullptr, &publications);
    EXPECT_EQ(publications, 2u);
    // framesPolled counts takes, here the two above.
    EXPECT_EQ(snap.framesPolled, 2);
    EXPECT_EQ(snap.publish(in, 0), 3u);
    EXPECT_EQ(snap.publications, 3u);
}

TEST(InputSnapshot, ABeginFrameSnapshotHasTheGunsOffScreen)
{
    InputSnapshot snap;
    // A take before any publication sees a begun frame: light guns offscreen and no joypad bits.
    const CoreInput taken = snapshotTake(snap);
    EXPECT_EQ(taken.state(0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN), 1);
    EXPECT_EQ(taken.state(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK), 0);
}

// The UI thread publishes frames with motion while the emulation thread
// takes them; whatever the interleaving, the motion taken adds up to the
// motion published and every take sees one whole publication.
TEST(InputSnapshotThreads, MotionTakenAddsUpToMotionPublished)
{
    InputSnapshot snap;
    constexpr int kFrames = 20000;
    std::atomic<bool> published{false};
    int64_t sentX = 0, sentY = 0;
    int64_t framesReported = 0;

    bounded::Thread ui("the interface's publications", [&] {
        CoreInput in;
        // Stamps are i + 1, so every publication carries a non-zero stamp.
        for (int i = 0; i < kFrames; i++) {
            {
                // The publisher drains framesPolled under the mutex each iteration into
                // framesReported; the final check adds what is left over.
                std::lock_guard<std::mutex> lock(snap.mutex);
                framesReported += snap.framesPolled;
                snap.framesPolled = 0;
            }
            in.beginFrame();
            // dx runs -5..5 and dy -2..16, so a dropped or doubled take's motion would change the
            // sums.
            const int dx = (i % 11) - 5;
            const int dy = (i % 7) * 3 - 2;
            in.addMouse(0, dx, dy, 0);
            // Pad 1 gets the complement of pad 0, so in any whole publication the low 16 bits of
            // their xor are all ones.
            in.addRawPad(0, (uint16_t)i);
            in.addRawPad(1, (uint16_t)~i);
            snap.publish(in, (uint64_t)i + 1);
            sentX += dx;
            sentY += dy;
        }
        published = true;
    });

    int64_t takenX = 0, takenY = 0;
    int64_t takes = 0;
    int torn = 0;
    uint64_t lastPublications = 0;
    bool countsBack = false;
    auto takeOne = [&] {
        CoreInput frame;
        uint64_t stamp;
        uint64_t publications;
        {
            std::lock_guard<std::mutex> lock(snap.mutex);
            publications = snap.consumeLocked(frame, stamp);
        }
        takes++;
        takenX += frame.ports[0].mouseX;
        takenY += frame.ports[0].mouseY;
        // A take before the first publication sees zero on both pads, which is not a tear; the
        // publications check excludes that case.
        if (((frame.joypad[0] ^ frame.joypad[1]) & 0xFFFF) != 0xFFFF && publications != 0)
            torn++;
        // Counts reported by successive takes must never go back.
        if (publications < lastPublications)
            countsBack = true;
        lastPublications = publications;
    };
    const bounded::Deadline deadline;
    // The deadline ends the loop if the publisher stops finishing.
    while (!published.load() && !deadline.passed("the interface's publications"))
        takeOne();
    ui.join();
    takeOne(); // what the last publications left

    EXPECT_EQ(takenX, sentX);
    EXPECT_EQ(takenY, sentY);
    EXPECT_EQ(torn, 0) << "a take saw parts of two publications";
    EXPECT_FALSE(countsBack);
    EXPECT_EQ(lastPublications, (uint64_t)kFrames);
    // Every take bumps framesPolled once, whether the publisher drained it already or not, so the
    // two parts add up to the takes.
    EXPECT_EQ(framesReported + snap.framesPolled, takes);
}
