// Save states. Every module writes its own block in one fixed order; older
// streams lack the later blocks, whose modules are reset instead. A stream
// is placed and checked as a whole before anything of it is applied, so a
// refused load leaves the running machine as it was.
#include "libretro/libretro_state.h"

#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "cd/cdintf.h"
#include "cd/cdrom.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/shadowfb.h"
#include "chips/tom.h"
#include "common/byteorder.h"
#include "machine/dac.h"
#include "machine/eeprom.h"
#include "machine/event.h"
#include "ports/inputdev.h"
#include "cartridges/jaggd.h"
#include "cartridges/jaggd_fs.h"
#include "machine/jaguar.h"
#include "machine/jerry.h"
#include "ports/joystick.h"
#include "libretro/libretro_core.h"
#include "machine/log.h"
#include "m68k/m68kinterface.h"
#include "cd/jagcd_bios.h"
#include "cd/jagcd_hle.h"
#include "cartridges/memtrack.h"
#include "cartridges/nvmbios.h"
#include "ports/paddle.h"
#include "link/uart.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// retro_serialize sets this to 1 after its first save whose blocks all fit, so the payload line is
// logged only once until something clears it again.
uint8_t headroom_logged = 0;

namespace {

// The stream begins with the "SSXC" mark, the version as LE32 and 8 zero bytes, so the memory
// images start at 0x10.
constexpr uint32_t kMainRamAt = 0x10;
constexpr uint32_t kTomRamAt = kMainRamAt + JAG_RAM_SIZE;
constexpr uint32_t kJerryRamAt = kTomRamAt + TOM_RAM_SIZE;
// Jerry RAM takes 0x10000 bytes, and one byte for lowerField follows it before the blocks.
constexpr uint32_t kLowerFieldAt = kJerryRamAt + 0x10000;
constexpr uint32_t kBlocksAt = kLowerFieldAt + 1;
// Block offsets of every stream depend on this sum, so a change in either RAM size stops the build
// here instead of misplacing the blocks of existing streams.
static_assert(kBlocksAt == 0x214011, "memory images end where the blocks begin");

// These sizes must equal what the save functions return, since saving advances by the returned
// count while state_layout places later blocks by these constants.
constexpr uint32_t kM68KStateSize = 148;
constexpr uint32_t kNVMBiosStateSize = 33;
constexpr uint32_t kCdHleStateSize = 2447;
constexpr uint32_t kCdBiosStateSize = 5;

// Bytes a block takes in a stream of version v; `at` is the block's place
// in the stream (tagged blocks shrink to their tag when it does not match).
typedef uint32_t (*SizeFn)(uint32_t v, const uint8_t *at);
typedef uint32_t (*SaveFn)(uint8_t *at);
typedef void (*LoadFn)(const uint8_t *at, uint32_t v);

// One entry per StateBlockId. The array index is the enum value that StateLayout and
// retro_unserialize use.
struct Block
{
    // A stream whose version is below this lacks the block, and loading it runs absent() instead
    // of load().
    uint32_t firstVersion;
    // retro_serialize checks this bound before calling save, so a block never starts where it
    // could run past CX_STATE_SIZE.
    uint32_t saved;  // bytes written by a save
    SizeFn size;
    SaveFn save;
    LoadFn load;
    void (*absent)(void);  // reset used by versions without the block
};

// Ignores both the version and the stream bytes.
template <uint32_t N>
uint32_t Fixed(uint32_t, const uint8_t *)
{
    return N;
}

// For example, a CD BIOS block starting "CDB1" takes all 5 bytes, while any other four bytes take
// only 4. The next block then follows right after them, and load() is still called on that place.
uint32_t Tagged(const uint8_t *at, const char *tag, uint32_t full) { return memcmp(at, tag, 4) == 0 ? full : 4; }

// The absent handler for blocks that keep their current state when a stream lacks them.
void Nothing(void) {}

// Versions 1-3 carry the controller's old, longer layout.
uint32_t CdromSize(uint32_t v, const uint8_t *)
{
    // Version 1, 2 or 3 gives 8004 bytes, version 4 gives 5373, versions 5 to 14 give 5377, and 15
    // onward gives the current size. CDROMStateLoad receives the version to parse the older
    // layouts.
    if (v <= 3)
        return 8004;
    if (v == 4)
        return 5373;
    return v <= 14 ? 5377 : CDROM_STATE_SIZE;
}

// Versions 1 to 6 use the shorter V6 layout, and MTStateLoad receives the version as well.
uint32_t MemTrackSize(uint32_t v, const uint8_t *) { return v < 7 ? MT_STATE_SIZE_V6 : MT_STATE_SIZE; }

uint32_t DacSize(uint32_t v, const uint8_t *)
{
    // Version 1 gives 9 bytes, 2 gives 33, 3 to 7 give 37, 8 gives 51, and 9 onward gives
    // DAC_STATE_SIZE.
    if (v <= 1)
        return 9;
    if (v == 2)
        return 33;
    if (v <= 7)
        return 37;
    return v == 8 ? 51 : DAC_STATE_SIZE;
}

uint32_t SaveBusCounters(uint8_t *at)
{
    // Four LE32 values make the 16 bytes that the Fixed<16> entry expects.
    PutLE32(at, busArbiter.m68kRemainder);
    PutLE32(at + 4, busArbiter.refreshRemainder);
    PutLE32(at + 8, busArbiter.opSlots);
    PutLE32(at + 12, busArbiter.stallOwed);
    return 16;
}

void LoadBusCounters(const uint8_t *at, uint32_t)
{
    // The modulo keeps a loaded value in 0 to 199 whatever the stream holds.
    busArbiter.m68kRemainder = GetLE32(at) % 200;
    busArbiter.refreshRemainder = GetLE32(at + 4);
    busArbiter.opSlots = GetLE32(at + 8);
    busArbiter.stallOwed = GetLE32(at + 12);
}

// Runs for streams before version 7, which carry no counters.
void ClearBusCounters(void)
{
    busArbiter.m68kRemainder = busArbiter.refreshRemainder = 0;
    busArbiter.opSlots = busArbiter.stallOwed = 0;
}

uint32_t SaveDiscIdentity(uint8_t *at)
{
    // Outside CD mode all three disc figures are written as 0, which DiscMatches reads as a stream
    // without a disc.
    const bool cd = jaguar_cd_mode != 0;
    PutLE32(at, cd ? CDIntfGetNumSessions() : 0);
    PutLE32(at + 4, cd ? CDIntfGetNumTracks() : 0);
    PutLE32(at + 8, cd ? CDIntfGetDiscTotalSectors() : 0);
    PutLE32(at + 12, disk_index);
    return 16;
}

// Only the image index is applied, because the disc figures were already compared by DiscMatches
// before any block loads. An index at or past disk_num_images is ignored, and the current index
// stays.
void LoadDiscIdentity(const uint8_t *at, uint32_t)
{
    const uint32_t index = GetLE32(at + 12);
    if (index < disk_num_images)
        disk_index = index;
}

// Saving and state_layout both walk this array in order. A block appended at the end with a new
// firstVersion therefore leaves every older block at the same offset.
const Block kBlocks[STATE_BLOCK_COUNT] = {
    {1, kM68KStateSize, Fixed<kM68KStateSize>, M68KStateSave, [](const uint8_t *at, uint32_t) { M68KStateLoad(at); },
     Nothing},
    {1, GPU_STATE_SIZE, Fixed<GPU_STATE_SIZE>, GPUStateSave, [](const uint8_t *at, uint32_t) { GPUStateLoad(at); },
     Nothing},
    {1, DSP_STATE_SIZE, Fixed<DSP_STATE_SIZE>, DSPStateSave, [](const uint8_t *at, uint32_t) { DSPStateLoad(at); },
     Nothing},
    {1, BLITTER_STATE_SIZE, Fixed<BLITTER_STATE_SIZE>, BlitterStateSave,
     [](const uint8_t *at, uint32_t) { BlitterStateLoad(at); }, Nothing},
    {1, EVENT_STATE_SIZE, Fixed<EVENT_STATE_SIZE>, EventStateSave,
     [](const uint8_t *at, uint32_t) { EventStateLoad(at); }, Nothing},
    {1, EEPROM_STATE_SIZE, Fixed<EEPROM_STATE_SIZE>, EepromStateSave,
     [](const uint8_t *at, uint32_t) { EepromStateLoad(at); }, Nothing},
    {1, JERRY_STATE_SIZE, Fixed<JERRY_STATE_SIZE>, JERRYStateSave,
     [](const uint8_t *at, uint32_t) { JERRYStateLoad(at); }, Nothing},
    {1, TOM_STATE_SIZE, Fixed<TOM_STATE_SIZE>, TOMStateSave, [](const uint8_t *at, uint32_t) { TOMStateLoad(at); },
     Nothing},
    {1, CDROM_STATE_SIZE, CdromSize, CDROMStateSave, [](const uint8_t *at, uint32_t v) { CDROMStateLoad(at, v); },
     Nothing},
    {1, JOYSTICK_STATE_SIZE, Fixed<JOYSTICK_STATE_SIZE>, JoystickStateSave,
     [](const uint8_t *at, uint32_t) { JoystickStateLoad(at); }, Nothing},
    {1, MT_STATE_SIZE, MemTrackSize, MTStateSave, [](const uint8_t *at, uint32_t v) { MTStateLoad(at, v); },
     Nothing},
    {7, kNVMBiosStateSize, Fixed<kNVMBiosStateSize>, NVMBiosStateSave,
     [](const uint8_t *at, uint32_t) { NVMBiosStateLoad(at); }, NVMBiosReset},
    {1, DAC_STATE_SIZE, DacSize, DACStateSave, [](const uint8_t *at, uint32_t v) { DACStateLoad(at, v); }, Nothing},
    // Streams without the UART block leave it as it is.
    {6, UART_STATE_SIZE, Fixed<UART_STATE_SIZE>, [](uint8_t *at) { return (uint32_t)UARTStateSave(at); },
     [](const uint8_t *at, uint32_t) { UARTStateLoad(at); }, Nothing},
    {7, 16, Fixed<16>, SaveBusCounters, LoadBusCounters, ClearBusCounters},
    {10, 4, Fixed<4>,
     [](uint8_t *at) -> uint32_t {
         PutLE32(at, BlitterTimingGetBusy());
         return 4;
     },
     [](const uint8_t *at, uint32_t) { BlitterTimingSetBusy(GetLE32(at)); }, [] { BlitterTimingSetBusy(0); }},
    {8, JGD_STATE_SIZE, Fixed<JGD_STATE_SIZE>, JGDStateSave, [](const uint8_t *at, uint32_t) { JGDStateLoad(at); },
     JGDReset},
    {11, 4, Fixed<4>,
     [](uint8_t *at) -> uint32_t {
         PutLE32(at, ShadowHiresGetEpoch());
         return 4;
     },
     [](const uint8_t *at, uint32_t) { ShadowHiresSetEpoch(GetLE32(at)); }, [] { ShadowHiresSetEpoch(0); }},
    {12, INPUTDEV_STATE_SIZE, Fixed<INPUTDEV_STATE_SIZE>, InputDevStateSave,
     [](const uint8_t *at, uint32_t) { InputDevStateLoad(at); }, InputDevReset},
    {12, PADDLE_STATE_SIZE, Fixed<PADDLE_STATE_SIZE>, PaddleStateSave,
     [](const uint8_t *at, uint32_t) { PaddleStateLoad(at); }, PaddleReset},
    {13, JOYSTICK_TEAMTAP_STATE_SIZE, Fixed<JOYSTICK_TEAMTAP_STATE_SIZE>, JoystickTeamTapStateSave,
     [](const uint8_t *at, uint32_t) { JoystickTeamTapStateLoad(at); }, JoystickTeamTapStateReset},
    {13, UART_SPEEDUP_STATE_SIZE, Fixed<UART_SPEEDUP_STATE_SIZE>,
     [](uint8_t *at) { return (uint32_t)UARTWireSpeedupStateSave(at); },
     [](const uint8_t *at, uint32_t) { UARTWireSpeedupStateLoad(at); }, [] { UARTSetWireSpeedupEffective(1); }},
    {14, 16, Fixed<16>, SaveDiscIdentity, LoadDiscIdentity, Nothing},
    {15, kCdHleStateSize, [](uint32_t, const uint8_t *at) { return Tagged(at, "HLE1", kCdHleStateSize); },
     JaguarCDHLEStateSave, [](const uint8_t *at, uint32_t) { JaguarCDHLEStateLoad(at); }, JaguarCDHLEStateReset},
    {16, kCdBiosStateSize, [](uint32_t, const uint8_t *at) { return Tagged(at, "CDB1", kCdBiosStateSize); },
     JaguarCDBiosStateSave, [](const uint8_t *at, uint32_t) { JaguarCDBiosStateLoad(at); },
     JaguarCDBiosStateReset},
    {16, CDROM_STATE_EXT_SIZE, [](uint32_t, const uint8_t *at) { return Tagged(at, "CDX1", CDROM_STATE_EXT_SIZE); },
     CDROMStateExtSave, [](const uint8_t *at, uint32_t) { CDROMStateExtLoad(at); }, CDROMStateExtReset},
    {16, BLITTER_HUNG_STATE_SIZE,
     [](uint32_t, const uint8_t *at) { return Tagged(at, "BLH1", BLITTER_HUNG_STATE_SIZE); }, BlitterHungStateSave,
     [](const uint8_t *at, uint32_t) { BlitterHungStateLoad(at); }, BlitterHungStateReset},
    // A wrong magic still takes the whole block.
    {17, JGDFS_STATE_SIZE, Fixed<JGDFS_STATE_SIZE>, JGDFSStateSave,
     [](const uint8_t *at, uint32_t) { JGDFSStateLoad(at); }, JGDFSCloseAll},
};

// For example, a state taken with 1 session, 3 tracks and some sector count is refused if the
// mounted disc has 4 tracks. This function logs the reason itself, and retro_unserialize then
// returns false without calling Refuse.
bool DiscMatches(const uint8_t *identity)
{
    const uint32_t sessions = GetLE32(identity), tracks = GetLE32(identity + 4), sectors = GetLE32(identity + 8);
    // A cartridge title's stream carries no disc and loads on any set-up.
    if (!jaguar_cd_mode || (sessions == 0 && tracks == 0 && sectors == 0))
        return true;
    const uint32_t mSessions = CDIntfGetNumSessions(), mTracks = CDIntfGetNumTracks();
    const uint32_t mSectors = CDIntfGetDiscTotalSectors();
    if (sessions == mSessions && tracks == mTracks && sectors == mSectors)
        return true;
    cx_log(RETRO_LOG_ERROR,
           "[CD] refusing savestate: taken on a different disc (state: %u sessions / %u tracks / %u sectors; mounted: "
           "%u / %u / %u)\n",
           sessions, tracks, sectors, mSessions, mTracks, mSectors);
    return false;
}

// The console restarts from restored registers: derived tables and caches
// that the stream does not carry are rebuilt or dropped.
void AfterLoad(void)
{
    // The bus arbiter's memory configuration is derived from TOM's MEMCON registers, which the TOM
    // block has just restored.
    bus_arbiter_update_memcon(TOMGetMEMCON1());
    bus_arbiter_update_memcon2(TOMGetMEMCON2());
    JaguarApplyHLEBIOSState();
    ShadowFBInvalidate();
    ShadowHiresInvalidate();
    BlitMemoDiscard();
    M68KResetRiscWordLatch();
    // A pipeline clock carried across a load would replay the state differently.
    GPUPipeTimingReset();
    DSPPipeTimingReset();
}

}  // namespace

// Blocks are placed one after another from kBlocksAt. For example, a version 6 stream gets offset
// and size 0 for the NVM BIOS and bus counter blocks (first version 7) but places the UART block
// (first version 6).
bool state_layout(const uint8_t *data, uint32_t size, uint32_t version, StateLayout *layout)
{
    uint32_t pos = kBlocksAt;
    for (uint32_t i = 0; i < STATE_BLOCK_COUNT; i++) {
        // Each entry is cleared first, so a skipped block reads as absent in retro_unserialize.
        layout->offset[i] = layout->size[i] = 0;
        if (version < kBlocks[i].firstVersion)
            continue;
        // Tagged blocks read their tag here: it must lie inside the stream.
        if (pos + 4 > size)
            return false;
        const uint32_t n = kBlocks[i].size(version, data + pos);
        // The size - pos form cannot wrap, because pos <= size holds after the check above.
        if (n > size - pos)
            return false;
        layout->offset[i] = pos;
        layout->size[i] = n;
        pos += n;
    }
    // The end of the last present block, whatever the version.
    layout->payload = pos;
    return true;
}

// The size is the same for every version and every title, so the front-end can always use one
// buffer size.
size_t retro_serialize_size(void) { return CX_STATE_SIZE; }

bool retro_serialize(void *data, size_t size)
{
    if (!data || size < CX_STATE_SIZE)
        return false;
    uint8_t *out = (uint8_t *)data;
    memcpy(out, "SSXC", 4);
    PutLE32(out + 4, CX_STATE_VERSION);
    // Bytes 8 to 15 are written as zero, and retro_unserialize never reads them.
    memset(out + 8, 0, 8);
    memcpy(out + kMainRamAt, jaguarMainRAM, JAG_RAM_SIZE);
    memcpy(out + kTomRamAt, tomRam8, TOM_RAM_SIZE);
    memcpy(out + kJerryRamAt, jerry_ram_8, 0x10000);
    // One byte is written, and loading keeps only its bit 0.
    out[kLowerFieldAt] = lowerField;

    uint32_t pos = kBlocksAt;
    for (const Block &b : kBlocks) {
        // If this returns false, the buffer is left partly written.
        if (pos + b.saved > CX_STATE_SIZE)
            return false;  // the blocks no longer fit
        // The position advances by what the module reports, not by `saved`.
        pos += b.save(out + pos);
    }

    if (!headroom_logged) {
        headroom_logged = 1;
        cx_log(RETRO_LOG_INFO, "[state] v%u payload %lu / %lu bytes (%lu free)\n", CX_STATE_VERSION, (unsigned long)pos,
               (unsigned long)CX_STATE_SIZE, (unsigned long)(CX_STATE_SIZE - pos));
    }
    // No tail is left to clear.
    if (pos == CX_STATE_SIZE)
        return true;
    // Run-ahead keeps its own copies; the unused tail need not be cleared.
    int context = 0;
    if (environ_cb && environ_cb(RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT, &context) && (context == 1 || context == 2))
        return true;
    // Clearing the unused tail makes two saves of the same machine state give identical buffers.
    memset(out + pos, 0, CX_STATE_SIZE - pos);
    return true;
}

// Says why a stream is not loaded; the machine runs on unchanged.
__attribute__((format(printf, 1, 2))) static bool Refuse(const char *why, ...)
{
    char text[160];
    va_list ap;
    va_start(ap, why);
    vsnprintf(text, sizeof text, why, ap);
    va_end(ap);
    cx_log(RETRO_LOG_ERROR, "[state] refusing savestate: %s -- the running machine is left as it was\n", text);
    return false;
}

bool retro_unserialize(const void *data, size_t size)
{
    if (!data)
        return false;
    // CX_STATE_SIZE_V8 is the smallest size any version may have, and this check makes the header
    // reads below lie inside the buffer.
    if (size < CX_STATE_SIZE_V8)
        return Refuse("%lu bytes, fewer than any version holds", (unsigned long)size);
    const uint8_t *in = (const uint8_t *)data;
    const uint32_t version = GetLE32(in + 4);
    if (memcmp(in, "SSXC", 4) != 0)
        return Refuse("not a Corvane state (no SSXC mark)");
    if (version == 0 || version > CX_STATE_VERSION)
        return Refuse("version %u, this build reads 1 to %u", version, CX_STATE_VERSION);
    // From version 9 on, only a full-size stream is accepted.
    if (version >= 9 && size < CX_STATE_SIZE)
        return Refuse("%lu bytes, fewer than version %u holds", (unsigned long)size, version);
    // Bytes past CX_STATE_SIZE are ignored, and the clamp keeps the size_t-to-uint32_t conversion
    // from truncating.
    const uint32_t length = size > CX_STATE_SIZE ? CX_STATE_SIZE : (uint32_t)size;

    // Everything is checked before the first byte is applied.
    StateLayout layout;
    if (!state_layout(in, length, version, &layout))
        return Refuse("its blocks do not fit in %u bytes", length);
    // The events block starts at version 1, so after a successful layout its offset always lies
    // inside the stream.
    if (!EventStateCheck(in + layout.offset[STATE_EVENTS]))
        return Refuse("its event times are out of range or the line event is missing");
    // Streams before version 14 have no identity block, so their size entry is 0 and the disc is
    // not checked.
    if (layout.size[STATE_DISC_IDENTITY] && !DiscMatches(in + layout.offset[STATE_DISC_IDENTITY]))
        return false;

    // No refusal can happen from here on, so a load is either applied whole or not at all.
    memcpy(jaguarMainRAM, in + kMainRamAt, JAG_RAM_SIZE);
    memcpy(tomRam8, in + kTomRamAt, TOM_RAM_SIZE);
    memcpy(jerry_ram_8, in + kJerryRamAt, 0x10000);
    lowerField = in[kLowerFieldAt] & 1;
    // Present blocks load with the stream's own version, and absent ones run their reset, all in
    // array order.
    for (uint32_t i = 0; i < STATE_BLOCK_COUNT; i++) {
        if (layout.size[i])
            kBlocks[i].load(in + layout.offset[i], version);
        else
            kBlocks[i].absent();
    }
    AfterLoad();
    return true;
}
