// The read stream: the requested bytes go into RAM one share per half-line
// at the drive's data rate, with progress published where the game's GPU
// code looks for it, and the read-progress poll of the call table.
#include "cd/jagcd_hle_internal.h"

#include "cd/cdintf.h"
#include "chips/gpu.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"
#include "machine/settings.h"

#include <string.h>

// Bytes per half-line at speed factor 1, as 16.16 fixed point, times two:
// 75 sectors of 2352 bytes per second at the NTSC and PAL half-line rates.
#define HALFLINE_RATE_NTSC 734737u
#define HALFLINE_RATE_PAL 739875u
#define CART_WINDOW_LIMIT 0x600000u  // offsets of the cartridge window image
#define DEFAULT_GPU_DATA_AREA 0xF03B00u

static inline uint32_t Progress(const HLEStream &s) { return s.dest + ((s.delivered + 4) & ~31u) - 4; }

// n bytes to base + offset, without passing base + limit.
static void StoreWithin(uint8_t *base, uint32_t limit, uint32_t offset, const uint8_t *src, uint32_t n)
{
    if (offset >= limit)
        return;
    memcpy(base + offset, src, n < limit - offset ? n : limit - offset);
}

void JaguarCDHLEStreamTick(void)
{
    HLEStream &s = hleStream;
    if (!s.active)
        return;
    if (s.startDelay > 0) {
        s.startDelay--;
        return;
    }
    uint32_t budget;
    if (s.rate == 0) {
        budget = s.total - s.delivered;
    } else {
        const uint64_t k = cxs.ntsc ? HALFLINE_RATE_NTSC : HALFLINE_RATE_PAL;
        const uint64_t x = s.fraction + (uint64_t)s.rate * k / 2;
        budget = (uint32_t)(x >> 16);
        s.fraction = (uint32_t)(x & 0xFFFF);
    }
    while (budget > 0 && s.delivered < s.total) {
        if (!s.bufferValid) {
            HLEReadSectorSwapped(s.lba, s.buffer);
            s.bufferValid = 1;
        }
        uint32_t n = HLE_SECTOR - s.pos;
        if (n > budget)
            n = budget;
        if (n > s.total - s.delivered)
            n = s.total - s.delivered;
        StoreWithin(jaguarMainRAM, HLE_RAM_END, s.dest + s.delivered, s.buffer + s.pos, n);
        s.delivered += n;
        s.pos += n;
        budget -= n;
        if (s.pos >= HLE_SECTOR) {
            s.lba++;
            s.pos = 0;
            s.bufferValid = 0;
        }
    }
    hle_read_progress = s.delivered;
    if (s.delivered >= s.total)
        HLEStreamFinish();
    else if (s.gpuProgressAddr)
        GPUWriteLong(s.gpuProgressAddr, Progress(s), WHO_M68K);
}

void HLEStreamFinish(void)
{
    HLEStream &s = hleStream;
    s.active = 0;
    hle_read_dest = s.dest;
    hle_read_progress = s.total;
    hle_read_end_addr = s.dest + s.requested;
    hle_read_pending = 1;
    hle_post_read_lba = s.lba + (s.pos != 0 ? 1 : 0);

    // What the drive delivers after the data: fill bytes and the sync run,
    // then the start of the game's session.
    const uint32_t e = s.dest + s.total;
    static const uint8_t kFill[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t sync[64];
    for (int i = 0; i < 16; i++)
        memcpy(sync + 4 * i, "ATRI", 4);
    if (e + 8 <= HLE_RAM_END)
        memcpy(jaguarMainRAM + e, kFill, sizeof kFill);
    for (uint32_t i = 0; i < 16; i++)
        if (e + 4 * i + 3 < CART_WINDOW_LIMIT)
            memcpy(jaguarMainROM + e + 4 * i, sync + 4 * i, 4);
    if (e + 64 <= HLE_RAM_END)
        memcpy(jaguarMainRAM + e, sync, sizeof sync);
    uint8_t sector[HLE_SECTOR];
    HLEReadSectorSwapped(CDIntfGetSession2FirstTrackLBA(), sector);
    StoreWithin(jaguarMainROM, CART_WINDOW_LIMIT, e + 64, sector, HLE_SECTOR);

    if (s.gpuProgressAddr) {
        GPUWriteLong(s.gpuProgressAddr, s.dest + ((s.requested + 4) & ~31u) + 28, WHO_M68K);
        GPUWriteLong(s.gpuProgressAddr + 4, s.dest + s.requested, WHO_M68K);
        GPUWriteLong(s.gpuProgressAddr + 8, 0, WHO_M68K);
    }
}

void HLEPollReadProgress(void)
{
    pollCount++;
    uint32_t a0 = 0, a1 = 0;
    const HLEStream &s = hleStream;
    if (s.active) {
        a0 = Progress(s);
    } else if (hle_read_pending) {
        hle_read_pending = 0;
    } else if (hle_read_end_addr == 0) {
        a0 = 0;
    } else if (hle_gpu_data_base) {
        a0 = GPUReadLong(hle_gpu_data_base, WHO_M68K);
        a1 = GPUReadLong(hle_gpu_data_base + 8, WHO_M68K);
    } else {
        // No data area was given: one in GPU RAM stands in.
        GPUWriteLong(DEFAULT_GPU_DATA_AREA, hle_read_end_addr + 28, WHO_M68K);
        GPUWriteLong(DEFAULT_GPU_DATA_AREA + 4, hle_read_end_addr, WHO_M68K);
        SetBE32(jaguarMainRAM + 0x3074, DEFAULT_GPU_DATA_AREA);
        hle_gpu_data_base = DEFAULT_GPU_DATA_AREA;
        a0 = hle_read_end_addr + 28;
    }
    m68k_set_reg(HLE_A0, a0);
    m68k_set_reg(HLE_A1, a1);
}

bool JaguarCDHLEStreamActive(void) { return hleStream.active != 0; }
uint32_t JaguarCDHLEStreamDest(void) { return hleStream.dest; }
uint32_t JaguarCDHLEStreamBytes(void) { return hleStream.total; }
uint32_t JaguarCDHLEStreamArmCount(void) { return hle_stream_arm_count; }
