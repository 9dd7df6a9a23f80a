// Packet framing of the GDB remote protocol.
#include "debug/gdbstub.h"

#include "common/hex_digit.h"
#include "debug/gdbhex.h"

#include <string.h>

// Sums the payload bytes modulo 256, the value sent as two hex digits after '#'.
int GDBChecksum(const char *data, int length)
{
    unsigned sum = 0;
    for (int i = 0; i < length; i++)
        sum += (uint8_t)data[i];
    return (int)(sum & 0xFF);
}

int GDBEncodePacket(const char *payload, int length, char *dst, int dstCapacity)
{
    // The frame needs four bytes beyond the payload: '$', '#' and two checksum digits.
    if (length < 0 || !dst || dstCapacity < length + 4)
        return -1;
    dst[0] = '$';
    if (length)
        memcpy(dst + 1, payload, (size_t)length);
    dst[length + 1] = '#';
    GDBPutHex(dst + length + 2, (uint32_t)GDBChecksum(payload, length), 2);
    return length + 4;
}

int GDBDecodePacket(const uint8_t *src, int srcLength, char *dst, int dstCapacity)
{
    if (!src || srcLength < 4 || src[0] != '$')
        return -1;
    const uint8_t *hash = (const uint8_t *)memchr(src + 1, '#', (size_t)(srcLength - 1));
    // Both checksum digits must follow the first '#'; for example "$g#67" is five bytes, with the
    // digits at its end.
    if (!hash || hash + 2 >= src + srcLength)
        return -1;
    const int hi = HexDigitValue((char)hash[1]), lo = HexDigitValue((char)hash[2]);
    if (hi < 0 || lo < 0)
        return -1;
    const int length = (int)(hash - src - 1);
    // An oversized payload is reported as -3 before the checksum is compared, which gives -2.
    if (length > dstCapacity)
        return -3;
    if (GDBChecksum((const char *)src + 1, length) != (hi << 4 | lo))
        return -2;
    if (length)
        memcpy(dst, src + 1, (size_t)length);
    return length;
}

int GDBExpandRLE(const uint8_t *src, int length, char *dst, int capacity)
{
    int out = 0;
    for (int i = 0; i < length; i++) {
        if (src[i] != '*') {
            if (out >= capacity)
                return -1;
            dst[out++] = (char)src[i];
            continue;
        }
        // A '*' repeats the previous output byte, and the next byte minus 29 gives the number of
        // extra copies; for example "0* " expands to "0000" because ' ' is 32.
        if (out == 0 || i + 1 >= length || src[i + 1] < 29)
            return -1;
        const int repeats = src[++i] - 29;
        if (repeats > capacity - out)
            return -1;
        memset(dst + out, dst[out - 1], (size_t)repeats);
        out += repeats;
    }
    return out;
}
