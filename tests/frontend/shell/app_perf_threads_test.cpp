// The frame-timing report while the emulation thread owns the core: the
// present latency follows the frame that ran with the input.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/sdl_clock_age.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_timer.h>

#include <string>

namespace {

using AppPerfThreads = CoreHostTest;

TEST_F(AppPerfThreads, ThePresentLatencyFollowsTheFrameThatRanWithTheInput)
{
    cx::App app;
    StartHeadlessAppThread(app, Path("data"));
    cx::CliArgs args;
    args.perfFrames = 100;
    app.perfSetup(args);
    WaitForSdlClockNs(20000000);
    const uint64_t now = SDL_GetTicksNS();
    app.latencyQueue = {{1, now - 9000000}, {2, now - 6000000}, {3, now - 1000000}};
    const uint32_t pixel = 0;
    cx::TripleBuffer::Meta meta;
    meta.serial = 1;
    meta.epoch = app.frameEpoch.load();
    meta.inputStamp = now - 6000000; // ran with the second publication
    ASSERT_TRUE(app.frames.publish(1, 1, &pixel, meta));
    ASSERT_TRUE(app.frames.take());
    app.notePresented(now);
    EXPECT_EQ(app.perf.presentCount, 2u);
    EXPECT_EQ(app.perf.presentSumNs, 15000000u);
    ASSERT_EQ(app.latencyQueue.size(), 1u) << "the newer input waits for its frame";
    EXPECT_EQ(app.latencyQueue.front().first, 3u);
}

}  // namespace
