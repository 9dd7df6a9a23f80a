// Known cartridge and firmware dumps by CRC-32, with their quality marks.
#pragma once

#include <stdint.h>

#define FF_BIOS 0x04      // console firmware
#define FF_BAD_DUMP 0x40  // known bad dump
#define FF_VERIFIED 0x80  // verified dump
// Bits $01, $02, $08 and $10 are carried with the rows but read by nobody.

struct RomIdentifier
{
    uint32_t crc;
    char name[128];
    uint32_t flags;
    uint8_t hasCrc;  // 0: the dump's CRC is not recorded; the row never matches a CRC
};

#define ROM_LIST_ROWS 94  // rows before the end row

// Ends with the row {$FFFFFFFF, "***END***"}.
extern const RomIdentifier romList[ROM_LIST_ROWS + 1];

// First row with that CRC, or none.
const RomIdentifier *FindRomIdentifier(uint32_t crc);
// First other verified row of the same name (and a different CRC), or none.
const RomIdentifier *FindVerifiedRomVariant(const RomIdentifier *row);
