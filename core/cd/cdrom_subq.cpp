// Sub-channel Q frames of the sector being streamed: control, track, index,
// relative and absolute time in BCD, and the channel's inverted CRC-16.
#include "cd/cdrom_internal.h"

#include "cd/cdintf.h"

static uint8_t Bcd(uint32_t v) { return (uint8_t)((((v / 10) % 10) << 4) | (v % 10)); }

static void PutMsf(uint8_t *p, uint32_t frames)
{
    p[0] = Bcd(frames / 4500);
    p[1] = Bcd(frames / 75 % 60);
    p[2] = Bcd(frames % 75);
}

// CRC-16, polynomial 0x1021, initial value 0, most significant bit first.
static uint16_t QCrc(const uint8_t *p, uint32_t len)
{
    uint16_t crc = 0;
    for (uint32_t i = 0; i < len; i++) {
        crc ^= (uint16_t)(p[i] << 8);
        for (int b = 0; b < 8; b++)
            crc = (uint16_t)(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

void CDROMBuildSubQ(void)
{
    subQValid = false;
    const uint32_t lba = ssiBlock ? ssiBlock - 1 : 0;
    uint32_t track = 0, index = 0, relative = 0, isData = 0;
    if (!CDIntfGetQPosition(lba, &track, &index, &relative, &isData))
        return;
    subQFrame[0] = isData ? 0x41 : 0x01;
    subQFrame[1] = Bcd(track);
    subQFrame[2] = Bcd(index);
    PutMsf(subQFrame + 3, relative);
    subQFrame[6] = 0;
    PutMsf(subQFrame + 7, lba + 150);
    const uint16_t crc = (uint16_t)~QCrc(subQFrame, 10);
    subQFrame[10] = (uint8_t)(crc >> 8);
    subQFrame[11] = (uint8_t)crc;
    subQValid = true;
}
