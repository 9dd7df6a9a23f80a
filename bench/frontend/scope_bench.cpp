// The Audio scope and the Blitter log on the interface thread and at the
// tap: microseconds per reduction of 1600 frames (two NTSC fields) into a
// 1000-pixel band with its vertices, nanoseconds per tap of one field (800
// and 960 frames) into the open scope's ring and per tap of the closed one,
// and microseconds for the texts of 256 launches (what the core keeps
// between two refreshes).
#include "bench/bench.h"
#include "bench/frontend/bench_imgui.h"

#include "debug/blitter_log.h"
#include "debug/scope.h"
#include "debug/scope_ui.h"

#include <imgui.h>

#include <stdio.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using ScopeBenchClock = std::chrono::steady_clock;

// Average microseconds for one scopeDrawBand call, timed alone: the draw list is reset and given a
// full-screen clip rectangle outside the timed span. vertices reports the vertex count of the last
// run only. The value i & 1 passes 0 and 1 in turns.
double scopeBenchBand(const std::vector<int16_t> &frames, int &vertices)
{
    const int kRuns = 2000;
    // The list takes the current context's shared data, so the context must exist and a frame must
    // have begun; scope_and_blitter_log does this before calling here.
    ImDrawList list(ImGui::GetDrawListSharedData());
    // The column vector is kept across runs, so its storage is reused instead of allocated anew
    // each time.
    std::vector<cx::ScopeColumn> columns;
    double seconds = 0;
    for (int i = 0; i < kRuns; ++i) {
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        const auto start = ScopeBenchClock::now();
        cx::scopeDrawBand(&list, ImVec2(0.0f, 0.0f), ImVec2(1000.0f, 120.0f), frames.data(), cx::kScopeFrames, i & 1,
                          cx::kScopeLeftColour, columns);
        seconds += benchSeconds(start);
    }
    vertices = list.VtxBuffer.Size;
    return seconds * 1e6 / kRuns;
}

// Nanoseconds per tap, averaged over 20000 taps of the same field data into the same ring.
double scopeBenchTap(cx::ScopeRing &ring, const std::vector<int16_t> &field, size_t count)
{
    const int kRuns = 20000;
    const auto start = ScopeBenchClock::now();
    for (int i = 0; i < kRuns; ++i)
        ring.tap(field.data(), count);
    return benchSeconds(start) * 1e9 / kRuns;
}

void scope_and_blitter_log()
{
    // The context and NewFrame must come first for the band draws; EndFrame and DestroyContext at
    // the end close both.
    ImGuiContext *context = benchImGuiContext(1280.0f, 720.0f);
    ImGui::NewFrame();

    // A fixed seed gives the same samples and launches on every run, so results can be compared
    // between runs.
    std::mt19937 rng(173);
    std::vector<int16_t> frames(cx::kScopeFrames * 2);
    // Masking to 16 bits and casting to int16_t spreads the samples over the whole signed range.
    for (int16_t &s : frames)
        s = (int16_t)(rng() & 0xFFFF);
    int vertices = 0;
    const double bandUs = scopeBenchBand(frames, vertices);
    printf("  1600 frames into 1000 columns: %.2f us per band, %d vertices\n", bandUs, vertices);

    cx::ScopeRing ring;
    // The buffer holds 960 frames at two values each, so both the 800-frame and the 960-frame taps
    // read inside it.
    std::vector<int16_t> field(960 * 2);
    for (int16_t &s : field)
        s = (int16_t)(rng() & 0xFFFF);
    // This is timed before setActive(true), so it measures the closed ring's tap.
    const double closedNs = scopeBenchTap(ring, field, 800);
    ring.setActive(true);
    const double ntscNs = scopeBenchTap(ring, field, 800);
    const double palNs = scopeBenchTap(ring, field, 960);
    printf("  tap of one field: %.1f ns closed, %.1f ns for 800 frames, %.1f ns for 960 frames (open)\n", closedNs,
           ntscNs, palNs);

    std::vector<cx_debug_blit> blits(256);
    for (size_t i = 0; i < blits.size(); ++i) {
        cx_debug_blit &b = blits[i];
        b.seq = (uint32_t)i;
        b.cmd = rng();
        b.a1Base = rng();
        b.a1Flags = rng();
        b.a1Pixel = rng();
        b.a1Step = rng();
        b.a2Base = rng();
        b.a2Flags = rng();
        b.a2Pixel = rng();
        b.a2Step = rng();
        b.count = rng();
        b.engine = rng() & 1;
    }
    // 200 passes over the 256 launches. The characters are summed so that the texts are used, and
    // dividing by kRuns gives the count for one pass.
    const int kRuns = 200;
    size_t characters = 0;
    const auto start = ScopeBenchClock::now();
    for (int r = 0; r < kRuns; ++r) {
        for (const cx_debug_blit &b : blits) {
            const cx::BlitText t = cx::blitText(b);
            characters += t.command.size() + t.size.size() + t.destination.line().size() +
                          (t.hasSource ? t.source.line().size() : 0) + t.engine.size();
        }
    }
    printf("  texts of 256 launches (a table row each): %.1f us (%zu characters)\n",
           benchSeconds(start) * 1e6 / kRuns, characters / kRuns);

    ImGui::EndFrame();
    ImGui::DestroyContext(context);
}

}  // namespace

CORVANE_BENCH(scope_and_blitter_log);
