#include "machine/crc32.h"

#include <zlib.h>

// zlib's CRC-32 is this one (reflected $EDB88320, all ones in and out) and
// several times faster than a byte-wise table: it hashes every frame and
// RAM image the test tools compare.
uint32_t crc32_calcCheckSum(const uint8_t *data, uint32_t length)
{
    if (!data || length == 0)
        return 0;
    return (uint32_t)crc32(0L, data, length);
}
