// Discs in a running session: another disc image added to the running
// game's list and put in the drive, the add-disc file dialog, and the
// services that identify the game following the disc in the drive when it
// changes (the game or the user worked the tray, a playlist mounted another
// disc, a state of another disc was loaded). UI thread; the disc list itself
// is changed by the core host on the thread that owns the core.
#include "shell/app.h"

#include "shell/events.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_stdinc.h>

namespace cx {

namespace {

// Static: SDL reads them until the asynchronous dialog ends.
const SDL_DialogFileFilter kDiscFilters[2] = {
    {"Jaguar CD images", "cue;cdi;chd"},
    {"All files", "*"},
};

// On the thread SDL chooses: only hands the choice to the UI thread, which
// frees the copy.
void SDLCALL discDialogDone(void *, const char *const *files, int)
{
    if (!files || !files[0])
        return;
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.code = (Sint32)kEventAddDisc;
    event.user.data1 = SDL_strdup(files[0]);
    if (!SDL_PushEvent(&event))
        SDL_free(event.user.data1);
}

}  // namespace

void App::showDiscDialog()
{
    if (!window)
        return;
    SDL_ShowOpenFileDialog(discDialogDone, this, window, kDiscFilters, 2,
                           g_openLastDir.empty() ? nullptr : g_openLastDir.c_str(), false);
}

bool App::addDisc(const std::string &path)
{
    host.noteWaitingRead("isLoaded");
    if (!host.isLoaded())
        return false;
    if (haltedInline()) {
        toastHalted();
        return false;
    }

    bool ran = false;
    bool openBefore = false, openAfter = false;
    int index = -1;
    runOnCore(
        [&] {
            ran = true;
            openBefore = host.discInfo().ejected;
            index = host.discAppend(path);
            if (index >= 0)
                host.discSetIndex((unsigned)index);
            openAfter = host.discInfo().ejected;
            debug.rearmBreakpoints();
        },
        commandGiveUp());
    debug.rearmBreakpoints();
    if (!ran) {
        toastHalted();
        return false;
    }
    // A disc that is in the drive now is followed at once.
    host.pinSnapshot();
    followDiscSwap();

    const std::string name = pathStem(path);
    if (index < 0) {
        toast("Not added: " + name + " is not a CD image (cue, cdi or chd)", 3.0, 2);
        return false;
    }
    if (!openBefore && openAfter) {
        toast("Could not start " + name + " - the tray is open", 3.0, 2);
        return false;
    }
    toast((openBefore ? "Disc selected: " : "Disc inserted: ") + name, 3.0, 1);
    debug.viewSerial.fetch_add(1);
    return true;
}

void App::followDiscSwap()
{
    const uint32_t count = hostDiscChangeCount(host);
    if (count == discChangeSeen)
        return;
    const uint32_t followed = discChangeSeen;
    discChangeSeen = count;
    host.noteWaitingRead("isLoaded");
    if (!host.isLoaded())
        return;

    // A state or resume offer of the disc that was in the drive no longer
    // fits the game.
    pendingLoad = PendingLoad();
    resumePrompt = ResumePrompt();
    bool ran = false;
    runOnCore(
        [&] {
            ran = true;
            achievements.onDiscChanged();
            cheatsOnClose(*this);
            cheatsAfterLoad(*this);
        },
        haltGiveUp());
    if (!ran) {
        // Not followed: the next call tries again.
        discChangeSeen = followed;
        return;
    }
    invalidateThumbs();
    debug.viewSerial.fetch_add(1);
}

}  // namespace cx
