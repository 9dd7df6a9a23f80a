// Headless checks of disc handling in a running session. Each drives the
// loaded game's discs through the operations a user reaches (adding a disc,
// the tray and disc commands, a state launch from the library) and checks
// after every step the disc list, the tray, the content, the state-slot
// names and the save-RAM file. A passed check prints its DISC line(s) on
// standard output; a failed one its "headless: FAIL" lines on standard error.
#include "shell/app.h"

#include "desktop/desktop.h"
#include "shell/events.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_events.h>

#include <stdarg.h>
#include <stdio.h>

#include <memory>
#include <mutex>

namespace cx {

namespace {

const char *trayText(bool ejected)
{
    return ejected ? "open" : "closed";
}

bool endsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool failLine(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Prints one failure line on standard error; false, for the caller's result.
bool failLine(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    return false;
}

// What the checks share: the disc reading, the mode text and the three-part
// content check.
class DiscChecks
{
public:
    explicit DiscChecks(App &app) : app(app), host(app.host) {}

    // The discs as the interface would see them now: the newest snapshot
    // pinned and a changed disc followed first.
    CoreHost::DiscInfo readDiscs()
    {
        host.pinSnapshot();
        app.followDiscSwap();
        return host.discInfo();
    }

    const char *mode() const
    {
        return app.emu.state.load() == EmuThread::StateRunning ? "emulation thread" : "inline";
    }

    // The running image and its stem must be expected's, and the current
    // slot's state file must be named after it. Prints one line per part
    // that failed.
    bool contentAndSlot(const char *option, const std::string &expected, const char *when)
    {
        bool passed = true;
        const std::string content = hostContentPath(host);
        if (content != expected || hostContentStem(host) != pathStem(expected))
            passed = failLine("headless: FAIL %s: %s, the content is '%s', expected '%s'\n", option, when,
                              content.c_str(), expected.c_str());
        const std::string slot = app.statePath(app.currentSlot);
        const std::string named = lib::stateFileName(app.stateBaseOf(expected), app.currentSlot);
        if (!endsWith(slot, named))
            passed = failLine("headless: FAIL %s: %s, the state slot is %s, expected one named %s\n", option, when,
                              slot.c_str(), named.c_str());
        return passed;
    }

    App &app;
    CoreHost &host;
};

// The log listener that catches the core's insert line while a disc goes in.
// The core calls it on its own thread; the check reads the line from the UI
// thread. Everything it uses lives here, owned jointly by the listener and
// the check, so a listener left in place after the check returned (its
// restoring command could not run) still writes into live memory.
struct InsertCatch {
    std::mutex mutex;
    std::string line;
    // The listener that was in place; only the core's thread touches it.
    std::function<void(int level, const std::string &text)> previous;

    std::string caught()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return line;
    }
};

}  // namespace

bool App::discSwapHeadlessCheck(const std::string &image)
{
    DiscChecks checks(*this);
    const char *const option = "--disc-swap";
    const std::string firstLoaded = host.loadedPath();
    const std::string firstSaveRam = host.saveRamPath();
    const auto check = [&](const std::string &expected, const char *when) {
        bool passed = checks.contentAndSlot(option, expected, when);
        const std::string saveRam = host.saveRamPath();
        if (host.loadedPath() != firstLoaded || saveRam != firstSaveRam)
            passed = failLine("headless: FAIL --disc-swap: %s, the .srm moved to %s (opened %s, .srm %s)\n", when,
                              saveRam.c_str(), firstLoaded.c_str(), firstSaveRam.c_str());
        return passed;
    };

    CoreHost::DiscInfo discs = checks.readDiscs();
    if (!discs.active || discs.count != 1 || discs.index != 0 || discs.ejected || discs.paths.empty())
        return failLine("headless: FAIL --disc-swap: the loaded disc is not in the disc list (%u image(s))\n",
                        discs.count);
    const std::string firstImage = discs.paths[0];

    const std::string added = absolutePath(image);
    if (!addDisc(added))
        return failLine("headless: FAIL --disc-swap: could not add and insert %s\n", image.c_str());
    runHeadlessFrames(60);
    discs = checks.readDiscs();
    if (discs.count != 2 || discs.index != 1 || discs.ejected || discs.paths.size() != 2)
        return failLine("headless: FAIL --disc-swap: after the add, %u image(s), index %u, tray %s\n", discs.count,
                        discs.index, trayText(discs.ejected));
    const std::string secondImage = discs.paths[1];
    const uint32_t swapsBefore = hostDiscChangeCount(host);
    if (!check(added, "after the add"))
        return false;

    if (!saveState(currentSlot, true, EmuThread::GiveUp()) || !fileExists(statePath(currentSlot)))
        return failLine("headless: FAIL --disc-swap: no state was written for the second disc\n");

    runNativeCommand(platform::Cmd::DiscToggleTray, 0);
    discs = checks.readDiscs();
    if (!discs.ejected)
        return failLine("headless: FAIL --disc-swap: Open tray left the tray closed\n");
    if (!check(added, "with the tray open"))
        return false;

    runNativeCommand(platform::Cmd::DiscSelect, 0);
    runNativeCommand(platform::Cmd::DiscToggleTray, 0);
    discs = checks.readDiscs();
    if (discs.ejected)
        return failLine("headless: FAIL --disc-swap: Close tray left index %u, tray %s\n", discs.index,
                        "open (the insert failed)");
    if (discs.index != 0)
        return failLine("headless: FAIL --disc-swap: Close tray left index %u, tray %s\n", discs.index, "closed");
    if (!check(firstLoaded, "back on the first disc"))
        return false;
    const uint32_t swaps = hostDiscChangeCount(host) - swapsBefore;
    if (swaps != 1)
        return failLine("headless: FAIL --disc-swap: %u disc swap(s) after the swap back, expected 1\n", swaps);

    runHeadlessFrames(60);
    printf("DISC content %s -> %s -> %s, save RAM %s\n", pathStem(firstLoaded).c_str(), pathStem(image).c_str(),
           hostContentStem(host).c_str(), pathStem(host.saveRamPath()).c_str());
    printf("DISC swap %s -> %s -> %s (%s)\n", firstImage.c_str(), secondImage.c_str(),
           discs.paths.empty() ? "" : discs.paths[0].c_str(), checks.mode());
    return true;
}

bool App::discInsertHeadlessCheck(const std::string &image)
{
    DiscChecks checks(*this);
    host.pinSnapshot();
    CoreHost::DiscInfo discs = host.discInfo();
    if (!discs.active)
        return failLine("headless: FAIL --disc-insert: the disc menu is hidden (no CD unit in this boot)\n");
    if (discs.count != 0 || discs.ejected)
        return failLine("headless: FAIL --disc-insert: the tray is not empty and closed (%u image(s), tray %s)\n",
                        discs.count, trayText(discs.ejected));

    // The listener goes in and comes out on the thread that runs the core,
    // where the core calls it; every line still reaches the listener that
    // was there before.
    const auto caught = std::make_shared<InsertCatch>();
    const bool installed = runOnCore(
        [this, caught] {
            caught->previous = std::move(host.logListener);
            host.logListener = [caught](int level, const std::string &text) {
                if (text.find("disk control: inserted") != std::string::npos) {
                    std::lock_guard<std::mutex> lock(caught->mutex);
                    caught->line = text;
                }
                if (caught->previous)
                    caught->previous(level, text);
            };
        },
        haltGiveUp());
    const bool added = addDisc(absolutePath(image));
    if (installed) {
        const auto restore = [this, caught] { host.logListener = std::move(caught->previous); };
        // A restore the debugger's halt stopped is posted instead: it runs
        // with the thread's next commands, or here once no thread runs.
        if (!runOnCore(restore, haltGiveUp()))
            emu.post(restore);
    }
    if (!added)
        return failLine("headless: FAIL --disc-insert: could not add and insert %s\n", image.c_str());

    runHeadlessFrames(60);
    host.pinSnapshot();
    discs = host.discInfo();
    if (!discs.active || discs.count != 1 || discs.index != 0 || discs.ejected || discs.paths.empty())
        return failLine("headless: FAIL --disc-insert: after the add, %u image(s), index %u, tray %s\n", discs.count,
                        discs.index, trayText(discs.ejected));
    const std::string line = caught->caught();
    if (line.empty())
        return failLine("headless: FAIL --disc-insert: the core never logged an insert\n");
    printf("DISC insert %s into the empty tray (%s): %s\n", discs.paths[0].c_str(), checks.mode(),
           line.substr(line.find("disk control:")).c_str());
    return true;
}

bool App::discListHeadlessCheck(uint32_t count)
{
    DiscChecks checks(*this);
    const char *const option = "--expect-discs";
    const std::string playlist = host.loadedPath();
    const std::string saveRam = host.saveRamPath();
    std::vector<std::string> listed;
    std::string error;
    if (!host.readPlaylist(playlist, listed, error) || listed.size() != count)
        return failLine("headless: FAIL --expect-discs: %s is not a playlist of %u disc(s) (%s)\n", playlist.c_str(),
                        count, error.empty() ? (std::to_string(listed.size()) + " listed").c_str() : error.c_str());
    const auto check = [&](uint32_t disc, const char *when) {
        bool passed = checks.contentAndSlot(option, listed[disc], when);
        const std::string current = host.saveRamPath();
        if (host.loadedPath() != playlist || current != saveRam || pathStem(saveRam) != pathStem(playlist))
            passed = failLine("headless: FAIL --expect-discs: %s, the .srm is %s, expected the playlist's (%s)\n", when,
                              current.c_str(), playlist.c_str());
        return passed;
    };

    CoreHost::DiscInfo discs = checks.readDiscs();
    if (!discs.active || discs.count != count || discs.index != 0 || discs.ejected)
        return failLine("headless: FAIL --expect-discs: %u image(s), index %u, tray %s; expected %u with the first in\n",
                        discs.count, discs.index, trayText(discs.ejected), count);
    if (!check(0, "at boot"))
        return false;
    if (settings.recent.empty() || settings.recent.front() != playlist)
        return failLine("headless: FAIL --expect-discs: the recents list starts with %s, not %s\n",
                        settings.recent.empty() ? "nothing" : settings.recent.front().c_str(), playlist.c_str());
    std::string paths;
    for (const std::string &path : discs.paths)
        paths += (paths.empty() ? "" : ", ") + path;

    if (discs.count >= 2) {
        const uint32_t last = count - 1;
        runNativeCommand(platform::Cmd::DiscToggleTray, 0);
        discs = checks.readDiscs();
        if (!discs.ejected)
            return failLine("headless: FAIL --expect-discs: Open tray left the tray closed\n");
        runNativeCommand(platform::Cmd::DiscSelect, (int32_t)last);
        runNativeCommand(platform::Cmd::DiscToggleTray, 0);
        discs = checks.readDiscs();
        if (discs.ejected)
            return failLine("headless: FAIL --expect-discs: inserting the last disc left index %u, tray %s\n",
                            discs.index, "open (the insert failed)");
        if (discs.index != last)
            return failLine("headless: FAIL --expect-discs: inserting the last disc left index %u, tray %s\n",
                            discs.index, "closed");
        if (!check(last, "after inserting the last disc"))
            return false;
        runHeadlessFrames(60);
        if (discs.paths != listed || !saveState(8, true, EmuThread::GiveUp()))
            return failLine("headless: FAIL --expect-discs: disc paths / state save\n");

        // The playlist comes back from that state through the library's
        // state launch, once while it runs on its first disc and once after
        // it was closed.
        for (const char *pass : {"running", "fresh"}) {
            if (pass[0] == 'r') {
                runOnCore([this] { host.discSetIndex(0); }, haltGiveUp());
                discs = checks.readDiscs();
            } else {
                closeContent();
            }
            lib::Entry entry;
            entry.file.path = listed[last];
            entry.playlist = playlist;
            library.launchState(entry, 8, std::string());
            SDL_PumpEvents();
            SDL_Event event;
            if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) != 1)
                return failLine("headless: FAIL --expect-discs: missing playlist state event\n");
            if ((uint32_t)event.user.code != kEventOpenWithStatePrompt) {
                // Someone else's event goes back for its own handler.
                SDL_PushEvent(&event);
                return failLine("headless: FAIL --expect-discs: missing playlist state event\n");
            }
            handleEvent(event, true);
            for (int wait = 0; wait < 8 && pendingLoad.active; ++wait) {
                if (emu.state.load() == EmuThread::StateRunning) {
                    runHeadlessFrames(1);
                    threadedFrame();
                } else {
                    inlineClock.lastStep = now() - 0.02;
                    stepEmulation();
                }
            }
            discs = checks.readDiscs();
            bool passed = check(last, "after playlist state resume");
            passed = passed && discs.count == count && discs.index == last && !notices.empty() &&
                     notices.back().text == "State loaded from " + lib::stateLabel(8);
            if (!passed)
                return failLine("headless: FAIL --expect-discs: %s playlist state resume\n", pass);
        }
    }

    printf("DISC list %u: %s; content %s -> %s, save RAM %s (%s)\n", discs.count, paths.c_str(),
           pathStem(listed[0]).c_str(), hostContentStem(host).c_str(), pathStem(host.saveRamPath()).c_str(),
           checks.mode());
    return true;
}

}  // namespace cx
