// Stand-in: TOM is plain memory over tomRam8 until the chip is emulated; only
// the MEMCON registers already drive the bus timing model, the blitter's
// register window is handed to the blitter, and the GPU's registers and local
// RAM to the GPU. VC, VP and VI are plain stored words, VP reset to the last
// half-line of a field, so a field has its real number of half-lines.
#include "chips/tom.h"

#include "blitter/blitter.h"
#include "bus_arbiter.h"
#include "chips/gpu.h"
#include "chips/op.h"
#include "common/byteorder.h"
#include "settings.h"

#include <string.h>

uint8_t tomRam8[TOM_RAM_SIZE];
uint32_t tomWidth = 0;
uint32_t tomHeight = 0;
uint32_t tomSkipVideoPresent = 0;
int tomIrqRequestActiveOverride = 0;
uint32_t tomLastRequester = 0;
uint32_t tomHalflineCalls = 0;
uint16_t tomLastHalflineVC = 0;
uint32_t tomVideoIntCalls = 0;
uint32_t tomWrittenRowExtent = 0;
uint32_t tomPresentedHalflines = 0;

// TOM space is $F00000-$F03FFF and its mirror $F08000-$F0BFFF.
static inline bool InTomSpace(uint32_t address)
{
    return (address & 0xFFC000 & ~0x8000u) == 0xF00000;
}

// The GPU's registers and local RAM. Reads decode the address as given,
// writes after folding the mirror onto $F00000-$F03FFF.
static inline bool GpuClaims(uint32_t address)
{
    return (address >= 0xF02100 && address <= 0xF0211F) || (address >= 0xF03000 && address <= 0xF03FFF);
}

static inline uint32_t FoldWrite(uint32_t address) { return address & ~0x8000u; }

// The blitter's register window $F02200-$F0229F.
static inline bool InBlitterWindow(uint32_t address)
{
    return (address & 0xFFFFFF) - 0xF02200 < 0xA0;
}

static inline uint16_t ImageWord(uint32_t offset)
{
    return (uint16_t)((tomRam8[offset] << 8) | tomRam8[(offset + 1) & 0x3FFF]);
}

void TOMInit(void)
{
    OPInit();
    BlitterInit();
    TOMReset();
}

void TOMReset(void)
{
    OPReset();
    BlitterReset();
    memset(tomRam8, 0, sizeof(tomRam8));
    tomRam8[0] = 0x18;  // MEMCON1 = $1861
    tomRam8[1] = 0x61;
    tomRam8[2] = 0x35;  // MEMCON2 = $35CC
    tomRam8[3] = 0xCC;
    SetBE16(tomRam8 + 0x3E, cxs.ntsc ? 523 : 623);  // VP
    bus_arbiter_update_memcon(0x61);
    bus_arbiter_update_memcon2(0x35CC);
}

void TOMDone(void)
{
    OPDone();
    BlitterDone();
    GPUDone();
}

uint8_t TOMReadByte(uint32_t address, uint32_t who)
{
    tomLastRequester = who;
    if (!InTomSpace(address))
        return 0xFF;
    if (GpuClaims(address))
        return GPUReadByte(address, who);
    if (InBlitterWindow(address))
        return BlitterReadByte(address, who);
    return tomRam8[address & 0x3FFF];
}

uint16_t TOMReadWord(uint32_t address, uint32_t who)
{
    tomLastRequester = who;
    if (!InTomSpace(address))
        return 0xFFFF;
    if (GpuClaims(address))
        return GPUReadWord(address, who);
    if (InBlitterWindow(address))
        return BlitterReadWord(address, who);
    return ImageWord(address & 0x3FFF);
}

void TOMWriteByte(uint32_t address, uint8_t data, uint32_t who)
{
    tomLastRequester = who;
    if (InBlitterWindow(address)) {
        BlitterWriteByte(address, data, who);
        return;
    }
    if (!InTomSpace(address))
        return;
    if (GpuClaims(FoldWrite(address))) {
        GPUWriteByte(FoldWrite(address), data, who);
        return;
    }
    tomRam8[address & 0x3FFF] = data;
}

void TOMWriteWord(uint32_t address, uint16_t data, uint32_t who)
{
    tomLastRequester = who;
    if (!InTomSpace(address))
        return;
    if (InBlitterWindow(address)) {
        BlitterWriteWord(address, data, who);
        return;
    }
    if (GpuClaims(FoldWrite(address))) {
        GPUWriteWord(FoldWrite(address), data, who);
        return;
    }
    uint32_t offset = address & 0x3FFF;
    tomRam8[offset] = data >> 8;
    tomRam8[(offset + 1) & 0x3FFF] = data & 0xFF;
    if (offset == 0)
        bus_arbiter_update_memcon(data & 0xFF);
    else if (offset == 2)
        bus_arbiter_update_memcon2(data);
}

void TOMExecHalfline(uint16_t vc, int render)
{
    tomHalflineCalls++;  // placeholder: records only
    tomLastHalflineVC = vc;
    if (render && !tomSkipVideoPresent)
        tomPresentedHalflines++;
}

uint16_t TOMGetVP(void) { return ImageWord(0x3E); }
uint16_t TOMGetVI(void) { return ImageWord(0x4E); }
uint16_t TOMGetMEMCON1(void) { return ImageWord(0x00); }
uint16_t TOMGetMEMCON2(void) { return ImageWord(0x02); }
uint32_t TOMGetWrittenRowExtent(void) { return tomWrittenRowExtent; }
void TOMSetPendingVideoInt(void) { tomVideoIntCalls++; }
void TOMSetPendingGPUInt(void) {}
void TOMPITCallback(void) {}
int TOMIRQEnabled(int source) { return source >= 0 && source <= 4 && ((tomRam8[0xE1] >> source) & 1); }
int TOMIRQRequestActive(void) { return tomIrqRequestActiveOverride; }

uint32_t TOMStateSave(uint8_t *buffer)
{
    memset(buffer, 0, TOM_STATE_SIZE);
    return TOM_STATE_SIZE;
}

uint32_t TOMStateLoad(const uint8_t *buffer) { return TOM_STATE_SIZE; }
