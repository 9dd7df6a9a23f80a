// The view slots on one thread: ids, request changes, staleness by serial
// and epoch, and what each kind of slot is filled with from the fake table.
#include "debug/debug_views.h"

#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

cx::ViewRequest viewRequest(uint8_t kind, uint32_t address = 0, uint32_t length = 0, uint32_t target = 0,
                            uint32_t rows = 0, uint32_t since = 0)
{
    cx::ViewRequest r;
    r.kind = kind;
    r.address = address;
    r.length = length;
    r.target = target;
    r.rows = rows;
    r.since = since;
    return r;
}

class DebugViewsTest : public testing::Test
{
protected:
    // Resetting before and after each test keeps fake memory, table slots, answers and hooks such
    // as onPeek from leaking into the next test.
    void SetUp() override { fakedebug::reset(); }
    void TearDown() override { fakedebug::reset(); }

    // The slot's buffer after one fill for serial 1.
    cx::ViewBuffer Filled(const cx::ViewRequest &request)
    {
        // Id 0 asks for a fresh slot, so every call adds one more slot to views. Slots added
        // earlier were already filled for serial 1, so this fill writes only the new one, even
        // after the test edits fake state between calls.
        const uint32_t id = views.set(0, request);
        views.fill(table(), 1);
        cx::ViewBuffer out;
        // EXPECT rather than ASSERT because the helper returns a value. If the read fails, the
        // caller gets a default buffer and its own checks fail.
        EXPECT_TRUE(views.read(id, out));
        return out;
    }
    // Points into the fake state that SetUp resets, so a test that nulls or resizes table slots
    // changes what fill sees.
    const cx_debug_iface *table() { return &fakedebug::state().table; }

    cx::DebugViews views;
};

TEST_F(DebugViewsTest, IdsComeInOrderAndFollowAnIdChosenByTheCaller)
{
    const cx::ViewRequest r = viewRequest(0, 0, 16);
    // A fresh DebugViews hands out ids from 1. An explicit id 7 makes the next free id 8, and the
    // explicit 3 is kept as given.
    EXPECT_EQ(views.set(0, r), 1u);
    EXPECT_EQ(views.set(0, r), 2u);

    cx::DebugViews fresh;
    EXPECT_EQ(fresh.set(7, r), 7u);
    EXPECT_EQ(fresh.set(0, r), 8u);
    EXPECT_EQ(fresh.set(3, r), 3u);
    EXPECT_EQ(fresh.set(0, r), 9u) << "a lower id does not move the next one back";
    EXPECT_EQ(fresh.count(), 4u);
    // Clearing an id that was never set (42) does nothing, so only the clear of 3 lowers the count
    // from 4 to 3.
    fresh.clear(3);
    fresh.clear(42);
    EXPECT_EQ(fresh.count(), 3u);
    cx::ViewBuffer out;
    EXPECT_FALSE(fresh.read(3, out));
    EXPECT_EQ(fresh.serialOf(3), 0u);
}

TEST_F(DebugViewsTest, AnEqualRequestKeepsTheBufferAndAChangedOneResetsIt)
{
    const uint32_t id = views.set(0, viewRequest(0, 0x100, 16));
    cx::ViewBuffer out;
    EXPECT_FALSE(views.read(id, out)) << "never filled";
    // fill returns how many slots it wrote, and serialOf then reports the serial passed to that
    // fill.
    EXPECT_EQ(views.fill(table(), 5), 1);
    EXPECT_EQ(views.serialOf(id), 5u);

    EXPECT_EQ(views.set(id, viewRequest(0, 0x100, 16)), id);
    EXPECT_TRUE(views.read(id, out));
    EXPECT_EQ(out.length, 16u);

    // Changing length from 16 to 32 drops the buffer and resets serialOf to 0. pending(5) turns
    // true again although serial 5 was already filled.
    views.set(id, viewRequest(0, 0x100, 32));
    EXPECT_FALSE(views.read(id, out));
    EXPECT_EQ(views.serialOf(id), 0u);
    EXPECT_TRUE(views.pending(5));
    EXPECT_EQ(views.fill(table(), 5), 1);
    ASSERT_TRUE(views.read(id, out));
    EXPECT_EQ(out.bytes.size(), 32u);
}

TEST_F(DebugViewsTest, RequestsAreClampedToTheirLimits)
{
    const cx::ViewBuffer range = Filled(viewRequest(0, 0, 100000));
    // 100000 is cut to the 65536-byte limit, and the byte vector has that size too.
    EXPECT_EQ(range.length, 65536u);
    EXPECT_EQ(range.bytes.size(), 65536u);
    fakedebug::state().lines[0x100] = {"nop", 2};
    // A line request of 600 rows is cut to 512. Every row gets an entry even though the fake
    // decodes only the first address.
    const cx::ViewBuffer lines = Filled(viewRequest(3, 0x100, 0, 1, 600));
    EXPECT_EQ(lines.rows, 512u);
    EXPECT_EQ(lines.lines.size(), 512u);
}

TEST_F(DebugViewsTest, ANewEpochHidesEveryBufferUntilTheNextFill)
{
    const uint32_t a = views.set(0, viewRequest(0, 0, 8));
    const uint32_t b = views.set(0, viewRequest(2, 0, 0, 1));
    EXPECT_TRUE(views.pending(1));
    // Both slots are stale for serial 1 and both are written, so pending checks each slot's serial
    // against the one given.
    EXPECT_EQ(views.fill(table(), 1), 2);
    EXPECT_FALSE(views.pending(1));
    EXPECT_TRUE(views.pending(2)) << "another serial";
    EXPECT_EQ(views.fill(table(), 1), 0) << "nothing stale";

    const uint64_t epoch = views.epoch();
    // bumpEpoch adds exactly one. Each buffer written under the old epoch then reads as absent and
    // counts as pending again, even for a serial it already holds.
    views.bumpEpoch();
    EXPECT_EQ(views.epoch(), epoch + 1);
    cx::ViewBuffer out;
    EXPECT_FALSE(views.read(a, out));
    EXPECT_FALSE(views.read(b, out));
    EXPECT_TRUE(views.pending(1));
    EXPECT_EQ(views.fill(table(), 1), 2);
    EXPECT_TRUE(views.read(a, out));
    EXPECT_EQ(out.epoch, epoch + 1);
    EXPECT_FALSE(views.pending(1));
}

TEST_F(DebugViewsTest, ARangeIsReadFromTheBusAndAFailedPeekLeavesNoBytes)
{
    fakedebug::State &fake = fakedebug::state();
    // The buffer's frame is taken from the table's frame slot at fill time.
    fake.frame = 99;
    const cx::ViewBuffer range = Filled(viewRequest(0, 0x1000, 256));
    EXPECT_TRUE(range.ok);
    EXPECT_EQ(range.frame, 99u);
    EXPECT_EQ(range.serial, 1u);
    EXPECT_EQ(range.kind, 0);
    EXPECT_EQ(range.address, 0x1000u);
    ASSERT_EQ(range.bytes.size(), 256u);
    EXPECT_TRUE(std::equal(range.bytes.begin(), range.bytes.end(), fake.memory.begin() + 0x1000));

    // 0x1FFFF0 plus 32 runs past the end of the fake's two-mebibyte memory, so the peek fails. The
    // slot is still written, with ok false and no bytes.
    const cx::ViewBuffer outside = Filled(viewRequest(0, 0x1FFFF0, 32));
    EXPECT_FALSE(outside.ok);
    EXPECT_TRUE(outside.bytes.empty());
}

TEST_F(DebugViewsTest, AnEmptyRangeIsFilledAsNotOkAndNoLongerPending)
{
    // A zero length is written as not ok without calling peek at all (peekCalls stays 0), and it
    // stops being pending.
    const uint32_t id = views.set(0, viewRequest(0, 0x1000, 0));
    EXPECT_EQ(views.fill(table(), 3), 1);
    cx::ViewBuffer out;
    ASSERT_TRUE(views.read(id, out));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_FALSE(views.pending(3));
    EXPECT_EQ(fakedebug::state().peekCalls.load(), 0);
}

TEST_F(DebugViewsTest, WholeMainRamIsAlwaysTwoMebibytesFromAddressZero)
{
    fakedebug::State &fake = fakedebug::state();
    // Kind 1 ignores the request's 0x1234 and 16 and always returns all 0x200000 bytes from
    // address zero.
    const cx::ViewBuffer ram = Filled(viewRequest(1, 0x1234, 16));
    EXPECT_TRUE(ram.ok);
    ASSERT_EQ(ram.bytes.size(), 0x200000u);
    EXPECT_EQ(ram.bytes, fake.memory);

    // Readers may share the buffer instead of copying it.
    const uint32_t id = views.set(0, viewRequest(1));
    views.fill(table(), 1);
    std::shared_ptr<const cx::ViewBuffer> first, second;
    // Reading into a shared_ptr hands both readers the same object, so a large buffer is not
    // copied per reader.
    ASSERT_TRUE(views.read(id, first));
    ASSERT_TRUE(views.read(id, second));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->bytes, fake.memory);
}

TEST_F(DebugViewsTest, RegistersAreOkOnlyWhenTheTableAnswersOne)
{
    fakedebug::State &fake = fakedebug::state();
    fake.regs[2].riscPc = 0xF1B010;
    // The requested target (2) is echoed in the buffer, and register values come from that
    // target's entry in the fake.
    const cx::ViewBuffer dsp = Filled(viewRequest(2, 0, 0, 2));
    EXPECT_TRUE(dsp.ok);
    EXPECT_EQ(dsp.regs.riscPc, 0xF1B010u);
    EXPECT_EQ(dsp.target, 2u);
    // Any answer other than 1, here 2, fills the slot with ok false.
    fake.regsAnswer = 2;
    EXPECT_FALSE(Filled(viewRequest(2, 0, 0, 2)).ok);
}

TEST_F(DebugViewsTest, TheBlitterLogGivesTheWantedLaunchesAndCountsTheLostOnes)
{
    fakedebug::State &fake = fakedebug::state();
    // Head 1100 means launches 0 to 1099 exist. Since 1000 gives 100 records. Since 10 gives only
    // the last 256, first seq 1100-256=844, with 844-10=834 missed. Since 1100, or any value past
    // the head, gives nothing and misses nothing.
    fake.blitHead = 1100;
    const struct {
        uint32_t since;
        size_t records;
        uint32_t first;
        uint32_t missed;
    } cases[] = {{1000, 100, 1000, 0}, {10, 256, 844, 834}, {1100, 0, 0, 0}, {1200, 0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.since);
        const cx::ViewBuffer log = Filled(viewRequest(5, 0, 0, 0, 0, c.since));
        EXPECT_TRUE(log.ok);
        EXPECT_EQ(log.blitHead, 1100u);
        ASSERT_EQ(log.blits.size(), c.records);
        EXPECT_EQ(log.missed, c.missed);
        if (c.records) {
            EXPECT_EQ(log.blits.front().seq, c.first);
            EXPECT_EQ(log.blits.back().seq, 1099u);
        }
    }
    // Launches the ring refuses count as missed.
    fake.blitsRefused = {1050, 1051};
    // From 1000, two of the 100 launches are refused, leaving 98 records and 2 missed.
    const cx::ViewBuffer holes = Filled(viewRequest(5, 0, 0, 0, 0, 1000));
    EXPECT_EQ(holes.blits.size(), 98u);
    EXPECT_EQ(holes.missed, 2u);
    // A short log: everything since launch 0 is still there.
    fake.blitHead = 100;
    const cx::ViewBuffer young = Filled(viewRequest(5, 0, 0, 0, 0, 0));
    EXPECT_EQ(young.blits.size(), 100u);
    EXPECT_EQ(young.missed, 0u);
}

TEST_F(DebugViewsTest, TheObjectSnapshotKeepsTheCoresCount)
{
    fakedebug::State &fake = fakedebug::state();
    // With the fake's default answer, the count is kept as -1 and ops is empty, yet the buffer is
    // ok.
    const cx::ViewBuffer none = Filled(viewRequest(4));
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.opCount, -1);
    EXPECT_TRUE(none.ops.empty());

    // An answer of 2 copies two entries and the reported line.
    fake.opAnswer = 2;
    fake.ops.resize(2);
    fake.ops[1].type = 3;
    fake.opLine = 120;
    const cx::ViewBuffer two = Filled(viewRequest(4));
    EXPECT_EQ(two.opCount, 2);
    EXPECT_EQ(two.opLine, 120u);
    ASSERT_EQ(two.ops.size(), 2u);
    EXPECT_EQ(two.ops[1].type, 3u);
}

TEST_F(DebugViewsTest, DisassemblyFallsBackToTheRiscLinesOfTheTable)
{
    fakedebug::State &fake = fakedebug::state();
    // With no disassembler installed, target 0 is not served and the slot is filled as not ok.
    EXPECT_FALSE(Filled(viewRequest(3, 0x802000, 0, 0, 4)).ok) << "no 68000 lines without the CPU view";

    const uint32_t base = 0x3000;
    fake.memory[base] = 0x12;
    fake.memory[base + 1] = 0x34;
    fake.memory[base + 2] = 0x56;
    fake.memory[base + 3] = 0x78;
    fake.memory[base + 4] = 0x9A;
    fake.memory[base + 5] = 0xBC;
    fake.lines[base] = {"movei #$5678,r20", 6};
    // base + 6 cannot be decoded.
    fake.lines[base + 8] = {"nop", 2};
    fake.lines[base + 10] = {"odd", 9}; // an impossible length counts as 2
    // Row 0 takes 6 bytes, shown as big-endian 16-bit words. The undecodable row at base+6 has
    // length 0 and empty text but still moves on by 2, so the next rows fall at base+8, base+10
    // and base+12.
    const cx::ViewBuffer gpu = Filled(viewRequest(3, base, 0, 1, 5));
    EXPECT_TRUE(gpu.ok);
    ASSERT_EQ(gpu.lines.size(), 5u);
    EXPECT_EQ(gpu.lines[0].addr, base);
    EXPECT_EQ(gpu.lines[0].len, 6u);
    EXPECT_EQ(gpu.lines[0].text, "movei #$5678,r20");
    EXPECT_EQ(gpu.lines[0].bytes, "1234 5678 9ABC");
    EXPECT_EQ(gpu.lines[1].addr, base + 6);
    EXPECT_EQ(gpu.lines[1].len, 0u);
    EXPECT_EQ(gpu.lines[1].text, "");
    EXPECT_EQ(gpu.lines[1].bytes, "");
    EXPECT_EQ(gpu.lines[2].addr, base + 8);
    EXPECT_EQ(gpu.lines[3].addr, base + 10);
    EXPECT_EQ(gpu.lines[3].len, 2u);
    EXPECT_EQ(gpu.lines[4].addr, base + 12);

    // Zero rows is kept as zero rather than raised, giving an ok buffer with no lines.
    const cx::ViewBuffer empty = Filled(viewRequest(3, base, 0, 2, 0));
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.lines.empty());
}

TEST_F(DebugViewsTest, AnInstalledDisassemblerServesEveryTarget)
{
    // seenTarget starts at 99 so that seeing 0 proves the callback ran for the 68000 target.
    uint32_t seenTarget = 99, seenAddress = 0, seenRows = 0;
    views.setDisasm([&](const cx_debug_iface *, uint32_t target, uint32_t address, uint32_t rows) {
        seenTarget = target;
        seenAddress = address;
        seenRows = rows;
        cx::DisasmLine line;
        line.addr = address;
        line.len = 2;
        line.text = "nop";
        return std::vector<cx::DisasmLine>{line};
    });
    const cx::ViewBuffer m68k = Filled(viewRequest(3, 0x802000, 0, 0, 4));
    EXPECT_TRUE(m68k.ok);
    ASSERT_EQ(m68k.lines.size(), 1u);
    EXPECT_EQ(m68k.lines[0].text, "nop");
    EXPECT_EQ(seenTarget, 0u);
    EXPECT_EQ(seenAddress, 0x802000u);
    EXPECT_EQ(seenRows, 4u);
}

TEST_F(DebugViewsTest, UnknownKindsAndMissingOperationsCountAsFilled)
{
    fakedebug::State &fake = fakedebug::state();
    fake.table.peek = nullptr;
    fake.table.get_regs = nullptr;
    fake.table.op_get = nullptr;
    fake.table.blit_head = nullptr;
    fake.table.frame = nullptr;
    fake.frame = 5;
    // Kind 3 is left out of the list. Every other kind, including unknown 6 and 200, is written as
    // not ok with frame 0 because the frame slot is null.
    for (uint8_t kind : {0, 1, 2, 4, 5, 6, 200}) {
        SCOPED_TRACE((int)kind);
        const uint32_t id = views.set(0, viewRequest(kind, 0, 16));
        EXPECT_EQ(views.fill(table(), 4), 1);
        cx::ViewBuffer out;
        ASSERT_TRUE(views.read(id, out));
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.frame, 0u);
        EXPECT_FALSE(views.pending(4)) << "not fetched again every frame";
        // Clearing each slot leaves exactly one slot for the next iteration's fill to count.
        views.clear(id);
    }
    // A table too small to hold a slot lacks it too.
    fakedebug::reset();
    // Size 160 still covers peek but not the frame slot, so the range reads fine while frame stays
    // 0.
    fake.table.size = 160;
    fake.frame = 5;
    const cx::ViewBuffer small = Filled(viewRequest(0, 0, 4));
    EXPECT_TRUE(small.ok);
    EXPECT_EQ(small.frame, 0u) << "the frame slot lies past the size";
}

TEST_F(DebugViewsTest, WithoutATableNothingIsWritten)
{
    const uint32_t id = views.set(0, viewRequest(0, 0, 16));
    // A null table writes nothing and returns 0. The slot keeps serial 0 and stays pending.
    EXPECT_EQ(views.fill(nullptr, 1), 0);
    cx::ViewBuffer out;
    EXPECT_FALSE(views.read(id, out));
    EXPECT_TRUE(views.pending(1));
    EXPECT_EQ(views.serialOf(id), 0u);
}

TEST_F(DebugViewsTest, ARequestClearedOrChangedBeforeTheStoreKeepsItsSlotStale)
{
    // The fill reads the core without the lock; a change made meanwhile
    // (here from inside the table's peek) wins over the old request's data.
    const uint32_t changed = views.set(0, viewRequest(0, 0, 16));
    const uint32_t cleared = views.set(0, viewRequest(0, 0x10, 16));
    const uint32_t kept = views.set(0, viewRequest(0, 0x20, 16));
    int peeks = 0;
    // Only the first peek changes requests, so the fill still reads all three slots but stores
    // only kept. changed stays pending, and the second fill writes just that slot with its new 32
    // bytes.
    fakedebug::state().onPeek = [&] {
        if (++peeks == 1) {
            views.set(changed, viewRequest(0, 0, 32));
            views.clear(cleared);
        }
    };
    EXPECT_EQ(views.fill(table(), 1), 1);
    cx::ViewBuffer out;
    EXPECT_FALSE(views.read(changed, out));
    EXPECT_FALSE(views.read(cleared, out));
    EXPECT_TRUE(views.read(kept, out));
    EXPECT_TRUE(views.pending(1));
    fakedebug::state().onPeek = nullptr;
    EXPECT_EQ(views.fill(table(), 1), 1);
    ASSERT_TRUE(views.read(changed, out));
    EXPECT_EQ(out.bytes.size(), 32u);
}

}  // namespace
