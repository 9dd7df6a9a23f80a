// BIOS files for the core: which file each role uses, the user's choice and
// its import, and the BIOS-only boot (the console started with no content,
// from its cartridge boot ROM with an empty slot or from the CD BIOS with no
// disc). Everything here runs on the UI thread; the boot itself and the
// hand-over of the files run on the thread that owns the core.
#include "shell/app.h"

#include "desktop/ui.h"

#include "shell/host_reads.h"
#include "shell/session_setup.h"

#include <stdio.h>

namespace cx {

void App::applyBios()
{
    const std::string *selected[3] = {nullptr, &settings.bios.cart, &settings.bios.cd};
    for (int role = bios::CartBoot; role <= bios::CdBios; ++role) {
        if (!bootBiosFiles[role].empty())
            host.biosPath[role] = bootBiosFiles[role];
        else if (!cliBios[role].empty())
            host.biosPath[role] = cliBios[role];
        else
            host.biosPath[role] = *selected[role];
    }
    host.bootTarget = bootRole;
}

void App::setBiosChoice(int32_t role, const std::string &path)
{
    if (role != bios::CartBoot && role != bios::CdBios)
        return;
    const std::string file = path.empty() ? std::string() : absolutePath(path);
    (role == bios::CartBoot ? settings.bios.cart : settings.bios.cd) = file;
    bios::storeSelection(config, settings.bios);
    config.save();
    // The running game keeps the BIOS it booted with: the core host's fields
    // are read at the next load.
    runOnCore([this] { applyBios(); }, haltGiveUp());
}

bool App::importBios(const std::string &path, bool acceptBySize)
{
    const bios::ImportResult result = bios::importFile(absolutePath(path), paths.systemDir, acceptBySize);
    if (!result.ok) {
        toast(result.message, 5.0, 2);
        return false;
    }
    // A dump outside the known list is taken all the same, with a warning.
    toast(bios::importNotice(result), result.known ? 5.0 : 8.0, result.known ? 1 : 2);
    if (result.role == bios::CartBoot || result.role == bios::CdBios)
        setBiosChoice(result.role, result.storedPath);
    library.rescan();
    return true;
}

bool App::bootBios(int32_t role, const std::string &path)
{
    // Refused before anything changes, whether or not the thread runs: the
    // boot would throw away the halted game.
    if (debug.halted) {
        toastHalted();
        return false;
    }
    for (std::string &boot : bootBiosFiles)
        boot.clear();
    if (role == bios::CartBoot || role == bios::CdBios)
        bootBiosFiles[role] = path.empty() ? std::string() : absolutePath(path);
    bootRole = role == bios::CartBoot ? 1 : 0;

    if (hostGameLoaded(host))
        runOnCore([this] { host.flushSaveRam(false); }, haltGiveUp());
    return openNoContent();
}

bool App::openNoContent()
{
    if (haltedInline()) {
        toastHalted();
        return false;
    }
    sessionHardcore.store(achievements.hardcoreNextGame());
    const EmuThread::GiveUp giveUp = leaveSession(true);
    DebugBoot plan = planDebugBoot(std::string());

    std::string error;
    bool booted = false;
    runOnCore(
        [&] {
            booted = openNoContentOnCore(error);
            if (booted)
                armDebugBootOnCore(plan);
        },
        giveUp);

    if (!enterSession(plan, booted, std::string(), error)) {
        toast("Could not boot: " + error, 5.0, 3);
        return false;
    }

    // A BIOS-only session runs no patched cartridge.
    patchedCart.reset();
    const bool cart = bootRole == 1;
    std::string notice = cart ? "Booted the cartridge boot ROM with an empty slot" : "Booted the CD BIOS with no disc";
    const CoreHost::BiosReport &report = host.stagedBios(cart ? bios::CartBoot : bios::CdBios);
    if (report.used)
        notice += ": " + bios::describeStaged(report.source, report.name, report.crc);
    toast(notice, 3.0, 1);
    return true;
}

bool App::openNoContentOnCore(std::string &error)
{
    enterSessionOnCore();
    if (!host.loadNoContent(error)) {
        achievements.onContentClosed();
        return false;
    }

    openSessionAudio(*this);

    // A BIOS-only session has no game for achievements, cheats or a
    // per-game input profile.
    achievements.onContentClosed();
    cheatsOnClose(*this);
    input.setContent(std::string());
    applyPortDevices(*this);
    host.publishSnapshot();
    takeGdbStubSetting(*this);
    return true;
}

void App::openBiosSettings()
{
    settingsRequestedPage = "BIOS";
    if (!tvMode.isOn()) {
        ui::showWindow(settingsWindowOpen);
        return;
    }
    if (hostGameLoaded(host) && tvShell && !tvShell->menuOpen && !tvShell->openMenu())
        return;
    tvMoreSettingsOpen(*this);
}

}  // namespace cx
