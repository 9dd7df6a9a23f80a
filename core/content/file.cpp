// Content types and their loaders: cartridge images go into the cartridge
// window, executables into main RAM. Every copy is bounded by the content
// and by the memory region it lands in.
#include "content/file.h"

#include <string.h>

#include "common/byteorder.h"
#include "content/cart_layout.h"
#include "machine/crc32.h"
#include "machine/eeprom.h"
#include "content/filedb.h"
#include "cartridges/jaggd.h"
#include "machine/jaguar.h"
#include "machine/log.h"

// Reset to HEADERLESS_BASE at the start of every load; each loader that succeeds and needs another
// entry sets its own.
uint32_t jaguarRunAddress = 0x802000;
uint32_t jaguarLoadedRAMStart = 0;
uint32_t jaguarLoadedRAMEnd = 0;
uint8_t jaguarCartInserted = 0;
uint32_t jaguarROMSize = 0;

// ---------------------------------------------------------------------------
// Loaders

// [addr, addr + n) lies in main RAM or in the cartridge window.
static bool DestinationFits(uint64_t addr, uint64_t n)
{
    // Computed in 64 bits so addr + n cannot wrap. A range that starts in RAM must also end there,
    // so content can never run from RAM into the gap before CART_BASE. An n of 0 passes at any
    // address inside either region.
    if (addr < JAG_RAM_SIZE)
        return addr + n <= JAG_RAM_SIZE;
    if (addr >= CART_BASE && addr < CART_WINDOW_END)
        return addr + n <= CART_WINDOW_END;
    return false;
}

static bool ShortContent(const char *format, uint32_t len, uint64_t needed)
{
    cx_log(RETRO_LOG_ERROR, "[CART] %s content is %u bytes, shorter than the %llu bytes its header needs -- not loaded\n", format, len,
           (unsigned long long)needed);
    return false;
}

static bool CheckDestination(const char *format, uint64_t addr, uint64_t n)
{
    if (DestinationFits(addr, n))
        return true;
    cx_log(RETRO_LOG_ERROR, "[CART] %s content: %llu bytes at $%08llX would leave main RAM and the cartridge window -- not loaded\n",
           format, (unsigned long long)n, (unsigned long long)addr);
    return false;
}

static bool CheckRAMFit(const char *format, uint64_t addr, uint64_t n)
{
    // Rejects an addr at or past the end of RAM first, so JAG_RAM_SIZE - addr cannot underflow.
    // Unlike CheckDestination, it never accepts the cartridge window.
    if (addr <= JAG_RAM_SIZE - 1 && n <= JAG_RAM_SIZE - addr)
        return true;
    cx_log(RETRO_LOG_ERROR, "[CART] %s content: %llu bytes at $%08llX do not fit in the 2 MB of main RAM -- not loaded\n",
           format, (unsigned long long)n, (unsigned long long)addr);
    return false;
}

// A trap for stray code: the illegal-instruction vector points at a branch to itself.
static void StoreRAMTrap(void)
{
    // Callers run this after copying content, so these two words replace whatever the content held
    // at $10 and $1000.
    SetBE32(jaguarMainRAM + 0x10, 0x00001000);
    SetBE16(jaguarMainRAM + 0x1000, 0x60FE);
}

static void CartMirror(uint32_t len)
{
    // Only images of exactly 1, 2 or 4 MB repeat, and none while jgdActive. For a 2 MB image,
    // copies land at $200000 and $400000; the second is cut to $1FFF00 bytes because the window is
    // $5FFF00 long.
    if (jgdActive || (len != ONE_MB && len != 2 * ONE_MB && len != 4 * ONE_MB))
        return;
    for (uint32_t at = len; at < JAG_CART_WINDOW_SIZE; at += len) {
        uint32_t n = JAG_CART_WINDOW_SIZE - at < len ? JAG_CART_WINDOW_SIZE - at : len;
        memcpy(jaguarMainROM + at, jaguarMainROM, n);
    }
}

void JaguarMirrorCart(void)
{
    // Only a cartridge image fills the window from its start.
    if (!jaguarCartInserted)
        return;
    // An image longer than the window fills it entirely, and the memset then clears nothing.
    uint32_t filled = jaguarROMSize < JAG_CART_WINDOW_SIZE ? jaguarROMSize : JAG_CART_WINDOW_SIZE;
    memset(jaguarMainROM + filled, 0, JAG_CART_WINDOW_SIZE - filled);
    CartMirror(jaguarROMSize);
}

static bool LoadCartridge(const uint8_t *buf, uint32_t len)
{
    // Images up to 16 MB are accepted, though only the first window's worth is copied here;
    // JGDLoadROM receives the whole buffer.
    if (len > JAG_MAX_CART_IMAGE) {
        cx_log(RETRO_LOG_ERROR, "[CART] image is %u bytes; the largest supported cartridge is the 16 MB Jaguar GameDrive\n", len);
        return false;
    }
    jaguarCartInserted = 1;
    const uint32_t n = len < JAG_CART_WINDOW_SIZE ? len : JAG_CART_WINDOW_SIZE;
    memcpy(jaguarMainROM, buf, n);
    JGDLoadROM(buf, len);
    // Bytes past the copied image are zeroed before mirroring, so no earlier content remains in
    // the window.
    memset(jaguarMainROM + n, 0, JAG_CART_WINDOW_SIZE - n);
    CartMirror(len);

    // The long at image offset $404 is the candidate entry. An odd value cannot be a 68000 code
    // address. The only odd value accepted is $FFFFFFFF, and only when the word at $2000 passes
    // Is68KEntryWord, in which case the entry is $802000. Any other odd value falls back to
    // $800000.
    const uint32_t e = GetBE32(jaguarMainROM + 0x404);
    bool valid = false;
    if (e & 1) {
        if (e == 0xFFFFFFFFu && Is68KEntryWord(GetBE16(jaguarMainROM + 0x2000))) {
            cx_log(RETRO_LOG_INFO, "[CART] cart+$404 is erased ($FFFFFFFF); entering at $802000\n");
            jaguarRunAddress = HEADERLESS_BASE;
            return true;
        }
    } else {
        const uint32_t a = e & 0xFFFFFF;
        // An even value is valid when its low 24 bits lie below $200000, in $800000-$DFFEFF, or in
        // $E00000-$E1FFFF. The top byte is not checked but is kept in the run address. For
        // example, $00802000 is kept, while $00E40000 falls back to $800000.
        valid = (e & 0xE00000) == 0 || (a >= 0x800000 && a <= 0xDFFEFF) || (a >= 0xE00000 && a <= 0xE1FFFF);
    }
    if (valid) {
        jaguarRunAddress = e;
    } else {
        cx_log(RETRO_LOG_INFO, "[CART] cart+$404 ($%08X) is not a valid execute address; falling back to cart base $800000 as the entry point\n", e);
        jaguarRunAddress = CART_BASE;
    }
    return true;
}

static bool LoadHeaderlessCartridge(const uint8_t *buf, uint32_t len)
{
    if (!CheckDestination("headerless cartridge", HEADERLESS_BASE, len))
        return false;
    // The image starts at $802000, so the first 8 KB of the window are filled with $FF, the value
    // JaguarCartNeedsBIOS treats as erased. The window past the image is not cleared here.
    memset(jaguarMainROM, 0xFF, HEADERLESS_BASE - CART_BASE);
    memcpy(jagMemSpace + HEADERLESS_BASE, buf, len);
    StoreRAMTrap();
    return true;
}

// Copies n content bytes from offset src to addr and records the program.
static void PlaceProgram(const uint8_t *buf, uint32_t src, uint32_t addr, uint32_t n, uint32_t run)
{
    // Callers have already bounded addr + n with CheckDestination or CheckRAMFit.
    memcpy(jagMemSpace + addr, buf + src, n);
    jaguarRunAddress = run;
    jaguarLoadedRAMStart = addr;
    jaguarLoadedRAMEnd = addr + n;
}

static bool LoadABS(const uint8_t *buf, uint32_t len)
{
    if (len < 0x24)
        return ShortContent("ABS", len, 0x24);
    // The text and data sizes at header offsets $02 and $06 are summed in 64 bits. The program
    // starts right after the $24-byte header and is entered at its load address. For example, len
    // $1024 with sizes $800 and $800 gives n = $1000, exactly the bytes after the header.
    const uint64_t n = (uint64_t)GetBE32(buf + 0x02) + GetBE32(buf + 0x06);
    const uint32_t load = GetBE32(buf + 0x16);
    // len is at least $24 here, so the subtraction cannot wrap.
    if (n > len - 0x24)
        return ShortContent("ABS", len, n + 0x24);
    if (!CheckDestination("ABS", load, n))
        return false;
    PlaceProgram(buf, 0x24, load, (uint32_t)n, load);
    return true;
}

static bool LoadCOFF(const uint8_t *buf, uint32_t len)
{
    if (len < 0xA8)
        return ShortContent("COFF", len, 0xA8);
    // Same scheme with an $A8-byte header: the sizes are at $18 and $1C, and the entry at $24 may
    // differ from the text start at $28.
    const uint64_t n = (uint64_t)GetBE32(buf + 0x18) + GetBE32(buf + 0x1C);
    const uint32_t entry = GetBE32(buf + 0x24), textStart = GetBE32(buf + 0x28);
    if (n > len - 0xA8)
        return ShortContent("COFF", len, n + 0xA8);
    if (!CheckDestination("COFF", textStart, n))
        return false;
    PlaceProgram(buf, 0xA8, textStart, (uint32_t)n, entry);
    return true;
}

static bool LoadJAG(const uint8_t *buf, uint32_t len)
{
    if (len < 0x2A)
        return ShortContent("JAG", len, 0x2A);
    const uint16_t format = GetBE16(buf + 0x20);
    const uint32_t load = GetBE32(buf + 0x22);
    // Format 2 takes its length from $26 and accepts only RAM. A length of 0, or one at least as
    // large as the bytes after the $2A header, is replaced by those bytes: len $1000 with length 0
    // copies $FD6. Other formats copy everything after a $2E header and enter at the long at $2A.
    if (format == 2) {
        uint32_t l = GetBE32(buf + 0x26);
        if (l == 0 || l >= len - 0x2A)
            l = len - 0x2A;
        if (!CheckRAMFit("JAG", load, l))
            return false;
        PlaceProgram(buf, 0x2A, load, l, load);
    } else {
        if (len < 0x2E)
            return ShortContent("JAG", len, 0x2E);
        if (!CheckDestination("JAG", load, len - 0x2E))
            return false;
        PlaceProgram(buf, 0x2E, load, len - 0x2E, GetBE32(buf + 0x2A));
    }
    StoreRAMTrap();
    return true;
}

static bool Load601ARaw(const uint8_t *buf, uint32_t len)
{
    if (len < 0x20)
        return ShortContent("$601A", len, 0x20);
    // This load address is little-endian, unlike every other header field here.
    const uint32_t load = GetLE32(buf + 0x1C);
    if (!CheckDestination("$601A", load, len - 0x20))
        return false;
    PlaceProgram(buf, 0x20, load, len - 0x20, load);
    return true;
}

static bool LoadRawProgram(const uint8_t *buf, uint32_t len)
{
    uint32_t load;
    if (!InferRawBinaryLoadAddress(buf, len, &load)) {
        // Same fallback as the tail of ParseFileType: a file of $408 to $FFFFF bytes, with a first
        // byte outside $F6-$FE and a first word that passes Is68KEntryWord, is loaded at $4000.
        if (len >= 0x408 && len <= 0xFFFFF && !(buf[0] >= 0xF6 && buf[0] <= 0xFE) && Is68KEntryWord(GetBE16(buf)))
            load = 0x4000;
        else
            return false;
    }
    if (!CheckDestination("headerless program", load, len))
        return false;
    memcpy(jagMemSpace + load, buf, len);
    jaguarRunAddress = load;
    // A program loaded into the cartridge window leaves start and end at 0, recording no RAM
    // range.
    if (load <= 0x7FFFFF) {
        jaguarLoadedRAMStart = load;
        jaguarLoadedRAMEnd = load + len;
    }
    return true;
}

static bool LoadPRG(const uint8_t *buf, uint32_t len)
{
    if (len < 0x1C)
        return ShortContent("PRG", len, 0x1C);
    // After the $1C-byte header come text and data, then the symbol table, then the relocation
    // list. bss has no bytes in the file but is counted in the RAM fit check.
    const uint64_t td = (uint64_t)GetBE32(buf + 0x02) + GetBE32(buf + 0x06);
    const uint64_t bss = GetBE32(buf + 0x0A), syms = GetBE32(buf + 0x0E);
    if (td + syms > len - 0x1C)
        return ShortContent("PRG", len, td + syms + 0x1C);

    uint32_t load = 0x4000, inferred;
    // The inferred address is used only when it lies in the first 2 MB; otherwise the program goes
    // to $4000.
    if (td > 15 && InferRawBinaryLoadAddress(buf + 0x1C, (uint32_t)td, &inferred) && inferred <= 0x1FFFFF)
        load = inferred;
    if (!CheckRAMFit("PRG", load, td + bss))
        return false;
    memcpy(jaguarMainRAM + load, buf + 0x1C, (size_t)td);

    // A zero word at $1A asks for relocation. The list starts with a long giving the first offset
    // (0 or missing means none), followed by bytes. A byte of 1 adds 254 and reads on, 0 ends the
    // list, and any other value is added to the offset, after which the long there gets load
    // added. For example, first $10 with bytes 1, 6, 0 patches $10 and $114.
    if (GetBE16(buf + 0x1A) == 0) {
        uint64_t pos = 0x1C + td + syms;
        uint32_t first = pos + 4 <= len ? GetBE32(buf + pos) : 0;
        if (first != 0) {
            uint64_t offset = first;
            pos += 4;
            for (;;) {
                // Every patched long must lie wholly within the copied text and data.
                if (offset + 4 > td) {
                    cx_log(RETRO_LOG_ERROR, "[CART] PRG relocation at offset $%llX lies outside the %llu-byte program -- not loaded\n",
                           (unsigned long long)offset, (unsigned long long)td);
                    return false;
                }
                uint8_t *at = jaguarMainRAM + load + offset;
                SetBE32(at, GetBE32(at) + load);
                uint8_t step;
                do {
                    if (pos >= len) {
                        cx_log(RETRO_LOG_ERROR, "[CART] PRG relocation list runs past the end of the content -- not loaded\n");
                        return false;
                    }
                    step = buf[pos++];
                    if (step == 1)
                        offset += 254;
                } while (step == 1);
                if (step == 0)
                    break;
                offset += step;
            }
        }
    }
    jaguarRunAddress = load;
    jaguarLoadedRAMStart = load;
    // The recorded range covers text and data, not bss.
    jaguarLoadedRAMEnd = load + (uint32_t)td;
    return true;
}

static void ReportBadDump(const RomIdentifier *row, uint32_t crc)
{
    if (!row || !(row->flags & FF_BAD_DUMP))
        return;
    cx_log(RETRO_LOG_WARN, "[CART] this is a known bad dump: \"%s\" (CRC32 $%08X) -- it will run, but expect glitches\n", row->name, crc);
    // Only a row flagged as a bad dump reaches here, so a clean or unknown image prints nothing.
    if (const RomIdentifier *good = FindVerifiedRomVariant(row))
        cx_log(RETRO_LOG_WARN, "[CART] a verified dump of the same title exists (CRC32 $%08X)\n", good->crc);
}

static void ReportUnloadable(uint32_t len, uint32_t crc)
{
    // Reached only when ParseFileType finds no loadable type. The CRC identifies the file for the
    // user even when its container is not understood.
    const RomIdentifier *row = FindRomIdentifier(crc);
    if (!row) {
        cx_log(RETRO_LOG_ERROR, "[CART] unrecognized content format: %u bytes, CRC32 $%08X (no matching row in the ROM database)\n", len, crc);
        return;
    }
    if (row->flags & FF_BAD_DUMP)
        cx_log(RETRO_LOG_ERROR, "[CART] known bad dump: \"%s\" -- %u bytes, CRC32 $%08X\n", row->name, len, crc);
    else
        cx_log(RETRO_LOG_ERROR, "[CART] \"%s\" (%u bytes, CRC32 $%08X) is a known image, but this container is not loadable\n", row->name, len, crc);
    if (const RomIdentifier *good = FindVerifiedRomVariant(row))
        cx_log(RETRO_LOG_ERROR, "[CART] a verified dump of the same title exists (CRC32 $%08X) -- re-dump, or strip any header prepended to this image\n", good->crc);
}

bool JaguarLoadFile(const uint8_t *buf, uint32_t len)
{
    // Cleared first so a failed load reports no RAM range; a null buffer is treated as empty
    // content.
    jaguarLoadedRAMStart = jaguarLoadedRAMEnd = 0;
    if (!buf)
        len = 0;

    // The CRC, jaguarROMSize and the loaders all see the image without the header, so a 2 MB image
    // behind 512 bytes is handled as exactly 2 MB.
    const uint32_t header = DetectPrependedHeaderSize(buf, len);
    if (header) {
        cx_log(RETRO_LOG_INFO, "[CART] skipping a %u-byte header prepended to a %u-byte cartridge image\n", header, len - header);
        buf += header;
        len -= header;
    }
    jaguarROMSize = len;
    if (len == 0)
        return false;

    jaguarMainROMCRC32 = crc32_calcCheckSum(buf, len);
    EepromInit();

    // Defaults set before dispatch. Only LoadCartridge sets jaguarCartInserted again, and a loader
    // that sets no entry, such as the headerless cartridge one, keeps $802000.
    jaguarRunAddress = HEADERLESS_BASE;
    const uint32_t type = ParseFileType(buf, len);
    jaguarCartInserted = 0;

    bool loaded = false;
    switch (type) {
    case CONTENT_CART: loaded = LoadCartridge(buf, len); break;
    case CONTENT_HEADERLESS_CART: loaded = LoadHeaderlessCartridge(buf, len); break;
    case CONTENT_ABS: loaded = LoadABS(buf, len); break;
    case CONTENT_COFF: loaded = LoadCOFF(buf, len); break;
    case CONTENT_JAG: loaded = LoadJAG(buf, len); break;
    case CONTENT_601A_RAW: loaded = Load601ARaw(buf, len); break;
    case CONTENT_RAW_PROGRAM: loaded = LoadRawProgram(buf, len); break;
    case CONTENT_PRG: loaded = LoadPRG(buf, len); break;
    default: ReportUnloadable(len, jaguarMainROMCRC32); return false;
    }
    if (!loaded)
        return false;
    // The bad-dump warning comes only after a successful load.
    ReportBadDump(FindRomIdentifier(jaguarMainROMCRC32), jaguarMainROMCRC32);
    return true;
}
