// The "hle" boot strategy: boots a disc without the CD BIOS by loading its
// boot stub straight into RAM, and then answers the game's calls into the
// CD BIOS call table from the instruction hook.
#include "cd/jagcd_hle_internal.h"

#include "cd/cdintf.h"
#include "cd/cdintf_internal.h"
#include "cd/cdrom.h"
#include "common/byteorder.h"
#include "content/file.h"
#include "machine/jaguar.h"
#include "machine/jerry.h"
#include "machine/log.h"
#include "m68k/m68kinterface.h"

#include <string.h>

// Upper bound passed to CDIntfExtractBootStub, so no stub longer than 614400 bytes is extracted.
#define STUB_BUFFER_BYTES 614400
#define CALL_TABLE_START 0x3000u
// The RTS fill covers $3000..$3DFF, so the play-flag word at $3E00 keeps its own value.
#define CALL_TABLE_END 0x3E00u   // first byte after the RTS table
// Entries after $3066 still return through their RTS, but the hook does not serve them.
#define CALL_SERVED_LAST 0x3066u
#define TOC_ADDRESS 0x2C00u
#define TOC_BYTES 1024u
// 446 sectors of 2352 bytes, 1,048,992 bytes in all, are copied from the start of the cartridge
// window.
#define CART_FILL_SECTORS 446u
#define OP_RTS 0x4E75
#define OP_RTE 0x4E73
#define OP_BRA_SELF 0x60FE
#define PARK_ADDRESS 0x400u
#define BOOT_SP 0x00200000u

bool hle_active = false;
uint32_t hle_gpu_data_base = 0;
uint32_t pollCount = 0;
static uint8_t stubBuf[STUB_BUFFER_BYTES];

static inline uint8_t *Ram(uint32_t a) { return jaguarMainRAM + a; }
static inline uint32_t Reg(int index) { return m68k_get_reg(nullptr, index); }

void HLEPopulateTOC(uint32_t address)
{
    // The second test catches wrap-around: $FFFFFF00 + 1024 wraps to $300, which passes the first
    // test, so it falls back to $2C00.
    if (address + TOC_BYTES > HLE_RAM_END || address + TOC_BYTES < address)
        address = TOC_ADDRESS;
    uint8_t *toc = Ram(address);
    memset(toc, 0, TOC_BYTES);
    const uint32_t tracks = CDIntfGetNumTracks();
    // Entries start at byte 8 and are 8 bytes each; the at + 8 <= 1024 limit stops after track 127
    // (8 + 126*8 = 1016).
    uint32_t at = 8;
    for (uint32_t t = 1; t <= tracks && at + 8 <= TOC_BYTES; t++, at += 8) {
        const uint8_t session = CDIntfGetTrackSession(t);
        toc[at + 0] = (uint8_t)t;
        toc[at + 1] = (uint8_t)CDIntfGetTrackInfo(t, 0);
        toc[at + 2] = (uint8_t)CDIntfGetTrackInfo(t, 1);
        toc[at + 3] = (uint8_t)CDIntfGetTrackInfo(t, 2);
        // The session is stored zero-based; a session reported as 0 is also stored as 0.
        toc[at + 4] = session ? (uint8_t)(session - 1) : 0;
        toc[at + 5] = (uint8_t)CDIntfGetTrackDuration(t, 0);
        toc[at + 6] = (uint8_t)CDIntfGetTrackDuration(t, 1);
        toc[at + 7] = (uint8_t)CDIntfGetTrackDuration(t, 2);
        // Rewritten on each pass, so the header ends with first track 1 and the last track
        // written; with no tracks it stays zero.
        toc[2] = 1;
        toc[3] = (uint8_t)t;
    }
}

void HLEPopulateCartBuffer(void)
{
    const uint32_t first = CDIntfGetSession2FirstTrackLBA();
    uint8_t raw[HLE_SECTOR];
    for (uint32_t i = 0; i < CART_FILL_SECTORS; i++) {
        // The copy stops at the first unreadable sector and leaves the rest of the window as it
        // was.
        if (!CDIntfReadBlock(first + i, raw))
            break;
        CDIntfSwapWords(raw, jaguarMainROM + (size_t)i * HLE_SECTOR, HLE_SECTOR);
    }
}

// The 68000 waits on a branch to itself at $400.
static bool Park(void)
{
    SetBE32(Ram(0), BOOT_SP);
    SetBE32(Ram(4), PARK_ADDRESS);
    SetBE16(Ram(PARK_ADDRESS), OP_BRA_SELF);
    m68k_set_reg(HLE_SP, BOOT_SP);
    m68k_set_reg(HLE_PC, PARK_ADDRESS);
    cx_log(RETRO_LOG_WARN, "[CD-HLE] Parked 68K on halt loop at $%08X\n", PARK_ADDRESS);
    // Returns false so the boot reports failure, while the 68000 still has a valid loop to run.
    return false;
}

// Every exception returns at once, except that an illegal instruction is
// stepped over (ADDQ.L #2,2(SP); RTE).
static void WriteExceptionHandlers(void)
{
    // Vectors 0 and 1 are skipped here because the caller then writes the reset SP and PC there.
    for (uint32_t v = 2; v < 256; v++)
        SetBE32(Ram(v * 4), 0x400);
    SetBE32(Ram(4 * 4), 0x402);
    SetBE16(Ram(0x400), OP_RTE);
    SetBE16(Ram(0x402), 0x54AF);
    SetBE16(Ram(0x404), 0x0002);
    SetBE16(Ram(0x406), OP_RTE);
}

bool JaguarCDHLEBoot(void)
{
    hle_active = false;
    // False keeps the stream record; the marker cache is cleared because a different disc may now
    // be loaded.
    HLEResetReadState(false);
    HLEMarkerCacheClear();

    if (!CDIntfIsImageLoaded()) {
        cx_log(RETRO_LOG_ERROR, "[CD-HLE] No disc image loaded -- HLE boot aborted\n");
        return Park();
    }
    uint32_t loadAddr = 0, length = 0;
    if (!CDIntfExtractBootStub(stubBuf, sizeof stubBuf, &loadAddr, &length)) {
        cx_log(RETRO_LOG_ERROR, "[CD-HLE] Boot stub extraction failed\n");
        return Park();
    }
    // Nothing of the stub lands above main RAM.
    if (loadAddr < HLE_RAM_END)
        memcpy(Ram(loadAddr), stubBuf, length < HLE_RAM_END - loadAddr ? length : HLE_RAM_END - loadAddr);
    cx_log(RETRO_LOG_INFO, "[CD-HLE] Injected boot stub: $%X bytes at $%06X\n", length, loadAddr);

    // Each entry is an RTS, so a call into any of them returns; the hook relies on finding this
    // RTS at a served address.
    for (uint32_t a = CALL_TABLE_START; a < CALL_TABLE_END; a += 2)
        SetBE16(Ram(a), OP_RTS);
    HLEPopulateTOC(TOC_ADDRESS);
    HLEPopulateCartBuffer();
    // The play flag starts clear, and the mode byte at $3072 starts as $FF; its bit 7 makes
    // HLEHandleCDRead locate data by marker.
    SetBE16(Ram(0x3E00), 0);
    *Ram(0x3072) = 0xFF;
    *Ram(0x3073) = 0;
    SetBE16(Ram(0x3727C), 0xFFFF);

    JERRYWriteWord(0xF1A152, 19, WHO_M68K);  // SCLK
    JERRYWriteWord(0xF1A156, 21, WHO_M68K);  // SMODE

    WriteExceptionHandlers();
    // The reset vectors point at the stub, so a 68000 reset starts it again.
    SetBE32(Ram(0), BOOT_SP);
    SetBE32(Ram(4), loadAddr);

    m68k_set_reg(HLE_SP, BOOT_SP);
    m68k_set_reg(HLE_PC, loadAddr);
    // Set last, so the hook ignores calls until memory and registers are ready.
    hle_active = true;
    cx_log(RETRO_LOG_INFO, "[CD-HLE] Boot complete -- PC=$%06X SP=$%06X\n", loadAddr, BOOT_SP);
    return true;
}

// The entries that name the GPU data area; `mode` picks how the read
// service finds the start of the data.
static void SetGPUDataArea(uint8_t mode)
{
    const uint32_t a0 = Reg(HLE_A0);
    // ArmStream later copies this base as the GPU progress address.
    hle_gpu_data_base = a0;
    *Ram(0x3072) = mode;
    *Ram(0x3073) = 0;
    SetBE32(Ram(0x3074), a0);
}

static void SetPlayFlagIfD0(uint16_t value)
{
    // Only the low 16 bits of D0 are tested.
    if (Reg(HLE_D0) & 0xFFFF)
        SetBE16(Ram(0x3E00), value);
}

bool JaguarCDHLEHook(uint32_t pc)
{
    // If the game has overwritten an entry so it is no longer an RTS, the hook declines and the
    // game's own code runs.
    if (!hle_active || pc < CALL_TABLE_START || pc > CALL_SERVED_LAST || GetBE16(Ram(pc)) != OP_RTS)
        return false;
    switch (pc) {
    case 0x3000: SetGPUDataArea(0); break;
    case 0x3006:
    case 0x300C: m68k_set_reg(HLE_D1, 0); break;
    case 0x3012:
        // Audio resumes only once a read or an audio request has set the post-read LBA.
        if (hle_post_read_lba != HLE_NO_LBA)
            CDROMHLEStartAudio(hle_post_read_lba);
        break;
    case 0x3018: SetPlayFlagIfD0(1); break;
    case 0x301E:
        CDROMHLESetAudioPlaying(false);
        SetPlayFlagIfD0(1);
        break;
    case 0x3030:
        CDROMHLESetAudioPlaying(false);
        SetPlayFlagIfD0(0);
        break;
    case 0x3036:
        CDROMHLESetAudioPlaying(true);
        SetPlayFlagIfD0(0);
        break;
    case 0x303C: HLEHandleCDRead(); break;
    case 0x304E: HLEPollReadProgress(); break;
    case 0x305A: {
        const uint32_t a0 = Reg(HLE_A0);
        // A0 of 0 or beyond main RAM is ignored rather than passed to the TOC fallback.
        if (a0 >= 1 && a0 < HLE_RAM_END)
            HLEPopulateTOC(a0);
        break;
    }
    case 0x3060: SetGPUDataArea(0xFF); break;
    case 0x3066: SetGPUDataArea(1); break;
    default: return false;
    }
    return true;
}

static bool hle_strategy_boot(const CDBootContext *context)
{
    (void)context;
    // Cleared before the reset, so the machine comes up with no cartridge before the stub goes
    // into RAM.
    jaguarCartInserted = 0;
    JaguarReset();
    const bool ok = JaguarCDHLEBoot();
    if (ok)
        cx_log(RETRO_LOG_INFO, "[CD] Boot path: HLE (no external CD BIOS)\n");
    else
        cx_log(RETRO_LOG_ERROR, "[CD-HLE] HLE boot failed -- falling back to diagnostic screen\n");
    return ok;
}

// With no cartridge behind the window, a call into it returns at once.
static bool hle_strategy_instruction_hook(uint32_t pc)
{
    if (JaguarCDHLEHook(pc))
        return true;
    // Only pc in $800000..$DFFFFF is treated as a call into the empty window.
    if (!hle_active || pc < 0x800000 || pc > 0xDFFFFF)
        return false;
    const uint32_t sp = Reg(HLE_A7);
    // An RTS is emulated by popping the return address; with SP outside RAM the registers are left
    // unchanged, yet the call still counts as handled.
    if (sp >= 4 && sp < HLE_RAM_END) {
        // A long read at the top of RAM ends in the spare bytes after it.
        m68k_set_reg(HLE_PC, GetBE32(Ram(sp)));
        m68k_set_reg(HLE_A7, sp + 4);
    }
    return true;
}

static void hle_strategy_reset(void)
{
    hle_active = false;
    // True also clears the stream record and the arm count, unlike the false passed at boot.
    HLEResetReadState(true);
}

const CDBootStrategy cd_boot_strategy_hle = {
    "hle", hle_strategy_boot, hle_strategy_instruction_hook, hle_strategy_reset,
};

// Unlike JaguarCDHLEGPUDataPhase, this also requires that HLE is the configured strategy.
bool JaguarCDHLEActive(void) { return bootConfig.strategy == &cd_boot_strategy_hle && hle_active; }
void JaguarCDHLESetActive(bool flag) { hle_active = flag; }
bool JaguarCDHLEGPUDataPhase(void) { return hle_active; }
