// The emulation thread and its command queue. While the thread runs it is the
// only thread that calls the core; every other thread hands it work through a
// two-lane queue (application commands and debugger commands) and either
// forgets it (post, debugPost) or waits for it (submit, callFor, advance).
// Without a thread (inline mode) the same calls run the work at once on the
// caller, so callers never need to know which mode is active.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace cx {

// The emulation thread's per-frame pacing record, handed to the client after
// every paced frame; defined with the frame pacing.
struct PacingClock;

// Sleeps the calling thread for the given nanoseconds on the monotonic clock,
// sleeping again for the remainder when a signal interrupts the sleep.
void preciseSleepNs(int64_t ns);

// The two-lane queue. One mutex guards both lanes and the three flags;
// commands always run outside it, so a command may post further commands.
class EmuCommands
{
public:
    enum Lane : int { App = 0, Debug = 1 };
    using Command = std::function<void()>;
    // Receives the failure text of a command that threw; may be empty, then
    // failures are swallowed.
    using FailureFn = std::function<void(const std::string &)>;
    // What ends a command wait: Any watches the wake flag and both lanes,
    // DebugOnly the debugger wake flag and lane 1.
    enum class Watch { Any, DebugOnly };
    using Clock = std::chrono::steady_clock;

    EmuCommands() = default;
    EmuCommands(const EmuCommands &) = delete;
    EmuCommands &operator=(const EmuCommands &) = delete;

    // Appends to the lane, sets the wake flag (and the debugger wake flag for
    // lane 1) and wakes one waiter. Once the queue is closed it returns false
    // and leaves the command with the caller, untouched.
    bool post(Command &&command, Lane lane);
    // Takes the whole lane out under the mutex and runs it in order outside
    // it; returns how many commands it took. The wake flags stay as they are.
    size_t drain(const FailureFn &onFailure, Lane lane);
    // Runs both lanes (lane 0 first) until both are empty, then closes the
    // queue in the same critical section as the last emptiness test, so a
    // command posted meanwhile still runs and none is stranded after closing.
    size_t closeAndDrain(const FailureFn &onFailure);
    // Waits until a watched command is signalled or the deadline passes: on
    // the condition variable until 20 ms before the deadline, then in 1 ms
    // precise sleeps, since a condition wait alone may overshoot by a
    // scheduler tick. True when a command was signalled.
    bool waitUntil(Clock::time_point deadline, Watch watch);

    // Reopens the queue for a new thread: clears wake, debugger wake and
    // closed. Commands still queued stay queued.
    void reopen();
    // Sets both wake flags and wakes a waiter (stop and the owner's flag
    // changes use it, so a sleeping thread sees them at once).
    void wakeAll();
    void clearWake();
    void clearDebugWake();
    bool closed() const;
    size_t queued(Lane lane) const;

    // Runs one command, turning what it throws into a failure text: the
    // message of a standard exception, else "unknown error".
    static void runReported(Command &command, const FailureFn &onFailure);

private:
    bool signalled(Watch watch) const;
    // Each lane keeps a spare buffer that a drain swaps with the lane, so
    // steady posting and draining reuses the same storage.
    std::deque<Command> *borrowLocked(Lane lane, std::optional<std::deque<Command>> &own);
    void giveBackLocked(Lane lane, const std::deque<Command> *buffer);
    size_t runTaken(std::deque<Command> &taken, const FailureFn &onFailure);

    mutable std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<Command> lanes_[2];
    bool wake_ = false;
    bool debugWake_ = false;
    bool closed_ = false;
    std::deque<Command> spare_[2];
    bool spareLent_[2] = {false, false};
};

namespace detail {

// Shared state of one waited-for command: the callable, its result or
// exception, and the claim word that decides between the emulation thread and
// a caller that gives up (0 unclaimed, 1 claimed by the thread, 2 given up).
struct TaskBase {
    std::atomic<int32_t> claim{0};
    std::mutex mutex;
    std::condition_variable done;
    bool complete = false;
    std::exception_ptr error;

    // True when the result arrived within the time.
    bool waitFor(std::chrono::nanoseconds time)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_for(lock, time, [this] { return complete; });
    }
    void finish(std::exception_ptr failure)
    {
        std::lock_guard<std::mutex> lock(mutex);
        error = std::move(failure);
        complete = true;
        done.notify_all();
    }
    // Moves the failure out, so the caller ends up owning the exception
    // object alone and the thread never frees one that the caller still reads.
    void rethrow()
    {
        std::exception_ptr failure;
        {
            std::lock_guard<std::mutex> lock(mutex);
            failure = std::move(error);
        }
        if (failure)
            std::rethrow_exception(failure);
    }
};

template <class R, class F>
struct Task : TaskBase {
    F fn;
    std::optional<R> value;
    explicit Task(F &&f) : fn(std::move(f)) {}
    explicit Task(const F &f) : fn(f) {}
    // The result is published after the catch block has ended, so the
    // thread is done with the exception object before the caller sees it.
    void run()
    {
        std::exception_ptr failure;
        try {
            value.emplace(fn());
        } catch (...) {
            failure = std::current_exception();
        }
        finish(std::move(failure));
    }
    R take()
    {
        rethrow();
        return std::move(*value);
    }
};

template <class F>
struct Task<void, F> : TaskBase {
    F fn;
    explicit Task(F &&f) : fn(std::move(f)) {}
    explicit Task(const F &f) : fn(f) {}
    void run()
    {
        std::exception_ptr failure;
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
        finish(std::move(failure));
    }
    void take() { rethrow(); }
};

}  // namespace detail

class EmuThread
{
public:
    // 0 inline: no thread, the caller steps frames; 1 threaded.
    enum Mode : int { Inline = 0, Threaded = 1 };
    // Life-cycle states; "active" means running or stopping.
    enum State : int32_t {
        StateInline = 0,     // no thread (also the initial state)
        StateStarting = 1,   // created, start waits for its hand-shake
        StateRunning = 2,
        StateStopping = 3,   // stop asked the thread to end and waits
        StateJoined = 4,     // ended and joined; may start again
        StateAbandoned = 5,  // did not end in time, detached; never again
    };
    using Lane = EmuCommands::Lane;
    using Command = EmuCommands::Command;
    using GiveUp = std::function<bool()>;
    // (seconds waited so far, calls made before this one)
    using BusyFn = std::function<void(double, uint32_t)>;

    // What the application implements. Only the emulation thread (or the
    // caller in inline mode) calls canRun, runFrame and the pacing queries.
    class Client
    {
    public:
        // The display's swap grid as the UI thread measured it.
        struct DisplayGrid {
            uint64_t swapSerial = 0;        // swap count at the reference swap
            double swapTime = 0.0;          // seconds, emulation-thread clock
            double refreshPeriod = 0.0;     // seconds
            uint32_t refreshesPerFrame = 0; // 0 is taken as 1
        };

        virtual ~Client() = default;
        virtual void threadStarted() {}
        virtual void threadStopping() {}
        // May a frame run now?
        virtual bool canRun() = 0;
        // Seconds per emulated frame.
        virtual double framePeriod() = 0;
        // Milliseconds of audio queued; negative when not available.
        virtual double audioQueuedMs() = 0;
        virtual void runFrame() = 0;
        // The frame started this many seconds after its due time.
        virtual void framePaced(double late, const PacingClock &clock) { (void)late, (void)clock; }
        virtual bool takeGrid(double now, double &takeTime, double &takePeriod)
        {
            (void)now, (void)takeTime, (void)takePeriod;
            return false;
        }
        virtual bool displayGrid(double now, DisplayGrid &grid)
        {
            (void)now, (void)grid;
            return false;
        }
        // After a turn that ran at least one command.
        virtual void afterCommands() {}
        virtual void commandFailed(const std::string &text) { (void)text; }
    };

    EmuThread();
    EmuThread(const EmuThread &) = delete;
    EmuThread &operator=(const EmuThread &) = delete;
    // Stops an active thread with 3000 ms. An abandoned thread is detached
    // and may still touch this object and its client should it ever return
    // from the command it is stuck in; the owner ends the process in that
    // case rather than free them.
    ~EmuThread();

    // Refused (false) while running or stopping and after abandonment. Inline
    // mode only records the client; threaded mode returns after the thread
    // has started and is in state 2, false when it cannot be created.
    bool start(Mode mode, Client &client);
    // True when no thread had to be stopped or it ended within the limit
    // (joined, may be started again); false when it was abandoned now or
    // before. Every waiter is woken on abandonment.
    bool stop(uint32_t limitMs);
    // Blocks until the thread body has finished or the thread was abandoned;
    // returns at once when there is no thread.
    void waitFinished();

    // Lane 0 without waiting: queued for an active thread, run at once when
    // there is no thread or the caller is the emulation thread itself,
    // dropped after abandonment. A post refused because the queue closed runs
    // on the caller once the thread body has finished.
    void post(Command command);
    // The same on lane 1; also ends the debugger's serveDebugLane waits.
    void debugPost(Command command);

    // Runs the callable once on the emulation thread and returns its result
    // (rethrowing what it threw). With a give-up predicate the caller stops
    // waiting when the predicate turns true before the thread has claimed the
    // command, and the command then never runs. After a give-up or
    // abandonment the result is value-initialised.
    template <class F>
    std::invoke_result_t<std::decay_t<F> &> submit(F &&fn, Lane lane = EmuCommands::App, const GiveUp &giveUp = {});

    // Lane 0, waiting at most the limit: true when the callable completed in
    // time (rethrowing what it threw), false on time-out (it stays queued and
    // runs later) or after abandonment.
    template <class F>
    bool callFor(uint32_t limitMs, F &&fn);

    // Runs the given number of frames and waits for them: inline steps
    // without a thread, else frames queued to the thread through lane 1.
    // False when they did not all run: the client cannot run, the predicate
    // gave up, the thread ended or was abandoned, or the caller is the
    // emulation thread itself (waiting there would deadlock).
    bool advance(uint32_t frames, const GiveUp &giveUp = {});

    // Runs pending debugger commands, for the debugger's halt loop that holds
    // the emulation thread inside a frame; waits up to the limit for one when
    // none is queued. Returns how many ran (0 for other threads while a
    // thread is active, and after abandonment).
    size_t serveDebugLane(uint32_t limitMs);

    // One inline frame when no thread is active and the client can run.
    void inlineStep();
    // Wakes every frame waiter (advance); takes the lifecycle mutex first so
    // a waiter cannot miss the frame between its test and its wait.
    void notifyFrame();

    bool onEmuThread() const;
    bool active() const;

    // Fields in the order the owner and the thread body share them.
    Client *client = nullptr;
    // Called on a thread that waits in submit once the wait has lasted
    // 250 ms, then about every 16 ms; set before start.
    BusyFn busy;
    EmuCommands commands;

private:
    std::thread thread_;

public:
    std::atomic<int32_t> state{StateInline};
    std::atomic<std::thread::id> threadId{};
    std::atomic<bool> stopRequested{false};
    // Owner-written flags (see the frame pacing); a change that must reach a
    // sleeping thread is followed by commands.wakeAll().
    std::atomic<bool> paused{false};
    std::atomic<bool> fastForward{false};
    std::atomic<bool> preciseWake{true};
    std::atomic<bool> realTimePriority{true};
    // What the thread's scheduling request obtained; written by the thread
    // before start returns.
    std::string scheduling;
    std::atomic<double> audioTargetMs{64.0};
    std::atomic<uint32_t> pendingFrames{0};
    std::atomic<uint64_t> framesAdvanced{0};
    std::atomic<uint64_t> framesRun{0};
    std::atomic<uint64_t> ticksDropped{0};
    std::atomic<uint64_t> steeringSteps{0};
    std::atomic<uint64_t> displayTicksMissed{0};
    std::atomic<bool> displayLocked{false};

private:
    static bool isActive(int32_t s) { return s == StateRunning || s == StateStopping; }
    // Where a hand-over runs the work at once on the caller.
    bool runsHere(int32_t s) const { return !isActive(s) || onEmuThread(); }

    // The thread body: start, turns until stop is requested, end. The
    // pacing clock lives in the body and is zeroed at every start.
    void loop();
    void beginBody();
    // One turn; false when the loop is to be left.
    bool turn(PacingClock &clock);
    // What runs after the commands of a turn when the client can run: the
    // pacing decision, then a sleep, a command wait or one frame.
    void frameDecision(uint32_t pending, PacingClock &clock);
    void runFrameNow(bool pendingFrame, PacingClock &clock);
    void idleWait();
    void endBody();

    void handOver(Command &&command, Lane lane);
    void runHere(Command &command);
    // Queues the wrapper; when the queue has closed, waits for the body to
    // finish and returns false for abandonment, else runs it here.
    bool queueOrRunHere(Command &&wrapper, Lane lane);
    // submit's wait for a queued task: true when its result is ready, false
    // after abandonment or a successful give-up.
    bool waitTask(detail::TaskBase &task, const GiveUp &giveUp);

    std::mutex lifecycleMutex_;
    std::condition_variable lifecycleCond_;
    std::condition_variable frameCond_;
    bool started_ = false;
    bool handshakeDone_ = false;
    bool finished_ = false;
    // Whether the previous turn ended inside continuous running; an idle wait
    // clears it so pacing starts afresh instead of catching up.
    bool continuity_ = false;
    EmuCommands::FailureFn reportFailure_;
};

template <class F>
std::invoke_result_t<std::decay_t<F> &> EmuThread::submit(F &&fn, Lane lane, const GiveUp &giveUp)
{
    using Fn = std::decay_t<F>;
    using R = std::invoke_result_t<Fn &>;
    const int32_t s = state.load();
    if (s == StateAbandoned)
        return R();
    if (runsHere(s))
        return fn();
    if (giveUp && giveUp())
        return R();
    auto task = std::make_shared<detail::Task<R, Fn>>(std::forward<F>(fn));
    Command wrapper = [task] {
        int32_t unclaimed = 0;
        if (task->claim.compare_exchange_strong(unclaimed, 1))
            task->run();
    };
    if (!queueOrRunHere(std::move(wrapper), lane))
        return R();
    if (!waitTask(*task, giveUp))
        return R();
    return task->take();
}

template <class F>
bool EmuThread::callFor(uint32_t limitMs, F &&fn)
{
    using Fn = std::decay_t<F>;
    using R = std::invoke_result_t<Fn &>;
    const int32_t s = state.load();
    if (s == StateAbandoned)
        return false;
    if (runsHere(s)) {
        fn();
        return true;
    }
    auto task = std::make_shared<detail::Task<R, Fn>>(std::forward<F>(fn));
    Command wrapper = [task] { task->run(); };
    if (!queueOrRunHere(std::move(wrapper), EmuCommands::App))
        return false;
    if (!task->waitFor(std::chrono::milliseconds(limitMs)))
        return false;
    task->rethrow();
    return true;
}

}  // namespace cx
