// The Memory Track as a CD game drives it: byte and word writes and reads
// around the flash and its two command addresses (unlock cycles, product
// identification, programming), and calls of its file-system BIOS at $2404
// with the function code and arguments on the stack.
//
// The input is a list of steps: a kind byte, then for bus steps an address
// (three bytes) and data (two bytes); for BIOS steps 16 bytes of stack after
// the return address and a length byte with that many bytes of name or
// buffer data at $30000.
#include "cartridges/memtrack.h"
#include "cartridges/nvmbios.h"
#include "common/byteorder.h"
#include "fuzz/fuzz_machine.h"
#include "m68k/m68kinterface.h"
#include "machine/jaguar.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static const uint32_t kStack = 0x1F0000, kData = 0x30000;

static uint32_t Address(const uint8_t *p)
{
    const uint32_t raw = (uint32_t)(p[0] << 16 | p[1] << 8 | p[2]);
    switch (p[0] >> 6) {
    case 0: return 0x815554u ^ (raw & 1);  // the first command address
    case 1: return 0x80AAA8u ^ (raw & 1);  // the second
    case 2: return 0x900000u + (raw & 0x3FFFF);  // the flash and past it
    default: return 0x800000u + (raw & 0x3FFFFF);  // anywhere from $800000 to $BFFFFF
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzutil::LoadedMachine();
    if (size > 8192)
        return 0;
    jaguarMemTrackInserted = true;
    MTReset();
    memset(mtMem, 0xFF, MT_FLASH_SIZE);
    NVMBiosReset();
    NVMBiosInstall();

    for (size_t pos = 0; pos < size;) {
        const uint8_t kind = data[pos++];
        if (kind % 8 < 6) {
            if (size - pos < 5)
                break;
            const uint32_t a = Address(data + pos);
            const uint16_t v = (uint16_t)(data[pos + 3] << 8 | data[pos + 4]);
            pos += 5;
            switch (kind % 8) {
            case 0: if (MTClaimsWrite(a)) MTWriteByte(a, (uint8_t)v); break;
            case 1: if (MTClaimsWrite(a)) MTWriteWord(a, v); break;
            case 2: if (MTClaimsRead(a)) (void)MTReadByte(a); break;
            case 3: if (MTClaimsRead(a)) (void)MTReadWord(a); break;
            case 4: if (MTClaimsRead(a)) (void)MTReadLong(a); break;
            default: MTWriteByte(a, (uint8_t)v), (void)MTReadWord(a); break;  // unclaimed too
            }
            continue;
        }
        if (size - pos < 17)
            break;
        SetBE32(jaguarMainRAM + kStack, 0x4000);  // return address
        memcpy(jaguarMainRAM + kStack + 4, data + pos, 16);
        size_t len = data[pos + 16];
        pos += 17;
        if (len > size - pos)
            len = size - pos;
        memcpy(jaguarMainRAM + kData, data + pos, len);
        jaguarMainRAM[kData + len] = 0;
        pos += len;
        // A call may have read file data over the marker: put it back first.
        NVMBiosInstall();
        if (kind & 8)
            SetBE16(jaguarMainRAM + NVM_BIOS_ENTRY, 0x4E71);  // a game that replaced the RTS
        m68k_set_reg(15, kStack);
        if (!NVMBiosHook(NVM_BIOS_ENTRY))
            abort();
    }
    return 0;
}
