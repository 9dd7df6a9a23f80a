// The UI thread's emulation work of one loop turn: with the emulation thread
// it publishes input and collects what the thread did; without it, it runs
// the frames itself on the inline pacing clock.
#include "shell/app.h"

#include "shell/host_reads.h"

#include <SDL3/SDL_timer.h>

#include <imgui.h>

#include <algorithm>
#include <mutex>

namespace cx {

namespace {

constexpr size_t kLatencyQueueLimit = 64;

// The trace record of an inline frame: nothing paced it, so it was due when
// it started, and the audio queue stands for the filtered level too.
PerfEmuRecord emuTurnInlineRecord(App &app, uint64_t startNs, uint64_t endNs)
{
    PerfEmuRecord record;
    record.dueNs = startNs;
    record.startNs = startNs;
    record.endNs = endNs;
    record.serial = app.host.frameSerial;
    record.trim = 1.0f;
    record.queuedMs = (float)app.audio.queuedMs();
    record.filtQMs = record.queuedMs;
    record.lockReason = (uint8_t)app.lockReasonCopy.load();
    return record;
}

}  // namespace

void App::publishInput()
{
    int32_t framesPolled;
    {
        std::lock_guard<std::mutex> lock(inputHandOver.mutex);
        framesPolled = inputHandOver.framesPolled;
        inputHandOver.framesPolled = 0;
    }
    const bool keyboard = !(imguiUp && ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureKeyboard);
    input.poll(keyboard, (uint32_t)framesPolled);
    // The first input event since the last publication travels with this
    // snapshot: the emulation thread's poll measures the time to it, and the
    // frame that runs with it carries the stamp to the present.
    if (pendingKeyNs != 0) {
        if (pendingInputStamp == 0)
            pendingInputStamp = pendingKeyNs;
        pendingKeyNs = 0;
        std::lock_guard<std::mutex> lock(inputHandOver.mutex);
        if (inputPublishNs == 0)
            inputPublishNs = pendingInputStamp;
    }
    const uint64_t publication = inputHandOver.publish(input.coreInput, pendingInputStamp);
    if (pendingInputStamp != 0 && perf.active) {
        if (latencyQueue.size() >= kLatencyQueueLimit)
            latencyQueue.pop_front();
        latencyQueue.emplace_back(publication, pendingInputStamp);
    }
    pendingInputStamp = 0;
}

void App::takeCoreMessages()
{
    for (const OsdMessage &message : host.takeMessages())
        toast(message.text, message.durationMs / 1000.0, message.level);
}

void App::threadedFrame()
{
    publishInput();
    host.pinSnapshot();
    netplay.afterFrame();

    const uint64_t run = emu.framesRun.load();
    const uint64_t n = run - framesSeen;
    framesSeen = run;
    perf.framesThisTurn += n;
    if (perf.measuring())
        perf.framesInWindow += n;
    titleFrames += n;

    const uint64_t ticks = coreTicks.exchange(0);
    if (ticks != 0)
        perf.addPhase(Perf::PhaseRetroRun, (double)ticks * 1000.0 / (double)perfFrequency);

    if (pendingLoad.active && run >= pendingLoad.frameMark) {
        pendingLoad.active = false;
        loadState(pendingLoad.slot);
    }
    takeCoreMessages();
}

void App::runInlineFrames(int32_t count)
{
    const bool trace = perfTrace.on();
    for (int32_t i = 0; i < count; ++i) {
        host.videoEnabled = i == count - 1;
        if (!fastForward)
            audio.update(true);
        attachGdbHostOnCore();
        const uint64_t startNs = trace ? SDL_GetTicksNS() : 0;
        const uint64_t started = SDL_GetPerformanceCounter();
        host.runFrame();
        if (perf.measuring()) {
            perf.addPhase(Perf::PhaseRetroRun,
                          (double)(SDL_GetPerformanceCounter() - started) * 1000.0 / (double)perfFrequency);
            perf.framesInWindow += 1;
        }
        if (trace) {
            // The last frame's record waits for the time its views take.
            perfTrace.held = emuTurnInlineRecord(*this, startNs, SDL_GetTicksNS());
            perfTrace.holding = i == count - 1;
            if (!perfTrace.holding)
                perfTrace.addEmu(perfTrace.held);
        }
        perf.framesThisTurn += 1;
        achievements.afterFrame();
        netplay.afterFrame();
        titleFrames += 1;
        framesSinceOpen.fetch_add(1);
    }
}

void App::stepEmulation()
{
    const double period = 1.0 / std::max(host.avInfo.timing.fps, 1.0);
    InlineStepInput in;
    in.now = now();
    in.period = period;
    in.canRun = hostGameLoaded(host) && !paused && !debug.halted;
    in.fastForward = fastForward;
    in.gridValid = inlineGridValid;
    in.gridOffset = (double)SDL_GetTicksNS() / 1e9 - inlineGridPhase;
    in.swapInterval = swapInterval;
    inlineGridValid = false;
    const int32_t count = planInlineStep(inlineClock, in);
    if (!in.canRun)
        return;
    if (count > 0) {
        runInlineFrames(count);
        const uint64_t fillStart = perfTrace.holding ? SDL_GetTicksNS() : 0;
        debug.fillViews();
        if (perfTrace.holding) {
            perfTrace.held.fillNs = SDL_GetTicksNS() - fillStart;
            perfTrace.addEmu(perfTrace.held);
            perfTrace.holding = false;
        }
        host.videoEnabled = true;
        if (!fastForward)
            settleInlineStep(inlineClock, now(), period);
        if (pendingLoad.active) {
            pendingLoad.countdown -= std::min<uint32_t>(pendingLoad.countdown, (uint32_t)count);
            if (pendingLoad.countdown == 0) {
                pendingLoad.active = false;
                loadState(pendingLoad.slot);
            }
        }
    } else {
        host.videoEnabled = true;
    }
    takeCoreMessages();
}

}  // namespace cx
