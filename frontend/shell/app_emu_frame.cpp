// One frame on the thread that owns the core, and the UI side of the frame
// hand-over.
#include "shell/app.h"

#include "shell/events.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>

namespace cx {

namespace {

// A queue this long means a stalled device; it must not build up latency.
constexpr float kAudioQueueLimitMs = 1000.0f;

}  // namespace

void App::emuRunOneFrame()
{
    attachGdbHostOnCore();
    const uint64_t tick = pacedTick;
    const bool locked = pacedLocked;
    pacedTick = 0;

    const bool ff = fastForwardCopy.load(std::memory_order_relaxed);
    if (!ff) {
        // Only match-display pacing steers the stream's speed; at the
        // console's own rate the frame timing follows the audio queue.
        const double ratio = locked ? gridRatio : 1.0;
        if (ratio != audio.baseRatio.load())
            audio.setBaseRatio(ratio);
        audio.update(locked);
    }
    host.videoEnabled = true;

    // The pacing trace: the record staged before this frame, or a frame
    // nothing paced (an advance), due when it starts.
    const bool trace = perfTrace.on();
    PerfEmuRecord record;
    if (trace) {
        const uint64_t start = SDL_GetTicksNS();
        uint64_t late = 0;
        if (perfTrace.stagedPending) {
            record = perfTrace.staged;
            late = std::min(perfTrace.stagedLateNs, start);
            perfTrace.stagedPending = false;
        }
        record.startNs = start;
        record.dueNs = start - late;
    }

    const uint64_t started = SDL_GetPerformanceCounter();
    host.runFrame();
    debug.core.frameEnded();
    attachGdbHostOnCore();
    coreTicks.fetch_add(SDL_GetPerformanceCounter() - started);
    framesSinceOpen.fetch_add(1);

    achievements.emuFrame();
    if (audio.queuedMs() > kAudioQueueLimitMs)
        audio.clear();

    if (!host.noteOffOwner("frame") && host.frameSerial != lastPublishedSerial && host.frameWidth &&
        host.frameHeight) {
        TripleBuffer::Meta meta;
        meta.serial = host.frameSerial;
        meta.aspect = host.onOwner() ? host.aspectLive() : host.pinned.aspect;
        meta.epoch = frameEpoch.load();
        meta.inputStamp = lastInputStamp.load(std::memory_order_relaxed);
        meta.displayTick = tick;
        if (frames.publish(host.frameWidth, host.frameHeight, host.framePixels.data(), meta))
            lastPublishedSerial = host.frameSerial;
    }

    if (tick != 0) {
        // Ends the UI thread's wait for the frame at once.
        lastDisplayTick.store(tick);
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_USER;
        event.user.code = (Sint32)kEventFrameReady;
        SDL_PushEvent(&event);
    }
    if (trace) {
        record.endNs = SDL_GetTicksNS();
        record.serial = host.frameSerial;
    }
    host.publishSnapshot();
    if (!trace) {
        debug.fillViews();
        return;
    }
    const uint64_t fillStart = SDL_GetTicksNS();
    debug.fillViews();
    record.fillNs = SDL_GetTicksNS() - fillStart;
    perfTrace.addEmu(record);
}

double App::emuAudioQueuedMs() const
{
    if (!audio.stream || audio.paused.load() || muteCopy.load(std::memory_order_relaxed) ||
        fastForwardCopy.load(std::memory_order_relaxed))
        return -1.0;
    return audio.queuedMs();
}

const Frame &App::shownFrame()
{
    if (!emu.active()) {
        // No thread: the core host's own last frame.
        Frame &own = inlineFrame;
        if (host.noteOffOwner("frame"))
            return TripleBuffer::emptyFrame();
        uint32_t width = 0, height = 0;
        const uint32_t *pixels = nullptr;
        uint64_t serial = 0;
        if (!host.frame(width, height, pixels, serial))
            return TripleBuffer::emptyFrame();
        // Serials start again with every session: a frame of the same
        // serial from an earlier game is not this one.
        const uint64_t epoch = frameEpoch.load();
        if (own.serial != serial || own.epoch != epoch || own.width != width || own.height != height) {
            own.width = width;
            own.height = height;
            own.pixels.assign(pixels, pixels + (size_t)width * height);
            own.serial = serial;
            own.aspect = host.aspectLive();
            own.epoch = epoch;
        }
        return own;
    }
    frames.take();
    return frames.shown(frameEpoch.load());
}

void App::adoptFrameEpoch()
{
    const uint64_t epoch = frameEpoch.load();
    if (epoch == adoptedEpoch)
        return;
    adoptedEpoch = epoch;
    // The next frame is uploaded in full even when its serial repeats one
    // of the previous game.
    video.texWidth = 0;
    video.texHeight = 0;
    video.lastSerial = 0;
}

}  // namespace cx
