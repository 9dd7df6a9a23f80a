// The content session: a dropped or launched file becomes a running game;
// the game is closed, reset and reloaded. Every operation here runs on the
// UI thread; what touches the core is one command on the thread that owns
// it.
#include "shell/app.h"

#include "desktop/platform.h"
#include "shell/host_reads.h"
#include "shell/session_setup.h"

#include <SDL3/SDL_timer.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

namespace cx {

namespace {

// The recent-files list keeps at most ten paths; addRecent trims it after moving the new path to
// the front.
constexpr size_t kMaxRecent = 10;

// The error text of a failed load names files by their full paths; a
// notice names them only by their folder-less names.
std::string withoutFolder(std::string text, const std::string &path)
{
    const std::string folder = pathDir(path);
    // A path with no folder part leaves the error text as it is.
    if (folder.empty())
        return text;
    // Each search restarts where the last match was erased, since the erase shifts the rest of the
    // text left, so back-to-back repeats of the folder are also removed.
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.erase(at, folder.size());
    return text;
}

}  // namespace

// An abandoned thread runs nothing and returns false. Otherwise fn is wrapped to report true, so
// the result is submit's own: false means the command did not run, which closeContent and reset
// treat as the debugger's halt.
bool App::runOnCore(const std::function<void()> &fn, const EmuThread::GiveUp &giveUp)
{
    if (emu.state.load() == EmuThread::StateAbandoned)
        return false;
    return emu.submit(
        [&fn] {
            fn();
            return true;
        },
        EmuCommands::App, giveUp);
}

EmuThread::GiveUp App::commandGiveUp()
{
    // releaseForCall releases a halt of a running thread and otherwise
    // hands back haltGiveUp.
    return releaseForCall();
}

bool App::haltedInline()
{
    // A halt with no active emulation thread cannot be released by a command, so operations that
    // need the core refuse instead of waiting.
    return debug.halted && !emu.active();
}

void App::handleDrop(const std::string &path)
{
    if (path.empty())
        return;
    // The checks go in order: an IPS patch, then a file that import recognises as a BIOS, and only
    // then content.
    if (pathExt(path) == "ips") {
        openIpsPatch(path, std::string());
        return;
    }
    if (bios::importRole(path) != bios::None) {
        importBios(path, false);
        return;
    }
    // The current game's save RAM is written before the new load replaces it.
    if (hostGameLoaded(host))
        runOnCore([this] { host.flushSaveRam(false); }, haltGiveUp());
    openContentImpl(path, nullptr);
}

bool App::openContent(const std::string &path)
{
    return openContentImpl(path, nullptr);
}

bool App::openContentImpl(const std::string &path, std::shared_ptr<const ips::Cartridge> cartridge)
{
    if (haltedInline()) {
        toastHalted();
        return false;
    }
    // The hardcore choice for the coming session is taken once, before anything loads.
    sessionHardcore.store(achievements.hardcoreNextGame());
    const std::string file = absolutePath(path);

    // The image is either the patched cartridge's bytes or a replacement read into replaced. Both
    // outlive the core command, which reads them by reference.
    std::vector<uint8_t> replaced;
    const std::vector<uint8_t> *image = nullptr;
    std::string identity;
    if (cartridge) {
        identity = ips::identity(cartridge->patchedSha256);
        image = &cartridge->patchedBytes;
    } else {
        // A non-empty identity means a replacement image was read into replaced.
        identity = ips::replacedIdentity(file, replaced);
        if (!identity.empty())
            image = &replaced;
    }

    // A reload skips the state auto-save that leaving a session otherwise writes.
    const EmuThread::GiveUp giveUp = leaveSession(!reloading);
    // Clearing the boot-only BIOS files and the role makes applyBios fall back to the command-line
    // or saved choices for this load.
    for (std::string &boot : bootBiosFiles)
        boot.clear();
    bootRole = 0;
    DebugBoot plan = planDebugBoot(file);
    // Whose the game's states and save RAM are, taken once before the load.
    const lib::StateIdentity opened = openedIdentity(file, image, identity);

    // These are filled on the core thread and read here only after runOnCore returns.
    std::string error;
    std::vector<std::string> messages;
    bool loaded = false;
    runOnCore(
        [&] {
            loaded = openContentOnCore(file, error, messages, image, identity, opened);
            if (loaded)
                armDebugBootOnCore(plan);
        },
        giveUp);

    // enterSession runs on failure too, so breakpoints are re-armed and the snapshot is pinned
    // either way.
    if (!enterSession(plan, loaded, file, error)) {
        toast("Could not open " + pathStem(file) + ": " + withoutFolder(error, file), 5.0, 3);
        fprintf(stderr, "open failed: %s\n", error.c_str());
        return false;
    }

    for (const std::string &message : messages)
        toast("--option: " + message, 8.0, 3);
    controlsOverlayOnLoad(*this);
    // Keeping the cartridge lets reloadContent reopen the same patched image. A patched image is
    // kept out of the recents and the library's launch notes.
    patchedCart = cartridge;
    noteStateIdentity(opened, file);
    if (!cartridge) {
        addRecent(file);
        library.noteLaunched(file);
    }
    host.noteWaitingRead("displayName");
    // With the thread active, the name comes from the pinned snapshot rather than the host's own
    // field.
    toast("Loaded " + (emu.active() ? host.pinned.displayName : host.displayName), 3.0, 1);
    // Resume is offered only on a fresh load that is not reloading, not told to skip it and not
    // breaking at start.
    if (!reloading && !launchNoResume && !plan.breakAtStart)
        offerResume();
    saveConfig();
    return true;
}

bool App::openContentOnCore(const std::string &path, std::string &error, std::vector<std::string> &messages,
                            const std::vector<uint8_t> *image, const std::string &identity,
                            const lib::StateIdentity &owner)
{
    if (slowCallMs > 0)
        SDL_Delay((uint32_t)slowCallMs);
    enterSessionOnCore();
    // The pending load's mark is two frames past the current frame count.
    pendingLoad.frameMark = emu.framesRun.load() + 2;

    // The owner of states and save RAM is set before loadContent so that it is in place for the
    // load.
    saveRamOwnerNext = owner;
    if (!host.loadContent(path, error, image, identity)) {
        achievements.onContentClosed();
        cheatsOnClose(*this);
        return false;
    }

    optionOverrideError = false;
    // Problems with the true argument fail an option and are shown to the user. Those with false
    // are saved settings that were ignored, and they are only logged.
    for (const std::string &problem : host.checkOverrides(true)) {
        optionOverrideError = true;
        fprintf(stderr, "option error: %s\n", problem.c_str());
        messages.push_back(problem);
    }
    for (const std::string &problem : host.checkOverrides(false))
        fprintf(stderr, "option warning (saved setting ignored): %s\n", problem.c_str());

    openSessionAudio(*this);

    // The input profile follows the patch identity when there is one, so a patched game keeps its
    // own profile.
    input.setContent(!identity.empty() ? identity : contentIdentity(path));
    applyPortDevices(*this);

    achievements.onContentLoaded();
    cheatsAfterLoad(*this);
    host.publishSnapshot();
    takeGdbStubSetting(*this);
    return true;
}

void openSessionAudio(App &app)
{
    CoreHost &host = app.host;
    // On the owning thread the rate is read live; elsewhere it comes from the published snapshot.
    const double rate = host.onOwner() ? host.avInfo.timing.sample_rate : host.published.sampleRate;
    app.audio.open(rate);
    app.audio.setVolume(app.settings.volume);
    app.audio.targetMs.store(app.settings.audioTargetMs);
    app.audio.clear();
    app.audio.setPaused(false);
}

void takeGdbStubSetting(App &app)
{
    CoreHost &host = app.host;
    bool registered = false;
    for (const OptionDef &def : host.defs)
        registered |= def.key == "corvane_gdb_stub";
    // The stub is on only if the core registered the option and its value is "enabled". A lock on
    // the option then overrides that value.
    app.gdbStubEnabled.store(registered && host.optionValueFor("corvane_gdb_stub", "disabled") == "enabled");
    if (registered) {
        const auto lock = host.locks.find("corvane_gdb_stub");
        if (lock != host.locks.end())
            app.gdbStubEnabled.store(lock->second == "enabled");
    }
    app.attachGdbHostOnCore();
}

EmuThread::GiveUp App::leaveSession(bool writeState)
{
    if (tvShell && tvShell->menuOpen)
        tvShell->closeMenu();
    input.clearHolds();
    resumePrompt = ResumePrompt();
    pendingLoad = PendingLoad();

    // The same give-up covers the auto-save here and the caller's next core command.
    const EmuThread::GiveUp giveUp = commandGiveUp();
    if (writeState)
        autoSave(giveUp);
    return giveUp;
}

void App::enterSessionOnCore()
{
    host.setDirectories(paths.systemDir, paths.savesDir);
    applyBios();
    // The epoch bump marks frames from the old session as stale; enterSession adopts the new epoch
    // when the thread runs.
    frameEpoch.fetch_add(1);
    // The new session counts its frames from 1 again: its frames must be
    // handed over even where a serial repeats one of the previous game.
    lastPublishedSerial = 0;
    framesSinceOpen.store(0);
    gdbStubEnabled.store(false);
}

bool App::enterSession(const DebugBoot &plan, bool started, const std::string &path, std::string &error)
{
    debug.rearmBreakpoints();
    finishDebugBoot(plan, started, path);
    // A start that failed without error text is put down to the debugger halting the game again.
    if (!started && error.empty())
        error = "the debugger halted the game again";
    // The patched cartridge is dropped only when no game is left loaded.
    if (!started && !hostGameLoaded(host))
        patchedCart.reset();
    host.pinSnapshot();
    discChangeSeen = hostDiscChangeCount(host);
    if (emu.active())
        adoptFrameEpoch();
    if (!started)
        return false;

    paused = false;
    syncEmuFlags();
    inlineClock = InlineClock();
    inlineClock.lastStep = now();
    invalidateThumbs();
    debug.viewSerial.fetch_add(1);
    discordNoteGameStarted(*this);
    return true;
}

void App::closeContent()
{
    if (!hostGameLoaded(host))
        return;
    if (haltedInline()) {
        toastHalted();
        return;
    }
    const EmuThread::GiveUp giveUp = leaveSession(true);
    const bool ran = runOnCore(
        [this] {
            host.unloadContent();
            gdbStubEnabled.store(false);
            achievements.onContentClosed();
            cheatsOnClose(*this);
            audio.clear();
            input.setContent(std::string());
            frameEpoch.fetch_add(1);
            host.publishSnapshot();
        },
        giveUp);
    // If the command did not run, the game stays loaded and the patched cartridge is kept.
    if (!ran) {
        debug.rearmBreakpoints();
        toastHalted();
        return;
    }
    patchedCart.reset();
    host.pinSnapshot();
    if (emu.active())
        adoptFrameEpoch();
    debug.viewSerial.fetch_add(1);
    invalidateThumbs();
}

bool App::reset()
{
    if (!hostGameLoaded(host))
        return false;
    if (haltedInline()) {
        toastHalted();
        return false;
    }
    if (testRestartGiveUp()) {
        toastHalted();
        return false;
    }
    // Break at boot again only where the debugger may run this game; the
    // same switch as a load's, so --break-at-boot holds for resets too.
    const bool bootHalt = devFlow.breakAtBoot && debug.tableAttached && debug.contentLoaded && toolsAllowedNextGame();
    const bool ran = runOnCore(
        [this, bootHalt] {
            host.reset();
            achievements.onReset();
            if (bootHalt)
                debug.armBootHaltOnCore();
            debug.rearmBreakpoints();
        },
        commandGiveUp());
    // Breakpoints are re-armed on this side whether or not the command ran.
    debug.rearmBreakpoints();
    debug.viewSerial.fetch_add(1);
    if (ran)
        toast("Reset", 3.0, 1);
    else
        toastHalted();
    return ran;
}

bool App::reloadContent()
{
    const std::string file = host.loadedPath();
    const bool loaded = hostGameLoaded(host);
    // A loaded game with no path is a BIOS-only session, so it is reopened that way.
    if (file.empty())
        return loaded ? openNoContent() : false;
    if (loaded && testRestartGiveUp()) {
        toastHalted();
        return false;
    }
    // openContentImpl reads reloading to skip the auto-save and the resume offer.
    reloading = true;
    const bool opened = openContentImpl(file, patchedCart);
    reloading = false;
    return opened;
}

bool App::testRestartGiveUp()
{
    // The variable is read once, since a negative count means unread. With
    // CX_TEST_RESTART_GIVEUPS=2 the first two calls report a give-up and later ones do not.
    // Missing or non-numeric text gives 0.
    if (restartGiveUps < 0) {
        const char *text = getenv("CX_TEST_RESTART_GIVEUPS");
        const long value = text ? strtol(text, nullptr, 10) : 0;
        restartGiveUps = (int32_t)std::clamp(value, 0L, (long)INT32_MAX);
    }
    if (restartGiveUps == 0)
        return false;
    --restartGiveUps;
    return true;
}

void App::addRecent(const std::string &path)
{
    std::vector<std::string> &recent = settings.recent;
    // Any earlier copy is removed first, so [a, b, c] with b added becomes [b, a, c]; an eleventh
    // entry is cut off.
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > kMaxRecent)
        recent.resize(kMaxRecent);
    // The open dialogs start in this folder.
    g_openLastDir = pathDir(path);
    if (!headless)
        platform::noteRecent(path);
}

}  // namespace cx
