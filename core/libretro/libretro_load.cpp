// Content loading through the libretro entry point: classifies the content
// (cartridge or executable bytes, a disc path, or nothing), tells the
// front-end about input, pixels and disc swapping, reads the load-time
// options, builds the machine, stages the cartridge boot ROM, boots through
// the chosen strategy and publishes the memory map.
#include "libretro/libretro_load.h"

#include "blitter/blitter.h"
#include "content/boot_config.h"
#include "content/bootrom_stage.h"
#include "cd/cdintf.h"
#include "chips/shadowfb.h"
#include "machine/crash_detect.h"
#include "libretro/cx_frontend_ext.h"
#include "machine/dac.h"
#include "debug/gdbstub.h"
#include "cd/disc_control.h"
#include "machine/eeprom.h"
#include "content/file.h"
#include "cd/jagcd_bios.h"
#include "cd/jagcd_cart.h"
#include "machine/jaguar.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_options.h"
#include "machine/log.h"
#include "cartridges/memtrack.h"
#include "cartridges/nvmbios.h"
#include "machine/settings.h"
#include "content/titledb.h"
#include "content/titlehook.h"

#include <stdlib.h>
#include <string.h>

namespace {

#define INPUT_PORTS 8
#define INPUT_DESCRIPTOR_COUNT (INPUT_PORTS * 16 + 2 * 4)

struct ButtonLabel
{
    unsigned id;
    const char *label;
};

const ButtonLabel kPadLabels[16] = {
    {RETRO_DEVICE_ID_JOYPAD_LEFT, "D-Pad Left"}, {RETRO_DEVICE_ID_JOYPAD_UP, "D-Pad Up"},
    {RETRO_DEVICE_ID_JOYPAD_DOWN, "D-Pad Down"}, {RETRO_DEVICE_ID_JOYPAD_RIGHT, "D-Pad Right"},
    {RETRO_DEVICE_ID_JOYPAD_B, "B"},             {RETRO_DEVICE_ID_JOYPAD_A, "A"},
    {RETRO_DEVICE_ID_JOYPAD_X, "Numpad 0"},      {RETRO_DEVICE_ID_JOYPAD_Y, "C"},
    {RETRO_DEVICE_ID_JOYPAD_L, "Numpad 1"},      {RETRO_DEVICE_ID_JOYPAD_L2, "Numpad 3"},
    {RETRO_DEVICE_ID_JOYPAD_L3, "Numpad 5"},     {RETRO_DEVICE_ID_JOYPAD_R, "Numpad 2"},
    {RETRO_DEVICE_ID_JOYPAD_R2, "Numpad 4"},     {RETRO_DEVICE_ID_JOYPAD_R3, "Numpad 6"},
    {RETRO_DEVICE_ID_JOYPAD_SELECT, "Pause"},    {RETRO_DEVICE_ID_JOYPAD_START, "Option"},
};

struct AnalogLabel
{
    unsigned index, id;
    const char *label;
};

const AnalogLabel kAnalogLabels[4] = {
    {RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Left Analog X"},
    {RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, "Left Analog Y"},
    {RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X, "Right Analog X"},
    {RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y, "Right Analog Y"},
};

void PublishInputDescriptors(void)
{
    static struct retro_input_descriptor list[INPUT_DESCRIPTOR_COUNT + 1];
    size_t n = 0;
    for (unsigned port = 0; port < INPUT_PORTS; port++) {
        for (const ButtonLabel &b : kPadLabels)
            list[n++] = {port, RETRO_DEVICE_JOYPAD, 0, b.id, b.label};
        if (port < 2)
            for (const AnalogLabel &a : kAnalogLabels)
                list[n++] = {port, RETRO_DEVICE_ANALOG, a.index, a.id, a.label};
    }
    list[n] = {0, 0, 0, 0, nullptr};
    environ_cb(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, list);
}

void PublishMemoryMap(void)
{
    static struct retro_memory_descriptor ram;
    ram = {RETRO_MEMDESC_BIGENDIAN | RETRO_MEMDESC_SYSTEM_RAM, jaguarMainRAM, 0, 0, 0, 0, JAG_RAM_SIZE, "RAM"};
    static struct retro_memory_map map;
    map = {&ram, 1};
    environ_cb(RETRO_ENVIRONMENT_SET_MEMORY_MAPS, &map);
}

// The output buffers of content dropped by a load without an unload first,
// or of a load that failed: the next load takes them over when it wants the
// same frame size, which spares allocating and faulting in megabytes on
// every switch. retro_deinit releases them.
uint32_t *keptFrame = nullptr;
int16_t *keptSamples = nullptr;
uint32_t keptFramePixels = 0;

void KeepOutputBuffers(void)
{
    if (!videoBuffer || !sampleBuffer)
        return;
    if (screenBuffer == videoBuffer)
        JaguarSetScreenBuffer(nullptr);
    keptFrame = videoBuffer;
    keptSamples = sampleBuffer;
    keptFramePixels = video_buffer_alloc_pixels;
    videoBuffer = nullptr;
    sampleBuffer = nullptr;
}

// The frame buffer of factor n (falling back to 1x when the larger one
// cannot be had) and the sample buffer; false when either is missing, with
// nothing left allocated.
bool AllocateOutput(uint32_t n)
{
    if (keptFrame && keptFramePixels == n * n * CX_FRAME_PIXELS_1X) {
        memset(keptSamples, 0, DAC_SAMPLE_BUFFER_BYTES);
        set_output_buffers(keptFrame, keptSamples, n);
        keptFrame = nullptr;
        keptSamples = nullptr;
        return true;
    }
    load_release_kept_buffers();
    uint32_t *frame = (uint32_t *)cx_buffer_calloc((size_t)n * n * CX_FRAME_PIXELS_1X, sizeof(uint32_t));
    if (!frame && n > 1) {
        cx_log(RETRO_LOG_WARN, "[HIRES] %dx framebuffer allocation failed; running at 1x\n", (int)n);
        ShadowHiresShutdown();
        n = 1;
        frame = (uint32_t *)cx_buffer_calloc(CX_FRAME_PIXELS_1X, sizeof(uint32_t));
    }
    int16_t *samples = (int16_t *)cx_buffer_calloc(1, DAC_SAMPLE_BUFFER_BYTES);
    if (!frame || !samples) {
        free(frame);
        free(samples);
        return false;
    }
    memset(samples, 0, DAC_SAMPLE_BUFFER_BYTES);
    set_output_buffers(frame, samples, n);
    return true;
}

// Failure before the machine exists.
bool FailEarly(void)
{
    KeepOutputBuffers();
    free_output_buffers();
    TitleDBSetContent(nullptr, 0);
    jaguar_cd_mode = 0;
    jaguarMemTrackInserted = false;
    return false;
}

// Failure once the machine exists.
bool FailMachine(bool closeDisc)
{
    if (closeDisc && jaguar_cd_mode)
        CDIntfCloseImage();
    JaguarDone();
    return FailEarly();
}

// Byte or path content: GPU-only cartridges need the real boot ROM, and
// their file name may say which one.
void ResolveContentBoot(const struct retro_game_info *game)
{
    const uint8_t *data = (const uint8_t *)game->data;
    const uint32_t size = game->size > UINT32_MAX ? 0 : (uint32_t)game->size;
    if (data && size && JaguarCartNeedsBIOS(data, size)) {
        cxs.useBootRom = 1;
        struct retro_variable var = {"corvane_bios_type", nullptr};
        const bool userChoice = get_variable_pertitle(&var) && strcmp(var.value, "k") != 0;
        const int byName = boot_rom_type_from_name(game->path);
        if (!userChoice && byName >= 0)
            cxs.cartBootRomType = (uint32_t)byName;
        cx_log(RETRO_LOG_INFO, "[BOOT] GPU-only cart -- real boot ROM enabled (jagcrypt)\n");
    }
    ResolveBootConfig(&bootConfig, jaguar_cd_mode, cd_bios_loaded_externally, cxs.cdBootMode, cxs.useBootRom);
    cxs.useBootRom = bootConfig.runBootRom;
}

// The boot decision; false when the load cannot go on.
bool DecideBoot(const struct retro_game_info *game, bool disc)
{
    if (disc)
        return open_disc_and_resolve_boot(game->path) == DISC_OPEN_OK;

    if (!game) {
        if (CXExtBootTarget()) {
            cxs.useBootRom = 1;
            bootConfig = {0, 1, 0, &cd_boot_strategy_none};
            cx_log(RETRO_LOG_INFO, "[BOOT] no-content boot: cartridge boot ROM, empty slot (frontend request)\n");
            return true;
        }
        if (!stage_cd_bios()) {
            cx_log(RETRO_LOG_ERROR, "[BOOT] starting with no content needs the console's CD BIOS and none was found\n");
            return false;
        }
        jaguar_cd_mode = 1;
        cxs.useBootRom = 1;
        jaguarMemTrackInserted = opt_memory_track != 0;
        bootConfig = {0, 1, 1, &cd_boot_strategy_bios};
        return true;
    }

    ResolveContentBoot(game);
    return true;
}

}  // namespace

void load_release_kept_buffers(void)
{
    free(keptFrame);
    free(keptSamples);
    keptFrame = nullptr;
    keptSamples = nullptr;
}

bool retro_load_game(const struct retro_game_info *game)
{
    if (!environ_cb)
        return false;

    // 1. What the front-end must know first; without 32-bit pixels nothing
    // else happens.
    PublishInputDescriptors();
    uint64_t quirks = 0;
    environ_cb(RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS, &quirks);
    enum retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environ_cb(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format))
        return false;

    // A second load without an unload first drops the first content.
    if (content_loaded || videoBuffer) {
        KeepOutputBuffers();
        retro_unload_game();
    }

    const bool disc = game && content_is_disc(game->path);
    const uint8_t *data = game ? (const uint8_t *)game->data : nullptr;
    const size_t dataSize = game ? game->size : 0;

    // 2. Title database key.
    if (disc) {
        TitleDBSetContent(nullptr, 0);
        titledb_probe_disc(game->path);
    } else if (data && dataSize && dataSize <= UINT32_MAX) {
        TitleDBSetContent(data, (uint32_t)dataSize);
        if (!TitleDBTitleName())
            cx_log(RETRO_LOG_INFO,
                   "[titledb] no per-title entry for CRC32 $%08X -- patched or unlisted content; enhancement defaults "
                   "not applied (see docs/rom-patches.md)\n",
                   TitleDBContentCRC());
    } else {
        TitleDBSetContent(nullptr, 0);
    }

    // 3-10. Directories and load-time options.
    const char *systemDir = load_system_directory();
    load_texture_and_card_paths(systemDir);
    load_profile_options(systemDir);
    load_debug_stub_options();
    negative_warned_count = 0;
    widescreen_enabled = 0;
    widescreen_geometry_pending = 0;
    perf_conflict_noted = 0;
    uint32_t n = load_internal_resolution();

    // 11. Output buffers.
    if (!AllocateOutput(n))
        return FailEarly();
    n = shadowHiresN > 1 ? 2 : 1;

    // 12-14. Settings, build line, save-data hooks.
    CoreSettingsLoadDefaults();
    game_width = 320 * n;
    game_height = 240 * n;
    check_variables();
    cx_log(RETRO_LOG_INFO, "[Corvane] build: %s\n", CX_CORE_VERSION);
    eeprom_dirty_cb = eeprom_pack_save_buf;
    mt_dirty_cb = mt_mark_save_dirty;

    // 15-16. Disc swapping, and no disc yet.
    register_disk_control();
    jaguar_cd_mode = 0;
    cd_image_path[0] = 0;
    jaguarMemTrackInserted = false;
    cd_bios_loaded_externally = 0;

    // 17. How the machine boots.
    bootConfig = BootConfig{};
    if (!DecideBoot(game, disc))
        return FailEarly();

    // 18. The machine.
    BlitMemoSetMode((int)blit_memo_requested);
    perf_warn_idle_skip_suppressed();
    widescreen_geometry_pending = 0;
    JaguarInit();
    CrashDetectReset();

    // 19. Cartridge boot ROM. Explicit Model M and custom choices count as
    // needing it, like every boot that runs it.
    const bool bootRomNeeded = cxs.useBootRom || cxs.cartBootRomType == 1 || cxs.cartBootRomType == 4;
    if (!stage_cart_boot_rom(bootRomNeeded))
        return FailMachine(true);

    // 20. The frame starts black.
    JaguarSetScreenBuffer(videoBuffer);
    JaguarSetScreenPitch(videoWidth * n);
    // Doubling copies: the buffer is large and a pixel at a time is slow.
    if (video_buffer_alloc_pixels) {
        videoBuffer[0] = 0xFF000000u;
        for (uint32_t done = 1; done < video_buffer_alloc_pixels;) {
            const uint32_t n = done < video_buffer_alloc_pixels - done ? done : video_buffer_alloc_pixels - done;
            memcpy(videoBuffer + done, videoBuffer, n * sizeof *videoBuffer);
            done += n;
        }
    }

    // 21. Boot.
    CDBootContext context = {game ? game->path : nullptr, data, dataSize <= UINT32_MAX ? (uint32_t)dataSize : 0};
    if (!bootConfig.strategy || !bootConfig.strategy->boot(game ? &context : nullptr)) {
        cx_log(RETRO_LOG_ERROR, "[Corvane] unsupported or invalid content format\n");
        return FailMachine(true);
    }

    // 22. Content that lives in RAM goes in again after a clean reset.
    if (game && !jaguarCartInserted && !jaguar_cd_mode && context.data && context.size) {
        JaguarReset();
        if (!JaguarLoadFile(context.data, context.size)) {
            cx_log(RETRO_LOG_ERROR, "[Corvane] failed to reload RAM-loaded content\n");
            return FailMachine(false);
        }
    }

    // 23. Byte hooks.
    if (TitleHookApplyROM() > 0)
        JaguarMirrorCart();

    // 24. Ready.
    PublishMemoryMap();
    save_data_needs_unpack = 1;
    no_game_active = game ? 0 : 1;
    content_loaded = 1;
    update_option_visibility();
    CXDebugSetLoaded(1);
    explain_update();
    NVMBiosReset();
    if (jaguarMemTrackInserted)
        NVMBiosInstall();
    // The buffer starts as the devices' own contents, so a front-end without
    // a save file leaves them as they are at the first field's unpack.
    EepromInit();
    eeprom_pack_save_buf();
    return true;
}
