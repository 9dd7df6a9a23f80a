// The application as the emulation thread's client: the thread owns the core
// between threadStarted and threadStopping, and each call here runs on it.
#include "shell/app.h"

#include "host/emu_pacing.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace cx {

namespace {

// displayGrid refuses a grid whose last swap is older than this, so frames are not paced against a
// display that has stopped swapping.
constexpr uint64_t kGridStaleNs = 250000000; // a grid older than 250 ms is not used

}  // namespace

void App::EmuClient::threadStarted()
{
    app->host.setOwner(std::this_thread::get_id());
}

void App::EmuClient::threadStopping()
{
    app->host.setOwner(std::thread::id());
}

bool App::EmuClient::canRun()
{
    return hostGameLoaded(app->host);
}

double App::EmuClient::framePeriod()
{
    // Caps the divisor at 1: an fps of 0 gives a 1 s period instead of a division by zero, and 60
    // fps gives about 0.0167 s.
    const double fps = app->host.onOwner() ? app->host.avInfo.timing.fps : app->host.pinned.fps;
    return 1.0 / std::max(fps, 1.0);
}

double App::EmuClient::audioQueuedMs()
{
    return app->emuAudioQueuedMs();
}

void App::EmuClient::runFrame()
{
    app->emuRunOneFrame();
}

void App::EmuClient::framePaced(double late, const PacingClock &clock)
{
    app->pacedLocked = clock.displayLocked;
    app->pacedTick = clock.displayLocked ? clock.tick : 0;
    app->tracePaced(late, clock);
}

bool App::EmuClient::takeGrid(double now, double &takeTime, double &takePeriod)
{
    const uint64_t time = app->takeTimeNs.load();
    const uint64_t period = app->takePeriodNs.load();
    if (time == 0 || period == 0)
        return false;
    // The signed cast turns a stamp slightly ahead of the SDL clock into a negative age. The
    // result carries the stamp over to the caller's clock.
    const double age = (double)(int64_t)(SDL_GetTicksNS() - time) / 1e9;
    takeTime = now - age;
    takePeriod = (double)period / 1e9;
    return true;
}

bool App::EmuClient::displayGrid(double now, DisplayGrid &grid)
{
    bool active;
    uint64_t refreshes, lastSwap, period;
    uint32_t k;
    double ratio;
    {
        // All the fields are copied under one lock, so they come from the same swap's publication.
        std::lock_guard<std::mutex> lock(app->displayShare.mutex);
        active = app->displayShare.active;
        refreshes = app->displayShare.refreshCount;
        lastSwap = app->displayShare.lastSwapNs;
        period = app->displayShare.periodNs;
        k = app->displayShare.refreshesPerFrame;
        ratio = app->displayShare.ratio;
    }
    if (!active || period == 0)
        return false;
    const uint64_t clockNs = SDL_GetTicksNS();
    // A last swap stamped ahead of the clock counts as age 0 instead of wrapping around.
    const uint64_t ageNs = clockNs > lastSwap ? clockNs - lastSwap : 0;
    if (ageNs > kGridStaleNs)
        return false;
    grid.swapSerial = refreshes;
    // For example, now = 10.0 s with ageNs = 4,000,000 gives swapTime = 9.996 s.
    grid.swapTime = now - (double)ageNs / 1e9;
    grid.refreshPeriod = (double)period / 1e9;
    grid.refreshesPerFrame = k;
    // emuRunOneFrame reads this ratio as the audio base ratio while the frame is display-locked.
    app->gridRatio = ratio;
    return true;
}

void App::EmuClient::afterCommands()
{
    app->host.publishSnapshot();
}

void App::EmuClient::commandFailed(const std::string &text)
{
    app->host.pushMessage("Emulation command failed: " + text, 5000, 3);
}

}  // namespace cx
