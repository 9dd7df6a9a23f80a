// Applying byte hooks to the cartridge image, all-or-nothing.
#include "content/titlehook.h"

#include "content/file.h"
#include "content/hookfile.h"
#include "cartridges/jaggd.h"
#include "machine/jaguar.h"
#include "machine/log.h"

#include <string.h>

// The cartridge entry vector covers bytes $400 to $407 inclusive.
#define CART_ENTRY_FIRST 0x400u
#define CART_ENTRY_LAST 0x407u
#define HOOK_IMAGE_MAX 0x5FFF00u  // larger images are GameDrive content

// Counts every call, including calls made while hooks are disabled.
uint32_t titleHookApplyCalls = 0;

static int hooksEnabled = 0;
static char userFilePath[1024];
// Hooks taken from the user file point into this static set, so they stay valid until the next
// load. The set is reloaded on every TitleHookApplyROM call.
static HookFileSet userHooks;

void TitleHookSetEnabled(int enabled) { hooksEnabled = enabled ? 1 : 0; }
int TitleHookGetEnabled(void) { return hooksEnabled; }

void TitleHookSetUserFilePath(const char *path)
{
    // The path is cleared first, so a rejected path leaves no file configured rather than the
    // previous one.
    userFilePath[0] = 0;
    if (path && strlen(path) < sizeof userFilePath)
        strcpy(userFilePath, path);
}

const char *TitleHookGetUserFilePath(void) { return userFilePath; }

// Counts the leading hooks up to the first kind 0 or up to count, whichever comes first. NULL
// gives 0.
static int CountHooks(const TitleHook *hooks, int count)
{
    int n = 0;
    while (hooks && n < count && hooks[n].kind != 0)
        n++;
    return n;
}

// The first reason a hook cannot be applied, logged; false then.
static bool CheckHook(const uint8_t *buf, uint32_t len, const TitleHook &h, const char *title)
{
    const char *name = h.name ? h.name : "(unnamed)";
    if (h.kind != TITLEHOOK_KIND_PATCH) {
        cx_log(RETRO_LOG_WARN, "[hooks] %s: REFUSED %s -- unknown hook kind %u (table bug); no bytes written\n", title,
               name, (unsigned)h.kind);
        return false;
    }
    if (h.len == 0 || h.len > TITLEHOOK_MAX_LEN) {
        cx_log(RETRO_LOG_WARN, "[hooks] %s: REFUSED %s -- len %u out of range 1..%u (table bug); no bytes written\n",
               title, name, (unsigned)h.len, (unsigned)TITLEHOOK_MAX_LEN);
        return false;
    }
    if (!h.expect || !h.patch || !h.name) {
        cx_log(RETRO_LOG_WARN,
               "[hooks] %s: REFUSED a hook at +$%06X -- expect[]/patch[]/name must all be non-NULL (table bug); no "
               "bytes written\n",
               title, h.offset);
        return false;
    }
    // The sum is 64-bit, so a large offset cannot wrap: offset $FFFFFFF0 with len 32 gives
    // $100000010, which is past any image.
    const uint64_t end = (uint64_t)h.offset + h.len;  // one past the last byte
    // A 256-byte image with offset $F0 and len $20 has end $110, which is over 256, so the hook is
    // refused.
    if (h.offset > len || end > len) {
        cx_log(RETRO_LOG_WARN, "[hooks] %s: REFUSED %s -- +$%06X..+$%06X is outside the %u-byte image; no bytes written\n",
               title, name, h.offset, (uint32_t)(end - 1), len);
        return false;
    }
    // This compares inclusive ranges. Offset $3FC with len 4 gives end $400, which is not over
    // $400, so it is allowed. With len 5 the hook reaches $400 and is refused.
    if (h.offset <= CART_ENTRY_LAST && end > CART_ENTRY_FIRST) {
        cx_log(RETRO_LOG_WARN,
               "[hooks] %s: REFUSED %s -- +$%06X..+$%06X overlaps the cart entry vector ($400..$407), which is "
               "consumed before hooks run, so the patch would be a permanent silent no-op; no bytes written\n",
               title, name, h.offset, (uint32_t)(end - 1));
        return false;
    }
    // Comparing the expected bytes ties the hook to one specific dump's contents at that offset.
    if (memcmp(buf + h.offset, h.expect, h.len)) {
        cx_log(RETRO_LOG_WARN,
               "[hooks] %s: REFUSED %s @ +$%06X -- expected bytes not found (this is not the dump the hook was written "
               "for); no bytes written\n",
               title, name, h.offset);
        return false;
    }
    return true;
}

int TitleHookApplyToBuffer(uint8_t *buf, uint32_t len, const TitleHook *hooks, int count, const char *title,
                           int gameDrive)
{
    if (!buf || !len || !hooks || count < 1)
        return 0;
    const int n = CountHooks(hooks, count);
    if (!n)
        return 0;
    if (!title)
        title = "(unknown title)";

    if (gameDrive || len > HOOK_IMAGE_MAX) {
        cx_log(RETRO_LOG_WARN,
               "[hooks] %s: REFUSED all %d hook(s) -- Jaguar GameDrive content is served from a separate banked "
               "image, so a patch to the flat cart window would be defeated by bank switching; no bytes written\n",
               title, n);
        return 0;
    }

    // Every hook is checked before any byte is written. This is what makes the set all-or-nothing.
    // All hooks are checked against the bytes as they were before any patching.
    for (int i = 0; i < n; i++) {
        if (!CheckHook(buf, len, hooks[i], title)) {
            if (n > 1)
                cx_log(RETRO_LOG_WARN, "[hooks] %s: all %d hook(s) in this entry skipped (all-or-nothing)\n", title, n);
            return 0;
        }
    }

    for (int i = 0; i < n; i++) {
        const TitleHook &h = hooks[i];
        // When two hooks overlap, the later one writes over the earlier one's bytes.
        memcpy(buf + h.offset, h.patch, h.len);
        // The cartridge window starts at console address $800000, so offset $1000 is logged as
        // $801000.
        cx_log(RETRO_LOG_INFO, "[hooks] %s: applied %s @ $%06X +%u\n", title, h.name, 0x800000u + h.offset,
               (unsigned)h.len);
    }
    cx_log(RETRO_LOG_INFO, "[hooks] %s: applied %d/%d\n", title, n, n);
    return n;
}

int TitleHookApplyROM(void)
{
    titleHookApplyCalls++;
    if (!hooksEnabled)
        return 0;

    int count = 0;
    const TitleHook *hooks = TitleDBHooks(&count);
    const char *name = TitleDBTitleName();
    // The user file is read again on every call. If it has hooks for this CRC, they replace the
    // built-in list entirely, even when they are fewer.
    if (HookFileLoad(userFilePath, TitleDBContentCRC(), &userHooks) > 0) {
        const int builtIn = CountHooks(hooks, count);
        if (builtIn > 0)
            cx_log(RETRO_LOG_WARN,
                   "[hooks] %s: user hook file overrides the %d built-in hook(s) for this title; the built-in row is "
                   "NOT applied\n",
                   name ? name : "(unlisted title)", builtIn);
        hooks = userHooks.hooks;
        count = userHooks.count;
    }
    // Any source with no hooks ends here before the cartridge checks, so they log nothing.
    if (!hooks || count < 1 || hooks[0].kind == 0)
        return 0;

    const char *title = name ? name : "(unlisted title)";
    if (!jaguarCartInserted) {
        cx_log(RETRO_LOG_WARN,
               "[hooks] %s: REFUSED -- content is not a cartridge ROM image (RAM-loaded executable or CD); no bytes "
               "written\n",
               title);
        return 0;
    }
    // Refuses when the title-database CRC was taken from content other than the cartridge image
    // now loaded.
    if (jaguarMainROMCRC32 != TitleDBContentCRC()) {
        cx_log(RETRO_LOG_WARN,
               "[hooks] %s: REFUSED -- table key CRC32 $%08X does not match the loaded image's $%08X; no bytes "
               "written\n",
               title, TitleDBContentCRC(), jaguarMainROMCRC32);
        return 0;
    }
    // The GameDrive flag lets TitleHookApplyToBuffer refuse all hooks for banked content.
    return TitleHookApplyToBuffer(jaguarMainROM, jaguarROMSize, hooks, count, title, jgdActive);
}
