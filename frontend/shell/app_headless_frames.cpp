// The headless runner's frames: inline on this thread, or asked of the
// emulation thread in batches or one at a time; the debugger's per-frame
// step, the Neuro pacing and the emulated-time count. The runner and the
// headless disc checks share them.
#include "shell/app.h"
#include "shell/headless.h"

#include <SDL3/SDL_timer.h>

#include <stdio.h>

#include <algorithm>

namespace cx {

namespace {

constexpr uint32_t kBatchFrames = 16;
constexpr uint32_t kHeldPollMs = 10;
constexpr double kNeuroFrameRate = 60.0;

bool quitAsked(const App &app)
{
    return app.quitRequested || g_signalQuit.load();
}

// Empties the audio queue on the thread that feeds it.
void clearAudioOnCore(App &app)
{
    app.runOnCore([&app] { app.audio.clear(); }, app.haltGiveUp());
}

bool runInline(App &app, const CliArgs &args, uint32_t frames, uint64_t startTicks, uint64_t &ticks)
{
    const bool neuro = !args.neuro.empty();
    for (uint32_t i = 0; i < frames; ++i) {
        if (quitAsked(app))
            return false;
        app.achievements.headlessFrame(i);
        if (neuro)
            app.headlessNeuroFrame(startTicks, i);
        app.audio.update(true);
        const uint64_t t1 = SDL_GetPerformanceCounter();
        app.attachGdbHostOnCore();
        app.host.runFrame();
        const uint64_t t2 = SDL_GetPerformanceCounter();
        app.framesSinceOpen.fetch_add(1);
        if (neuro)
            app.debug.fillViews();
        app.headlessAfterFrame();
        app.achievements.afterFrame();
        app.achievements.pump();
        // Nobody plays the sound of a headless run: the queue must not grow.
        if (i % kBatchFrames == kBatchFrames - 1)
            app.audio.clear();
        printCoreMessages(app);
        ticks += t2 - t1;
    }
    return true;
}

bool runThreadBatches(App &app, uint32_t frames)
{
    uint32_t ran = 0;
    while (ran < frames) {
        if (quitAsked(app))
            return false;
        const uint32_t n = std::min(kBatchFrames, frames - ran);
        if (!app.headlessAdvance(n))
            break;
        clearAudioOnCore(app);
        printCoreMessages(app);
        ran += n;
    }
    return true;
}

bool runThreadFrames(App &app, const CliArgs &args, uint32_t frames, uint64_t startTicks)
{
    const bool neuro = !args.neuro.empty();
    for (uint32_t i = 0; i < frames; ++i) {
        if (quitAsked(app))
            return false;
        app.achievements.headlessFrame(i);
        if (neuro)
            app.headlessNeuroFrame(startTicks, i);
        if (!app.headlessAdvance(1))
            break;
        app.achievements.pump();
        if (i % kBatchFrames == kBatchFrames - 1)
            clearAudioOnCore(app);
        app.host.pinSnapshot();
        printCoreMessages(app);
    }
    return true;
}

}  // namespace

void printCoreMessages(App &app)
{
    for (const OsdMessage &message : app.host.takeMessages())
        fprintf(stderr, "[osd] %s\n", message.text.c_str());
}

bool runLoadFrames(App &app, const CliArgs &args, uint32_t frames, uint64_t startTicks, uint64_t &ticks)
{
    ticks = 0;
    if (!app.emu.active())
        return runInline(app, args, frames, startTicks, ticks);
    app.coreTicks.store(0);
    const bool perFrame = !args.raMock.empty() || !args.neuro.empty();
    const bool finished = perFrame ? runThreadFrames(app, args, frames, startTicks) : runThreadBatches(app, frames);
    ticks = app.coreTicks.exchange(0);
    app.host.pinSnapshot();
    return finished && !quitAsked(app);
}

bool App::headlessAdvance(uint32_t count)
{
    const EmuThread::GiveUp giveUp = haltGiveUp();
    const bool ran = emu.advance(count, giveUp);
    if (ran || quitRequested)
        return ran;
    // The wait gave up because the debugger holds the game: wait for the
    // frames asked for while it is held, until the run is told to quit.
    for (;;) {
        if (g_signalQuit.load() || emu.state.load() == EmuThread::StateAbandoned)
            return false;
        SDL_Delay(kHeldPollMs);
        if (emu.advance(0, giveUp))
            return true;
        if (quitRequested)
            return false;
    }
}

void App::runHeadlessFrames(uint32_t count)
{
    if (emu.active()) {
        headlessAdvance(count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        audio.update(true);
        attachGdbHostOnCore();
        host.runFrame();
        framesSinceOpen.fetch_add(1);
        headlessAfterFrame();
    }
}

void App::runHeadlessFrames60()
{
    runHeadlessFrames(60);
}

void App::headlessAfterFrame()
{
    debug.core.frameEnded();
    debug.syncHalt();
}

void App::headlessNeuroFrame(uint64_t startTicks, uint32_t frame)
{
    neuroTick(*this);
    syncDebug();
    const double frequency = (double)perfFrequency;
    const double ahead = (double)startTicks / frequency + frame / kNeuroFrameRate -
                         (double)SDL_GetPerformanceCounter() / frequency;
    if (ahead > 0.0)
        SDL_Delay((uint32_t)(ahead * 1000.0));
}

double App::runSeconds()
{
    const bool live = !host.ownerSet() || host.onOwner();
    const double fps = live ? host.avInfo.timing.fps : host.pinned.fps;
    return (double)framesSinceOpen.load() / std::max(fps, 1.0);
}

}  // namespace cx
