// The libretro entry points except content loading, the field and save
// states: what each registers with the front-end, asks, answers and tears
// down.
#include "libretro/libretro_core.h"
#include "libretro/libretro_load.h"

#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "cd/cdintf.h"
#include "chips/shadowfb.h"
#include "chips/texdump.h"
#include "chips/texreplace.h"
#include "common/file_path.h"
#include "common/file_stream.h"
#include "machine/crash_detect.h"
#include "libretro/cx_frontend_ext.h"
#include "machine/dac.h"
#include "debug/gdbstub.h"
#include "machine/eeprom.h"
#include "ports/inputdev.h"
#include "machine/jaguar.h"
#include "link/jlink_netpacket.h"
#include "ports/joystick.h"
#include "libretro/libretro_input.h"
#include "libretro/libretro_link.h"
#include "libretro/libretro_options.h"
#include "libretro/libretro_state.h"
#include "machine/log.h"
#include "cartridges/memtrack.h"
#include "cartridges/nvmbios.h"
#include "ports/paddle.h"
#include "machine/perf_iface.h"
#include "machine/settings.h"
#include "content/titledb.h"
#include "link/voicechat.h"

#include <stdlib.h>
#include <string.h>

// Callbacks registered by the front-end; retro_deinit sets every one of them back to null.
retro_environment_t environ_cb = nullptr;
retro_video_refresh_t video_cb = nullptr;
retro_audio_sample_batch_t audio_batch_cb = nullptr;
retro_input_poll_t input_poll_cb = nullptr;
retro_input_state_t input_state_cb = nullptr;

// Set in retro_init from the front-end's answers. kb_event_seen becomes 1 on the first key event
// and is cleared only by retro_deinit.
int libretro_supports_bitmasks = 0;
int kb_callback_registered = 0;
int kb_event_seen = 0;
// The buffer status last reported through retro_audio_buff_status_cb; retro_deinit resets it to
// inactive, 0 and no underrun.
bool retro_audio_buff_active = false;
unsigned retro_audio_buff_occupancy = 0;
bool retro_audio_buff_underrun = false;

// Per port (0 and 1): the device type chosen by the front-end, its Team Tap flag, and 1 while that
// choice overrides the port's device option. retro_set_controller_port_device sets them and
// retro_deinit zeroes them.
uint32_t port_device_frontend[2];
uint8_t port_teamtap_frontend[2];
uint8_t port_device_forced[2];

uint8_t content_loaded = 0;
uint8_t no_game_active = 0;
uint8_t jaguar_cd_mode = 0;
uint8_t save_data_needs_unpack = 0;
// Set when the CD BIOS came from outside; external_cd_bios then holds its CX_CD_BIOS_SIZE bytes.
uint8_t cd_bios_loaded_externally = 0;
uint8_t external_cd_bios[CX_CD_BIOS_SIZE];
char cd_image_path[CX_PATH_SIZE];

// Multi-disc list, indexed by disk_index below disk_num_images. ClearDiscState zeroes the paths,
// counts and eject flag together.
char disk_image_path[CX_DISK_MAX_IMAGES][CX_PATH_SIZE];
uint32_t disk_num_images = 0;
uint32_t disk_index = 0;
uint8_t disk_ejected = 0;

// Owned here: set_output_buffers takes it over and free_output_buffers frees it. retro_deinit
// reads non-null as the machine having been built.
uint32_t *videoBuffer = nullptr;
// Pixel count of videoBuffer, n * n * CX_FRAME_PIXELS_1X for scale n. It returns to the 1x count
// at unload, and retro_reset clears exactly this many pixels.
uint32_t video_buffer_alloc_pixels = CX_FRAME_PIXELS_1X;
uint32_t videoWidth = 0, videoHeight = 0;
uint32_t game_width = 0, game_height = 0;
// Selects a 16:9 aspect in fill_av_info instead of 4:3; ClearSaveData clears both widescreen
// flags.
uint8_t widescreen_enabled = 0;
uint8_t widescreen_geometry_pending = 0;
struct retro_system_av_info g_av_info;

// Save RAM for the front-end when the content is not the MemTrack cartridge itself. It exposes 128
// bytes for a cartridge and the whole buffer in CD mode, where sync_memtrack_save_buf copies the
// MemTrack flash in at offset 256.
uint8_t eeprom_save_buf[CX_SAVE_BUF_SIZE];

CheatList cx_cheats;

namespace {

// Port 1 has no mouse entries; every id except Standard Joypad here and in kPort2Devices has a row
// in kPortDeviceChoices.
const struct retro_controller_description kPort1Devices[] = {
    {"Standard Joypad", RETRO_DEVICE_JOYPAD},
    {"Team Tap (4-player adaptor)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0)},
    {"Rotary (Tempest)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 3)},
    {"Analog Joystick (bank-switching)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 0)},
    {"Driving Controller (bank-switching)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 1)},
    {"Analog Stick (paddle ADC)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 2)},
    {"6D Controller (bank-switching)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 3)},
    {"Light Gun", RETRO_DEVICE_LIGHTGUN},
};

const struct retro_controller_description kPort2Devices[] = {
    {"Standard Joypad", RETRO_DEVICE_JOYPAD},
    {"Team Tap (4-player adaptor)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0)},
    {"Atari ST / PS2 Mouse", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 0)},
    {"Amiga Mouse (ST adapter)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 1)},
    {"Amiga Mouse (Amiga adapter)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 2)},
    {"Rotary (Tempest)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 3)},
    {"Analog Joystick (bank-switching)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 0)},
    {"Driving Controller (bank-switching)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 1)},
    {"Analog Stick (paddle ADC)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 2)},
    {"6D Controller (bank-switching)", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 3)},
};

const struct retro_controller_description kPadOnly[] = {
    {"Standard Joypad", RETRO_DEVICE_JOYPAD},
};

// Ports 3 and 4 offer only the joypad; the zeroed entry ends the list.
const struct retro_controller_info kControllerInfo[] = {
    {kPort1Devices, sizeof kPort1Devices / sizeof kPort1Devices[0]},
    {kPort2Devices, sizeof kPort2Devices / sizeof kPort2Devices[0]},
    {kPadOnly, 1},
    {kPadOnly, 1},
    {nullptr, 0},
};

// Disc images need the file itself: they are read sector by sector.
const struct retro_system_content_info_override kContentOverrides[] = {
    {"cue|cdi|chd", true, false},
    {nullptr, false, false},
};

// Registered in retro_init; its result sets kb_callback_registered.
const struct retro_keyboard_callback kKeyboardCallback = {keyboard_event_cb};
// Registered in retro_set_environment so the front-end can ask for updated option visibility.
const struct retro_core_options_update_display_callback kDisplayCallback = {update_option_visibility};

// The front-end's device ids and the port device types they select.
struct PortDeviceChoice
{
    // Front-end device id, compared exactly, so a subclass never matches its base.
    unsigned id;
    // Port device type passed to apply_port_device and kept in port_device_frontend.
    uint32_t type;
    // 1 when the choice puts a Team Tap on the port.
    uint8_t teamTap;
};

// Plain RETRO_DEVICE_JOYPAD has no row, so choosing it returns the port to its device option.
// Plain RETRO_DEVICE_MOUSE has a row (type 1) although neither port lists it.
const PortDeviceChoice kPortDeviceChoices[] = {
    {RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0), 0, 1},
    {RETRO_DEVICE_MOUSE, 1, 0},
    {RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 0), 1, 0},
    {RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 2), 2, 0},
    {RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 1), 3, 0},
    {RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 3), 4, 0},
    {RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 0), 5, 0},
    {RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 1), 6, 0},
    {RETRO_DEVICE_LIGHTGUN, 7, 0},
    {RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 2), 8, 0},
    {RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 3), 9, 0},
};

// Strips const so the static tables can be passed as the environment callback's void * data.
template <typename T>
void *EnvData(const T *data)
{
    return const_cast<T *>(data);
}

// Points the file-stream and path layers at the same table. Null goes to both as well, when the
// front-end offers no VFS and at deinit.
void UseVfs(const struct retro_vfs_interface_info *info)
{
    filestream_vfs_init(info);
    path_vfs_init(info);
}

// Forgets every disc: CD mode, the MemTrack flag, the image path and the multi-disc list.
void ClearDiscState(void)
{
    jaguar_cd_mode = 0;
    jaguarMemTrackInserted = false;
    cd_image_path[0] = 0;
    memset(disk_image_path, 0, sizeof disk_image_path);
    disk_ejected = 0;
    disk_num_images = 0;
    disk_index = 0;
}

// Closes the stub's socket and target and restores its defaults (off, port 2345, no wait at boot),
// so the next content starts with no debugger attached.
void ResetGdbStub(void)
{
    CXDebugReset();
    GDBSockClose();
    GDBTargetClose();
    gdb_stub_enabled = false;
    gdb_stub_socket_open = false;
    gdb_stub_port = 2345;
    gdb_stub_wait_at_boot = false;
}

// Drops both dirty callbacks and empties the save buffer; save_data_needs_unpack and
// mt_save_buf_dirty go to 0 with it.
void ClearSaveData(void)
{
    eeprom_dirty_cb = nullptr;
    mt_dirty_cb = nullptr;
    memset(eeprom_save_buf, 0, sizeof eeprom_save_buf);
    widescreen_enabled = 0;
    widescreen_geometry_pending = 0;
    save_data_needs_unpack = 0;
    mt_save_buf_dirty = 0;
}

// The machine-side steps of an unload. `frontEnd` adds the option
// visibility update; `machine` shuts the machine down.
void UnloadContent(bool frontEnd, bool machine)
{
    // The disc image is closed before ClearDiscState forgets its path. JaguarDone runs before
    // free_output_buffers, and free_output_buffers detaches the screen buffer when it still points
    // at videoBuffer.
    cheat_list_reset(&cx_cheats);
    CDIntfCloseImage();
    ClearDiscState();
    content_loaded = 0;
    no_game_active = 0;
    if (frontEnd)
        update_option_visibility();
    if (machine)
        JaguarDone();
    free_output_buffers();
    ShadowHiresShutdown();
    TexDumpShutdown();
    TexReplaceShutdown();
    voicechat_unload();
    video_buffer_alloc_pixels = CX_FRAME_PIXELS_1X;
    TitleDBSetContent(nullptr, 0);
    TitleDBClearOverrides();
    ResetGdbStub();
    options_unload_reset();
}

// The MemTrack cartridge itself, recognised by its ROM CRC, exposes its flash directly as save
// RAM.
bool SaveRamIsMemTrackCart(void) { return content_loaded && jaguarMainROMCRC32 == JAG_MEMTRACK_ROM_CRC32; }

// No save RAM without content, nor in a no-content boot unless a MemTrack is inserted.
bool SaveRamAbsent(void) { return !content_loaded || (no_game_active && !jaguarMemTrackInserted); }

}  // namespace

// Only records that a key event arrived; the key and character are not used here.
void keyboard_event_cb(bool down, unsigned keycode, uint32_t character, uint16_t key_modifiers) { kb_event_seen = 1; }

void retro_audio_buff_status_cb(bool active, unsigned occupancy, bool underrun_likely)
{
    retro_audio_buff_active = active;
    retro_audio_buff_occupancy = occupancy;
    retro_audio_buff_underrun = underrun_likely;
}

// A variable so the allocator used by alloc_output_buffers can be replaced; calloc by default, so
// both buffers start zeroed.
void *(*cx_buffer_calloc)(size_t count, size_t size) = calloc;

// Takes ownership of frame and samples after freeing the old pair. With n = 2 the game size
// becomes 640x480 and the pixel count 4 * CX_FRAME_PIXELS_1X, while videoWidth and videoHeight
// stay 320x240.
void set_output_buffers(uint32_t *frame, int16_t *samples, uint32_t n)
{
    free_output_buffers();
    videoBuffer = frame;
    sampleBuffer = samples;
    video_buffer_alloc_pixels = n * n * CX_FRAME_PIXELS_1X;
    videoWidth = 320;
    videoHeight = 240;
    game_width = 320 * n;
    game_height = 240 * n;
}

// Scales other than 1 and 2 fall back to 1. If either allocation fails, both are freed and the old
// buffers are left in place.
bool alloc_output_buffers(uint32_t n)
{
    if (n < 1 || n > 2)
        n = 1;
    uint32_t *frame = (uint32_t *)cx_buffer_calloc(n * n * CX_FRAME_PIXELS_1X, sizeof(uint32_t));
    int16_t *samples = (int16_t *)cx_buffer_calloc(1, DAC_SAMPLE_BUFFER_BYTES);
    if (!frame || !samples) {
        free(frame);
        free(samples);
        return false;
    }
    set_output_buffers(frame, samples, n);
    return true;
}

// All sizes drop to 0, which fill_av_info reads as no content yet.
void free_output_buffers(void)
{
    if (screenBuffer == videoBuffer)
        JaguarSetScreenBuffer(nullptr);  // no pointer into freed memory stays behind
    free(videoBuffer);
    free(sampleBuffer);
    videoBuffer = nullptr;
    sampleBuffer = nullptr;
    videoWidth = videoHeight = 0;
    game_width = game_height = 0;
}

// A shadowHiresN below 2 counts as 1. For n = 2 the maximum becomes 1408x512, and with no game
// size the base is 640x480.
void fill_av_info(struct retro_system_av_info *info)
{
    memset(info, 0, sizeof *info);
    const uint32_t n = shadowHiresN > 1 ? (uint32_t)shadowHiresN : 1;
    const double fps = JaguarGetFieldRateHz();
    info->timing.fps = fps;
    // 800 samples per field in NTSC and 960 in PAL, so a field rate of 60 gives 48000 Hz and 50
    // gives 48000 Hz too.
    info->timing.sample_rate = fps * (cxs.ntsc ? 800 : 960);
    // Before any content the load size stands in for the output size.
    info->geometry.base_width = game_width ? game_width : 320 * n;
    info->geometry.base_height = game_height ? game_height : 240 * n;
    info->geometry.max_width = 704 * n;
    info->geometry.max_height = 256 * n;
    info->geometry.aspect_ratio = widescreen_enabled ? 16.0f / 9.0f : 4.0f / 3.0f;
}

unsigned retro_api_version(void) { return RETRO_API_VERSION; }

// The log callback and mic flag are cleared before anything else, so a null callback leaves
// nothing from an earlier front-end.
void retro_set_environment(retro_environment_t cb)
{
    environ_cb = cb;
    cx_log_cb = nullptr;
    voicechat_mic_iface_ok = 0;
    if (!cb) {
        UseVfs(nullptr);
        return;
    }

    cb(RETRO_ENVIRONMENT_SET_NETPACKET_INTERFACE, EnvData(&jlink_netpacket_callback));

    struct retro_log_callback log = {nullptr};
    if (cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log))
        cx_log_cb = log.log;

    publish_core_options();
    cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_UPDATE_DISPLAY_CALLBACK, EnvData(&kDisplayCallback));

    // Asks for VFS version 1; only an answered command passes the table on, otherwise both file
    // layers get null.
    struct retro_vfs_interface_info vfs = {1, nullptr};
    UseVfs(cb(RETRO_ENVIRONMENT_GET_VFS_INTERFACE, &vfs) ? &vfs : nullptr);

    voicechat_query_mic_iface();

    // yes is set again before its reuse because the first command received a writable pointer to
    // it.
    bool yes = true;
    cb(RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS, &yes);
    yes = true;
    cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &yes);
    cb(RETRO_ENVIRONMENT_SET_CONTENT_INFO_OVERRIDE, EnvData(kContentOverrides));
}

void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
void retro_set_audio_sample(retro_audio_sample_t cb) {}
void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch_cb = cb; }
void retro_set_input_poll(retro_input_poll_t cb) { input_poll_cb = cb; }
void retro_set_input_state(retro_input_state_t cb) { input_state_cb = cb; }

// retro_init may run without an environment callback, so each direct call is guarded; CXPerfInit
// and CXExtInit receive the null themselves.
void retro_init(void)
{
    if (environ_cb) {
        unsigned level = 18;
        environ_cb(RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL, &level);
    }
    CXPerfInit(environ_cb);
    CXExtInit(environ_cb, CX_CORE_VERSION);
    // Only the return value matters here; the command carries no data.
    libretro_supports_bitmasks = environ_cb && environ_cb(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS, nullptr) ? 1 : 0;
    kb_callback_registered =
        environ_cb && environ_cb(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, EnvData(&kKeyboardCallback)) ? 1 : 0;
    if (environ_cb)
        environ_cb(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, EnvData(kControllerInfo));
    bus_arbiter_init();
    CrashDetectInit();
}

void retro_deinit(void)
{
    libretro_supports_bitmasks = 0;
    kb_callback_registered = 0;
    kb_event_seen = 0;

    // The content goes as at unload, without telling the front-end; the
    // machine is shut down only when it was built.
    UnloadContent(false, videoBuffer != nullptr);
    load_release_kept_buffers();
    ClearSaveData();
    input_reset_mapping();

    CXPerfDeinit();
    CXExtDeinit();
    ShadowFBShutdown();
    ShadowHiresShutdown();
    BlitMemoShutdown();
    InputDevShutdown();
    PaddleShutdown();
    headroom_logged = 0;
    for (uint32_t port = 0; port < 2; port++) {
        port_device_frontend[port] = 0;
        port_teamtap_frontend[port] = 0;
        port_device_forced[port] = 0;
        // Removes any Team Tap so the next session starts with single pads on both ports.
        JoystickSetTeamTap(port, 0);
    }
    netlink_deinit();
    options_deinit_reset();

    // A fresh process has no front-end yet.
    retro_audio_buff_status_cb(false, 0, false);
    // The remaining fields return to a state in which the core has no front-end and no file
    // access.
    memset(&g_av_info, 0, sizeof g_av_info);
    video_cb = nullptr;
    audio_batch_cb = nullptr;
    input_poll_cb = nullptr;
    input_state_cb = nullptr;
    environ_cb = nullptr;
    cx_log_cb = nullptr;
    voicechat_mic_iface_ok = 0;
    UseVfs(nullptr);
}

void retro_get_system_info(struct retro_system_info *info)
{
    memset(info, 0, sizeof *info);
    info->library_name = CX_CORE_NAME;
    info->library_version = CX_CORE_VERSION;
    info->valid_extensions = "j64|jag|rom|abs|cof|bin|prg|cue|cdi|chd";
    info->need_fullpath = false;
    info->block_extract = false;
}

void retro_get_system_av_info(struct retro_system_av_info *info) { fill_av_info(info); }

unsigned retro_get_region(void) { return cxs.ntsc ? RETRO_REGION_NTSC : RETRO_REGION_PAL; }

// Ports above 1 are ignored. Example: device 0x402 (rotary, mouse subclass 3) finds type 4 with no
// Team Tap and marks the port as forced.
void retro_set_controller_port_device(unsigned port, unsigned device)
{
    if (port > 1)
        return;
    const PortDeviceChoice *choice = nullptr;
    // Every row is checked and the last match wins, so ids must stay unique.
    for (const PortDeviceChoice &c : kPortDeviceChoices)
        if (c.id == device)
            choice = &c;

    uint32_t type;
    int teamTap = 0;
    if (choice) {
        type = choice->type;
        teamTap = choice->teamTap;
        port_device_frontend[port] = type;
        port_teamtap_frontend[port] = choice->teamTap;
        port_device_forced[port] = 1;
    } else {
        // A plain joypad (or anything unknown) hands the port back to its
        // device option.
        type = port == 0 ? p1_device_from_option(&teamTap) : p2_device_from_option(&teamTap);
        port_device_frontend[port] = 0;
        port_teamtap_frontend[port] = 0;
        port_device_forced[port] = 0;
    }
    apply_port_device(port, type, teamTap);
    // Runs after the device is applied, so the options reflect the new port state.
    update_option_visibility();
}

// Machine, crash detector, blitter memo and NVM BIOS are reset in that order.
void retro_reset(void)
{
    JaguarReset();
    CrashDetectReset();
    BlitMemoDiscard();
    NVMBiosReset();
    // NVMBiosReset comes first; the MemTrack BIOS is then installed again only while a MemTrack is
    // inserted.
    if (jaguarMemTrackInserted)
        NVMBiosInstall();
    // Every allocated pixel gets zero colour with the top byte set, so no old picture is shown
    // after a reset.
    if (videoBuffer)
        for (uint32_t i = 0; i < video_buffer_alloc_pixels; i++)
            videoBuffer[i] = 0xFF000000u;
}

void retro_cheat_reset(void) { cheat_list_reset(&cx_cheats); }

void retro_cheat_set(unsigned index, bool enabled, const char *code)
{
    cheat_list_set(&cx_cheats, (int32_t)index, enabled ? 1 : 0, code);
}

// Special loads are always refused.
bool retro_load_game_special(unsigned game_type, const struct retro_game_info *info, size_t num_info) { return false; }

// Unlike retro_deinit, this also updates option visibility and always shuts the machine down.
void retro_unload_game(void)
{
    UnloadContent(true, true);
    explain_unload();
    ClearSaveData();
    input_reset_mapping();
}

void *retro_get_memory_data(unsigned id)
{
    switch (id) {
    case RETRO_MEMORY_SYSTEM_RAM:
        return jaguarMainRAM;
    case RETRO_MEMORY_SAVE_RAM:
        // The MemTrack cartridge's flash is handed out directly; for anything else pending
        // MemTrack data is copied into eeprom_save_buf first, so the front-end reads current
        // bytes.
        if (SaveRamIsMemTrackCart())
            return mtMem;
        if (SaveRamAbsent())
            return nullptr;
        sync_memtrack_save_buf();
        return eeprom_save_buf;
    default:
        return nullptr;
    }
}

size_t retro_get_memory_size(unsigned id)
{
    switch (id) {
    case RETRO_MEMORY_SYSTEM_RAM:
        return JAG_RAM_SIZE;
    case RETRO_MEMORY_SAVE_RAM:
        if (SaveRamIsMemTrackCart())
            return MT_FLASH_SIZE;
        if (SaveRamAbsent())
            return 0;
        // 128 bytes for a cartridge EEPROM. CD mode exposes the whole buffer, which includes the
        // MemTrack copy at offset 256.
        return jaguar_cd_mode ? CX_SAVE_BUF_SIZE : 128;
    default:
        return 0;
    }
}

// Copies only while mt_save_buf_dirty is set, then clears the flag, so repeated calls cost nothing
// until the flash changes again.
void sync_memtrack_save_buf(void)
{
    if (!mt_save_buf_dirty)
        return;
    memcpy(eeprom_save_buf + 256, mtMem, MT_FLASH_SIZE);
    mt_save_buf_dirty = 0;
}
