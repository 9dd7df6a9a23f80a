// Hardcore mode: when it is in force (now, or for the next game), the core
// options it refuses, the achievements menu's switches, the edges reported to
// the cheats, the clean restart a hardcore run starts with, and the pause
// limit.
#include "achievements/achievements.h"

#include "shell/app.h"
#include "shell/host_reads.h"

#include "libretro/libretro.h"
#include "libretro/libretro_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace cx {

namespace {

// rcheevos has no row for this core. PAL timing runs every game at 50
// fields a second instead of 60: slower play than the achievement sets are
// made for.
const rc_disallowed_setting_t kCorvaneDisallowed[] = {
    {"corvane_pal", "enabled"},
    {nullptr, nullptr},
};

void postCheatReset(Achievements &ach)
{
    ach.corePost([] { retro_cheat_reset(); });
}

}  // namespace

const rc_disallowed_setting_t *achDisallowedSettings(const char *libraryName)
{
    // rcheevos' own lookup (rc_libretro_get_disallowed_settings) has no row
    // for this core, and it compares the name with memcmp over the name's
    // whole length, reading past every shorter name in its table when the
    // name is not there: it is not asked.
    if (libraryName && strcmp(libraryName, CX_CORE_NAME) == 0)
        return kCorvaneDisallowed;
    return nullptr;
}

std::string hardcoreOnText(bool signedIn)
{
    if (signedIn)
        return "State loading and cheats are off. Enabling it restarts the game.";
    return "Hardcore starts with the next game after signing in. Until then state loading and cheats stay "
           "available.";
}

bool Achievements::hardcoreNextGame() const
{
    if (!enabled || !hardcoreWanted || !settingsOk)
        return false;
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    return client && (signingIn || rc_client_get_user_info(client));
}

bool Achievements::hardcoreActive() const
{
    return (gameLoading || gameLoaded) && hardcoreNextGame();
}

void Achievements::checkSettings()
{
    std::string blocked;
    if (app) {
        CoreHost &host = app->host;
        const char *name = host.systemInfo.library_name ? host.systemInfo.library_name : "";
        if (const rc_disallowed_setting_t *list = achDisallowedSettings(name)) {
            const std::vector<OptionDef> &defs = host.onOwner() ? host.defs : host.uiTable().defs;
            for (const OptionDef &def : defs) {
                const std::string value = host.optionValue(def);
                // rcheevos compares the key over the length of each listed
                // key: a roomy zeroed copy keeps a shorter key in bounds.
                char key[128] = {};
                snprintf(key, sizeof key, "%s", def.key.c_str());
                if (!rc_libretro_is_setting_allowed(list, key, value.c_str())) {
                    blocked = def.key + " = " + value;
                    break;
                }
            }
        }
    }
    blockedSetting = blocked;
    settingsOk = blocked.empty();
}

void Achievements::applyHardcore()
{
    if (!clientExists())
        return;
    const bool want = hardcoreWanted && settingsOk;
    coreCall([this, want] {
        if (client && (rc_client_get_hardcore_enabled(client) != 0) != want)
            rc_client_set_hardcore_enabled(client, want ? 1 : 0);
    });
}

void Achievements::checkHardcoreTransition()
{
    const bool active = hardcoreActive();
    if (active == hardcoreRunning)
        return;
    hardcoreRunning = active;
    if (active)
        postCheatReset(*this);
    if (hardcoreHook)
        hardcoreHook(active);
}

void Achievements::setHardcoreWanted(bool on)
{
    hardcoreWanted = on;
    saveSwitch("ra.hardcore", on);
    checkSettings();
    applyHardcore();
    if (on && !settingsOk) {
        toast("Hardcore blocked",
              blockedSetting + " is not allowed in hardcore mode. Change it, then restart the game.", 2, 8.0);
    } else if (on) {
        postCheatReset(*this);
        toast("Hardcore mode", hardcoreOnText(signedIn() || signingIn), 1, 6.0);
    } else {
        toast("Softcore mode", "State loading is available again.", 1, 4.0);
    }
    checkHardcoreTransition();
}

void Achievements::setEnabled(bool on)
{
    enabled = on;
    saveSwitch("ra.enabled", on);
    // Switched on, the running game is identified now.
    if (on) {
        if (!gameLoading && !gameLoaded)
            beginLoad();
        return;
    }
    gameLoading = false;
    gameLoaded = false;
    if (clientExists())
        coreCall([this] {
            if (client)
                rc_client_unload_game(client);
        });
    checkHardcoreTransition();
}

void Achievements::setUnofficialWanted(bool on)
{
    unofficialWanted = on;
    if (clientExists())
        coreCall([this, on] {
            if (client)
                rc_client_set_unofficial_enabled(client, on ? 1 : 0);
        });
    saveSwitch("ra.unofficial", on);
}

bool Achievements::allowPause(std::string &reason)
{
    if (!hardcoreActive())
        return true;
    bool allowed = true;
    uint32_t frames = 0;
    coreCall([this, &allowed, &frames] {
        if (client && rc_client_is_game_loaded(client))
            allowed = rc_client_can_pause(client, &frames) != 0;
    });
    if (allowed)
        return true;
    double fps = 60.0;
    if (app)
        fps = app->host.onOwner() ? app->host.avInfo.timing.fps : app->host.pinned.fps;
    fps = std::max(fps, 1.0);
    char text[96];
    snprintf(text, sizeof text, "Hardcore: pausing is available again in %.0f s", std::ceil(frames / fps));
    reason = text;
    return false;
}

void Achievements::cleanRestartStep()
{
    bool complete = false;
    if (!app) {
        if (!restartIssued)
            postCheatReset(*this);
        complete = true;
    } else {
        CoreHost &host = app->host;
        // A game the debugger holds cannot be reset without its thread.
        if (hostGameLoaded(host) && app->debug.halted && !app->emu.active())
            return;
        if (!restartIssued)
            postCheatReset(*this);
        if (!hostGameLoaded(host)) {
            complete = true;
        } else {
            const bool stub = app->gdbStubEnabled.load();
            bool ok;
            if (stub) {
                // A reload closes the GDB stub, which hardcore does not allow.
                if (!restartIssued)
                    fputs("[ach] hardcore on: reloading the game to close the GDB stub\n", stderr);
                restartIssued = true;
                ok = app->reloadContent();
            } else {
                restartIssued = true;
                ok = app->reset();
            }
            if (ok || !hostGameLoaded(host) || (stub && !app->gdbStubEnabled.load())) {
                complete = true;
            } else if (!restartRetryLogged) {
                restartRetryLogged = true;
                fputs("[ach] hardcore on: the restart gave up (core halted), retrying\n", stderr);
            }
        }
    }
    if (!complete)
        return;
    ++cleanRestarts;
    restartRetryLogged = false;
    resetRequested = false;
    restartIssued = false;
}

}  // namespace cx
