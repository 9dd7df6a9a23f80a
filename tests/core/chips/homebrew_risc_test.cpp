// Real homebrew through retro_load_game, 300 fields per run, each run in a
// process of its own with an empty system folder: the pictures are stable
// and not blank, the idle-loop fast-forward never changes what the machine
// computes, and pipeline timing runs repeat exactly, also with a cheat, the
// link in loopback, the watchdog and the performance counters on, and
// fast-blitter runs repeat exactly. The sanitizer pass makes each mode's run
// once: the second run of a mode, and the run without the blit memo, serve
// only the comparison (tests/support/sanitizer_pass.h), and the run without
// the memo is the idle-skip test's run with the skip on.
#include "blitter/blitter.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/risc_timing.h"
#include "machine/crash_detect.h"
#include "link/jlink.h"
#include "machine/perf_iface.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/fake_frontend.h"
#include "machine/jaguar.h"
#include "tests/support/frame_crc.h"
#include "machine/settings.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

const std::string kHomebrew = std::string(testpaths::kTestData) + "/homebrew";
constexpr unsigned kFields = 300;

struct HomebrewOutcome
{
    int loaded;
    uint32_t frame, ram;
    uint32_t idleFires;      // GPU and DSP skips
    uint64_t pipeIssued;     // GPU and DSP instructions through the pipeline model
    uint32_t colours;        // distinct pixel values in the visible frame
    uint8_t cheatByte;       // RAM at the cheat's address
    int32_t perfActive, linkMode;
    uint32_t watchdogMode;
    uint32_t blits;          // blitter launches
    uint32_t trail;          // CRC over every frame's RAM and picture CRCs
    uint32_t memoHits;
};

struct Mode
{
    uint8_t idleSkip, pipeline;
    uint8_t extras;  // a cheat and the link in loopback
    uint8_t fastBlitter = 0;
    uint8_t memo = 0;   // blit memo mode
    uint8_t trail = 0;  // hash RAM and the picture at every frame boundary
};

constexpr uint32_t kCheatAddress = 0x1F0000;

// Runs in the child: load, set the modes as the option reader would, run.
HomebrewOutcome RunHere(const std::string &path, const std::string &systemDir, Mode mode)
{
    HomebrewOutcome out = {};
    // The child starts with the counters the parent's earlier tests left.
    gpu_idle_skip_fires = dsp_idle_skip_fires = 0;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fakefe::FakeFrontend fe;
    fe.keepAudioSamples = false;
    fe.systemDir = systemDir;
    fe.saveDir = systemDir;
    if (mode.extras)
        fe.SetVariable("corvane_netlink", "loopback");
    if (mode.memo)
        fe.SetVariable("corvane_blit_memo", "enabled");
    fe.Connect();
    retro_init();
    struct retro_game_info info = {path.c_str(), content.data(), content.size(), nullptr};
    out.loaded = retro_load_game(&info) ? 1 : 0;
    if (out.loaded) {
        cxs.riscIdleSkip = mode.idleSkip;
        cxs.fastBlitter = mode.fastBlitter;
        BlitterDbgLogEnable(1, nullptr);  // counts the launches
        if (cxs.riscPipelineTiming != mode.pipeline) {
            cxs.riscPipelineTiming = mode.pipeline;
            GPUPipeTimingReset();
            DSPPipeTimingReset();
        }
        if (mode.extras)
            retro_cheat_set(0, true, "1F00005A");
        BlitMemoSetMode(mode.memo);
        for (unsigned f = 0; f < kFields; f++) {
            retro_run();
            if (mode.trail) {
                BlitMemoReplaySkipRun();  // RAM as the program sees it
                const uint32_t crcs[2] = {RamCRC(), FrameCRC()};
                out.trail = crc32_calcCheckSum((const uint8_t *)crcs, sizeof crcs) ^ (out.trail * 31);
            }
            fe.frames.clear();
            fe.audio.clear();
        }
        out.frame = FrameCRC();
        out.ram = RamCRC();
        std::set<uint32_t> colours(videoBuffer, videoBuffer + (size_t)game_width * game_height);
        out.colours = (uint32_t)colours.size();
        out.idleFires = gpu_idle_skip_fires + dsp_idle_skip_fires;
        out.pipeIssued = gpu_pipe_issue_total + dsp_pipe_issue_total;
        out.cheatByte = jaguarMainRAM[kCheatAddress];
        out.perfActive = cxPerfActive;
        out.linkMode = JLinkMode();
        out.watchdogMode = CrashDetectMode();
        out.blits = BlitterDbgLogHead();
        out.memoHits = blitMemoHits;
        retro_unload_game();
    }
    retro_deinit();
    return out;
}

class HomebrewRisc : public TempDirTest
{
protected:
    // One run in a forked process; the outcome comes back through a pipe.
    HomebrewOutcome Run(const std::string &name, Mode mode)
    {
        HomebrewOutcome out = {};
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "pipe";
            return out;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const HomebrewOutcome r = RunHere(kHomebrew + "/" + name, dir, mode);
            const bool sent = write(fds[1], &r, sizeof r) == (ssize_t)sizeof r;
            _exit(sent ? 0 : 1);
        }
        close(fds[1]);
        // The outcome fits in the pipe: the child writes it whole and ends.
        const std::optional<int> status =
            pid > 0 ? bounded::ChildEnded(pid, name + "'s run", bounded::kRunLimit) : std::nullopt;
        const bool got = status && read(fds[0], &out, sizeof out) == (ssize_t)sizeof out;
        close(fds[0]);
        EXPECT_TRUE(got && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << name << ": the run did not finish";
        EXPECT_EQ(out.loaded, 1) << name;
        return out;
    }
};

const char *const kContent[] = {"jag_ball.j64", "waves.cof"};
// With the GPU program in main RAM and DSP music: compared with the idle
// fast-forward on and off only, the heaviest run of the shared homebrew.
const char *const kIdleContent[] = {"jag_ball.j64", "waves.cof", "poly_engine.j64"};

#define NEED_HOMEBREW(name)                                                                                 \
    do {                                                                                                    \
        if (!std::filesystem::exists(kHomebrew + "/" + (name)))                                             \
            GTEST_SKIP() << "test data missing: " << kHomebrew << "/" << (name) << " (../shared/testdata)"; \
    } while (0)

// jag_ball's 68000 draws a text overlay into a 1-bit bitmap that the Object
// Processor shows; waves' GPU program sets up the video itself.
TEST_F(HomebrewRisc, PicturesAreStableAndJagBallIsNotBlank)
{
    for (const char *name : kContent) {
        SCOPED_TRACE(name);
        NEED_HOMEBREW(name);
        const HomebrewOutcome a = Run(name, {1, 0, 0});
        EXPECT_NE(a.frame, 0u);
        if (sanpass::RunsRepeats()) {
            const HomebrewOutcome b = Run(name, {1, 0, 0});
            EXPECT_EQ(a.frame, b.frame);
            EXPECT_EQ(a.colours, b.colours);
        }
        if (std::string(name) == "jag_ball.j64") {
            EXPECT_GT(a.colours, 1u) << "blank picture";
        }
    }
}

TEST_F(HomebrewRisc, IdleSkipNeverChangesWhatTheMachineComputes)
{
    uint32_t fires = 0;
    for (const char *name : kIdleContent) {
        SCOPED_TRACE(name);
        NEED_HOMEBREW(name);
        const HomebrewOutcome off = Run(name, {0, 0, 0});
        const HomebrewOutcome on = Run(name, {1, 0, 0});
        EXPECT_EQ(off.idleFires, 0u);
        EXPECT_EQ(on.frame, off.frame);
        EXPECT_EQ(on.ram, off.ram);
        fires += on.idleFires;
    }
    EXPECT_GT(fires, 0u) << "no idle loop was skipped, so nothing was compared";
}

TEST_F(HomebrewRisc, PipelineTimingRunsRepeatExactly)
{
    uint64_t issued = 0;
    for (const char *name : kContent) {
        SCOPED_TRACE(name);
        NEED_HOMEBREW(name);
        const HomebrewOutcome a = Run(name, {1, 1, 0});
        EXPECT_EQ(a.idleFires, 0u);  // the skip stands aside while the model runs
        if (sanpass::RunsRepeats()) {
            const HomebrewOutcome b = Run(name, {1, 1, 0});
            EXPECT_EQ(a.frame, b.frame);
            EXPECT_EQ(a.ram, b.ram);
            EXPECT_EQ(a.pipeIssued, b.pipeIssued);
        }
        issued += a.pipeIssued;
    }
    EXPECT_GT(issued, 0u) << "no instruction went through the pipeline model";
}

TEST_F(HomebrewRisc, CheatLinkWatchdogAndCountersKeepRunsExact)
{
    for (const char *name : kContent) {
        SCOPED_TRACE(name);
        NEED_HOMEBREW(name);
        const HomebrewOutcome a = Run(name, {1, 0, 1});
        if (sanpass::RunsRepeats()) {
            const HomebrewOutcome b = Run(name, {1, 0, 1});
            EXPECT_EQ(a.frame, b.frame);
            EXPECT_EQ(a.ram, b.ram);
        }
        EXPECT_EQ(a.cheatByte, 0x5A);
        EXPECT_EQ(a.perfActive, 1);
        EXPECT_EQ(a.linkMode, JLINK_MODE_LOOPBACK);
        EXPECT_EQ(a.watchdogMode, 1u);
    }
}

// The fast engine's values may differ from the accurate engine's, but a run
// repeats exactly.
TEST_F(HomebrewRisc, FastBlitterRunsRepeatExactly)
{
    for (const char *name : kContent) {
        SCOPED_TRACE(name);
        NEED_HOMEBREW(name);
        const HomebrewOutcome a = Run(name, {1, 0, 0, 1});
        EXPECT_GT(a.blits, 0u) << "the fast engine ran no blit";
        if (sanpass::RunsRepeats()) {
            const HomebrewOutcome b = Run(name, {1, 0, 0, 1});
            EXPECT_EQ(a.frame, b.frame);
            EXPECT_EQ(a.ram, b.ram);
            EXPECT_EQ(a.blits, b.blits);
        }
    }
}

// Skipped blits are replayed so that the program never sees a difference:
// RAM and the picture match a run without the memo at every frame boundary.
TEST_F(HomebrewRisc, BlitMemoNeverChangesWhatTheMachineComputes)
{
    for (const char *name : kContent) {
        SCOPED_TRACE(name);
        NEED_HOMEBREW(name);
        Mode off = {1, 0, 0};
        off.trail = 1;
        Mode on = off;
        on.memo = 1;
        const HomebrewOutcome b = Run(name, on);
        if (sanpass::RunsRepeats()) {
            const HomebrewOutcome a = Run(name, off);
            EXPECT_EQ(a.trail, b.trail);
            EXPECT_EQ(a.frame, b.frame);
            EXPECT_EQ(a.ram, b.ram);
            EXPECT_EQ(a.memoHits, 0u);
        }
        EXPECT_GT(b.memoHits, 0u) << "nothing was skipped, so nothing was compared";
        std::printf("[ memo ] %s: %u hits\n", name, b.memoHits);
    }
}

}  // namespace
