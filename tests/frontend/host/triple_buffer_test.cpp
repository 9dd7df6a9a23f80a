// The frame hand-over between the thread that runs frames and the UI: first
// on one thread, step by step, then with a producer and a consumer thread.
#include "host/triple_buffer.h"

#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// A picture whose every pixel carries its serial.
std::vector<uint32_t> Picture(uint32_t width, uint32_t height, uint32_t serial)
{
    return std::vector<uint32_t>((size_t)width * height, serial);
}

bool Publish(cx::TripleBuffer &buffer, uint32_t serial, uint64_t epoch = 1, uint32_t width = 4,
             uint32_t height = 3)
{
    const std::vector<uint32_t> pixels = Picture(width, height, serial);
    cx::TripleBuffer::Meta meta;
    meta.serial = serial;
    meta.epoch = epoch;
    meta.aspect = 4.0f / 3.0f;
    meta.inputStamp = serial * 10;
    meta.displayTick = serial * 100;
    return buffer.publish(width, height, pixels.data(), meta);
}

TEST(TripleBuffer, NothingIsShownBeforeTheFirstFrame)
{
    cx::TripleBuffer buffer;
    EXPECT_FALSE(buffer.take());
    EXPECT_FALSE(buffer.holding());
    const cx::Frame &shown = buffer.shown(0);
    EXPECT_EQ(shown.width, 0u);
    EXPECT_EQ(shown.height, 0u);
    EXPECT_TRUE(shown.pixels.empty());
}

TEST(TripleBuffer, TakesEachFrameOnceWithEverythingThatTravelsWithIt)
{
    cx::TripleBuffer buffer;
    ASSERT_TRUE(Publish(buffer, 7));
    ASSERT_TRUE(buffer.take());
    const cx::Frame &shown = buffer.shown(1);
    EXPECT_EQ(shown.width, 4u);
    EXPECT_EQ(shown.height, 3u);
    EXPECT_EQ(shown.serial, 7u);
    EXPECT_EQ(shown.pixels, Picture(4, 3, 7));
    EXPECT_FLOAT_EQ(shown.aspect, 4.0f / 3.0f);
    EXPECT_EQ(shown.epoch, 1u);
    EXPECT_EQ(shown.inputStamp, 70u);
    EXPECT_EQ(shown.displayTick, 700u);
    // Not new a second time; the same frame stays shown.
    EXPECT_FALSE(buffer.take());
    EXPECT_EQ(buffer.shown(1).serial, 7u);
}

TEST(TripleBuffer, TwoPublishesBetweenTakesGiveTheNewer)
{
    cx::TripleBuffer buffer;
    ASSERT_TRUE(Publish(buffer, 1));
    ASSERT_TRUE(Publish(buffer, 2));
    ASSERT_TRUE(buffer.take());
    EXPECT_EQ(buffer.shown(1).serial, 2u);
    EXPECT_EQ(buffer.shown(1).pixels, Picture(4, 3, 2));
    EXPECT_FALSE(buffer.take());
}

TEST(TripleBuffer, TheProducerNeverWritesTheHeldSlot)
{
    cx::TripleBuffer buffer;
    ASSERT_TRUE(Publish(buffer, 1));
    ASSERT_TRUE(buffer.take());
    const uint32_t held = buffer.heldSlot();
    // However often the producer publishes without a take, it only ever
    // alternates between the two other slots.
    for (uint32_t serial = 2; serial < 12; ++serial) {
        EXPECT_NE(buffer.backSlot(), held) << serial;
        ASSERT_TRUE(Publish(buffer, serial));
        EXPECT_EQ(buffer.slot(held).serial, 1u) << serial;
    }
    EXPECT_EQ(buffer.shown(1).serial, 1u);
    ASSERT_TRUE(buffer.take());
    EXPECT_EQ(buffer.shown(1).serial, 11u);
}

TEST(TripleBuffer, AFrameOfAnOlderEpochIsNotShown)
{
    cx::TripleBuffer buffer;
    ASSERT_TRUE(Publish(buffer, 1, 1));
    ASSERT_TRUE(Publish(buffer, 2, 1));
    ASSERT_TRUE(buffer.take());
    // A new game opened (epoch 2): the slots still hold the old pictures,
    // but nothing is shown until a frame of the new epoch arrives.
    EXPECT_EQ(buffer.shown(2).width, 0u);
    EXPECT_FALSE(buffer.take());
    EXPECT_EQ(buffer.shown(2).width, 0u);
    ASSERT_TRUE(Publish(buffer, 3, 2));
    ASSERT_TRUE(buffer.take());
    EXPECT_EQ(buffer.shown(2).serial, 3u);
}

TEST(TripleBuffer, AFrameWithoutAPictureKeepsTheLastOne)
{
    struct Case {
        uint32_t width, height;
    };
    const Case cases[] = {{0, 3}, {4, 0}, {0, 0}};
    for (const Case &c : cases) {
        cx::TripleBuffer buffer;
        ASSERT_TRUE(Publish(buffer, 1));
        ASSERT_TRUE(buffer.take());
        const std::vector<uint32_t> pixels(16, 9);
        cx::TripleBuffer::Meta meta;
        meta.serial = 2;
        meta.epoch = 1;
        EXPECT_FALSE(buffer.publish(c.width, c.height, pixels.data(), meta)) << c.width << "x" << c.height;
        EXPECT_FALSE(buffer.take());
        EXPECT_EQ(buffer.shown(1).serial, 1u);
    }
    cx::TripleBuffer buffer;
    EXPECT_FALSE(buffer.publish(4, 3, nullptr, {}));
}

TEST(TripleBuffer, SlotStorageIsReusedAtASteadySize)
{
    cx::TripleBuffer buffer;
    // One round through every slot sizes them.
    for (uint32_t serial = 1; serial <= 4; ++serial) {
        ASSERT_TRUE(Publish(buffer, serial, 1, 326, 240));
        buffer.take();
    }
    const uint32_t *storage[3];
    for (uint32_t i = 0; i < 3; ++i)
        storage[i] = buffer.slot(i).pixels.data();
    for (uint32_t serial = 5; serial < 50; ++serial) {
        // A smaller picture fits in the storage too.
        ASSERT_TRUE(Publish(buffer, serial, 1, serial % 2 ? 326 : 320, 240));
        if (serial % 3)
            buffer.take();
    }
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(buffer.slot(i).pixels.data(), storage[i]) << i;
}

// A producer publishes numbered frames while a consumer takes them: the
// consumer sees serials only rise, never gets one twice, always sees a whole
// picture (every pixel equal to the serial) and ends with the last one.
TEST(TripleBufferThreads, ProducerAndConsumerNeverShareASlot)
{
    constexpr uint32_t kFrames = 20000;
    cx::TripleBuffer buffer;
    std::atomic<bool> done{false};
    bounded::Thread producer("the producer's frames", [&] {
        std::vector<uint32_t> pixels(64 * 48);
        for (uint32_t serial = 1; serial <= kFrames; ++serial) {
            std::fill(pixels.begin(), pixels.end(), serial);
            cx::TripleBuffer::Meta meta;
            meta.serial = serial;
            meta.epoch = 1;
            buffer.publish(64, 48, pixels.data(), meta);
        }
        done.store(true);
    });

    uint64_t last = 0;
    uint32_t taken = 0;
    bool torn = false, repeated = false;
    auto check = [&] {
        const cx::Frame &frame = buffer.shown(1);
        repeated |= frame.serial <= last;
        last = frame.serial;
        for (uint32_t p : frame.pixels)
            torn |= p != frame.serial;
        ++taken;
    };
    const bounded::Deadline deadline;
    while (!done.load() && !deadline.passed("the producer's frames"))
        if (buffer.take())
            check();
    // Everything was published before done was set: one more take finds
    // the last frame unless it was taken already.
    if (buffer.take())
        check();
    producer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(repeated);
    EXPECT_GT(taken, 0u);
    EXPECT_EQ(last, kFrames);
}

}  // namespace
