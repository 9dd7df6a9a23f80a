// Loads the synthetic cartridge the way content loading does for a
// cartridge, so that the entry points and retro_run can be tested before
// retro_load_game exists: output buffers, load defaults of the settings,
// power-on, reset, a black frame handed to the machine, and the flags of a
// successful load.
#pragma once

#include "chips/shadowfb.h"
#include "debug/cxdebug.h"
#include "machine/crash_detect.h"
#include "machine/jaguar.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_options.h"
#include "machine/settings.h"
#include "tests/support/synthetic_cart.h"

namespace testload {

struct LoadOptions
{
    bool ntsc = true;
    uint32_t hiresN = 1;   // internal resolution factor
    bool cdMode = false;   // flag the machine as running with the CD unit
    uint32_t romCRC = 0;   // content CRC-32 (the Memory Track cartridge's selects its flash)
    bool noGame = false;   // the load had no content
    bool memTrack = false;  // a Memory Track is inserted
    bool videoIrqCounter = false;  // the interrupt-counting program instead
};

inline bool LoadSyntheticCart(const LoadOptions &o = LoadOptions())
{
    ShadowHiresSetN((int)o.hiresN);
    if (!alloc_output_buffers(o.hiresN))
        return false;
    options_unload_reset();
    widescreen_geometry_pending = 0;
    CoreSettingsLoadDefaults();
    cxs.ntsc = o.ntsc ? 1 : 0;
    jaguar_cd_mode = o.cdMode ? 1 : 0;
    jaguarMemTrackInserted = o.memTrack;
    JaguarInit();
    CrashDetectReset();
    if (o.videoIrqCounter)
        synthcart::InsertVideoIrqCounter();
    else
        synthcart::Insert();
    jaguarMainROMCRC32 = o.romCRC;
    JaguarSetScreenBuffer(videoBuffer);
    JaguarSetScreenPitch(game_width);
    for (uint32_t i = 0; i < video_buffer_alloc_pixels; i++)
        videoBuffer[i] = 0xFF000000u;
    JaguarReset();
    save_data_needs_unpack = 1;
    no_game_active = o.noGame ? 1 : 0;
    content_loaded = 1;
    CXDebugSetLoaded(1);
    return true;
}

}  // namespace testload
