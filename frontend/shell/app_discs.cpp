// Discs in a running session: another disc image added to the running
// game's list and put in the drive (its file dialog is in app_dialogs.cpp),
// and the services that identify the game following the disc in the drive
// when it changes (the game or the user worked the tray, a playlist mounted
// another disc, a state of another disc was loaded). UI thread; the disc list
// itself is changed by the core host on the thread that owns the core.
#include "shell/app.h"

#include "shell/host_reads.h"

namespace cx {

bool App::addDisc(const std::string &path)
{
    if (!hostGameLoaded(host))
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
    if (!hostGameLoaded(host))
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
