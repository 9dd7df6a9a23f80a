// The UI-frame profiler of --perf-frames: after a warm-up it measures N loop
// turns, where each turn's time goes (phases), the loop rate, the emulated
// frames, input latency and audio underruns, and prints a report of "PERF"
// lines on standard output with a description of the configuration.
//
// Every list is reserved before the measurement starts and a phase mark
// reads the performance counter once, so the profiler allocates nothing
// while it measures and costs nothing when it is off.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cx {

// One measured loop turn.
struct PerfSample {
    double loopMs = 0.0;         // turn start to the next turn start
    uint8_t emuFrames = 0;       // emulated frames in the turn, capped at 255
    uint8_t swapSync = 0;        // the swap was synchronised to the display
    uint16_t underruns = 0;      // audio underruns in the turn, capped at 65535
    float pollLatencyMs = -1.0f;    // input event to the core's poll; -1 none
    float presentLatencyMs = -1.0f; // input event to the present; -1 none
};

// What the configuration label describes; the App fills it in.
struct PerfLabelInput {
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    bool vsync = false;
    std::string shader;          // the active preset's stem, or "none"
    uint32_t sourceWidth = 0;    // the last frame's size
    uint32_t sourceHeight = 0;
    uint64_t chainRuns = 0;
    uint64_t chainReuses = 0;
    bool threaded = false;       // the emulation thread is running or stopping
    bool latchShown = false;     // threaded, vsync on, display awake, late latch on
    bool latched = false;
    uint32_t latchMisses = 0;
    uint32_t latchReleases = 0;
    uint64_t latchPadNs = 0;
    bool paceSteer = false;
    uint64_t steeringSteps = 0;
    bool matchDisplay = false;   // the user chose match-display pacing
    bool displayLocked = false;  // the emulation thread follows the display
    uint32_t refreshesPerFrame = 0;
    const char *reasonToken = "";
    uint64_t displayTicksMissed = 0;
    uint64_t measuredPeriodNs = 0;
};

// "window WxH px, vsync on, shader ..., frame pacing ..." for the report.
std::string perfLabel(const PerfLabelInput &in);

// User plus system CPU seconds of this process; -1 when unavailable.
double processCpuSeconds();

class Perf
{
public:
    enum Phase : uint32_t {
        PhaseEvents = 0,    // turn start to after the per-frame services
        PhaseEmulation = 1, // the emulation step and the disc-swap follow-up
        PhaseUpload = 2,    // take point and frame upload
        PhaseUi = 3,        // Dear ImGui frame, drawing and render submission
        PhaseSwap = 4,      // script frame end, screenshot, windows, swap
        PhasePacing = 5,    // title, desktop frame, save-RAM flush and the wait
        PhaseRetroRun = 6,  // the core's run within phase 1
        PhaseShader = 7,    // the shader chain within phase 3
        PhaseGpu = 8,       // GPU completion time
        PhaseCount = 9,
    };
    static constexpr uint32_t kDefaultWarmup = 120;
    static constexpr uint32_t kReportPhases = 6; // always printed; the rest when not 0

    // The name printed for a phase.
    static const char *phaseName(uint32_t phase);

    Perf() = default;
    Perf(const Perf &) = delete;
    Perf &operator=(const Perf &) = delete;
    ~Perf() = default;

    // Switches the profiler on for n frames (off for 0) and reserves the
    // sample list; frequency is the performance counter's.
    void setup(uint32_t n, bool gpu, uint64_t counterFrequency);
    // The turn index has reached the warm-up: phases and frames count.
    bool measuring() const { return active && frameIndex >= warmupFrames; }
    // Adds the time since the last mark to the phase (while measuring); the
    // mark is now in every case.
    void lap(Phase phase);
    void lapAt(Phase phase, uint64_t counter);
    // Adds time measured elsewhere to a phase (the core's run, the shader
    // chain) while measuring.
    void addPhase(Phase phase, double ms);
    // Waits for the GPU with glFinish, looked up once; nothing without it.
    void finish();
    // The turn boundary at the counter value t: starts the measurement at the
    // warm-up and, past it, appends the previous turn's sample; then resets
    // the per-turn inputs. True when the measurement is complete.
    bool turnBoundary(uint64_t t);
    // The end of a turn: the per-turn inputs other than the emulated frames.
    void endTurn(bool synchronised, uint64_t underrunsTotal, double pollLatencyMs, double presentLatencyMs);

    // The report's lines; nowCounter is the counter at the end and cpuNow
    // the process CPU seconds then (-1 unknown). Empty when not active or no
    // sample exists.
    std::string reportText(const char *title, uint64_t nowCounter, double cpuNow) const;
    // Prints the report on standard output (flushed) and writes the samples
    // to the CSV file named by CX_PERF_CSV when it can be created.
    void report(const char *title) const;
    // The samples as CSV; false when the file could not be created.
    bool writeCsv(const std::string &path) const;

    bool active = false;    // --perf-frames N given with N > 0
    bool gpuFinish = false; // --perf-gpu
    uint32_t warmupFrames = kDefaultWarmup;
    uint32_t shaderOutWidth = 0; // --perf-shader-out, read by the video output
    uint32_t shaderOutHeight = 0;
    uint32_t frames = 0;     // N
    uint32_t frameIndex = 0; // loop turns since the loop began
    // The probes of --perf-pause, --perf-halt and --perf-input.
    bool pauseProbe = false;
    bool haltProbe = false;
    bool inputProbe = false;

    uint64_t frequency = 1;
    uint64_t measureStart = 0;
    uint64_t lapStart = 0;
    uint64_t frameStart = 0;
    double phaseSum[PhaseCount] = {};
    double phaseMax[PhaseCount] = {};
    std::vector<PerfSample> samples;
    double cpuStart = -1.0;
    uint64_t framesInWindow = 0; // emulated frames since the measurement start
    std::string label;

    // This turn's inputs of the next sample.
    uint64_t framesThisTurn = 0;
    bool syncThisTurn = false;
    uint64_t underrunsThisTurn = 0;
    double pollLatencyMs = -1.0;
    double presentLatencyMs = -1.0;
    uint64_t underrunsSeen = 0;
    // Event-to-present accumulators (UI thread).
    uint64_t presentSumNs = 0;
    uint64_t presentCount = 0;
    // F24 probes pushed by --perf-input.
    uint32_t inputProbes = 0;

private:
    using GlFinish = void (*)();
    GlFinish glFinish_ = nullptr;
    bool glFinishLooked_ = false;
};

}  // namespace cx
