// The stepped memory search over a session on the fake debugger table (jobs
// run inline): where it starts, how it wraps, matches across two reads,
// case folding, the read size per step, failures and progress. And the
// change highlighter of the memory window.
#include "debug/debug_session.h"
#include "debug/memory_view_changes.h"
#include "debug/memory_view_search.h"

#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The largest read the fake core was asked for, the end of the furthest
// one, and how many.
uint32_t g_mvLargestPeek = 0;
// Kept 64-bit so the end of a read that reaches the top of the 32-bit address space is still
// recorded without wrapping to a small number.
uint64_t g_mvReadEnd = 0;
int g_mvPeeks = 0;
// Holds the fake table's own peek, so the measuring wrapper can forward to it; SetUp fills it
// before the table's entry is replaced.
int (*g_mvFakePeek)(uint32_t, uint8_t *, uint32_t) = nullptr;

// Records the request, then returns the fake core's own answer unchanged, so a failed read still
// reaches the search as a failure.
int MvMeasuringPeek(uint32_t address, uint8_t *out, uint32_t count)
{
    g_mvLargestPeek = std::max(g_mvLargestPeek, count);
    // The cast comes before the addition; adding in 32 bits would wrap a read ending at 4 GiB back
    // to a low end.
    g_mvReadEnd = std::max(g_mvReadEnd, (uint64_t)address + count);
    ++g_mvPeeks;
    return g_mvFakePeek(address, out, count);
}

class MemoryViewSearchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first, so the peek saved below is the fresh table's, not the wrapper
        // left in place by the previous test.
        fakedebug::reset();
        // Zeros: no accidental match of the needles below.
        std::fill(fakedebug::state().memory.begin(), fakedebug::state().memory.end(), 0);
        g_mvLargestPeek = 0;
        g_mvReadEnd = 0;
        g_mvPeeks = 0;
        // Saving must precede the swap on the next line; after the swap the table holds
        // MvMeasuringPeek, and forwarding to that would recurse forever.
        g_mvFakePeek = fakedebug::state().table.peek;
        fakedebug::state().table.peek = MvMeasuringPeek;
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
        // Counts the jobs the interface thread hands over; a job's own
        // session calls run inline, as on the emulation thread.
        session.callCoreHook = [this](std::function<void()> job) {
            if (jobDepth++ == 0)
                ++coreJobs;
            job();
            --jobDepth;
        };
    }
    void TearDown() override { fakedebug::reset(); }

    // Copies the text without its terminator; the address plus the text's length must stay inside
    // the fake memory.
    void Put(uint32_t address, const std::string &text)
    {
        memcpy(fakedebug::state().memory.data() + address, text.data(), text.size());
    }

    // Steps with the window's budget until done; the steps taken.
    static int Run(cx::memview::SearchJob &job, uint32_t budget = 4u << 20)
    {
        int steps = 0;
        while (!job.step(budget) && steps < 10000)
            ++steps;
        return steps + 1;
    }

    cx::DebugSession session;
    int coreJobs = 0;
    int jobDepth = 0;
};

// Covers $1000 up to and including $1FFF.
const cx_debug_region kMvSearchRegion = {"DRAM", 0x1000, 0x1000, CX_DEBUG_REGION_RAM, 0};

// The search looks only at starts after the given address, so a match exactly at the start is
// reached only after wrapping to the region's base; a start outside the region, or on its last
// byte with nothing after it, searches from the base.
TEST_F(MemoryViewSearchTest, BeginsAfterTheStartAndWrapsToTheBase)
{
    Put(0x1100, "CORV");
    Put(0x1800, "CORV");
    struct {
        uint32_t start;
        uint32_t found;
    } cases[] = {
        {0x1100, 0x1800}, // the match at the start comes only after wrapping
        {0x1800, 0x1100},
        {0x10FF, 0x1100},
        {0x1801, 0x1100},
        {0x0000, 0x1100}, // below the region: from its base
        {0x1FFF, 0x1100}, // its last byte: from its base
        {0x5000, 0x1100},
    };
    // A fresh job for each case; the memory holds both matches throughout the loop.
    for (const auto &c : cases) {
        cx::memview::SearchJob job(session, kMvSearchRegion, c.start, cx::memview::textNeedle("CORV"), false);
        Run(job);
        EXPECT_TRUE(job.found) << std::hex << c.start;
        EXPECT_FALSE(job.failed);
        EXPECT_EQ(job.foundAddress, c.found) << std::hex << c.start;
        EXPECT_EQ(job.progress(), 1.0);
    }

    // Only the match at the start itself is left, so the search has to wrap all the way round
    // before it reaches $1100 again.
    Put(0x1800, "----");
    cx::memview::SearchJob alone(session, kMvSearchRegion, 0x1100, cx::memview::textNeedle("CORV"), false);
    Run(alone);
    EXPECT_TRUE(alone.found);
    EXPECT_EQ(alone.foundAddress, 0x1100u) << "found again after wrapping";
}

TEST_F(MemoryViewSearchTest, MatchesEndWithinTheRegion)
{
    // The second Put overwrites "IL", leaving "TAXY" in $1FFC-$1FFF; $1FFC is the last start a
    // four-byte needle can use, because $2000 - 4 = $1FFC.
    Put(0x1FFC, "TAIL");
    Put(0x1FFE, "XY");
    cx::memview::SearchJob tail(session, kMvSearchRegion, 0x1000, cx::memview::textNeedle("TAXY"), false);
    Run(tail);
    EXPECT_TRUE(tail.found);
    EXPECT_EQ(tail.foundAddress, 0x1FFCu) << "the region's last four bytes";

    // "XYZ" would need $1FFE-$2000, one byte past the end; the Z lies in memory that must never be
    // read.
    Put(0x2000, "Z");
    cx::memview::SearchJob past(session, kMvSearchRegion, 0x1000, cx::memview::textNeedle("XYZ"), false);
    Run(past);
    EXPECT_TRUE(past.done);
    EXPECT_FALSE(past.found) << "a match running past the region's end does not count";
    EXPECT_FALSE(past.failed);
    EXPECT_EQ(g_mvReadEnd, 0x2000u) << "nothing past the region is read";
}

TEST_F(MemoryViewSearchTest, ChunksOverlapSoAMatchAcrossTwoReadsIsFound)
{
    // Base 0 and 2 MiB; a start on the last byte, $1FFFFF, has nothing after it, so the cursor
    // begins at the base.
    const cx_debug_region dram = {"DRAM", 0, 0x200000, CX_DEBUG_REGION_RAM, 0};
    // Begins among the first read's starts and ends beyond its 65,536 bytes.
    const uint32_t across = 0x10000 - 3;
    Put(across, "NEEDLE");
    cx::memview::SearchJob job(session, dram, 0x1FFFFF, cx::memview::textNeedle("NEEDLE"), false);
    EXPECT_EQ(job.cursor, 0u) << "from the base";
    // A budget of $20000 lets one step cover more than one chunk, so finding the match in the
    // first read ends the step early.
    EXPECT_TRUE(job.step(0x20000));
    EXPECT_TRUE(job.found);
    EXPECT_EQ(job.foundAddress, across);
    EXPECT_EQ(g_mvPeeks, 1);
    EXPECT_EQ(g_mvLargestPeek, 65536u + 6 - 1) << "the read takes the needle's overlap";

    // The second read's first start.
    Put(across, "------");
    Put(0x10000, "NEEDLE");
    cx::memview::SearchJob next(session, dram, 0x1FFFFF, cx::memview::textNeedle("NEEDLE"), false);
    EXPECT_TRUE(next.step(0x20000));
    EXPECT_EQ(next.foundAddress, 0x10000u);
    EXPECT_EQ(g_mvPeeks, 3);
}

TEST_F(MemoryViewSearchTest, AStepReadsAtMostAChunkPlusTheOverlapAndHonoursTheBudget)
{
    const cx_debug_region dram = {"DRAM", 0, 0x200000, CX_DEBUG_REGION_RAM, 0};
    cx::memview::SearchJob job(session, dram, 0x1FFFFF, cx::memview::textNeedle("absent!"), false);
    // Starts number the region size minus the needle length plus one: 2,097,152 - 7 + 1 =
    // 2,097,146.
    EXPECT_EQ(job.total, 0x200000u - 7 + 1);
    EXPECT_EQ(job.progress(), 0.0);
    EXPECT_FALSE(job.step(1000));
    EXPECT_EQ(job.scanned, 1000u);
    // A budget of 1000 starts reads 1000 + 7 - 1 = 1006 bytes, so the last start still sees the
    // whole needle.
    EXPECT_EQ(g_mvLargestPeek, 1000u + 6);
    EXPECT_EQ(coreJobs, 1) << "one core job a step";
    double last = job.progress();
    EXPECT_GT(last, 0.0);
    int steps = 0;
    // After the first step 2,096,146 starts remain; one step of 1 MiB leaves 1,047,570, which the
    // next step finishes, so the loop body runs once.
    while (!job.step(1u << 20)) {
        EXPECT_GT(job.progress(), last);
        last = job.progress();
        ++steps;
    }
    EXPECT_EQ(steps, 1) << "2 MiB in steps of 1 MiB";
    EXPECT_TRUE(job.done);
    EXPECT_FALSE(job.found);
    EXPECT_EQ(job.scanned, job.total);
    EXPECT_EQ(job.progress(), 1.0);
    // Even a step with a 1 MiB budget reads no more than 65,536 starts plus the overlap at a time.
    EXPECT_EQ(g_mvLargestPeek, 65536u + 6);
    const int jobs = coreJobs;
    // A finished job reports true again from step without handing anything to the core.
    EXPECT_TRUE(job.step(1000));
    EXPECT_EQ(coreJobs, jobs) << "a done job asks the core nothing";
}

TEST_F(MemoryViewSearchTest, IgnoringCaseFoldsAsciiLettersOnly)
{
    // The memory holds "Aa" at $1401 but never "aA", so only the folding search finds it.
    Put(0x1400, "xAaz");
    // 0xC1 and 0xE1 differ by 0x20, as 'A' and 'a' do, so folding them too would make the high
    // needle below match at $1600.
    const uint8_t folded[] = {0xC1, 0xE1}; // not ASCII letters
    memcpy(fakedebug::state().memory.data() + 0x1600, folded, 2);

    cx::memview::SearchJob exact(session, kMvSearchRegion, 0x1000, cx::memview::textNeedle("aA"), false);
    Run(exact);
    EXPECT_FALSE(exact.found);
    cx::memview::SearchJob folding(session, kMvSearchRegion, 0x1000, cx::memview::textNeedle("aA"), true);
    // The folding job keeps its needle in lower case, so "aA" is stored as "aa".
    EXPECT_EQ(folding.needle, (std::vector<uint8_t>{'a', 'a'}));
    Run(folding);
    EXPECT_TRUE(folding.found);
    EXPECT_EQ(folding.foundAddress, 0x1401u);
    cx::memview::SearchJob high(session, kMvSearchRegion, 0x1000, {0xE1, 0xE1}, true);
    Run(high);
    EXPECT_FALSE(high.found) << "bytes above $7F are not folded";

    EXPECT_TRUE(folding.matchAt(reinterpret_cast<const uint8_t *>("AA")));
    EXPECT_FALSE(exact.matchAt(reinterpret_cast<const uint8_t *>("AA")));
    // matchAt compares only the needle's length; the trailing 'b' is never looked at.
    EXPECT_TRUE(exact.matchAt(reinterpret_cast<const uint8_t *>("aAb")));
}

TEST_F(MemoryViewSearchTest, EmptyOrOversizedNeedlesFinishAtOnce)
{
    // A four-byte region: a five-byte needle has no start at all, and the job is finished in its
    // constructor.
    const cx_debug_region tiny = {"tiny", 0x1000, 4, CX_DEBUG_REGION_RAM, 0};
    cx::memview::SearchJob longer(session, tiny, 0x1000, cx::memview::textNeedle("FIVE!"), false);
    EXPECT_TRUE(longer.done);
    EXPECT_FALSE(longer.found);
    EXPECT_FALSE(longer.failed);
    EXPECT_EQ(longer.progress(), 1.0);
    EXPECT_TRUE(longer.step(100));
    cx::memview::SearchJob empty(session, tiny, 0x1000, {}, false);
    EXPECT_TRUE(empty.done);
    EXPECT_FALSE(empty.found);
    // Neither job read memory or handed anything to the core.
    EXPECT_EQ(g_mvPeeks, 0);
    EXPECT_EQ(coreJobs, 0);

    Put(0x1000, "FOUR");
    // The only start is $1000; beginning after $1002 leaves no start before the end, so the search
    // wraps to the base.
    cx::memview::SearchJob exact(session, tiny, 0x1002, cx::memview::textNeedle("FOUR"), false);
    Run(exact);
    EXPECT_TRUE(exact.found) << "a needle as long as the region";
    EXPECT_EQ(exact.foundAddress, 0x1000u);
}

// A read the fake core refuses ends the search as failed rather than as not found, and progress
// still shows 1.0.
TEST_F(MemoryViewSearchTest, AFailedReadEndsTheJob)
{
    // Runs past the fake core's 2 MiB of memory.
    const cx_debug_region beyond = {"beyond", 0x1F0000, 0x20000, CX_DEBUG_REGION_RAM, 0};
    cx::memview::SearchJob job(session, beyond, 0x1F0000, cx::memview::textNeedle("nowhere"), false);
    Run(job);
    EXPECT_TRUE(job.done);
    EXPECT_TRUE(job.failed);
    EXPECT_FALSE(job.found);
    EXPECT_EQ(job.progress(), 1.0);
}

TEST(MemoryViewChanges, ChangesShowForTheHoldCountAndOnlyOnNewUpdates)
{
    cx::memview::ChangeTracker tracker;
    // The number of updates for which a change stays shown, counting the update that finds it.
    EXPECT_EQ(tracker.holdCount, 8u);
    std::vector<uint8_t> bytes = {1, 2, 3, 4};
    tracker.update(0x100, bytes.data(), 4, true);
    for (uint32_t a = 0x100; a < 0x104; ++a)
        EXPECT_FALSE(tracker.changed(a)) << "the first update marks nothing";

    // This update is not new, so it neither marks 0x101 nor replaces the reference; the following
    // new update compares against {1, 2, 3, 4} and marks it.
    bytes[1] = 20;
    tracker.update(0x100, bytes.data(), 4, false);
    EXPECT_FALSE(tracker.changed(0x101)) << "an update that is not new marks nothing";
    EXPECT_EQ(tracker.bytes[1], 2) << "and keeps the old bytes as the reference";

    tracker.update(0x100, bytes.data(), 4, true);
    EXPECT_TRUE(tracker.changed(0x101));
    EXPECT_FALSE(tracker.changed(0x100));
    // The bytes stay the same from here on, so no update marks 0x101 again; the first mark lasts
    // through these seven updates.
    for (int i = 1; i < 8; ++i) {
        tracker.update(0x100, bytes.data(), 4, true);
        EXPECT_TRUE(tracker.changed(0x101)) << "still shown " << i << " updates later";
    }
    // The eighth update after the one that marked the byte clears it.
    tracker.update(0x100, bytes.data(), 4, true);
    EXPECT_FALSE(tracker.changed(0x101)) << "gone after eight updates";
    EXPECT_FALSE(tracker.changed(0x0FF));
    EXPECT_FALSE(tracker.changed(0x104));
}

// The tracker keys bytes and marks by address, so moving the window keeps what both windows show
// and drops the rest.
TEST(MemoryViewChanges, AMovedWindowKeepsMarksOfBytesItStillShows)
{
    cx::memview::ChangeTracker tracker;
    std::vector<uint8_t> first = {1, 2, 3, 4};
    tracker.update(0x100, first.data(), 4, true);
    first[3] = 40;
    tracker.update(0x100, first.data(), 4, true);
    ASSERT_TRUE(tracker.changed(0x103));

    // The window moves two bytes on; $104 and $105 were not seen before.
    std::vector<uint8_t> moved = {3, 40, 9, 9};
    // A move that is not a new update: the mark on $103 is carried over, and $104 and $105 only
    // gain reference bytes.
    tracker.update(0x102, moved.data(), 4, false);
    EXPECT_TRUE(tracker.changed(0x103)) << "the mark moves with its byte";
    EXPECT_FALSE(tracker.changed(0x104)) << "bytes outside the old window start unmarked";
    EXPECT_FALSE(tracker.changed(0x101)) << "outside the new window";
    moved[0] = 30;
    // $102 changes from 3 to 30 and is marked; $105 has held 9 since it first came into view, so
    // it stays unmarked.
    tracker.update(0x102, moved.data(), 4, true);
    EXPECT_TRUE(tracker.changed(0x102));
    EXPECT_FALSE(tracker.changed(0x105));

    // The counter survives a reset, while bytes and marks are cleared.
    const uint32_t counter = tracker.updateCounter;
    tracker.reset();
    EXPECT_EQ(tracker.updateCounter, counter) << "reset keeps the counter";
    EXPECT_TRUE(tracker.bytes.empty());
    EXPECT_FALSE(tracker.changed(0x102));
    moved[0] = 31;
    // With no reference left after the reset, this update only takes one, so $102 is not marked
    // although its value changed.
    tracker.update(0x102, moved.data(), 4, true);
    EXPECT_FALSE(tracker.changed(0x102)) << "the first update after a reset marks nothing";
}

}  // namespace
