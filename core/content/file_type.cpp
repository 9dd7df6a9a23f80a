// What a content image is: cartridge, headerless cartridge or one of the
// executable formats, whether a copier header sits in front of it, and
// whether a cartridge cannot start without the boot ROM. Plain functions of
// the bytes, with no machine state, so the front-end may ask them too.
#include "content/file.h"

#include <string.h>

#include "common/byteorder.h"
#include "content/cart_layout.h"

// Candidate bases in tie order: when candidates score equally, the earlier one wins.
static const uint32_t candidates[5] = {0x802000, 0x20000, 0x4000, 0x5000, 0x10000};

bool Is68KEntryWord(uint16_t w)
{
    // The branch mask accepts any BRA, BSR or Bcc, and the LEA mask accepts any address register
    // with absolute word or long addressing.
    return w == 0x46FC                   // MOVE #,SR
        || w == 0x4E71                   // NOP
        || w == 0x23FC || w == 0x33FC    // MOVE.L/MOVE.W #,abs.L
        || w == 0x2E7C                   // MOVEA.L #,A7
        || (w >> 8) == 0x70              // MOVEQ #,D0
        || (w & 0xF000) == 0x6000        // BRA/BSR/Bcc
        || (w & 0xF1FE) == 0x41F8        // LEA abs,An
        || w == 0x4EF8 || w == 0x4EF9    // JMP abs
        || w == 0x4EB8 || w == 0x4EB9;   // JSR abs
}

uint32_t DetectPrependedHeaderSize(const uint8_t *buf, uint32_t len)
{
    // A header is looked for only when the file is over $603 bytes, is not a whole number of
    // megabytes, and has the cartridge marker at $600, where the image's $400 would sit after 512
    // bytes. It is taken when the rest is whole megabytes (for example, $100200 bytes leaves
    // $100000), or when the rest is under 1 MB and lacks the marker at its own $400.
    if (!buf || len <= 0x603 || len % ONE_MB == 0 || GetBE32(buf + 0x600) != CART_HEADER_MARKER)
        return 0;
    uint32_t rest = len - 512;
    if (rest % ONE_MB == 0 || (rest <= 0xFFFFF && GetBE32(buf + 0x400) != CART_HEADER_MARKER))
        return 512;
    return 0;
}

// ---------------------------------------------------------------------------
// Load address of headerless code

enum AbsKind
{
    ABS_NONE,
    ABS_JSR,
    ABS_JMP,
    ABS_LEA,
    ABS_MOVE,
};

// Instructions with an absolute long operand that the inference looks at.
static AbsKind AbsLongKind(uint16_t w)
{
    if (w == 0x4EB9)
        return ABS_JSR;
    if (w == 0x4EF9)
        return ABS_JMP;
    // Covers LEA abs.L into any address register.
    if ((w & 0xF1FF) == 0x41F9)
        return ABS_LEA;
    if (w == 0x2279 || w == 0x2039 || w == 0x2079)
        return ABS_MOVE;
    return ABS_NONE;
}

bool InferRawBinaryLoadAddress(const uint8_t *buf, uint32_t len, uint32_t *addr)
{
    if (!buf || len <= 15)
        return false;

    // Word offsets (of the first 2 KB) that hold one of those instructions.
    uint8_t marked[0x400] = {};
    // One flag per even offset in the first $800 bytes; each offset needs 8 readable bytes so that
    // the operand after the opcode is in range.
    for (uint32_t off = 0; off + 8 <= len && off < 0x800; off += 2)
        if (AbsLongKind(GetBE16(buf + off)) != ABS_NONE)
            marked[off >> 1] = 1;

    static const uint8_t videoInit[10] = {0x23, 0xFC, 0x00, 0x07, 0x00, 0x07, 0x00, 0xF0, 0x21, 0x0C};
    // A file opening with exactly this 10-byte sequence needs only 2 hits; any other file needs 8.
    const uint32_t threshold = (len >= 10 && memcmp(buf, videoInit, 10) == 0) ? 2 : 8;

    uint32_t hits[5] = {}, strong[5] = {}, hw[5] = {};
    for (int c = 0; c < 5; c++) {
        const uint64_t base = candidates[c];
        for (uint32_t off = 0; off + 8 <= len && off < 0x800; off += 2) {
            AbsKind kind = AbsLongKind(GetBE16(buf + off));
            if (kind == ABS_NONE)
                continue;
            const uint64_t target = GetBE32(buf + off + 2);
            // The operand is turned into a file offset under this base, and targets outside [base,
            // base + len) do not count. For example, base $4000, target $4100 and len $1000 give
            // offset $100.
            if (target < base || target - base >= len)
                continue;
            const uint32_t r = (uint32_t)(target - base);
            hits[c]++;
            // A jump or call to an even offset is strong when it lands on offset 0 or right after
            // an RTS, RTE or RTR. A JMP is also strong when it lands on another marked instruction
            // in the first 2 KB other than itself.
            if ((kind == ABS_JSR || kind == ABS_JMP) && (r & 1) == 0) {
                bool isStrong = r == 0;
                if (!isStrong && r >= 2) {
                    uint16_t before = GetBE16(buf + r - 2);
                    isStrong = before == 0x4E75 || before == 0x4E73 || before == 0x4E77;  // RTS, RTE, RTR
                }
                if (!isStrong && kind == ABS_JMP && r <= 0x7FF && r != off && marked[r >> 1])
                    isStrong = true;
                if (isStrong)
                    strong[c]++;
            } else if (kind == ABS_LEA && (r & 1) == 0 && (uint64_t)r + 4 <= len) {
                uint32_t v = GetBE32(buf + r);
                if (v >= 0xF00000 && v <= 0xF1FFFF)  // a table of hardware registers
                    hw[c]++;
            }
        }
    }

    // best has the most hits, with ties going to more hw and then to the earlier candidate.
    // qualified is chosen among candidates with at least threshold hits and one strong target: it
    // has the most strong targets, with ties going to more hits. For example, with threshold 8,
    // hits {3,9,10,0,0} and strong {0,2,0,0,0}, best is $4000, qualified is $20000, and $20000 is
    // returned.
    int best = 0, qualified = -1;
    for (int c = 1; c < 5; c++)
        if (hits[c] > hits[best] || (hits[c] == hits[best] && hw[c] > hw[best]))
            best = c;
    for (int c = 0; c < 5; c++) {
        if (hits[c] < threshold || strong[c] == 0)
            continue;
        if (qualified < 0 || strong[c] > strong[qualified] || (strong[c] == strong[qualified] && hits[c] > hits[qualified]))
            qualified = c;
    }
    // If even the best base lacks enough hits there is no answer; addr may be null when only a yes
    // or no is wanted.
    if (hits[best] < threshold)
        return false;
    if (addr)
        *addr = candidates[qualified >= 0 ? qualified : best];
    return true;
}

// ---------------------------------------------------------------------------
// Classification

uint32_t ParseFileType(const uint8_t *buf, uint32_t len)
{
    if (!buf || len == 0)
        return CONTENT_NONE;

    // $601B is ABS at any length. $601A is JAG when tagged at $1C. Otherwise it is PRG only if
    // text is non-zero and within the file, data and symbols are each within it, bss is at most 2
    // MB, and header plus text, data and symbols fit. Any failed check means raw $601A. Other
    // $60xx words fall through to the size tests.
    if (buf[0] == 0x60 && len >= 2) {
        if (buf[1] == 0x1B)
            return CONTENT_ABS;
        if (buf[1] == 0x1A) {
            if (len >= 0x1F && buf[0x1C] == 'J' && buf[0x1D] == 'A' && buf[0x1E] == 'G')
                return CONTENT_JAG;
            if (len < 30)
                return CONTENT_601A_RAW;
            const uint64_t text = GetBE32(buf + 0x02), data = GetBE32(buf + 0x06);
            const uint64_t bss = GetBE32(buf + 0x0A), syms = GetBE32(buf + 0x0E);
            if (text == 0 || text > len)
                return CONTENT_601A_RAW;
            if (len < (data > syms ? data : syms))
                return CONTENT_601A_RAW;
            if (bss > 0x200000)
                return CONTENT_601A_RAW;
            if (len < text + data + syms + 0x1C)
                return CONTENT_601A_RAW;
            return CONTENT_PRG;
        }
    } else if (len >= 2 && buf[0] == 0x01 && buf[1] == 0x50) {
        return CONTENT_COFF;
    }

    uint32_t addr;
    // Whole-megabyte files are always cartridges; inference picks the headerless kind only when it
    // settles on $802000.
    if (len % ONE_MB == 0) {
        if (GetBE32(buf + 0x400) == CART_HEADER_MARKER)
            return CONTENT_CART;
        if (InferRawBinaryLoadAddress(buf, len, &addr))
            return addr == HEADERLESS_BASE ? CONTENT_HEADERLESS_CART : CONTENT_CART;
        return CONTENT_CART;
    }
    if (len == 0x20000)
        return CONTENT_CART;
    if (len >= 0x408) {
        if (GetBE32(buf + 0x400) == CART_HEADER_MARKER)
            return CONTENT_CART;
        // For example, $FE000 bytes plus $2000 is $100000, so the file is treated as the rest of a
        // 1 MB image from $802000.
        if (((uint64_t)len + 0x2000) % ONE_MB == 0)  // 8 KB short of whole megabytes
            return CONTENT_HEADERLESS_CART;
    } else if (len <= 5) {
        return CONTENT_NONE;
    }

    // Code that reads long words from just past $802000 is a headerless image.
    uint32_t near = 0;
    // Scans the first 64 bytes for MOVE.L abs.L,Dn or MOVEA.L abs.L,An reading from $802000 up to
    // 256 bytes past it, never beyond the file's length. Two or more such reads mark a headerless
    // image.
    const uint64_t limit = HEADERLESS_BASE + (len < 256 ? len : 256);
    for (uint32_t off = 0; off <= 0x3E && off + 8 <= len; off += 2) {
        if ((GetBE16(buf + off) & 0xF1BF) != 0x2039)
            continue;
        uint32_t operand = GetBE32(buf + off + 2);
        if (operand > 0x801FFF && operand < limit)
            near++;
    }
    if (near > 1)
        return CONTENT_HEADERLESS_CART;

    // The remaining order is: inference; then, for sizes $408-$FFFFF, a first byte of $F6-$FE
    // means a cartridge; then an entry-like first word means a raw program; any other file of that
    // size is a cartridge.
    if (len <= 15)
        return CONTENT_NONE;
    if (InferRawBinaryLoadAddress(buf, len, &addr))
        return CONTENT_RAW_PROGRAM;
    if (len < 0x408 || len > 0xFFFFF)
        return CONTENT_NONE;
    if (buf[0] >= 0xF6 && buf[0] <= 0xFE)
        return CONTENT_CART;
    if (Is68KEntryWord(GetBE16(buf)))
        return CONTENT_RAW_PROGRAM;
    return CONTENT_CART;
}

bool JaguarIsHeaderlessCartridge(const uint8_t *buf, uint32_t len)
{
    if (!buf || len < 0x408 || len > 0x1000000 || DetectPrependedHeaderSize(buf, len) != 0)
        return false;
    uint32_t type = ParseFileType(buf, len);
    // A headerless image qualifies only if it fits between $802000 and the window end, which is
    // $5FDF00 bytes.
    return type == CONTENT_CART || (type == CONTENT_HEADERLESS_CART && len <= CART_WINDOW_END - HEADERLESS_BASE);
}

bool JaguarCartNeedsBIOS(const uint8_t *buf, uint32_t len)
{
    if (!buf || len <= 1)
        return false;
    // Executables start on their own; files of $603 bytes or less always need the boot ROM.
    if ((buf[0] == 0x60 && (buf[1] == 0x1A || buf[1] == 0x1B)) || (buf[0] == 0x01 && buf[1] == 0x50))
        return false;
    if (len <= 0x603)
        return true;

    const uint8_t *p = buf;
    uint32_t l = len;
    bool checkErased = true;
    // Whole-megabyte files skip the erase test. With the marker at $600, 512 bytes are stripped
    // when the rest is whole megabytes (no erase test), or when the rest is under 1 MB without a
    // marker at $400 (erase test on the rest). A rest over 1 MB that is not whole megabytes is
    // kept as is, without the erase test.
    if (len % ONE_MB == 0) {
        checkErased = false;
    } else if (GetBE32(buf + 0x600) == CART_HEADER_MARKER) {
        if ((len - 512) % ONE_MB == 0) {
            p = buf + 512;
            l = len - 512;
            checkErased = false;
        } else if (len - 512 > 0xFFFFF) {
            checkErased = false;
        } else if (GetBE32(buf + 0x400) != CART_HEADER_MARKER) {
            p = buf + 512;
            l = len - 512;
        }
    }

    // Images of up to $2001 bytes lack a full word at $2000. An image of $2100 to $FFFFF bytes
    // whose 256 bytes from $2000 are all $FF has no code there. Both need the boot ROM.
    if (checkErased) {
        if (l <= 0x2001)
            return true;
        if (l >= 0x2100 && l <= 0xFFFFF) {
            bool erased = true;
            for (uint32_t i = 0; i < 256 && erased; i++)
                erased = p[0x2000 + i] == 0xFF;
            if (erased)
                return true;
        }
    }

    // A zero or entry-like word at $2000 can be entered directly; otherwise the boot ROM is needed
    // only when the first byte is $F7-$FE.
    uint16_t w = GetBE16(p + 0x2000);
    if (w == 0 || Is68KEntryWord(w))
        return false;
    return p[0] >= 0xF7 && p[0] <= 0xFE;
}
