// The emulation thread: its life cycle, the hand-overs of work to it and the
// thread body's start, command turns, advance frames and end.
#include "host/emu_thread.h"

#include "host/emu_pacing.h"

#include <SDL3/SDL_thread.h>

#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <sys/prctl.h>

#include <string>
#include <system_error>

namespace cx {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kIdleWait{250};
constexpr std::chrono::milliseconds kSubmitSlice{50};
constexpr std::chrono::milliseconds kBusySlice{16};
constexpr std::chrono::milliseconds kBusyAfter{250};
constexpr std::chrono::milliseconds kFrameSlice{16};

// Set while this thread is inside the busy callback, so that a submit made
// from the callback does not call it again.
thread_local bool tInBusyCallback = false;

struct BusyScope {
    BusyScope() { tInBusyCallback = true; }
    ~BusyScope() { tInBusyCallback = false; }
};

}  // namespace

EmuThread::EmuThread()
    : reportFailure_([this](const std::string &text) {
          if (client)
              client->commandFailed(text);
      })
{
}

EmuThread::~EmuThread()
{
    if (isActive(state.load()))
        stop(3000);
}

bool EmuThread::onEmuThread() const
{
    return threadId.load() == std::this_thread::get_id();
}

bool EmuThread::active() const
{
    return isActive(state.load());
}

bool EmuThread::start(Mode mode, Client &c)
{
    int32_t s = state.load();
    if (s == StateRunning || s == StateStopping || s == StateAbandoned)
        return false;
    if (mode == Inline) {
        // From 0 or 4; a start racing with another start loses here.
        if (s == StateStarting || !state.compare_exchange_strong(s, StateInline))
            return false;
        client = &c;
        return true;
    }
    if (s == StateStarting || !state.compare_exchange_strong(s, StateStarting))
        return false;
    client = &c;
    commands.reopen();
    stopRequested.store(false);
    pendingFrames.store(0);
    {
        std::lock_guard<std::mutex> lock(lifecycleMutex_);
        started_ = false;
        handshakeDone_ = false;
        finished_ = false;
    }
    try {
        thread_ = std::thread([this] { loop(); });
    } catch (const std::system_error &) {
        {
            std::lock_guard<std::mutex> lock(lifecycleMutex_);
            state.store(StateInline);
        }
        lifecycleCond_.notify_all();
        return false;
    }
    std::unique_lock<std::mutex> lock(lifecycleMutex_);
    lifecycleCond_.wait(lock, [this] { return started_; });
    state.store(StateRunning);
    handshakeDone_ = true;
    lock.unlock();
    lifecycleCond_.notify_all();
    return true;
}

bool EmuThread::stop(uint32_t limitMs)
{
    int32_t s = state.load();
    if (s == StateAbandoned)
        return false;
    if (s != StateRunning || !state.compare_exchange_strong(s, StateStopping))
        return s != StateAbandoned;
    stopRequested.store(true);
    commands.wakeAll();

    std::unique_lock<std::mutex> lock(lifecycleMutex_);
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    if (lifecycleCond_.wait_until(lock, deadline, [this] { return finished_; })) {
        lock.unlock();
        thread_.join();
        state.store(StateJoined);
        return true;
    }
    // Set under the lifecycle mutex, so a waiter that tests the state cannot
    // miss it between its test and its wait.
    state.store(StateAbandoned);
    lock.unlock();
    lifecycleCond_.notify_all();
    frameCond_.notify_all();
    thread_.detach();
    return false;
}

void EmuThread::waitFinished()
{
    std::unique_lock<std::mutex> lock(lifecycleMutex_);
    lifecycleCond_.wait(lock, [this] {
        const int32_t s = state.load();
        return finished_ || s == StateAbandoned || s == StateInline || s == StateJoined;
    });
}

// ---- handing over work ----

void EmuThread::runHere(Command &command)
{
    EmuCommands::runReported(command, reportFailure_);
}

void EmuThread::handOver(Command &&command, Lane lane)
{
    const int32_t s = state.load();
    if (s == StateAbandoned || !command)
        return;
    if (runsHere(s)) {
        runHere(command);
        return;
    }
    if (commands.post(std::move(command), lane))
        return;
    // The body has closed the queue on its way out: once it has finished,
    // nothing else runs the core, so the caller runs the command itself.
    waitFinished();
    if (state.load() != StateAbandoned)
        runHere(command);
}

void EmuThread::post(Command command)
{
    handOver(std::move(command), EmuCommands::App);
}

void EmuThread::debugPost(Command command)
{
    handOver(std::move(command), EmuCommands::Debug);
}

bool EmuThread::queueOrRunHere(Command &&wrapper, Lane lane)
{
    if (commands.post(std::move(wrapper), lane))
        return true;
    waitFinished();
    if (state.load() == StateAbandoned)
        return false;
    wrapper();  // the wrapper keeps the command's failure for the caller
    return true;
}

bool EmuThread::waitTask(detail::TaskBase &task, const GiveUp &giveUp)
{
    const Clock::time_point begin = Clock::now();
    uint32_t busyCount = 0;
    for (;;) {
        const bool mayBusy = busy && !tInBusyCallback;
        const bool shortSlices = mayBusy && Clock::now() - begin >= kBusyAfter;
        if (task.waitFor(shortSlices ? kBusySlice : kSubmitSlice))
            return true;
        if (state.load() == StateAbandoned)
            return false;  // the queued wrapper keeps its own references
        if (giveUp && task.claim.load() == 0 && giveUp()) {
            int32_t unclaimed = 0;
            if (task.claim.compare_exchange_strong(unclaimed, 2))
                return false;
            // The thread claimed it meanwhile: wait until it completes.
        }
        if (mayBusy) {
            const auto waited = Clock::now() - begin;
            if (waited >= kBusyAfter) {
                BusyScope scope;
                busy(std::chrono::duration<double>(waited).count(), busyCount);
                busyCount++;
            }
        }
    }
}

bool EmuThread::advance(uint32_t frames, const GiveUp &giveUp)
{
    const int32_t s = state.load();
    if (s == StateAbandoned || !client)
        return false;
    if (!isActive(s)) {
        if (frames == 0)
            return true;
        if (!client->canRun())
            return false;
        for (uint32_t i = 0; i < frames; i++)
            inlineStep();
        return true;
    }
    if (onEmuThread())
        return false;

    std::optional<uint64_t> target = submit(
        [this, frames]() -> std::optional<uint64_t> {
            const uint64_t t = framesAdvanced.load() + pendingFrames.load() + frames;
            pendingFrames.fetch_add(frames);
            return t;
        },
        EmuCommands::Debug);
    if (!target)
        return false;  // abandoned before the thread took it

    std::unique_lock<std::mutex> lock(lifecycleMutex_);
    while (framesAdvanced.load() < *target && pendingFrames.load() != 0 && !finished_ &&
           state.load() != StateAbandoned) {
        frameCond_.wait_for(lock, kFrameSlice);
        if (giveUp) {
            lock.unlock();
            const bool stopWaiting = giveUp();
            lock.lock();
            if (stopWaiting)
                return false;
        }
    }
    return framesAdvanced.load() >= *target;
}

size_t EmuThread::serveDebugLane(uint32_t limitMs)
{
    const int32_t s = state.load();
    if (s == StateAbandoned)
        return 0;
    if (!isActive(s))
        return commands.drain(reportFailure_, EmuCommands::Debug);
    if (!onEmuThread())
        return 0;
    if (size_t ran = commands.drain(reportFailure_, EmuCommands::Debug))
        return ran;
    commands.waitUntil(Clock::now() + std::chrono::milliseconds(limitMs), EmuCommands::Watch::DebugOnly);
    commands.clearDebugWake();
    return commands.drain(reportFailure_, EmuCommands::Debug);
}

void EmuThread::inlineStep()
{
    const int32_t s = state.load();
    if (isActive(s) || s == StateAbandoned || !client)
        return;
    if (client->canRun()) {
        client->runFrame();
        framesRun.fetch_add(1);
    }
}

void EmuThread::notifyFrame()
{
    { std::lock_guard<std::mutex> lock(lifecycleMutex_); }
    frameCond_.notify_all();
}

// ---- the thread body ----

namespace {

EmuCommands::Clock::time_point toTimePoint(double seconds)
{
    return EmuCommands::Clock::time_point(
        std::chrono::duration_cast<EmuCommands::Clock::duration>(std::chrono::duration<double>(seconds)));
}

// Asks for real-time scheduling for the calling thread and says what it got.
// Without the privilege Linux refuses with EPERM; the thread then simply
// stays at normal priority.
std::string requestRealTime(bool wanted)
{
    if (!wanted)
        return "normal (not requested)";
    const int lowest = sched_get_priority_min(SCHED_FIFO);
    const int highest = sched_get_priority_max(SCHED_FIFO);
    sched_param param{};
    param.sched_priority = lowest + (highest - lowest) / 2;
    const int err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    char text[160];
    if (err != 0)
        snprintf(text, sizeof text, "normal (SCHED_FIFO refused: %s)",
                 std::error_code(err, std::generic_category()).message().c_str());
    else
        snprintf(text, sizeof text, "real-time (Linux SCHED_FIFO priority %d)", param.sched_priority);
    return text;
}

}  // namespace

void EmuThread::loop()
{
    PacingClock clock;
    beginBody();
    while (turn(clock)) {
    }
    endBody();
}

void EmuThread::beginBody()
{
    // The default timer slack of 50 us would round every short wake-up up.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    threadId.store(std::this_thread::get_id());
    // Written before started is set, so the owner reads it after start.
    scheduling = requestRealTime(realTimePriority.load());
    client->threadStarted();
    {
        std::lock_guard<std::mutex> lock(lifecycleMutex_);
        started_ = true;
    }
    lifecycleCond_.notify_all();
    // No command may run before start has returned with state 2.
    std::unique_lock<std::mutex> lock(lifecycleMutex_);
    lifecycleCond_.wait(lock, [this] { return handshakeDone_; });
    continuity_ = false;
}

bool EmuThread::turn(PacingClock &clock)
{
    if (stopRequested.load())
        return false;
    size_t ran = commands.drain(reportFailure_, EmuCommands::App);
    ran += commands.drain(reportFailure_, EmuCommands::Debug);
    // An advance is in progress: let application commands queued behind its
    // target command run before its frames.
    if (pendingFrames.load() != 0)
        ran += commands.drain(reportFailure_, EmuCommands::App);
    if (ran)
        client->afterCommands();
    if (stopRequested.load())
        return false;

    const uint32_t pending = pendingFrames.load();
    if (!client->canRun()) {
        if (pending) {
            pendingFrames.store(0);
            notifyFrame();  // advance callers return false
        }
        idleWait();
        return true;
    }
    if (paused.load() && pending == 0) {
        idleWait();
        return true;
    }
    frameDecision(pending, clock);
    return true;
}

void EmuThread::frameDecision(uint32_t pending, PacingClock &clock)
{
    PacingInput in;
    in.now = pacingNow();
    in.period = client->framePeriod();
    in.queuedMs = client->audioQueuedMs();
    in.targetMs = audioTargetMs.load();
    in.fastForward = fastForward.load();
    in.pendingFrames = pending;
    if (!client->takeGrid(in.now, in.takeTime, in.takePeriod)) {
        in.takeTime = 0.0;
        in.takePeriod = 0.0;
    }
    if (pending == 0 && !in.fastForward)
        in.haveGrid = client->displayGrid(in.now, in.grid);
    in.preciseWake = preciseWake.load();
    in.continuity = continuity_;

    const PacingDecision d = decideFrame(clock, in);
    clock = d.clock;
    // The clock now paces from this decision on: a turn that only waited is
    // still continuous running, and must not prime the clock again (a
    // display lock made afresh every turn would never reach its tick).
    continuity_ = true;
    switch (d.action) {
    case PacingDecision::ShortSleep:
        preciseSleepNs(static_cast<int64_t>(d.sleepSeconds * 1e9));
        return;
    case PacingDecision::Wait:
        // Any command ends the wait; the next turn runs it and decides again
        // against the same due time.
        commands.waitUntil(toTimePoint(d.waitUntil), EmuCommands::Watch::Any);
        commands.clearWake();
        return;
    case PacingDecision::Run:
        break;
    }
    if (!d.pendingFrame) {
        displayLocked.store(d.displayLocked);
        client->framePaced(d.late, clock);
    }
    runFrameNow(d.pendingFrame, clock);
}

void EmuThread::runFrameNow(bool pendingFrame, PacingClock &clock)
{
    client->runFrame();
    frameFinished(clock, pacingNow());
    framesRun.fetch_add(1);
    if (pendingFrame) {
        framesAdvanced.fetch_add(1);
        pendingFrames.fetch_sub(1);
    }
    ticksDropped.store(clock.ticksDropped);
    displayTicksMissed.store(clock.displayTicksMissed);
    steeringSteps.store(clock.steeringSteps);
    notifyFrame();
    continuity_ = true;
}

void EmuThread::idleWait()
{
    commands.waitUntil(Clock::now() + kIdleWait, EmuCommands::Watch::Any);
    commands.clearWake();
    continuity_ = false;
}

void EmuThread::endBody()
{
    if (commands.closeAndDrain(reportFailure_))
        client->afterCommands();
    client->threadStopping();
    threadId.store(std::thread::id());
    // SDL keeps thread-local data (hint strings, error texts) for every thread
    // that calls it; a thread SDL did not create must hand it back itself.
    SDL_CleanupTLS();
    {
        std::lock_guard<std::mutex> lock(lifecycleMutex_);
        finished_ = true;
    }
    lifecycleCond_.notify_all();
    frameCond_.notify_all();
}

}  // namespace cx
