// The cartridge strategy loads cartridge or executable content and resets
// the machine into it; the "none" strategy starts the console with an empty
// cartridge slot (the boot ROM then runs on its own).
#include "cd/jagcd_cart.h"

#include "common/byteorder.h"
#include "common/file_stream.h"
#include "content/file.h"
#include "machine/jaguar.h"
#include "machine/log.h"

#include <stdlib.h>
#include <string.h>

// Nothing loadable is larger than a GameDrive image with a prepended header.
#define CART_FILE_MAX (0x1000000 + 512)

// The whole file in a malloc'ed buffer, or NULL (missing, empty, too large,
// unreadable).
static uint8_t *ReadContentFile(const char *path, uint32_t *size)
{
    *size = 0;
    if (!path || !*path)
        return nullptr;
    RFILE *f = filestream_open(path, RETRO_VFS_FILE_ACCESS_READ, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    if (!f)
        return nullptr;
    const int64_t len = filestream_get_size(f);
    uint8_t *buf = nullptr;
    if (len > 0 && len <= CART_FILE_MAX) {
        buf = (uint8_t *)malloc((size_t)len);
        if (buf && filestream_read(f, buf, len) != len) {
            free(buf);
            buf = nullptr;
        }
    }
    filestream_close(f);
    if (buf)
        *size = (uint32_t)len;
    return buf;
}

static bool cart_boot(const CDBootContext *context)
{
    SetBE32(jaguarMainRAM, 0x00200000);
    const bool haveBytes = context && context->data && context->size;
    const uint8_t *data = haveBytes ? context->data : nullptr;
    uint32_t size = haveBytes ? context->size : 0;
    uint8_t *fromFile = nullptr;
    if (!haveBytes && context)
        data = fromFile = ReadContentFile(context->path, &size);

    const bool loaded = data && JaguarLoadFile(data, size);
    free(fromFile);
    if (!loaded) {
        cx_log(RETRO_LOG_ERROR, "[CART] JaguarLoadFile rejected the content\n");
        return false;
    }

    JaguarReset();
    // The reset cleared RAM around an executable; the bytes go in again.
    if (!jaguarCartInserted && haveBytes && !JaguarLoadFile(context->data, context->size)) {
        cx_log(RETRO_LOG_ERROR, "[CART] Failed to reload RAM-loaded content\n");
        return false;
    }
    cx_log(RETRO_LOG_INFO, "[CART] Boot path: cartridge ROM\n");
    return true;
}

static void cart_reset(void) {}

static bool none_boot(const CDBootContext *context)
{
    memset(jaguarMainROM, 0, JAG_CART_WINDOW_SIZE);
    jaguarROMSize = 0;
    jaguarMainROMCRC32 = 0;
    jaguarCartInserted = 1;
    JaguarReset();
    cx_log(RETRO_LOG_INFO, "[BOOT] Boot path: no cartridge (bare console boot)\n");
    return true;
}

static void none_reset(void) {}

const CDBootStrategy cd_boot_strategy_cart = {"cart", cart_boot, nullptr, cart_reset};
const CDBootStrategy cd_boot_strategy_none = {"none", none_boot, nullptr, none_reset};
