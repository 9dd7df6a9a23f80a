// GameDrive host calls: the file calls of the routine table, taking their
// arguments from the 68000's registers and the bus, results in D0.
#include "cartridges/jaggd.h"

#include <stdio.h>
#include <string.h>

#include "cartridges/jaggd_fs.h"
#include "machine/jaguar.h"
#include "machine/log.h"
#include "m68k/m68kinterface.h"

#define BUS_END 0x1000000u  // buffers must end at or below this
#define STRING_MAX 256      // including the NUL
#define CHUNK 4096

enum
{
    HC_CARD_PRESENT = 9,
    HC_OPEN = 10,
    HC_CLOSE = 11,
    HC_SEEK = 12,
    HC_READ = 13,
    HC_WRITE = 14,
    HC_TELL = 15,
    HC_SIZE = 16,
    HC_STAT = 20,
    HC_DIR_OPEN = 21,
    HC_DIR_READ = 22,
    HC_DIR_CLOSE = 23,
    HC_DEBUG = 26,
};

static bool BufferFits(uint32_t address, uint32_t length)
{
    // Written as a subtraction so address + length cannot wrap. 0xFFFF00 with length 0x100 fits;
    // length 0x101 does not.
    return address < BUS_END && length <= BUS_END - address;
}

// A NUL-terminated string of at most 256 bytes from the bus; false when it
// is longer or runs past $FFFFFF.
static bool ReadString(uint32_t address, char out[STRING_MAX])
{
    // 256 bytes including the NUL; a run of 256 bytes with no NUL fails.
    for (uint32_t i = 0; i < STRING_MAX; i++) {
        if (address + i >= BUS_END)
            return false;
        out[i] = (char)JaguarReadByte(address + i, WHO_M68K);
        if (!out[i])
            return true;
    }
    return false;
}

static void WriteBus(uint32_t address, const uint8_t *data, uint32_t length)
{
    // No range check here; every caller checks with BufferFits or ReadString first.
    for (uint32_t i = 0; i < length; i++)
        JaguarWriteByte(address + i, data[i], WHO_M68K);
}

static int32_t Read(int slot, uint32_t count, uint32_t buffer)
{
    // The result is 0 even when the end of the file stops the copy early; the number of bytes
    // moved is not reported. A count of 0 still makes one size-0 call, which fails on a bad or
    // unreadable slot.
    if (!BufferFits(buffer, count))
        return -1;
    uint8_t chunk[CHUNK];
    uint32_t done = 0;
    do {
        const uint32_t want = count - done < CHUNK ? count - done : CHUNK;
        uint32_t got = 0;
        if (JGDFSRead(slot, chunk, want, &got) < 0)
            return -1;
        WriteBus(buffer + done, chunk, got);
        done += got;
        // A short read means the end of the file, so the loop stops.
        if (got < want)
            break;
    } while (done < count);
    return 0;
}

static int32_t Write(int slot, uint32_t count, uint32_t buffer)
{
    if (!BufferFits(buffer, count))
        return -1;
    uint8_t chunk[CHUNK];
    uint32_t done = 0;
    // Game memory is copied in 4096-byte chunks. A failure partway returns -1 after earlier chunks
    // are already in the file.
    do {
        const uint32_t n = count - done < CHUNK ? count - done : CHUNK;
        for (uint32_t i = 0; i < n; i++)
            chunk[i] = JaguarReadByte(buffer + done + i, WHO_M68K);
        if (JGDFSWrite(slot, chunk, n) < 0)
            return -1;
        done += n;
    } while (done < count);
    return 0;
}

// A file-information record filled by `fill` and written to the bus: on
// success, or with `always` whatever the result (the zeroed end-of-directory
// record).
static int32_t Record(uint32_t buffer, bool longForm, bool always, int (*fill)(uint8_t *, int, const void *),
                      const void *arg)
{
    const uint32_t size = longForm ? JGDFS_INFO_LONG : JGDFS_INFO_SHORT;
    // The buffer is checked before fill runs, so a bad address fails without consuming a directory
    // entry.
    if (!BufferFits(buffer, size))
        return -1;
    // Sized for the long form; the short form uses the first 22 bytes.
    uint8_t record[JGDFS_INFO_LONG];
    const int r = fill(record, longForm, arg);
    if (r == 0 || always)
        WriteBus(buffer, record, size);
    return r;
}

static int StatFill(uint8_t *record, int longForm, const void *path)
{
    return JGDFSInfo((const char *)path, record, longForm);
}

static int DirReadFill(uint8_t *record, int longForm, const void *slot)
{
    return JGDFSDirRead(*(const int *)slot, record, longForm);
}

// The game's text with every byte outside printable ASCII shown as '?'.
static void DebugPrint(const char *text)
{
    char clean[STRING_MAX];
    size_t i = 0;
    for (; text[i]; i++)
        clean[i] = (unsigned char)text[i] >= 0x20 && (unsigned char)text[i] < 0x7F ? text[i] : '?';
    clean[i] = 0;
    cx_log(RETRO_LOG_INFO, "[JGD] debug: %s\n", clean);
}

void JGDHostCall(uint32_t op)
{
    // Operands: h is the low 16 bits of reg[0], a slot or open mode. u is the high 16 bits: seek
    // whence, must be 0 for read, and bit 0 selects the form for directory read. n is a count or
    // offset. p and q are bus addresses. An unhandled op leaves -1 in reg[0].
    const uint32_t d0 = regs.reg[0], n = regs.reg[1], p = regs.reg[8], q = regs.reg[9];
    const int h = (int)(d0 & 0xFFFF);
    const uint32_t u = d0 >> 16;
    char text[STRING_MAX];
    int32_t result = -1;

    switch (op) {
    case HC_CARD_PRESENT:
        result = JGDFSCardIn();
        break;
    case HC_OPEN:
        if (ReadString(p, text))
            result = JGDFSOpen(text, (uint32_t)h);
        break;
    case HC_CLOSE:
        result = JGDFSClose(h);
        break;
    case HC_SEEK:
        result = JGDFSSeek(h, u, (int32_t)n);
        break;
    case HC_READ:
        if (u == 0)
            result = Read(h, n, p);
        break;
    case HC_WRITE:
        result = Write(h, n, p);
        break;
    case HC_TELL:
        result = JGDFSTell(h);
        break;
    case HC_SIZE:
        result = JGDFSSize(h);
        break;
    case HC_STAT:
        if (ReadString(p, text))
            result = Record(q, d0 & 1, false, StatFill, text);
        break;
    case HC_DIR_OPEN:
        if (ReadString(p, text))
            result = JGDFSDirOpen(text);
        break;
    case HC_DIR_READ:
        // The slot reaches the fill callback through a pointer to h.
        result = Record(p, u & 1, true, DirReadFill, &h);
        break;
    case HC_DIR_CLOSE:
        result = JGDFSDirClose(h);
        break;
    case HC_DEBUG:
        if (ReadString(p, text))
            DebugPrint(text);
        // Debug always returns 0, even when the text cannot be read.
        result = 0;
        break;
    default:
        break;
    }
    regs.reg[0] = (uint32_t)result;
}
