// The RAM-watch feed: which view request covers a watched range, how a new
// range replaces the slot, when the feed copies bytes (at once, then at most
// every 0.25 s, failed reads at every update), which buffers it refuses, and
// the bytes dropped when the view epoch moves on. A stand-in for the view
// service records what the feed asks; the last test uses the real one.
#include "integrations/neuro_watch.h"

#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

// Its own namespace: the test files are compiled together in batches.
namespace neurowatchtest {

using cx::ViewBuffer;
using cx::ViewRequest;
using cx::neuro::WatchFeed;

namespace {

// The view service as the feed uses it: slots by id, the buffer each read
// answers with, and an epoch the test moves.
struct FakeViews {
    std::map<uint32_t, ViewRequest> slots;
    std::map<uint32_t, ViewBuffer> buffers;
    std::vector<uint32_t> cleared;
    uint32_t nextId = 1;
    uint64_t currentEpoch = 1;
    mutable int reads = 0;

    uint32_t set(uint32_t id, const ViewRequest &request)
    {
        if (id == 0)
            id = nextId++;
        slots[id] = request;
        return id;
    }
    void clear(uint32_t id)
    {
        slots.erase(id);
        buffers.erase(id);
        cleared.push_back(id);
    }
    bool read(uint32_t id, ViewBuffer &out) const
    {
        ++reads;
        const auto found = buffers.find(id);
        if (!slots.count(id) || found == buffers.end() || found->second.epoch != currentEpoch)
            return false;
        out = found->second;
        return true;
    }
    uint64_t epoch() const { return currentEpoch; }

    // Fills a slot as the emulation thread would: for its request, in the
    // current epoch, with `count` bytes counting up from `first`.
    ViewBuffer &fill(uint32_t id, size_t count, uint8_t first = 1)
    {
        ViewBuffer &buffer = buffers[id];
        const ViewRequest &request = slots.at(id);
        buffer = ViewBuffer();
        buffer.kind = request.kind;
        buffer.address = request.address;
        buffer.length = request.length;
        buffer.epoch = currentEpoch;
        buffer.serial = 1;
        buffer.ok = true;
        for (size_t i = 0; i < count; ++i)
            buffer.bytes.push_back((uint8_t)(first + i));
        return buffer;
    }
};

class NeuroWatchFeed : public testing::Test
{
protected:
    FakeViews views;
    WatchFeed feed;
};

}  // namespace

TEST_F(NeuroWatchFeed, RangesUpTo64KiBAskForThemAndLongerOnesForTheWholeRam)
{
    feed.update(views, true, 0x1000, 65536, 0.0);
    ASSERT_NE(feed.slot, 0u);
    ViewRequest asked = views.slots.at(feed.slot);
    EXPECT_EQ(asked.kind, ViewRequest::Memory);
    EXPECT_EQ(asked.address, 0x1000u);
    EXPECT_EQ(asked.length, 65536u);
    EXPECT_EQ(asked.target | asked.rows | asked.since, 0u);
    EXPECT_EQ(feed.key, (uint64_t(0x1000) << 32) | 65536);
    EXPECT_EQ(feed.base, 0x1000u);

    feed.update(views, true, 0x1000, 65537, 1.0);
    asked = views.slots.at(feed.slot);
    EXPECT_EQ(asked.kind, ViewRequest::MainRam);
    EXPECT_EQ(asked.address, 0u);
    EXPECT_EQ(asked.length, 0u);
    EXPECT_EQ(feed.key, uint64_t(1) << 63);
    EXPECT_EQ(feed.base, 0u);

    // Exactly the 2 MiB of main RAM are taken; a shorter copy is not.
    views.fill(feed.slot, 65537);
    feed.update(views, true, 0x1000, 65537, 2.0);
    EXPECT_TRUE(feed.bytes.empty());
    views.fill(feed.slot, 0x200000, 5);
    feed.update(views, true, 0x1000, 65537, 3.0);
    ASSERT_EQ(feed.bytes.size(), 0x200000u);
    EXPECT_EQ(feed.bytes[0], 5);
}

TEST_F(NeuroWatchFeed, ANewRangeReplacesTheSlotAndShowsNothingUntilFilled)
{
    feed.update(views, true, 0x100, 8, 0.0);
    const uint32_t first = feed.slot;
    views.fill(first, 8);
    feed.update(views, true, 0x100, 8, 1.0);
    ASSERT_EQ(feed.bytes.size(), 8u);

    feed.update(views, true, 0x200, 4, 1.1);
    EXPECT_EQ(views.cleared, (std::vector<uint32_t>{first}));
    EXPECT_NE(feed.slot, first);
    EXPECT_EQ(views.slots.count(first), 0u);
    EXPECT_EQ(feed.base, 0x200u);
    EXPECT_TRUE(feed.bytes.empty()) << "the old range's bytes are never shown for the new one";

    views.fill(feed.slot, 4, 9);
    feed.update(views, true, 0x200, 4, 1.2);
    EXPECT_EQ(feed.bytes, (std::vector<uint8_t>{9, 10, 11, 12}));
}

TEST_F(NeuroWatchFeed, ReadsAtOnceThenAtMostFourTimesASecond)
{
    feed.update(views, true, 0x100, 2, 50.0);
    const uint32_t slot = feed.slot;
    views.fill(slot, 2);
    // The first update after a new request reads at once.
    feed.update(views, true, 0x100, 2, 50.0);
    EXPECT_EQ(feed.bytes, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(feed.lastRead, 50.0);

    views.fill(slot, 2, 7);
    const int reads = views.reads;
    feed.update(views, true, 0x100, 2, 50.2);
    EXPECT_EQ(views.reads, reads);
    EXPECT_EQ(feed.bytes, (std::vector<uint8_t>{1, 2}));
    feed.update(views, true, 0x100, 2, 50.25);
    EXPECT_EQ(views.reads, reads + 1);
    EXPECT_EQ(feed.bytes, (std::vector<uint8_t>{7, 8}));
}

TEST_F(NeuroWatchFeed, FailedReadsRetryAtEveryUpdateMismatchesAQuarterSecondLater)
{
    feed.update(views, true, 0x100, 4, 10.0);
    const uint32_t slot = feed.slot;
    for (int i = 1; i <= 3; ++i) {
        feed.update(views, true, 0x100, 4, 10.0 + i * 0.01);
        EXPECT_EQ(views.reads, i + 1) << "a slot not yet filled is asked again";
        EXPECT_TRUE(feed.bytes.empty());
        EXPECT_EQ(feed.lastRead, WatchFeed::kNever);
    }

    // Buffers that do not answer the request are never used.
    struct Spoil {
        const char *what;
        void (*apply)(ViewBuffer &);
    };
    const Spoil spoils[] = {
        {"not ok", [](ViewBuffer &b) { b.ok = false; }},
        {"another kind", [](ViewBuffer &b) { b.kind = ViewRequest::MainRam; }},
        {"another address", [](ViewBuffer &b) { b.address += 4; }},
        {"another length field", [](ViewBuffer &b) { b.length = 8; }},
        {"too few bytes", [](ViewBuffer &b) { b.bytes.pop_back(); }},
        {"too many bytes", [](ViewBuffer &b) { b.bytes.push_back(0); }},
    };
    double now = 20.0;
    for (const Spoil &spoil : spoils) {
        SCOPED_TRACE(spoil.what);
        spoil.apply(views.fill(slot, 4));
        feed.update(views, true, 0x100, 4, now);
        EXPECT_TRUE(feed.bytes.empty());
        EXPECT_EQ(feed.lastRead, now);
        const int reads = views.reads;
        feed.update(views, true, 0x100, 4, now + 0.2);
        EXPECT_EQ(views.reads, reads) << "a mismatch is retried only after 0.25 s";
        now += 1.0;
    }
    views.fill(slot, 4);
    feed.update(views, true, 0x100, 4, now);
    EXPECT_EQ(feed.bytes.size(), 4u);
}

TEST_F(NeuroWatchFeed, ANewViewEpochDropsTheBytesAtOnce)
{
    feed.update(views, true, 0x100, 4, 0.0);
    views.fill(feed.slot, 4);
    feed.update(views, true, 0x100, 4, 0.0);
    ASSERT_EQ(feed.viewEpoch, 1u);
    ASSERT_EQ(feed.bytes.size(), 4u);

    feed.dropIfStale(views);
    EXPECT_EQ(feed.bytes.size(), 4u) << "the same epoch keeps them";
    views.currentEpoch = 2;
    feed.dropIfStale(views);
    EXPECT_TRUE(feed.bytes.empty());
    EXPECT_EQ(feed.lastRead, WatchFeed::kNever);

    // The old epoch's buffer is not read again; the new one is, at once.
    feed.update(views, true, 0x100, 4, 0.1);
    EXPECT_TRUE(feed.bytes.empty());
    views.fill(feed.slot, 4, 40);
    feed.update(views, true, 0x100, 4, 0.2);
    EXPECT_EQ(feed.bytes.front(), 40);
    EXPECT_EQ(feed.viewEpoch, 2u);

    // An update drops stale bytes too, even between reads.
    views.currentEpoch = 3;
    feed.update(views, true, 0x100, 4, 0.3);
    EXPECT_TRUE(feed.bytes.empty());
}

TEST_F(NeuroWatchFeed, NotWantingOrAnEmptyRangeGivesTheSlotBack)
{
    for (bool want : {false, true}) {
        SCOPED_TRACE(want);
        feed.update(views, true, 0x300, 4, 0.0);
        const uint32_t slot = feed.slot;
        views.fill(slot, 4);
        feed.update(views, true, 0x300, 4, 0.0);
        ASSERT_FALSE(feed.bytes.empty());
        feed.update(views, want, 0x300, want ? 0 : 4, 1.0);
        EXPECT_EQ(views.cleared.back(), slot);
        EXPECT_TRUE(views.slots.empty());
        EXPECT_EQ(feed.slot, 0u);
        EXPECT_EQ(feed.key, 0u);
        EXPECT_EQ(feed.base, 0u);
        EXPECT_TRUE(feed.bytes.empty());
        EXPECT_EQ(feed.lastRead, WatchFeed::kNever);
    }
    const size_t clears = views.cleared.size();
    feed.release(views);
    EXPECT_EQ(views.cleared.size(), clears) << "nothing to give back";
}

TEST(NeuroWatchFeedViews, ReadsMainRamThroughTheDebuggerViewSlots)
{
    fakedebug::reset();
    cx::DebugViews views;
    WatchFeed feed;
    feed.update(views, true, 0x1000, 3, 0.0);
    EXPECT_TRUE(feed.bytes.empty()) << "not filled yet";
    views.fill(&fakedebug::state().table, 1);
    feed.update(views, true, 0x1000, 3, 0.0);
    // The fake machine's byte i is i * 7 + 3.
    EXPECT_EQ(feed.bytes, (std::vector<uint8_t>{(uint8_t)(0x1000 * 7 + 3), (uint8_t)(0x1001 * 7 + 3),
                                                (uint8_t)(0x1002 * 7 + 3)}));

    feed.update(views, true, 0, 0x100000, 1.0);
    views.fill(&fakedebug::state().table, 2);
    feed.update(views, true, 0, 0x100000, 1.0);
    ASSERT_EQ(feed.bytes.size(), 0x200000u);
    EXPECT_EQ(feed.bytes[0x1FFFFF], (uint8_t)(0x1FFFFF * 7 + 3));

    // A new core instance: the epoch moves and the bytes go.
    views.bumpEpoch();
    feed.dropIfStale(views);
    EXPECT_TRUE(feed.bytes.empty());
    feed.release(views);
    EXPECT_EQ(views.count(), 0u);
    fakedebug::reset();
}

}  // namespace neurowatchtest
