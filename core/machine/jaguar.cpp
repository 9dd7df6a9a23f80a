#include "machine/jaguar.h"

#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "common/byteorder.h"
#include "cd/cdrom.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/tom.h"
#include "debug/gdbstub.h"
#include "cartridges/jaggd.h"
#include "machine/jerry.h"
#include "m68k/m68kinterface.h"
#include "cartridges/memtrack.h"

const char *const whoName[10] = {
    "Unknown", "Jaguar", "DSP", "GPU", "TOM", "JERRY", "M68K", "Blitter", "OP", "Debugger",
};

uint8_t jagMemSpace[JAG_MEMSPACE_SIZE];
uint8_t *jaguarMainRAM = jagMemSpace;
uint8_t *jaguarMainROM = jagMemSpace + 0x800000;

bool jaguarMemTrackInserted = false;
uint32_t jaguarMainROMCRC32 = 0;
uint32_t m68kClockScalePct = 100;

uint32_t m68kInLongRead = 0;
uint32_t m68kInLongWrite = 0;
uint32_t m68kBusNoCharge = 0;
uint32_t m68kRiscLatchAddr = 0xFFFFFFFF;
uint16_t m68kRiscLatchData = 0;
uint32_t m68kPrefetchSnoopCalls = 0;

uint32_t *screenBuffer = nullptr;
uint32_t screenPitch = 0;

// Region bounds of the 24-bit space.
enum : uint32_t
{
    RAM_END = 0x1FFFFF,
    CART_START = 0x800000,
    CART_END = 0xDFFEFF,
    BUTCH_START = 0xDFFF00,
    BUTCH_END = 0xDFFFFF,
    BOOT_START = 0xE00000,
    BOOT_END = 0xE3FFFF,
    TOM_START = 0xF00000,
    TOM_END = 0xF0FFFF,
    JERRY_END = 0xF1FFFF,
    GPU_RAM_START = 0xF03000,
    GPU_RAM_END = 0xF03FFF,
    DSP_RAM_START = 0xF1B000,
    DSP_RAM_END = 0xF1CFFF,
};

// Does [p, p + size) share a byte with [lo, hi]? (p is at most 24 bits wide.)
static inline bool Touches(uint32_t p, uint32_t size, uint32_t lo, uint32_t hi)
{
    return p + size - 1 >= lo && p <= hi;
}

static inline bool Within(uint32_t p, uint32_t size, uint32_t lo, uint32_t hi)
{
    return p >= lo && p + size - 1 <= hi;
}

static inline bool TouchesRiscRam(uint32_t p, uint32_t size)
{
    return Touches(p, size, GPU_RAM_START, GPU_RAM_END) || Touches(p, size, DSP_RAM_START, DSP_RAM_END);
}

// ---------------------------------------------------------------------------
// 68000 helpers

static inline void ChargeBus(uint32_t p, uint32_t words)
{
    if (busArbiter.enabled && m68kBusNoCharge == 0)
        regs.sliceRemaining -= (int32_t)bus_arbiter_m68k_access(p, words, m68kClockScalePct);
}

// Let the GPU and DSP run up to the 68000's time before it touches their RAM.
static inline void CatchUp(uint32_t p, uint32_t size)
{
    if (Touches(p, size, GPU_RAM_START, GPU_RAM_END))
        GPUSyncToM68K();
    if (Touches(p, size, DSP_RAM_START, DSP_RAM_END))
        DSPSyncToM68K();
}

// Writes into the instruction words just around pc go through the prefetch
// emulation first.
static inline void SnoopIfNearPC(uint32_t p, uint32_t size)
{
    int64_t pc = regs.pc;
    if ((int64_t)p + size - 1 >= pc - 16 && (int64_t)p <= pc + 15) {
        m68kPrefetchSnoopCalls++;
        M68KPrefetchSnoop(p, size);
    }
}

static inline bool MemTrackDecodes(void)
{
    return jaguarMemTrackInserted || jaguarMainROMCRC32 == JAG_MEMTRACK_ROM_CRC32;
}

bool JaguarMemTrackDecodes(void) { return MemTrackDecodes(); }

// A 68000 read whose value cannot change inside a slice unless the 68000
// itself writes, and which has no effect of its own: the cartridge, the boot
// ROM and the GPU's registers (the GPU runs only at catch-up points, which
// local RAM accesses trigger, and after the slice). The DSP's are not among
// them: reading D_CTRL feeds the silent-DSP watchdog. Anything else counts as
// an effect for the polling fast-forward (m68kinterface.h).
static inline void NoteSlowRead(uint32_t p)
{
    if ((p >= CART_START && p <= CART_END) || (p >= BOOT_START && p <= BOOT_END) || p - 0xF02100 < 0x20)
        return;
    m68kPollEffects++;
}

// Cartridge bytes at window offset o (GameDrive banks or the ROM image),
// assembled big-endian. o + size - 1 stays below 0x600000 for every caller,
// so both the image and the flat buffer are read in bounds.
static inline uint32_t CartBytes(uint32_t o, uint32_t size)
{
    uint32_t v = 0;
    if (jgdActive) {
        for (uint32_t i = 0; i < size; i++)
            v = (v << 8) | (jgdROM ? jgdROM[JGDImageOffset(o + i)] : 0xFF);
        return v;
    }
    const uint8_t *m = jagMemSpace + CART_START + o;
    for (uint32_t i = 0; i < size; i++)
        v = (v << 8) | m[i];
    return v;
}

static uint32_t CartRead68K(uint32_t p, uint32_t size)
{
    if (MemTrackDecodes() && MTClaimsRead(p)) {
        if (size == 1)
            return MTReadByte(p);
        if (size == 2)
            return MTReadWord(p);
        return MTReadLong(p);
    }
    return CartBytes(p - CART_START, size);
}

// ---------------------------------------------------------------------------
// 68000 reads

static uint32_t ReadByteSlow(uint32_t p)
{
    NoteSlowRead(p);
    if (m68kBusNoCharge == 0 && m68kInLongRead == 0)
        CatchUp(p, 1);
    switch (p >> 20) {
    case 0x8: case 0x9: case 0xA: case 0xB: case 0xC:
        return CartRead68K(p, 1);
    case 0xD:
        return p <= CART_END ? CartRead68K(p, 1) : CDROMReadByte(p, WHO_UNKNOWN);
    case 0xE:
        return p <= BOOT_END ? jagMemSpace[p] : 0xFF;
    case 0xF:
        if (p <= TOM_END)
            return TOMReadByte(p, WHO_M68K);
        if (p <= JERRY_END)
            return JERRYReadByte(p, WHO_M68K);
        return 0xFF;
    default:
        return 0xFF;
    }
}

uint32_t m68k_read_memory_8(uint32_t address)
{
    uint32_t p = address & 0xFFFFFF;
    if (bpmActive)
        GDBMemWatchHit(address, 1, 0);
    ChargeBus(p, 1);
    if (p <= RAM_END)
        return jagMemSpace[p];
    return ReadByteSlow(p);
}

// A word that does not fit its region reads 0xFFFF.
static uint32_t ReadWordSlow(uint32_t p)
{
    NoteSlowRead(p);
    if (m68kBusNoCharge == 0 && m68kInLongRead == 0)
        CatchUp(p, 2);
    switch (p >> 20) {
    case 0x8: case 0x9: case 0xA: case 0xB: case 0xC:
        return CartRead68K(p, 2);
    case 0xD:
        if (p < CART_END)
            return CartRead68K(p, 2);
        if (p >= BUTCH_START && p < BUTCH_END)
            return CDROMReadWord(p, WHO_M68K);
        return 0xFFFF;
    case 0xE:
        return p < BOOT_END ? GetBE16(jagMemSpace + p) : 0xFFFF;
    case 0xF:
        if (p < TOM_END)
            return TOMReadWord(p, WHO_M68K);
        if (p > TOM_END && p < JERRY_END)
            return JERRYReadWord(p, WHO_M68K);
        return 0xFFFF;
    default:
        return 0xFFFF;
    }
}

uint32_t m68k_read_memory_16(uint32_t address)
{
    uint32_t p = address & 0xFFFFFF;
    if (bpmActive)
        GDBMemWatchHit(address, 2, 0);
    ChargeBus(p, 1);
    if (p < RAM_END)
        return GetBE16(jagMemSpace + p);
    return ReadWordSlow(p);
}

uint32_t m68k_read_memory_32(uint32_t address)
{
    uint32_t p = address & 0xFFFFFF;
    if (bpmActive)
        GDBMemWatchHit(address, 4, 0);
    if (p <= RAM_END - 3) {
        ChargeBus(p, 2);
        return GetBE32(jagMemSpace + p);
    }
    if (p >= CART_START && p <= CART_END - 1) {
        ChargeBus(p, 2);
        return CartRead68K(p, 4);
    }
    // Anything else is two word reads, each charged on its own.
    if (m68kBusNoCharge == 0 && m68kInLongRead == 0)
        CatchUp(p, 4);
    m68kInLongRead++;
    uint32_t hi = m68k_read_memory_16(p);
    uint32_t lo = m68k_read_memory_16(p + 2);
    m68kInLongRead--;
    return (hi << 16) | lo;
}

uint32_t m68k_read_disassembler_8(uint32_t address)
{
    m68kBusNoCharge++;
    uint32_t v = m68k_read_memory_8(address);
    m68kBusNoCharge--;
    return v;
}

uint32_t m68k_read_disassembler_16(uint32_t address)
{
    m68kBusNoCharge++;
    uint32_t v = m68k_read_memory_16(address);
    m68kBusNoCharge--;
    return v;
}

uint32_t m68k_read_disassembler_32(uint32_t address)
{
    m68kBusNoCharge++;
    uint32_t v = m68k_read_memory_32(address);
    m68kBusNoCharge--;
    return v;
}

// ---------------------------------------------------------------------------
// 68000 writes

static inline void RiscWordWrite(uint32_t p, uint16_t v)
{
    if (p <= TOM_END)
        TOMWriteWord(p, v, WHO_M68K);
    else
        JERRYWriteWord(p, v, WHO_M68K);
}

// GPU and DSP RAM take longs: the high word of a long is held until its low
// word arrives, then both are written.
static void RiscLatchWrite(uint32_t p, uint16_t v)
{
    if ((p & 2) == 0) {
        m68kRiscLatchAddr = p;
        m68kRiscLatchData = v;
        return;
    }
    if (m68kRiscLatchAddr == p - 2) {
        m68kRiscLatchAddr = 0xFFFFFFFF;
        RiscWordWrite(p - 2, m68kRiscLatchData);
    }
    RiscWordWrite(p, v);
}

// Cartridge window writes: GameDrive image, else Memory Track flash, else dropped.
static void CartWrite68K(uint32_t p, uint32_t v, uint32_t size)
{
    uint32_t o = p - CART_START;
    if (jgdActive && jgdWriteEnabled) {
        for (uint32_t i = 0; i < size; i++)
            JGDWriteROM8(o + i, (uint8_t)(v >> (8 * (size - 1 - i))));
        return;
    }
    uint32_t lastStart = size == 1 ? 0x87FFFF : 0x87FFFE;
    bool inFlashRange = (p <= lastStart) || (p >= 0x900000 && p <= 0x91FFFF);
    if (inFlashRange && MemTrackDecodes() && MTClaimsWrite(p)) {
        if (size == 1)
            MTWriteByte(p, (uint8_t)v);
        else
            MTWriteWord(p, (uint16_t)v);
    }
}

static void WriteByteSlow(uint32_t p, uint8_t v)
{
    if (m68kInLongWrite == 0 && TouchesRiscRam(p, 1)) {
        if (m68kBusNoCharge == 0)
            CatchUp(p, 1);
        if (p <= TOM_END)
            TOMWriteByte(p, v, WHO_M68K);
        else
            JERRYWriteByte(p, v, WHO_M68K);
        return;
    }
    switch (p >> 20) {
    case 0x8: case 0x9: case 0xA: case 0xB: case 0xC:
        CartWrite68K(p, v, 1);
        return;
    case 0xD:
        if (p <= CART_END)
            CartWrite68K(p, v, 1);
        else
            CDROMWriteByte(p, v, WHO_M68K);
        return;
    case 0xF:
        if (p <= TOM_END)
            TOMWriteByte(p, v, WHO_M68K);
        else if (p <= JERRY_END)
            JERRYWriteByte(p, v, WHO_M68K);
        return;
    default:
        return;  // unmapped, or the read-only boot ROM
    }
}

void m68k_write_memory_8(uint32_t address, uint32_t value)
{
    m68kPollEffects++;
    uint32_t p = address & 0xFFFFFF;
    uint8_t v = (uint8_t)value;
    if (bpmActive)
        GDBMemWatchHit(address, 1, 1);
    ChargeBus(p, 1);
    if (p <= RAM_END) {
        SnoopIfNearPC(p, 1);
        if (blitMemoMode)
            BlitMemoWriteHook(p, 1, v);
        jagMemSpace[p] = v;
        return;
    }
    WriteByteSlow(p, v);
}

static void WriteWordSlow(uint32_t p, uint16_t v)
{
    if (m68kInLongWrite == 0 && TouchesRiscRam(p, 2)) {
        if (m68kBusNoCharge == 0)
            CatchUp(p, 2);
        if (Within(p, 2, GPU_RAM_START, GPU_RAM_END) || Within(p, 2, DSP_RAM_START, DSP_RAM_END))
            RiscLatchWrite(p, v);
        else
            RiscWordWrite(p, v);
        return;
    }
    switch (p >> 20) {
    case 0x8: case 0x9: case 0xA: case 0xB: case 0xC:
        CartWrite68K(p, v, 2);
        return;
    case 0xD:
        if (p <= CART_END)
            CartWrite68K(p, v, 2);
        else if (p < BUTCH_END)
            CDROMWriteWord(p, v, WHO_M68K);
        return;
    case 0xF:
        if (p <= TOM_END)
            TOMWriteWord(p, v, WHO_M68K);
        else if (p <= JERRY_END)
            JERRYWriteWord(p, v, WHO_M68K);
        return;
    default:
        return;  // unmapped, the boot ROM, or a word that runs off the end of RAM
    }
}

void m68k_write_memory_16(uint32_t address, uint32_t value)
{
    m68kPollEffects++;
    uint32_t p = address & 0xFFFFFF;
    uint16_t v = (uint16_t)value;
    if (bpmActive)
        GDBMemWatchHit(address, 2, 1);
    ChargeBus(p, 1);
    if (p < RAM_END) {
        SnoopIfNearPC(p, 2);
        if (blitMemoMode)
            BlitMemoWriteHook(p, 2, v);
        SetBE16(jagMemSpace + p, v);
        return;
    }
    WriteWordSlow(p, v);
}

void m68k_write_memory_32(uint32_t address, uint32_t value)
{
    m68kPollEffects++;
    uint32_t p = address & 0xFFFFFF;
    if (bpmActive)
        GDBMemWatchHit(address, 4, 1);
    if (p <= RAM_END - 3) {
        ChargeBus(p, 2);
        SnoopIfNearPC(p, 4);
        if (blitMemoMode)
            BlitMemoWriteHook(p, 4, value);
        SetBE32(jagMemSpace + p, value);
        return;
    }
    // Two word writes, charged here; the halves charge nothing, catch nothing
    // up and bypass the RISC word latch.
    if (busArbiter.enabled && m68kBusNoCharge == 0) {
        regs.sliceRemaining -= (int32_t)bus_arbiter_m68k_access(p, 1, m68kClockScalePct);
        regs.sliceRemaining -= (int32_t)bus_arbiter_m68k_access((p + 2) & 0xFFFFFF, 1, m68kClockScalePct);
    }
    if (m68kInLongWrite == 0 && m68kBusNoCharge == 0)
        CatchUp(p, 4);
    m68kBusNoCharge++;
    m68kInLongWrite++;
    m68k_write_memory_16(p, value >> 16);
    m68k_write_memory_16(p + 2, value & 0xFFFF);
    m68kBusNoCharge--;
    m68kInLongWrite--;
}

uint32_t irq_ack_handler(int32_t level)
{
    if (level == 2) {
        m68k_set_irq(0);
        return 64;
    }
    return 0xFFFFFFFF;  // autovector
}

// ---------------------------------------------------------------------------
// Other bus masters: no bus charge, no catch-up, no Memory Track, and main
// RAM mirrored every 2 MB below $800000 for reads.

static uint8_t DecodeReadByte(uint32_t address, uint32_t who)
{
    uint32_t p = address & 0xFFFFFF;
    if ((p & 0x800000) == 0)
        return jagMemSpace[p & RAM_END];
    if (p <= CART_END)
        return (uint8_t)CartBytes(p - CART_START, 1);
    if (p <= BUTCH_END)
        return CDROMReadByte(p, who);
    if (p >= BOOT_START && p <= BOOT_END)
        return jagMemSpace[p];
    if (p >= TOM_START && p <= TOM_END)
        return TOMReadByte(p, who);
    if (p > TOM_END && p <= JERRY_END)
        return JERRYReadByte(p, who);
    return 0xFF;
}

static uint16_t DecodeReadWord(uint32_t address, uint32_t who)
{
    uint32_t p = address & 0xFFFFFF;
    if ((p & 0x800000) == 0)
        return (uint16_t)((jagMemSpace[p & RAM_END] << 8) | jagMemSpace[(p + 1) & RAM_END]);
    // A word starting at $DFFEFF is still a cartridge access; its second byte
    // comes from the flat image (or the GameDrive bank) just past the window.
    if (p <= CART_END)
        return (uint16_t)CartBytes(p - CART_START, 2);
    if (p <= BUTCH_END)
        return p < BUTCH_END ? CDROMReadWord(p, who) : 0xFFFF;
    if (p >= BOOT_START && p <= BOOT_END)
        return GetBE16(jagMemSpace + p);  // $E3FFFF pairs with a spare byte of the image
    if (p >= TOM_START && p <= TOM_END)
        return TOMReadWord(p, who);
    if (p > TOM_END && p <= JERRY_END)
        return JERRYReadWord(p, who);
    return 0xFFFF;
}

uint8_t JaguarReadByte(uint32_t address, uint32_t who)
{
    if (blitMemoRecording)
        BlitMemoNoteRead(address & 0xFFFFFF, 1);
    else if (blitMemoMode)
        BlitMemoBeforeAccess(address & 0xFFFFFF, 1);
    return DecodeReadByte(address, who);
}

uint16_t JaguarReadWord(uint32_t address, uint32_t who)
{
    if (blitMemoRecording)
        BlitMemoNoteRead(address & 0xFFFFFF, 2);
    else if (blitMemoMode)
        BlitMemoBeforeAccess(address & 0xFFFFFF, 2);
    return DecodeReadWord(address, who);
}

uint32_t JaguarReadLong(uint32_t address, uint32_t who)
{
    uint32_t p = address & 0xFFFFFF;
    if (busArbiter.enabled && who == WHO_OP)
        bus_arbiter_op_charge(1);
    if ((p & 0x800000) == 0) {
        if (blitMemoRecording)
            BlitMemoNoteRead(p, 4);
        else if (blitMemoMode)
            BlitMemoBeforeAccess(p, 4);
        // Up to three bytes past the end of RAM land in the spare bytes after it.
        return GetBE32(jagMemSpace + (p & RAM_END));
    }
    if (blitMemoRecording)
        BlitMemoNoteRead(p, 2);
    uint32_t hi = DecodeReadWord(p, who);
    return (hi << 16) | JaguarReadWord(address + 2, who);
}

void JaguarWriteByte(uint32_t address, uint8_t data, uint32_t who)
{
    uint32_t p = address & 0xFFFFFF;
    if (blitMemoMode)
        BlitMemoWriteHook(p, 1, data);
    if (p <= RAM_END) {
        jagMemSpace[p] = data;
    } else if (p >= CART_START && p <= CART_END) {
        if (jgdActive && jgdWriteEnabled)
            JGDWriteROM8(p - CART_START, data);
    } else if (p >= BUTCH_START && p <= BUTCH_END) {
        CDROMWriteByte(p, data, who);
    } else if (p >= TOM_START && p <= TOM_END) {
        TOMWriteByte(p, data, who);
    } else if (p > TOM_END && p <= JERRY_END) {
        JERRYWriteByte(p, data, who);
    }
    // Everything else (RAM mirror, boot ROM, unmapped space) is read-only here.
}

void JaguarWriteWord(uint32_t address, uint16_t data, uint32_t who)
{
    uint32_t p = address & 0xFFFFFF;
    if (blitMemoMode)
        BlitMemoWriteHook(p, 2, data);
    if (p < RAM_END) {
        SetBE16(jagMemSpace + p, data);
    } else if (p >= CART_START && p <= CART_END) {
        if (jgdActive && jgdWriteEnabled) {
            JGDWriteROM8(p - CART_START, (uint8_t)(data >> 8));
            JGDWriteROM8(p - CART_START + 1, (uint8_t)data);
        }
    } else if (p >= BUTCH_START && p < BUTCH_END) {
        CDROMWriteWord(p, data, who);
    } else if (p >= TOM_START && p <= TOM_END) {
        TOMWriteWord(p, data, who);
    } else if (p > TOM_END && p <= JERRY_END) {
        JERRYWriteWord(p, data, who);
    }
}

void JaguarWriteLong(uint32_t address, uint32_t data, uint32_t who)
{
    uint32_t p = address & 0xFFFFFF;
    if (busArbiter.enabled && who == WHO_OP)
        bus_arbiter_op_charge(1);
    if ((p & 0xE00000) == 0) {
        if (blitMemoMode)
            BlitMemoWriteHook(p, 4, data);
        // Up to three bytes past the end of RAM land in the spare bytes after it.
        SetBE32(jagMemSpace + p, data);
    } else if (p & 0x800000) {
        JaguarWriteWord(address, (uint16_t)(data >> 16), who);
        JaguarWriteWord(address + 2, (uint16_t)data, who);
    }
}

uint32_t JaguarGetHandler(uint32_t vector)
{
    uint32_t a = vector * 4;
    if ((a & 0x800000) == 0) {
        if (blitMemoRecording)
            BlitMemoNoteRead(a & 0xFFFFFF, 4);
        return GetBE32(jagMemSpace + (a & 0x1FFFFC));
    }
    return JaguarReadLong(a, WHO_UNKNOWN);
}

bool JaguarInterruptHandlerIsValid(uint32_t vector)
{
    uint32_t handler = JaguarGetHandler(vector);
    return handler != 0 && handler != 0xFFFFFFFF;
}

// ---------------------------------------------------------------------------
// Buffers and small services

uint8_t *GetRamPtr(void) { return jaguarMainRAM; }
void JaguarSetScreenBuffer(uint32_t *buffer) { screenBuffer = buffer; }
void JaguarSetScreenPitch(uint32_t pitch) { screenPitch = pitch; }

void M68KResetRiscWordLatch(void)
{
    m68kRiscLatchAddr = 0xFFFFFFFF;
    m68kRiscLatchData = 0;
}

uint8_t jaguar_unknown_readbyte(uint32_t address, uint32_t who) { return 0xFF; }
uint16_t jaguar_unknown_readword(uint32_t address, uint32_t who) { return 0xFFFF; }
void jaguar_unknown_writebyte(uint32_t address, uint8_t data, uint32_t who) {}
void jaguar_unknown_writeword(uint32_t address, uint16_t data, uint32_t who) {}
