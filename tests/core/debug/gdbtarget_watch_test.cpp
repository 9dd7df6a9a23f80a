// The watchpoint: its range and kinds, the halt a hit arms, and its
// arguments.
#include "tests/core/debug/debug_target_fixture.h"

namespace {

using debugtest::DebugTargetTest;
using debugtest::RunFakeLoop;
using debughost::RecordingHost;

// Watching $1000 for 2 bytes covers $1000-$1001. An access of size n at address a hits when a to
// a+n-1 overlaps that range, after a is cut to 24 bits.
TEST_F(DebugTargetTest, WatchHitsAccessesThatOverlapItsRange)
{
    RecordingHost host;
    host.Attach();
    ASSERT_EQ(GDBTargetWatchSet(0x1000, 2, 3), 0);
    EXPECT_TRUE(bpmActive);
    EXPECT_EQ(bpmAddress1, 0x1000u);
    struct Case { uint32_t address, size; int isWrite; bool hit; };
    // Worked cases: $0FFD size 4 spans $0FFD-$1000 and touches $1000, while $0FFC size 4 stops at
    // $0FFF. $FF001000 cuts to $001000 and hits; $01000FFF cuts to $000FFF and misses.
    const Case cases[] = {
        {0x1001, 2, 1, true},       // a word over the last watched byte
        {0x0FFE, 2, 0, false},      // ends at $0FFF
        {0x0FFF, 2, 0, true},
        {0x0FFC, 4, 1, false},
        {0x0FFD, 4, 1, true},
        {0x1002, 1, 0, false},
        {0xFF001000, 1, 0, true},   // 24-bit bus addresses
        {0x01000FFF, 1, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " size " << c.size);
        // Reset before each access so that a kind left over from an earlier hit cannot pass the
        // check on a miss.
        gdbWatchHitKind = 0;
        EXPECT_EQ(GDBMemWatchHit(c.address, c.size, c.isWrite), c.hit ? 1 : 0);
        // A hit records kind 1 for a write access and 2 for a read.
        EXPECT_EQ(gdbWatchHitKind, c.hit ? (c.isWrite ? 1u : 2u) : 0u);
        if (c.hit) {
            // The recorded address is the access's own start cut to 24 bits, not the watch's
            // start, so $0FFF reports $0FFF.
            EXPECT_EQ(gdbWatchHitAddr, c.address & 0xFFFFFF);
        }
    }
}

TEST_F(DebugTargetTest, WatchKindsMergeAndASecondAddressIsRefused)
{
    RecordingHost host;
    host.Attach();
    // A read-only watch ignores writes. Setting the same address again ORs the new kind in rather
    // than replacing it, which gives mask 3.
    ASSERT_EQ(GDBTargetWatchSet(0x1000, 1, GDB_WATCH_READ), 0);
    EXPECT_EQ(GDBMemWatchHit(0x1000, 1, 1), 0) << "writes not watched yet";
    EXPECT_EQ(GDBMemWatchHit(0x1000, 1, 0), 1);
    ASSERT_EQ(GDBTargetWatchSet(0x1000, 1, GDB_WATCH_WRITE), 0);
    EXPECT_EQ(gdbWatchKindMask, 3u);
    EXPECT_EQ(GDBMemWatchHit(0x1000, 1, 1), 1);
    // Only one watch address exists: a second address returns -2 and leaves the first watch and
    // its comparator in place.
    EXPECT_EQ(GDBTargetWatchSet(0x2000, 1, 3), -2);
    EXPECT_EQ(gdbWatchAddr, 0x1000u);
    EXPECT_EQ(bpmAddress1, 0x1000u);
    // Clearing turns off the comparator, the armed halt and the kinds, so a new address is then
    // accepted.
    GDBTargetWatchClear();
    EXPECT_FALSE(bpmActive);
    EXPECT_FALSE(gdbWatchArmed);
    EXPECT_EQ(gdbWatchKindMask, 0u);
    EXPECT_EQ(GDBMemWatchHit(0x1000, 1, 1), 0);
    EXPECT_EQ(GDBTargetWatchSet(0x2000, 1, 3), 0) << "free again";
}

TEST_F(DebugTargetTest, BadWatchArgumentsAreRefusedAndChangeNothing)
{
    struct Case { uint32_t address, length, kind; int result; };
    // Refused: kinds with neither read nor write (0, 4), zero length, a start past 24 bits, a
    // range running past $FFFFFF, or one longer than the space. Accepted: the last byte alone, and
    // the whole space with kind 7.
    const Case cases[] = {
        {0x1000, 1, 0, -1},          {0x1000, 1, 4, -1},         {0x1000, 0, 3, -1},
        {0x1000000, 1, 3, -1},       {0xFFFFFF, 2, 3, -1},       {0x000000, 0x1000001, 3, -1},
        {0xFFFFFF, 1, 3, 0},         {0x000000, 0x1000000, 7, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " " << c.length << " " << c.kind);
        // Closing between cases means each starts with no watch, so an earlier success cannot turn
        // a later set into a merge or a -2.
        GDBTargetClose();
        EXPECT_EQ(GDBTargetWatchSet(c.address, c.length, c.kind), c.result);
        EXPECT_EQ(bpmActive, c.result == 0);
        EXPECT_EQ(gdbTablesReady, c.result == 0);
        if (c.result == 0) {
            EXPECT_EQ(gdbWatchKindMask, 3u) << "bits beyond 1 and 2 are dropped";
        }
    }
}

// A hit halts the 68000 before its next instruction, once however many
// accesses of the instruction hit, and reports the watch address.
TEST_F(DebugTargetTest, WatchHitHaltsThe68000BeforeItsNextInstruction)
{
    RecordingHost host;
    host.Attach();
    ASSERT_EQ(GDBTargetWatchSet(0x2000, 4, GDB_WATCH_WRITE), 0);
    // Two word writes of one instruction, at $2000 and $2002, both fall in the 4-byte watch.
    GDBMemWatchHit(0x2000, 2, 1);  // an instruction writing both words
    GDBMemWatchHit(0x2002, 2, 1);
    EXPECT_TRUE(host.calls.empty()) << "nothing halts inside the access";
    RunFakeLoop(0, {0x802010, 0x802012});
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].target, 0);
    EXPECT_EQ(host.calls[0].pc, 0x2000u);
    EXPECT_EQ(host.calls[0].reason, GDB_REASON_WATCH);
    EXPECT_TRUE(bpmActive) << "the watchpoint stays armed";
    const fakefe::LogLine *line = fe.FindLog("[GDB] halt: ");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text, "[GDB] halt: target=0 reason=1 pc=$002000\n");
}

TEST_F(DebugTargetTest, WatchHitWithNothingListeningArmsNoHalt)
{
    ASSERT_EQ(GDBTargetWatchSet(0x2000, 2, 3), 0);
    GDBTargetHaltNext(0);
    // With no host attached, a hit still returns 1 and records $2000, but no halt is armed and the
    // halt queued by GDBTargetHaltNext is cleared.
    EXPECT_EQ(GDBMemWatchHit(0x2000, 1, 0), 1);
    EXPECT_EQ(gdbWatchHitAddr, 0x2000u);
    EXPECT_EQ(gdbArmed68K, 0) << "the pending halt is dropped as a halt would drop it";
    EXPECT_EQ(gdbBp[0].haltNextPending, 0u);
}

}  // namespace
