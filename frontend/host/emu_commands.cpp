// The emulation thread's two-lane command queue and the precise sleep its
// waits end with.
#include "host/emu_thread.h"

#include <errno.h>
#include <time.h>

#include <exception>

namespace cx {

// Returns at once for zero or negative spans; otherwise splits the span into seconds and
// nanoseconds (1500000000 becomes 1 s and 500000000 ns). Each interrupted sleep resumes with the
// remainder the kernel wrote back.
void preciseSleepNs(int64_t ns)
{
    if (ns <= 0)
        return;
    timespec left{};
    left.tv_sec = static_cast<time_t>(ns / 1000000000);
    left.tv_nsec = static_cast<long>(ns % 1000000000);
    // clock_nanosleep returns the error number instead of setting errno; on
    // EINTR the remainder is in the second argument.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

// Exceptions never leave this call. A standard exception passes its what() text to onFailure, any
// other throw passes "unknown error", and with no onFailure the failure is dropped.
void EmuCommands::runReported(Command &command, const FailureFn &onFailure)
{
    try {
        command();
    } catch (const std::exception &e) {
        if (onFailure)
            onFailure(e.what());
    } catch (...) {
        if (onFailure)
            onFailure("unknown error");
    }
}

// Once the queue is closed this returns false without moving from the command, so the caller still
// holds it and may run it itself.
bool EmuCommands::post(Command &&command, Lane lane)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_)
            return false;
        lanes_[lane].push_back(std::move(command));
        wake_ = true;
        if (lane == Debug)
            debugWake_ = true;
    }
    // Notifying after the lock is released lets the woken waiter take the mutex at once.
    cond_.notify_one();
    return true;
}

// Caller holds mutex_. Each lane lends its one spare buffer to one drain at a time; a second
// concurrent drain gets a fresh deque in own.
std::deque<EmuCommands::Command> *EmuCommands::borrowLocked(Lane lane, std::optional<std::deque<Command>> &own)
{
    if (!spareLent_[lane]) {
        spareLent_[lane] = true;
        return &spare_[lane];
    }
    // Another drain of this lane is running its commands: use a buffer of
    // our own (the rare case that allocates).
    own.emplace();
    return &*own;
}

// Only the spare's lent flag is cleared; a buffer of the drain's own is freed when its optional
// goes out of scope.
void EmuCommands::giveBackLocked(Lane lane, const std::deque<Command> *buffer)
{
    if (buffer == &spare_[lane])
        spareLent_[lane] = false;
}

// Runs without mutex_ held, so a command may post further commands, which land in the lane for a
// later drain.
size_t EmuCommands::runTaken(std::deque<Command> &taken, const FailureFn &onFailure)
{
    const size_t count = taken.size();
    for (Command &command : taken)
        runReported(command, onFailure);
    // clear keeps the first block, which the lane reuses after the next swap.
    taken.clear();
    return count;
}

size_t EmuCommands::drain(const FailureFn &onFailure, Lane lane)
{
    std::optional<std::deque<Command>> own;
    std::deque<Command> *taken = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (lanes_[lane].empty())
            return 0;
        taken = borrowLocked(lane, own);
        // The lane gets the empty buffer's storage and the buffer the
        // commands: a swap, so neither side allocates.
        taken->swap(lanes_[lane]);
    }
    const size_t count = runTaken(*taken, onFailure);
    std::lock_guard<std::mutex> lock(mutex_);
    giveBackLocked(lane, taken);
    return count;
}

// Loops until both lanes are empty, running app commands before debug ones in each round, since
// commands may post more. The emptiness check and setting closed_ share one lock, so no post can
// slip in between them.
size_t EmuCommands::closeAndDrain(const FailureFn &onFailure)
{
    size_t total = 0;
    std::optional<std::deque<Command>> ownApp, ownDebug;
    std::deque<Command> *app = nullptr, *debug = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        app = borrowLocked(App, ownApp);
        debug = borrowLocked(Debug, ownDebug);
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (lanes_[App].empty() && lanes_[Debug].empty()) {
                closed_ = true;
                giveBackLocked(App, app);
                giveBackLocked(Debug, debug);
                return total;
            }
            app->swap(lanes_[App]);
            debug->swap(lanes_[Debug]);
        }
        total += runTaken(*app, onFailure);
        total += runTaken(*debug, onFailure);
    }
}

// Caller holds mutex_. DebugOnly ignores the app lane and wake_, so only debug work ends such a
// wait.
bool EmuCommands::signalled(Watch watch) const
{
    if (watch == Watch::DebugOnly)
        return debugWake_ || !lanes_[Debug].empty();
    return wake_ || !lanes_[App].empty() || !lanes_[Debug].empty();
}

bool EmuCommands::waitUntil(Clock::time_point deadline, Watch watch)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition wait stops 20 ms before the deadline; the rest passes in 1 ms sleeps with the
    // lock released. A signal in that stretch is therefore seen within about 1 ms.
    const Clock::time_point coarseEnd = deadline - std::chrono::milliseconds(20);
    while (!signalled(watch) && Clock::now() < coarseEnd)
        cond_.wait_until(lock, coarseEnd);
    while (!signalled(watch) && Clock::now() < deadline) {
        lock.unlock();
        preciseSleepNs(1000000);
        lock.lock();
    }
    // Wake flags stay set here; callers clear them with clearWake or clearDebugWake.
    return signalled(watch);
}

// Queued commands are kept; only the flags reset.
void EmuCommands::reopen()
{
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = false;
    debugWake_ = false;
    closed_ = false;
}

void EmuCommands::wakeAll()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_ = true;
        debugWake_ = true;
    }
    cond_.notify_one();
}

void EmuCommands::clearWake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = false;
}

void EmuCommands::clearDebugWake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    debugWake_ = false;
}

bool EmuCommands::closed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

size_t EmuCommands::queued(Lane lane) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lanes_[lane].size();
}

}  // namespace cx
