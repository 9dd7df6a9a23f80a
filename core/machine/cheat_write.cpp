// The core's cheat writer: one bus write per cheat list entry.
#include "machine/cheat.h"

#include "machine/jaguar.h"
#include "machine/log.h"

// Masks the address to 24 bits and narrows the value to the write width. Any other size is logged
// and nothing is written.
void cheat_write_jaguar(uint32_t address, uint32_t value, uint32_t size, void *user)
{
    const uint32_t a = address & 0xFFFFFF;
    switch (size) {
    case 1:
        JaguarWriteByte(a, (uint8_t)value, WHO_UNKNOWN);
        break;
    case 2:
        JaguarWriteWord(a, (uint16_t)value, WHO_UNKNOWN);
        break;
    case 4:
        JaguarWriteLong(a, value, WHO_UNKNOWN);
        break;
    default:
        cx_log(RETRO_LOG_WARN, "[Corvane] cheat: unsupported write size %u at 0x%06X\n", size, a);
        break;
    }
}
