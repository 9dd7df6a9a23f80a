/*
 * Implements the UI-frame profiler's bookkeeping and its report. The loop calls turnBoundary at
 * each turn start, lap or lapAt after each phase (addPhase for time measured elsewhere), and
 * endTurn with the turn's sync flag, running underrun total and latencies. Past the warm-up,
 * turnBoundary packs those per-turn inputs into a PerfSample and then clears them. Phase sums and
 * maxima build up alongside, and reportText folds them with the samples into "PERF" lines. Counter
 * ticks become milliseconds through the frequency given to setup.
 */
#include "host/perf.h"

#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <stdarg.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>

namespace cx {

namespace {

// Indexed by the Phase values, so the order must follow the enum; the indented names mark the
// parts measured inside other phases.
const char *const kPerfPhaseNames[Perf::PhaseCount] = {
    "events + input",
    "emulation step",
    "gl texture upload",
    "ui build + draw submit",
    "swap",
    "sleep / pacing",
    "  of step: retro_run only",
    "  of ui: shader chain",
    "  gpu total (glFinish)",
};

// vsnprintf returns the untruncated length, so the append is capped at 511 characters, the most
// the 512-byte line holds before its terminator; a negative or zero result appends nothing.
void perfAppendf(std::string &out, const char *format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0)
        out.append(line, std::min((size_t)n, sizeof line - 1));
}

// A number printed with "%f" and cut to its first `width` characters.
std::string perfCutNumber(double value, size_t width)
{
    char text[64];
    snprintf(text, sizeof text, "%f", value);
    // Cuts rather than rounds: 0.5 prints "0.500000" and width 4 keeps "0.50".
    return std::string(text).substr(0, width);
}

}  // namespace

const char *Perf::phaseName(uint32_t phase)
{
    // A phase out of range gets an empty name instead of a read past the table.
    return phase < PhaseCount ? kPerfPhaseNames[phase] : "";
}

std::string perfLabel(const PerfLabelInput &in)
{
    std::string label;
    perfAppendf(label, "window %dx%d px, vsync %s, shader %s, source %ux%u", in.windowWidth, in.windowHeight,
                in.vsync ? "on" : "off", in.shader.c_str(), in.sourceWidth, in.sourceHeight);
    perfAppendf(label, ", chain runs %llu reuses %llu", (unsigned long long)in.chainRuns,
                (unsigned long long)in.chainReuses);
    perfAppendf(label, ", emulation thread %s", in.threaded ? "on" : "off");
    if (in.latchShown)
        perfAppendf(label, ", late latch %s (misses %u, released %u, pad %s ms)", in.latched ? "locked" : "not locked",
                    in.latchMisses, in.latchReleases, perfCutNumber((double)in.latchPadNs / 1e6, 4).c_str());
    else
        label += ", late latch off";
    // Pace steering and frame pacing only describe the emulation thread, so the unthreaded label
    // ends here.
    if (!in.threaded)
        return label;
    perfAppendf(label, ", pace steering %s (%llu steps)", in.paceSteer ? "on" : "off",
                (unsigned long long)in.steeringSteps);
    std::string mode = "mode A";
    if (in.displayLocked)
        mode = "mode B, k=" + std::to_string(in.refreshesPerFrame);
    // A period of 16,683,350 ns gives about 59.94006, shown as "59.940"; an unmeasured period of 0
    // prints 0 instead of dividing by zero.
    const double hz = in.measuredPeriodNs ? 1e9 / (double)in.measuredPeriodNs : 0.0;
    perfAppendf(label, ", frame pacing %s (%s, %s, ticks dropped %llu, display %s Hz)",
                in.matchDisplay ? "match display" : "jaguar rate", mode.c_str(), in.reasonToken ? in.reasonToken : "",
                (unsigned long long)in.displayTicksMissed, perfCutNumber(hz, 6).c_str());
    return label;
}

double processCpuSeconds()
{
    struct rusage usage;
    // -1 is what reportText treats as unknown, leaving out the CPU line.
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1.0;
    const double user = (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6;
    const double system = (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec / 1e6;
    return user + system;
}

void Perf::setup(uint32_t n, bool gpu, uint64_t counterFrequency)
{
    frames = n;
    active = n != 0;
    gpuFinish = gpu;
    // A frequency of 0 becomes 1 so every tick-to-millisecond division stays defined.
    frequency = counterFrequency ? counterFrequency : 1;
    if (active)
        samples.reserve(n);
}

void Perf::lap(Phase phase)
{
    // When off, nothing but this branch runs; the counter is not read.
    if (!active)
        return;
    lapAt(phase, SDL_GetPerformanceCounter());
}

void Perf::lapAt(Phase phase, uint64_t counter)
{
    if (measuring() && phase < PhaseCount) {
        // Ticks to milliseconds: 48,000 ticks at a 10 MHz counter give 4.8 ms.
        const double ms = (double)(counter - lapStart) * 1000.0 / (double)frequency;
        phaseSum[phase] += ms;
        phaseMax[phase] = std::max(phaseMax[phase], ms);
    }
    // The mark moves even outside the measurement, so the first measured lap starts from the
    // latest mark.
    lapStart = counter;
}

void Perf::addPhase(Phase phase, double ms)
{
    if (!measuring() || phase >= PhaseCount)
        return;
    phaseSum[phase] += ms;
    phaseMax[phase] = std::max(phaseMax[phase], ms);
}

void Perf::finish()
{
    // The lookup result, found or not, is remembered, so a missing glFinish costs one lookup in
    // total.
    if (!glFinishLooked_) {
        glFinishLooked_ = true;
        glFinish_ = (GlFinish)SDL_GL_GetProcAddress("glFinish");
    }
    if (glFinish_)
        glFinish_();
}

bool Perf::turnBoundary(uint64_t t)
{
    // This boundary closes a warm-up turn, so it only starts the clock and CPU reading; samples
    // begin at the next one.
    if (frameIndex == warmupFrames) {
        measureStart = t;
        cpuStart = processCpuSeconds();
    }
    if (frameIndex > warmupFrames) {
        // setup reserved N samples: appending never allocates.
        if (samples.size() < frames) {
            PerfSample sample;
            sample.loopMs = (double)(t - frameStart) * 1000.0 / (double)frequency;
            // Counts are capped to the narrower sample fields: 300 emulated frames are stored as
            // 255.
            sample.emuFrames = (uint8_t)std::min<uint64_t>(framesThisTurn, 255);
            sample.swapSync = syncThisTurn ? 1 : 0;
            sample.underruns = (uint16_t)std::min<uint64_t>(underrunsThisTurn, 65535);
            sample.pollLatencyMs = (float)pollLatencyMs;
            sample.presentLatencyMs = (float)presentLatencyMs;
            samples.push_back(sample);
        }
    }
    // Latencies go back to -1 ("none"), so a turn without endTurn records no latency; frameStart
    // and lapStart both move to t.
    presentLatencyMs = -1.0;
    framesThisTurn = 0;
    underrunsThisTurn = 0;
    pollLatencyMs = -1.0;
    syncThisTurn = false;
    frameStart = lapStart = t;
    // The 64-bit sum cannot wrap. With a warm-up of 120 and 300 frames, and frameIndex advancing
    // by one per turn, this is true at index 420, after samples from boundaries 121 to 420.
    return (uint64_t)warmupFrames + frames <= frameIndex;
}

void Perf::endTurn(bool synchronised, uint64_t underrunsTotal, double pollMs, double presentMs)
{
    syncThisTurn = synchronised;
    // The sample gets the difference since the last call (totals 10 then 13 give 3); a total below
    // the last one counts 0 instead of wrapping.
    underrunsThisTurn = underrunsTotal >= underrunsSeen ? underrunsTotal - underrunsSeen : 0;
    underrunsSeen = underrunsTotal;
    pollLatencyMs = pollMs;
    presentLatencyMs = presentMs;
}

std::string Perf::reportText(const char *title, uint64_t nowCounter, double cpuNow) const
{
    std::string out;
    if (!active || samples.empty())
        return out;
    const size_t n = samples.size();
    const double seconds = (double)(nowCounter - measureStart) / (double)frequency;
    const double perSecond = seconds > 0.0 ? 1.0 / seconds : 0.0;

    if (!label.empty())
        perfAppendf(out, "PERF %s\n", label.c_str());
    perfAppendf(out, "PERF %s: %zu frames in %.2f s (loop %.1f fps)\n", title ? title : "", n, seconds,
                (double)n * perSecond);
    perfAppendf(out, "PERF   emulated %llu frames in the window = %.1f emulated fps (real time is the core's own rate, ~60)\n",
                (unsigned long long)framesInWindow, (double)framesInWindow * perSecond);
    for (uint32_t phase = 0; phase < PhaseCount; ++phase) {
        // The first kReportPhases phases always print; later ones only when they took any time.
        if (phase >= kReportPhases && phaseSum[phase] == 0.0)
            continue;
        perfAppendf(out, "PERF   %-28s avg %7.3f ms  max %7.3f ms\n", phaseName(phase), phaseSum[phase] / (double)n,
                    phaseMax[phase]);
    }

    std::vector<double> loop;
    loop.reserve(n);
    double loopSum = 0.0;
    for (const PerfSample &sample : samples) {
        loop.push_back(sample.loopMs);
        loopSum += sample.loopMs;
    }
    std::sort(loop.begin(), loop.end());
    // floor(0.99 n) capped at n - 1: 300 samples give index 297, 50 give 49, one gives 0; loop[n /
    // 2] is the upper middle for an even n.
    const size_t p99 = std::min((size_t)std::floor(0.99 * (double)n), n - 1);
    perfAppendf(out, "PERF   %-28s avg %7.3f ms  p50 %6.3f  p99 %6.3f  max %6.3f\n", "loop iteration",
                loopSum / (double)n, loop[n / 2], loop[p99], loop.back());

    // Needs both CPU readings and a positive window; above 100% means more than one core was busy.
    if (cpuStart >= 0.0 && cpuNow >= 0.0 && seconds > 0.0) {
        const double cpu = cpuNow - cpuStart;
        perfAppendf(out, "PERF   process CPU: %.1f%% of one core (user+sys %.2f s / wall %.2f s)\n",
                    cpu * 100.0 / seconds, cpu, seconds);
    }

    // Member pointers let one loop summarise both latency fields; negative values mean no event
    // and are skipped, and a field with no value prints no line.
    struct Latency {
        const char *name;
        float PerfSample::*field;
    };
    static const Latency latencies[] = {
        {"event -> core poll", &PerfSample::pollLatencyMs},
        {"event -> present", &PerfSample::presentLatencyMs},
    };
    for (const Latency &latency : latencies) {
        size_t count = 0;
        double sum = 0.0, most = 0.0;
        for (const PerfSample &sample : samples) {
            const double value = sample.*latency.field;
            if (value < 0.0)
                continue;
            ++count;
            sum += value;
            most = std::max(most, value);
        }
        if (count)
            perfAppendf(out, "PERF   input latency (%s): avg %.3f ms  max %.3f ms  (%zu samples)\n", latency.name,
                        sum / (double)count, most, count);
    }

    unsigned long long underruns = 0;
    for (const PerfSample &sample : samples)
        underruns += sample.underruns;
    perfAppendf(out, "PERF   audio underruns: %llu\n", underruns);
    return out;
}

void Perf::report(const char *title) const
{
    const std::string text = reportText(title, SDL_GetPerformanceCounter(), processCpuSeconds());
    if (text.empty())
        return;
    fputs(text.c_str(), stdout);
    const char *csv = getenv("CX_PERF_CSV");
    // The CSV is written only when the variable is set and non-empty; its failure is not reported.
    if (csv && *csv)
        writeCsv(csv);
    fflush(stdout);
}

bool Perf::writeCsv(const std::string &path) const
{
    FILE *file = fopen(path.c_str(), "w");
    if (!file)
        return false;
    fputs("iter_ms,emu_frames,swap_sync,underruns,input_lat_ms,present_lat_ms\n", file);
    for (const PerfSample &sample : samples)
        fprintf(file, "%.3f,%d,%d,%u,%.3f,%.3f\n", sample.loopMs, (int)sample.emuFrames, (int)sample.swapSync,
                (unsigned)sample.underruns, (double)sample.pollLatencyMs, (double)sample.presentLatencyMs);
    // fclose's result catches buffered writes that failed.
    return fclose(file) == 0;
}

}  // namespace cx
