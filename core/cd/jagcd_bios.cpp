// The "bios" boot strategy: the staged CD BIOS runs as the cartridge, from
// its own run address, and its one-byte "CDB1" state block.
#include "cd/jagcd_bios.h"

#include "common/byteorder.h"
#include "content/file.h"
#include "machine/jaguar.h"
#include "libretro/libretro_core.h"
#include "machine/log.h"

#include <string.h>

// The four-byte tag that opens the state block; the flag byte follows it, which gives the five
// bytes of CDBIOS_STATE_SIZE.
#define CDBIOS_STATE_TAG "CDB1"

static_assert(CD_BIOS_SIZE == CX_CD_BIOS_SIZE, "the staged image fills the cartridge window");

// Only ever 0 or 1: reset clears it, and a load turns any nonzero saved byte into 1.
static uint8_t biosStateFlag = 0;

static bool bios_boot(const CDBootContext *context)
{
    (void)context;
    memcpy(jaguarMainROM, external_cd_bios, CD_BIOS_SIZE);
    // The run address is read big-endian from offset $404 of the copied image.
    jaguarRunAddress = GetBE32(jaguarMainROM + 0x404);
    jaguarCartInserted = 1;
    jaguarROMSize = CD_BIOS_SIZE;
    // Only the cartridge copy is changed; external_cd_bios keeps its original byte, so each boot
    // clears this bit again.
    jaguarMainROM[0x40B] &= (uint8_t)~1;
    JaguarReset();
    cx_log(RETRO_LOG_INFO, "[CD] Boot path: REAL BIOS at $%06X (CD BIOS loaded as cart)\n", jaguarRunAddress);
    return true;
}

static void bios_reset(void) { biosStateFlag = 0; }

const CDBootStrategy cd_boot_strategy_bios = {"bios", bios_boot, nullptr, bios_reset};

uint32_t JaguarCDBiosStateSize(void) { return CDBIOS_STATE_SIZE; }

uint32_t JaguarCDBiosStateSave(uint8_t *buffer)
{
    memcpy(buffer, CDBIOS_STATE_TAG, 4);
    buffer[4] = biosStateFlag;
    return CDBIOS_STATE_SIZE;
}

uint32_t JaguarCDBiosStateLoad(const uint8_t *buffer)
{
    // A block without the tag clears the flag and returns 4 instead of 5, so the caller is told
    // fewer bytes were consumed.
    if (memcmp(buffer, CDBIOS_STATE_TAG, 4) != 0) {
        biosStateFlag = 0;
        return 4;
    }
    biosStateFlag = buffer[4] ? 1 : 0;
    return CDBIOS_STATE_SIZE;
}

void JaguarCDBiosStateReset(void) { biosStateFlag = 0; }
