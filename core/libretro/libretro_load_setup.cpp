// The option and directory steps of content loading that come before the
// machine exists: texture and SD card paths, per-title and profile
// switches, byte hooks, the debug stub and the internal resolution.
#include "libretro/libretro_load.h"

#include "chips/shadowfb.h"
#include "chips/texdump.h"
#include "chips/texreplace.h"
#include "debug/gdbstub.h"
#include "cartridges/jaggd.h"
#include "cartridges/jaggd_fs.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_options.h"
#include "machine/log.h"
#include "content/titlehook.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// 0 means a halt lasts until the debugger resumes; load_debug_stub_options sets it afresh on each
// load.
uint32_t gdb_stub_halt_timeout = 0;

// Upper clamp for the halt timeout, in seconds.
#define GDB_HALT_TIMEOUT_MAX 3600

bool content_is_disc(const char *path)
{
    if (!path)
        return false;
    // Only the text after the last dot is compared, case-insensitively: "game.CUE" is a disc,
    // while for "a.b/track" the compared text is "b/track", so it is not.
    const char *dot = strrchr(path, '.');
    if (!dot)
        return false;
    static const char *const kDiscExtensions[] = {"cue", "cdi", "chd", "iso"};
    for (const char *ext : kDiscExtensions)
        if (!strcasecmp(dot + 1, ext))
            return true;
    return false;
}

int boot_rom_type_from_name(const char *path)
{
    if (!path)
        return -1;
    const char *base = path;
    // The base name starts after the last '/' or '\', so both separator styles work.
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    const size_t len = strlen(base);
    // A six-character base name beginning "CX" (any case) asks for Series K.
    if (len == 6 && toupper((unsigned char)base[0]) == 'C' && toupper((unsigned char)base[1]) == 'X')
        return 0;
    // Otherwise the character after an '_' six places from the end decides: "game_M.j64" has
    // length 10, base[4] is '_' and base[5] is 'M', giving 1 (Model M).
    if (len > 6 && base[len - 6] == '_') {
        const char kind = (char)toupper((unsigned char)base[len - 5]);
        if (kind == 'M')
            return 1;
        if (kind == 'K')
            return 0;
    }
    return -1;
}

// The front-end's value of a load-time option, without per-title presets.
static const char *Option(const char *key)
{
    // This reads the front-end directly, so per-title presets never replace the value; null when
    // there is no environ_cb or the front-end does not answer.
    struct retro_variable var = {key, nullptr};
    if (!environ_cb || !environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE, &var))
        return nullptr;
    return var.value;
}

static bool OptionIs(const char *key, const char *value)
{
    const char *v = Option(key);
    return v && !strcmp(v, value);
}

static const char *Directory(unsigned cmd)
{
    const char *dir = nullptr;
    // An empty directory string counts as no directory.
    if (!environ_cb || !environ_cb(cmd, &dir) || !dir || !*dir)
        return nullptr;
    return dir;
}

// "dir/name"; false when it does not fit (a long path is never cut short).
static bool JoinPath(char *out, size_t size, const char *dir, const char *name)
{
    // snprintf returns the length it wanted; a value of at least size means the text was cut, e.g.
    // a 1020-character directory plus "/jaggd-sd" in 1024 bytes gives false.
    const int n = snprintf(out, size, "%s/%s", dir, name);
    return n >= 0 && (size_t)n < size;
}

const char *load_system_directory(void) { return Directory(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY); }

void load_texture_and_card_paths(const char *systemDir)
{
    TexDumpSetBasePath(systemDir);
    TexReplaceSetBasePath(systemDir);
    TexReplaceContentLoaded();
    // Texture replacement turns the shadow framebuffer on; nothing here turns it off.
    if (texReplaceEnabled)
        ShadowFBSetEnabled(1);

    // The SD card folder prefers the save directory, falls back to the system directory, and is
    // cleared when neither exists or the joined path does not fit.
    const char *base = Directory(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY);
    if (!base)
        base = systemDir;
    char root[1024];
    if (base && JoinPath(root, sizeof root, base, "jaggd-sd")) {
        JGDFSSetRoot(root);
    } else {
        if (base)
            cx_log(RETRO_LOG_WARN, "[JGD] save directory path too long for the SD card folder, no card: %s\n", base);
        JGDFSSetRoot(nullptr);
    }
}

void load_profile_options(const char *systemDir)
{
    // Per-title defaults stay on unless the option reads exactly "disabled"; a missing option
    // leaves them on.
    pertitle_enabled = !OptionIs("corvane_pertitle_defaults", "disabled");

    // Per-content enhancement and explanation state is cleared so nothing carries over from the
    // previous content.
    enhancement_auto_demoted = 0;
    enhancement_suppress_noted = 0;
    titledb_enhancement_applied = 0;
    enhancement_watch_frames = 0;
    enhancement_underrun_run = 0;
    hires_from_titledb = 0;
    const char *profile = Option("corvane_enhancement_profile");
    // "quality" gives 1, "performance" 2, anything else or a missing option 0.
    enhancement_profile_opt = profile && !strcmp(profile, "quality") ? 1 : profile && !strcmp(profile, "performance") ? 2 : 0;
    explain_obs_count = 0;
    explain_load_notice_done = 0;
    explain_suppress_notice_done = 0;

    // Hooks are on only when the option reads exactly "enabled"; missing means off.
    TitleHookSetEnabled(OptionIs("corvane_enhancement_hooks", "enabled"));
    hooks_restart_noted = 0;
    char hookFile[1024];
    if (!systemDir) {
        TitleHookSetUserFilePath(nullptr);
    } else if (!JoinPath(hookFile, sizeof hookFile, systemDir, "cx_hooks.txt")) {
        cx_log(RETRO_LOG_WARN, "[hooks] system directory path too long for the user hook file, not read: %s\n", systemDir);
        TitleHookSetUserFilePath(nullptr);
    } else {
        TitleHookSetUserFilePath(hookFile);
    }
}

// A decimal option value; false when it is not a whole number.
static bool ParseDecimal(const char *text, long *value)
{
    if (!text || !*text)
        return false;
    char *end = nullptr;
    *value = strtol(text, &end, 10);
    return end && *end == 0 && end != text;
}

void load_debug_stub_options(void)
{
    // Every stub setting returns to its default first, so values from the previous load never
    // persist.
    gdb_stub_enabled = false;
    gdb_stub_socket_open = false;
    gdb_stub_port = 2345;
    gdb_stub_wait_at_boot = false;
    gdb_stub_halt_timeout = 0;

    const bool lan = OptionIs("corvane_gdb_bind", "lan");
    // The bind mode is set even when the stub stays disabled.
    GDBSockSetBindMode(lan ? 1 : 0);
    gdb_stub_enabled = OptionIs("corvane_gdb_stub", "enabled");
    long port = 0;
    // A missing, non-numeric or out-of-range port keeps 2345.
    if (ParseDecimal(Option("corvane_gdb_port"), &port) && port >= 1 && port <= 65535)
        gdb_stub_port = (int32_t)port;
    gdb_stub_wait_at_boot = OptionIs("corvane_gdb_wait", "enabled");
    const char *timeout = Option("corvane_gdb_halt_timeout");
    long seconds = 0;
    if (timeout && strcmp(timeout, "off") != 0) {
        // No end check here: "30s" gives 30. Negatives become 0 and anything above
        // GDB_HALT_TIMEOUT_MAX becomes that maximum; "off" or a missing option leaves 0.
        seconds = strtol(timeout, nullptr, 10);
        gdb_stub_halt_timeout = seconds < 0 ? 0 : seconds > GDB_HALT_TIMEOUT_MAX ? GDB_HALT_TIMEOUT_MAX : (uint32_t)seconds;
    }
    if (!gdb_stub_enabled)
        return;

    // When the socket cannot open, the stub is off for this load and no target is opened.
    if (GDBSockOpen(gdb_stub_port) < 0) {
        gdb_stub_enabled = false;
        cx_log(RETRO_LOG_WARN, "[GDB] stub enabled but failed to open port %d -- disabled for this session\n",
               (int)gdb_stub_port);
        return;
    }
    gdb_stub_socket_open = true;
    // The target is opened before its halt timeout and wait-at-boot are set.
    GDBTargetOpen();
    GDBTargetSetHaltTimeout(gdb_stub_halt_timeout);
    if (gdb_stub_wait_at_boot)
        GDBTargetArmWaitAtBoot();

    // Only the messages use this address; the socket's binding came from GDBSockSetBindMode.
    const char *host = lan ? "0.0.0.0" : "127.0.0.1";
    char text[256];
    // Held at its first instruction, the game shows nothing until a
    // debugger lets it go: the notice says what it waits for.
    if (gdb_stub_wait_at_boot)
        snprintf(text, sizeof text, "Waiting for a debugger on %s:%d%s -- the game starts when it continues", host,
                 (int)gdb_stub_port, lan ? " OPEN TO YOUR NETWORK;" : "");
    else
        snprintf(text, sizeof text, "GDB stub listening on %s:%d%s -- halts freeze this frontend", host,
                 (int)gdb_stub_port, lan ? " OPEN TO YOUR NETWORK;" : "");
    struct retro_message_ext msg = {text, 4000, 2, RETRO_LOG_INFO, RETRO_MESSAGE_TARGET_OSD, RETRO_MESSAGE_TYPE_NOTIFICATION, -1};
    if (environ_cb)
        environ_cb(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &msg);

    const char *halting = gdb_stub_wait_at_boot ? " (halting at boot)" : "";
    const char *armed = gdb_stub_halt_timeout ? " (halt-timeout armed)" : "";
    // A LAN-bound stub is logged as a warning rather than info.
    if (!lan)
        cx_log(RETRO_LOG_INFO, "[GDB] stub listening on %s:%d%s%s\n", host, (int)gdb_stub_port, halting, armed);
    else
        cx_log(RETRO_LOG_WARN,
               "[GDB] stub listening on %s:%d -- REACHABLE FROM YOUR LOCAL NETWORK. The GDB protocol has no "
               "authentication: anyone who can reach this port can read/write emulated memory and control execution. "
               "Public (non-private) peers are refused. Set GDB Stub: Network Binding back to 'loopback' when you are "
               "done.%s%s\n",
               host, (int)gdb_stub_port, halting, armed);
}

uint32_t load_internal_resolution(void)
{
    struct retro_variable var = {"corvane_internal_resolution", nullptr};
    // This read goes through the per-title path, so a title preset can choose 2x.
    const bool twice = get_variable_pertitle(&var) && !strcmp(var.value, "2x");
    const uint32_t n = twice ? 2 : 1;
    // True when 2x came from the per-title read while the front-end's own value is not "2x", e.g.
    // front-end "1x" with a title preset of 2x.
    hires_from_titledb = twice && !OptionIs("corvane_internal_resolution", "2x");
    // Set before the caller allocates its output, which reads the factor back from the shadow
    // module afterwards.
    ShadowHiresSetN((int)n);
    hires_restart_noted = 0;
    return n;
}
