// The frame hand-over at the console's picture size: a producer thread
// publishes 10,000 frames of 326 x 240 while a consumer takes them, as the
// emulation thread and the UI do once per field. Prints the frames per
// second the hand-over alone reaches and what one publish (the slot copy and
// the index exchange) costs.
#include "bench/bench.h"

#include "host/triple_buffer.h"

#include <stdio.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

void tripleBufferHandOver()
{
    constexpr uint32_t kFrames = 10000, kWidth = 326, kHeight = 240;
    cx::TripleBuffer buffer;
    std::vector<uint32_t> pixels((size_t)kWidth * kHeight, 0x00336699u);
    std::atomic<bool> done{false};
    std::atomic<double> publishSeconds{0.0};

    const auto begin = std::chrono::steady_clock::now();
    std::thread producer([&] {
        double spent = 0.0;
        for (uint32_t serial = 1; serial <= kFrames; ++serial) {
            pixels[serial % pixels.size()] = serial;
            cx::TripleBuffer::Meta meta;
            meta.serial = serial;
            meta.epoch = 1;
            const auto start = std::chrono::steady_clock::now();
            buffer.publish(kWidth, kHeight, pixels.data(), meta);
            spent += benchSeconds(start);
        }
        publishSeconds.store(spent);
        done.store(true);
    });
    uint64_t taken = 0, checksum = 0;
    while (!done.load())
        if (buffer.take()) {
            ++taken;
            checksum += buffer.shown(1).pixels[0];
        }
    if (buffer.take())
        ++taken;
    producer.join();
    const double total = benchSeconds(begin);

    printf("triple buffer: %u frames of %ux%u in %.3f s: %.0f frames/s, publish (copy + exchange) %.1f us/frame, "
           "%llu taken by the consumer (checksum %llu)\n",
           kFrames, kWidth, kHeight, total, kFrames / total, publishSeconds.load() * 1e6 / kFrames,
           (unsigned long long)taken, (unsigned long long)checksum);
}

}  // namespace

CORVANE_BENCH(tripleBufferHandOver);
