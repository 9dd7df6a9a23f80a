// One call of retro_run is one video field: debugger service, options,
// frame skipping, geometry, link and voice bookkeeping, input, the machine's
// field, cheats, audio and picture to the front-end, and the watchdog.
#include "libretro/libretro_core.h"

#include "blitter/blitter.h"
#include "cd/cdrom.h"
#include "chips/shadowfb.h"
#include "chips/texdump.h"
#include "chips/tom.h"
#include "common/byteorder.h"
#include "machine/crash_detect.h"
#include "machine/dac.h"
#include "debug/gdbstub.h"
#include "machine/eeprom.h"
#include "machine/jaguar.h"
#include "link/jlink.h"
#include "libretro/libretro_input.h"
#include "libretro/libretro_link.h"
#include "libretro/libretro_options.h"
#include "machine/log.h"
#include "cartridges/memtrack.h"
#include "machine/settings.h"
#include "link/uart.h"
#include "link/voicechat.h"

#include <string.h>

namespace {

// Shown on screen for 4000 ms at priority 2 whenever a debugger client attaches.
const struct retro_message_ext kGdbAttachedMessage = {
    "GDB client attached -- halts will freeze this frontend", 4000, 2, RETRO_LOG_INFO,
    RETRO_MESSAGE_TARGET_OSD, RETRO_MESSAGE_TYPE_NOTIFICATION, -1,
};

// Any shadowHiresN of 1 or less is treated as 1.
inline uint32_t HiresN(void) { return shadowHiresN > 1 ? (uint32_t)shadowHiresN : 1; }

void ServiceDebugger(void)
{
    if (!gdb_stub_enabled || !gdb_stub_socket_open)
        return;
    GDBTargetServicePoll();
    if (GDBSockHasClientAttachEvent() && environ_cb)
        environ_cb(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, const_cast<retro_message_ext *>(&kGdbAttachedMessage));
}

// The front-end's save data goes into the machine once, at the first field
// after loading (the Memory Track cartridge itself is its own save data).
void UnpackSaveData(void)
{
    if (!save_data_needs_unpack)
        return;
    save_data_needs_unpack = 0;
    // The Memory Track cartridge's save data is its own contents, so nothing is unpacked for it.
    if (jaguarMainROMCRC32 == JAG_MEMTRACK_ROM_CRC32)
        return;
    // The save buffer holds 64 big-endian 16-bit words of cartridge EEPROM at byte 0 and 64 of CD
    // EEPROM at byte 128. In CD mode, Memory Track flash follows from byte 256.
    for (uint32_t i = 0; i < 64; i++) {
        eeprom_ram[i] = GetBE16(eeprom_save_buf + 2 * i);
        cdrom_eeprom_ram[i] = GetBE16(eeprom_save_buf + 128 + 2 * i);
    }
    if (jaguar_cd_mode)
        memcpy(mtMem, eeprom_save_buf + 256, MT_FLASH_SIZE);
}

void ReadChangedOptions(void)
{
    bool updated = false;
    // check_variables runs only when the front-end reports changed options.
    if (environ_cb && environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated)
        check_variables();
}

// Decides whether TOM renders this field and whether its picture is sent.
void VideoEnableAndFrameSkip(void)
{
    int av = RETRO_AV_ENABLE_VIDEO;
    // If the front-end gives no answer, video is assumed enabled.
    if (!environ_cb || !environ_cb(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &av))
        av = RETRO_AV_ENABLE_VIDEO;
    tomSkipVideoPresent = (av & RETRO_AV_ENABLE_VIDEO) ? 0 : 1;
    frameskip_this_frame = 0;

    bool candidate = false;
    // Skipping is considered only while the audio status callback is active and the front-end
    // wants video. Type 1 skips on an underrun warning; type 2 skips while occupancy is below the
    // threshold.
    if (frameskip_type != 0 && !tomSkipVideoPresent && retro_audio_buff_active) {
        if (frameskip_type == 1)
            candidate = retro_audio_buff_underrun;
        else if (frameskip_type == 2)
            candidate = retro_audio_buff_occupancy < frameskip_threshold;
    }
    // At most frameskip_max fields in a row are skipped. With a maximum of 3, the fourth candidate
    // field is drawn and the counter restarts.
    if (candidate && frameskip_counter < frameskip_max) {
        frameskip_this_frame = 1;
        frameskip_counter++;
        tomSkipVideoPresent = 1;
    } else {
        frameskip_counter = 0;
    }
}

// Under the automatic profile, sustained underrun risk early in a session
// drops the per-title enhancement presets.
void WatchPerformanceProfile(void)
{
    // Counts the first 600 fields and does nothing after that.
    if (enhancement_watch_frames > 599)
        return;
    enhancement_watch_frames++;
    // The check needs the automatic profile and applied per-title enhancements. The 600th field is
    // counted but not checked.
    if (enhancement_profile_opt || enhancement_auto_demoted || !titledb_enhancement_applied ||
        enhancement_watch_frames == 600)
        return;
    if (retro_audio_buff_active && retro_audio_buff_underrun)
        enhancement_underrun_run++;
    else
        enhancement_underrun_run = 0;
    // Demotion needs 180 consecutive fields with an underrun reported.
    if (enhancement_underrun_run <= 179)
        return;

    enhancement_auto_demoted = 1;
    cx_log(RETRO_LOG_WARN,
           "[perf] enhancement profile 'auto': the audio buffer reported underrun danger for %u consecutive frames "
           "-- dropping the per-title enhancement defaults for this session (measured frame-budget overrun). Set the "
           "Enhancement Profile option to 'quality' to keep them regardless.\n",
           enhancement_underrun_run);
    if (hires_from_titledb && shadowHiresN > 1) {
        cx_log(RETRO_LOG_WARN, "[perf] internal resolution: per-title default %dx -> 1x\n", (int)shadowHiresN);
        BlitMemoFlush();
        ShadowHiresSetN(1);
        // Zeroing the recorded size makes FollowGeometry resend the geometry at the next field.
        videoWidth = videoHeight = 0;
    }
    // Options are read again with enhancement_auto_demoted set, which also drops the audio buffer
    // watch.
    check_variables();
}

void SendGeometry(void)
{
    fill_av_info(&g_av_info);
    if (environ_cb)
        environ_cb(RETRO_ENVIRONMENT_SET_GEOMETRY, &g_av_info.geometry);
}

// Follows TOM's output size; a size the frame buffer cannot hold is not
// taken.
void FollowGeometry(void)
{
    const uint32_t n = HiresN();
    // A new size is taken only if the scaled picture fits the buffer; for example, 320 by 240 at N
    // 2 needs 307200 pixels.
    if (tomWidth && tomHeight && (tomWidth != videoWidth || tomHeight != videoHeight) &&
        (uint64_t)tomWidth * n * tomHeight * n <= video_buffer_alloc_pixels) {
        videoWidth = tomWidth;
        videoHeight = tomHeight;
        // The front-end sees TOM's size multiplied by N.
        game_width = tomWidth * n;
        game_height = tomHeight * n;
        JaguarSetScreenPitch(game_width);
        SendGeometry();
    }
    if (widescreen_geometry_pending) {
        widescreen_geometry_pending = 0;
        SendGeometry();
    }
}

// Rows below a picture that shrank by a little keep last field's contents;
// they are painted black instead.
void BlankStaleRows(void)
{
    const uint32_t n = HiresN();
    const uint32_t r = TOMGetWrittenRowExtent();
    const uint32_t h = game_height / n;
    // Only a small shrink is blanked: at most 32 rows fewer, with at least three quarters of the
    // height written. With height 240 and 224 rows written, 896 is not below 720, so rows from 224
    // * N down are painted.
    if (r == 0 || r >= h || h - r > 32 || 4ull * r < 3ull * h)
        return;
    uint64_t from = (uint64_t)r * n * game_width;
    uint64_t to = (uint64_t)game_height * game_width;
    // The end is capped at the buffer's allocated size.
    if (to > video_buffer_alloc_pixels)
        to = video_buffer_alloc_pixels;
    for (uint64_t i = from; i < to; i++)
        videoBuffer[i] = 0xFF000000u;
}

}  // namespace

void retro_run(void)
{
    if (!content_loaded || !videoBuffer || !sampleBuffer)
        return;

    const bool ntsc = cxs.ntsc != 0;
    // Audio samples per field: 1600 for NTSC and 1920 for PAL.
    const int32_t samples = ntsc ? 1600 : 1920;

    ServiceDebugger();
    if (blitMemoMode)
        BlitMemoFrame();
    if (texDumpEnabled)
        TexDumpFrame();
    UnpackSaveData();
    ReadChangedOptions();
    VideoEnableAndFrameSkip();
    WatchPerformanceProfile();
    // Sent after option reading, which may have just changed the latency.
    if (update_audio_latency) {
        if (environ_cb)
            environ_cb(RETRO_ENVIRONMENT_SET_MINIMUM_AUDIO_LATENCY, &frameskip_audio_latency);
        update_audio_latency = 0;
    }
    FollowGeometry();

    JLinkFrameTick();
    JLinkPoll();
    UARTPoll();
    netlink_report_stats();
    voicechat_field_tick();
    netlink_report_state();
    netlink_host_picker();

    if (input_poll_cb)
        update_input();
    ShadowHiresFrameTick();
    DACPrepareFrame(samples);

    JaguarExecuteNew();

    // Cheats are written after the field has run.
    cheat_list_apply(&cx_cheats, cheat_write_jaguar, nullptr);
    VoiceChatMixInto(sampleBuffer, (uint32_t)samples / 2);
    if (JLinkMode() != 0)
        JLinkFrameEnd(JaguarGetFieldRateHz());
    SoundCallback(nullptr, sampleBuffer, samples);

    if (!tomSkipVideoPresent) {
        BlankStaleRows();
        CrashDetectFrameTick(videoBuffer, game_width, game_height, game_width);
    } else {
        // A field TOM did not present gives crash detection no picture.
        CrashDetectFrameTick(nullptr, game_width, game_height, game_width);
    }
    cxDebugFrame++;
    sync_memtrack_save_buf();

    if (video_cb)
        video_cb(frameskip_this_frame ? nullptr : videoBuffer, game_width, game_height, (size_t)game_width * 4);
}
