// The "HLE1" save-state block of the read service. Restored values are
// checked: a stream that does not fit main RAM, or GPU addresses outside
// main RAM and GPU RAM, are dropped.
#include "cd/jagcd_hle_internal.h"

#include "common/byteorder.h"

#include <string.h>

// Save and Load walk the same fixed layout: the tag, a pending byte, the seven read longs, two
// stream flag bytes, the fifteen stream longs and one sector buffer, all little-endian.
#define HLE_STATE_TAG "HLE1"
#define GPU_RAM_FIRST 0xF03000u
#define GPU_RAM_LAST_LONGS 0xF03FF4u  // three longs from here still fit
// Three longs from here end at the last main-RAM byte, matching the progress writes at addr,
// addr+4 and addr+8.
#define RAM_LAST_LONGS 0x1FFFF4u

namespace {

// The 32-bit fields from offset 35, in order.
uint32_t *const kStreamFields[] = {
    &hleStream.lba,       &hleStream.pos,        &hleStream.dest,  &hleStream.total,
    &hleStream.requested, &hleStream.delivered,  &hleStream.fraction, &hleStream.marker,
    &hleStream.gpuProgressAddr, &hleStream.reqD0, &hleStream.reqD1, &hleStream.reqA0,
    &hleStream.reqA1,     &hleStream.rate,       &hleStream.startDelay,
};

// Stored from offset 5, after the tag and the pending byte; a field added to either table moves
// every later offset for both Save and Load.
uint32_t *const kReadFields[] = {
    &hle_read_dest, &hle_read_end_addr, &hle_read_progress, &hle_gpu_data_base,
    &hle_post_read_lba, &hle_align_phase_track, &hle_align_phase,
};

// Zero means no progress area and is accepted; any other address must be long-aligned and leave
// room for three longs in main RAM or GPU RAM.
bool GoodGPUAddress(uint32_t a)
{
    if (a == 0)
        return true;
    if (a & 3)
        return false;
    return a <= RAM_LAST_LONGS || (a >= GPU_RAM_FIRST && a <= GPU_RAM_LAST_LONGS);
}

// Leaves the addresses alone; callers that reject an address clear it themselves.
void StopStream(void)
{
    hleStream.active = 0;
    hleStream.bufferValid = 0;
    hle_read_pending = 0;
    hle_read_progress = 0;
}

}  // namespace

uint32_t JaguarCDHLEStateSize(void) { return HLE_STATE_SIZE; }

uint32_t JaguarCDHLEStateSave(uint8_t *buffer)
{
    uint8_t *p = buffer;
    memcpy(p, HLE_STATE_TAG, 4);
    p += 4;
    *p++ = hle_read_pending;
    for (uint32_t *f : kReadFields) {
        PutLE32(p, *f);
        p += 4;
    }
    *p++ = hleStream.active;
    *p++ = hleStream.bufferValid;
    for (uint32_t *f : kStreamFields) {
        PutLE32(p, *f);
        p += 4;
    }
    memcpy(p, hleStream.buffer, HLE_SECTOR);
    p += HLE_SECTOR;
    // Byte count: 4 + 1 + 28 + 2 + 60 = 95 plus one sector.
    return (uint32_t)(p - buffer);
}

uint32_t JaguarCDHLEStateLoad(const uint8_t *buffer)
{
    // With a wrong tag only 4 bytes count as consumed and every other restored value keeps what it
    // held.
    if (memcmp(buffer, HLE_STATE_TAG, 4) != 0) {
        StopStream();
        return 4;
    }
    const uint8_t *p = buffer + 4;
    // Any nonzero byte becomes 1, so flags are always 0 or 1 after a load.
    hle_read_pending = *p++ ? 1 : 0;
    for (uint32_t *f : kReadFields) {
        *f = GetLE32(p);
        p += 4;
    }
    hleStream.active = *p++ ? 1 : 0;
    hleStream.bufferValid = *p++ ? 1 : 0;
    for (uint32_t *f : kStreamFields) {
        *f = GetLE32(p);
        p += 4;
    }
    memcpy(hleStream.buffer, p, HLE_SECTOR);

    HLEStream &s = hleStream;
    if (!GoodGPUAddress(hle_gpu_data_base) || !GoodGPUAddress(s.gpuProgressAddr)) {
        hle_gpu_data_base = s.gpuProgressAddr = 0;
        StopStream();
    }
    // The 64-bit sum keeps a large dest plus total from wrapping past 32 bits and slipping under
    // the RAM end.
    if (s.total < s.delivered || s.pos > HLE_SECTOR || s.total < s.requested || s.dest >= HLE_RAM_END ||
        (uint64_t)s.dest + s.total > HLE_RAM_END)
        StopStream();
    // With end clamped to the last RAM byte, a dest past that byte or past the stored end is
    // rejected; 0 and 0 passes.
    const uint32_t end = hle_read_end_addr < HLE_RAM_END - 1 ? hle_read_end_addr : HLE_RAM_END - 1;
    if (end < hle_read_dest || hle_read_end_addr > HLE_RAM_END) {
        hle_read_dest = hle_read_end_addr = 0;
        StopStream();
    }
    // The full size is reported even when values were dropped, so the next block starts at the
    // same place.
    return HLE_STATE_SIZE;
}

void JaguarCDHLEStateReset(void) { StopStream(); }
