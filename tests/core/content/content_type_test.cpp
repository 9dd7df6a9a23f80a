// Classification of content bytes: prepended headers, content types, the
// load address of headerless code, and whether a cartridge needs the boot ROM.
#include "content/file.h"

#include "tests/support/content_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace content_test;

namespace {


// The opcode words the tests write; ins() follows each with a 32-bit absolute operand, so every
// instruction built with it is six bytes long.
enum : uint16_t
{
    OP_JSR = 0x4EB9,
    OP_JMP = 0x4EF9,
    OP_LEA_A0 = 0x41F9,
    OP_LEA_A3 = 0x47F9,
    OP_MOVEA_A1 = 0x2279,
    OP_MOVE_D0 = 0x2039,
    OP_MOVE_D3 = 0x2639,  // MOVE.L abs.L,D3: same pattern as D0 under the mask of the header scan
    OP_RTS = 0x4E75,
};

// Headerless code: instructions with an absolute long operand from offset 0,
// routines and tables from $100.
struct Code
{
    // The image bytes, zero-filled, so any offset that no builder writes reads as zero.
    std::vector<uint8_t> b;
    // Write cursor for ins(), starting at offset 0 and moving 6 bytes per instruction; some tests
    // set it directly to place instructions further in.
    size_t next = 0;
    explicit Code(size_t len = 0x200) : b(len, 0) {}
    // Writes the opcode at next and the big-endian operand right after it, then advances next;
    // chaining calls lays instructions back to back.
    Code &ins(uint16_t op, uint32_t operand)
    {
        PutBE16(b, next, op);
        PutBE32(b, next + 2, operand);
        next += 6;
        return *this;
    }
    // Writes at a fixed offset and leaves next alone, so it can place routine bodies and tables
    // away from the instruction stream.
    Code &word(size_t at, uint16_t w)
    {
        PutBE16(b, at, w);
        return *this;
    }
    Code &lng(size_t at, uint32_t v)
    {
        PutBE32(b, at, v);
        return *this;
    }
    // n calls of routines that each follow an RTS, for code placed at base.
    Code &calls(uint32_t base, int n, uint16_t op = OP_JSR, uint32_t first = 0x100)
    {
        // Routine k sits at first + 8k, so with base 0x4000 and k = 1 the routine is at $108, an
        // RTS goes at $106, and the JSR operand is $4108.
        for (int k = 0; k < n; k++) {
            uint32_t r = first + 8 * k;
            // The RTS just before each target is what makes the target look like a routine start,
            // which the expected results treat as a strong hit.
            word(r - 2, OP_RTS);
            ins(op, base + r);
        }
        return *this;
    }
    // n reads of distinct longs in the program, for code placed at base.
    Code &reads(uint32_t base, int n, uint16_t op = OP_MOVE_D0)
    {
        // Targets run $180, $184, … in the image, and nothing marks them as routines, so these
        // give plain hits and never strong ones; up to 32 reads stay inside the default $200
        // bytes.
        for (int k = 0; k < n; k++)
            ins(op, base + 0x180 + 4 * k);
        return *this;
    }
};

// ---------------------------------------------------------------------------

TEST(ContentTypes, EntryWords)
{
    // Entry words Is68KEntryWord accepts.
    const uint16_t entry[] = {0x46FC, 0x4E71, 0x23FC, 0x33FC, 0x2E7C, 0x7000, 0x70FF, 0x6000, 0x60FE, 0x6100, 0x6700,
                              0x41F8, 0x41F9, 0x4FF9, 0x4EF8, 0x4EF9, 0x4EB8, 0x4EB9};
    // Rejected words, several one bit or one step away from an accepted one: $23FD, $46FD, $41FA
    // and $4EBA sit next to $23FC, $46FC, $41F9 and $4EB9.
    const uint16_t other[] = {0x0000, 0xFFFF, 0x4E75, 0x7200, 0x2039, 0x41FA, 0x4ED0, 0x4EBA, 0x5000, 0x23FD, 0x46FD};
    for (uint16_t w : entry)
        EXPECT_TRUE(Is68KEntryWord(w)) << std::hex << w;
    for (uint16_t w : other)
        EXPECT_FALSE(Is68KEntryWord(w)) << std::hex << w;
}

// One image for DetectPrependedHeaderSize: its length, whether the cartridge marker is placed at
// $600 (where it sits behind a 512-byte header) and/or at $400, and the header size expected.
struct HeaderCase
{
    const char *name;
    uint32_t len;
    bool markerAt600;
    bool markerAt400;
    uint32_t expected;
};

TEST(ContentTypes, DetectPrependedHeaderSize)
{
    // Only whole-megabyte-plus-512 images and small images are stripped. For small images a marker
    // at $400 vetoes the strip, but for 2 MB + 512 it does not.
    const HeaderCase cases[] = {
        {"2 MB + 512 with the marker at $600", 2 * MB + 512, true, false, 512},
        {"the same, marker also at $400", 2 * MB + 512, true, true, 512},
        {"2 MB + 512 without the marker", 2 * MB + 512, false, false, 0},
        {"whole megabytes are never stripped", 2 * MB, true, false, 0},
        {"small image with a header", 0x80000 + 512, true, false, 512},
        {"small image whose own header is at $400", 0x80000 + 512, true, true, 0},
        {"1.5 MB + 512 is not stripped", MB + MB / 2 + 512, true, false, 0},
        {"shortest strippable", 0x604, true, false, 512},
        {"too short", 0x603, false, false, 0},
    };
    for (const HeaderCase &c : cases) {
        // The filler $11 keeps every byte other than a placed marker from matching anything.
        std::vector<uint8_t> b(c.len, 0x11);
        // The guard keeps the write in bounds for the $603-byte case, which cannot hold four bytes
        // at $600.
        if (c.markerAt600 && c.len >= 0x604)
            PutBE32(b, 0x600, CART_HEADER_MARKER);
        if (c.markerAt400)
            PutBE32(b, 0x400, CART_HEADER_MARKER);
        EXPECT_EQ(DetectPrependedHeaderSize(b.data(), c.len), c.expected) << c.name;
    }
    // A marker that fits, but at $5FF rather than $600, must not be taken as a header in an image
    // too short for one at $600.
    std::vector<uint8_t> b(0x603, 0);
    PutBE32(b, 0x5FF, CART_HEADER_MARKER);
    EXPECT_EQ(DetectPrependedHeaderSize(b.data(), 0x603), 0u);
    // Null data gives 0 even with a length that would otherwise be stripped.
    EXPECT_EQ(DetectPrependedHeaderSize(nullptr, 2 * MB + 512), 0u);
}

// ---------------------------------------------------------------------------

struct InferCase
{
    // Fields: name is the label printed on failure, and make builds the image. found and addr are
    // the expected result of InferRawBinaryLoadAddress.
    const char *name;
    std::function<std::vector<uint8_t>()> make;
    bool found;
    uint32_t addr;
};

TEST(ContentTypes, InferRawBinaryLoadAddress)
{
    // These cases show the rules. Eight hits are needed, and strong hits come first, then plain
    // hits, then hardware tables. On a full tie the earlier candidate stays.
    const InferCase cases[] = {
        {"eight calls after RTS", [] { return Code().calls(0x4000, 8).b; }, true, 0x4000},
        {"seven hits are too few", [] { return Code().calls(0x4000, 7).b; }, false, 0},
        {"hits without strong ones: most hits", [] { return Code().reads(0x5000, 8).b; }, true, 0x5000},
        {"every instruction kind is a hit",
         [] {
             Code c;
             // Eight instructions of different kinds, all pointing into $5180-$519C, so each
             // counts as one of the eight hits needed for base $5000.
             c.ins(OP_JSR, 0x5180).ins(OP_JMP, 0x5184).ins(OP_LEA_A0, 0x5188).ins(OP_LEA_A3, 0x518C);
             return c.ins(OP_MOVEA_A1, 0x5190).ins(OP_MOVE_D0, 0x5194).ins(0x2079, 0x5198).ins(OP_MOVE_D0, 0x519C).b;
         },
         true, 0x5000},
        {"other registers of MOVE.L are not hits", [] { return Code().reads(0x5000, 7).ins(OP_MOVE_D3, 0x5100).b; }, false, 0},
        {"a strong candidate beats one with more hits",
         [] { return Code().reads(0x4000, 10).calls(0x10000, 8).b; }, true, 0x10000},
        {"equal strong: more hits wins", [] { return Code().calls(0x5000, 8).calls(0x10000, 8).reads(0x10000, 1).b; }, true,
         0x10000},
        {"equal strong and hits: the earlier stays", [] { return Code().calls(0x5000, 8).calls(0x10000, 8).b; }, true, 0x5000},
        {"more strong wins over more hits",
         [] {
             Code c;
             c.calls(0x5000, 8);             // strong 8
             c.reads(0x10000, 4).calls(0x10000, 5);  // 9 hits, strong 5
             return c.b;
         },
         true, 0x5000},
        {"hardware tables break a tie of hits",
         [] {
             Code c;
             // Base $4000 gets 8 plain hits from reads at $180-$19C, which do not overlap the
             // tables at $1C0.
             c.reads(0x4000, 8);
             for (int k = 0; k < 8; k++)
                 c.lng(0x1C0 + 4 * k, 0xF02100 + 4 * k).ins(OP_LEA_A0, 0x5000 + 0x1C0 + 4 * k);
             return c.b;
         },
         true, 0x5000},
        {"a later candidate needs more hardware tables, not as many",
         [] {
             Code c;
             for (int k = 0; k < 8; k++)
                 c.lng(0x1C0 + 4 * k, 0xF1FFFC).ins(OP_LEA_A0, 0x4000 + 0x1C0 + 4 * k);
             for (int k = 0; k < 8; k++)
                 c.ins(OP_LEA_A0, 0x5000 + 0x1C0 + 4 * k);
             return c.b;
         },
         true, 0x4000},
        {"a table outside $F00000-$F1FFFF is no hardware table",
         [] {
             Code c;
             c.reads(0x4000, 8);
             for (int k = 0; k < 8; k++)
                 c.lng(0x1C0 + 4 * k, 0xF20000).ins(OP_LEA_A0, 0x5000 + 0x1C0 + 4 * k);
             return c.b;
         },
         true, 0x4000},
        {"a call of the program start is strong",
         [] { return Code().ins(OP_JSR, 0x4000).reads(0x4000, 7).reads(0x5000, 9).b; }, true, 0x4000},
        {"a call of an odd address is not strong",
         [] { return Code().word(0x100, OP_RTS).ins(OP_JSR, 0x4103).reads(0x4000, 7).reads(0x5000, 9).b; }, true, 0x5000},
        {"a jump to a marked instruction is strong",
         [] {
             Code c;
             c.reads(0x4000, 7);            // offsets 0..$24
             c.ins(OP_JMP, 0x4000 + 6);     // jumps to the second read
             return c.reads(0x5000, 9).b;
         },
         true, 0x4000},
        {"a call of a marked instruction is not strong",
         [] { return Code().reads(0x4000, 7).ins(OP_JSR, 0x4000 + 6).reads(0x5000, 9).b; }, true, 0x5000},
        {"a jump to itself is not strong",
         [] { return Code().reads(0x4000, 7).ins(OP_JMP, 0x4000 + 7 * 6).reads(0x5000, 9).b; }, true, 0x5000},
        {"the video set-up start lowers the threshold to two",
         [] {
             Code c;
             // The first ten bytes form the video set-up pattern the threshold rule looks for;
             // next moves past them so the calls do not overwrite the pattern.
             c.ins(0x23FC, 0x00070007).word(6, 0x00F0).word(8, 0x210C).next = 10;
             return c.calls(0x20000, 2).b;
         },
         true, 0x20000},
        {"two calls without the video set-up are too few", [] { return Code().calls(0x20000, 2).b; }, false, 0},
        {"only the first 2 KB are scanned",
         [] {
             // In a $1000-byte image, instructions start at $800 and routines at $900, all outside
             // the scanned first $800 bytes.
             Code c(0x1000);
             c.next = 0x800;
             return c.calls(0x4000, 8, OP_JSR, 0x900).b;
         },
         false, 0},
        {"targets past the content are not hits",
         [] { return Code().calls(0x4000, 7).ins(OP_JSR, 0x4000 + 0x200).b; }, false, 0},
        {"cartridge space", [] { return Code().calls(0x802000, 8).b; }, true, 0x802000},
    };
    for (const InferCase &c : cases) {
        std::vector<uint8_t> b = c.make();
        // The sentinel shows whether the function wrote addr; a failed search must leave it
        // unchanged.
        uint32_t addr = 0xDEADBEEF;
        bool found = InferRawBinaryLoadAddress(b.data(), (uint32_t)b.size(), &addr);
        EXPECT_EQ(found, c.found) << c.name;
        // The address is compared only when both sides agree it was found, so a wrong found flag
        // reports one failure, not two.
        if (c.found && found) {
            EXPECT_EQ(addr, c.addr) << c.name;
        }
        if (!c.found) {
            EXPECT_EQ(addr, 0xDEADBEEFu) << c.name;
        }
    }
    // A 15-byte image is refused. addr stays uninitialised because only the return value is
    // checked.
    std::vector<uint8_t> tiny = Code(15).b;
    uint32_t addr;
    EXPECT_FALSE(InferRawBinaryLoadAddress(tiny.data(), 15, &addr));
}

// ---------------------------------------------------------------------------

struct TypeCase
{
    const char *name;
    std::function<std::vector<uint8_t>()> make;
    uint32_t type;
};

// Zero-filled image of len bytes with its first two bytes set; a one-byte image keeps only b0.
std::vector<uint8_t> Head(uint32_t len, uint8_t b0, uint8_t b1)
{
    std::vector<uint8_t> b(len, 0);
    b[0] = b0;
    if (len > 1)
        b[1] = b1;
    return b;
}

// $601A header with text, data, BSS and symbol sizes as big-endian longs at 2, 6, $A and $E. The
// cases below imply a $1C-byte header: text + data + symbols must fit in len − $1C, while BSS is
// not counted in the length.
std::vector<uint8_t> Prg(uint32_t len, uint32_t text, uint32_t data, uint32_t bss, uint32_t syms)
{
    std::vector<uint8_t> b = Head(len, 0x60, 0x1A);
    PutBE32(b, 0x02, text);
    PutBE32(b, 0x06, data);
    PutBE32(b, 0x0A, bss);
    PutBE32(b, 0x0E, syms);
    return b;
}

// Zero image with the cartridge marker at $400; len must be at least $404.
std::vector<uint8_t> Marked(uint32_t len)
{
    std::vector<uint8_t> b(len, 0);
    PutBE32(b, 0x400, CART_HEADER_MARKER);
    return b;
}

TEST(ContentTypes, ParseFileType)
{
    // Executable magic is tested first. PRG needs text > 0, BSS ≤ 2 MB and $1C + text + data +
    // symbols ≤ len without wrap-around, otherwise $601A stays raw. Size, marker and load-address
    // rules then decide between cartridge, headerless cartridge, raw program and none.
    const TypeCase cases[] = {
        {"ABS", [] { return Head(0x40, 0x60, 0x1B); }, CONTENT_ABS},
        {"ABS header alone", [] { return Head(2, 0x60, 0x1B); }, CONTENT_ABS},
        {"COFF", [] { return Head(0x100, 0x01, 0x50); }, CONTENT_COFF},
        {"JAG tag",
         [] {
             auto b = Head(0x40, 0x60, 0x1A);
             b[0x1C] = 'J', b[0x1D] = 'A', b[0x1E] = 'G';
             return b;
         },
         CONTENT_JAG},
        {"JAG tag needs $1F bytes",
         [] {
             // A $1E-byte image ends before the third tag byte at $1E, so it falls back to raw.
             auto b = Head(0x1E, 0x60, 0x1A);
             b[0x1C] = 'J', b[0x1D] = 'A';
             return b;
         },
         CONTENT_601A_RAW},
        {"$601A shorter than 30", [] { return Head(29, 0x60, 0x1A); }, CONTENT_601A_RAW},
        {"$601A alone", [] { return Head(2, 0x60, 0x1A); }, CONTENT_601A_RAW},
        {"PRG", [] { return Prg(0x100, 0x40, 0x10, 0x1000, 0x20); }, CONTENT_PRG},
        {"PRG filling the content exactly", [] { return Prg(0x1C + 0x70, 0x40, 0x10, 0, 0x20); }, CONTENT_PRG},
        {"PRG one byte short", [] { return Prg(0x1C + 0x6F, 0x40, 0x10, 0, 0x20); }, CONTENT_601A_RAW},
        {"PRG without text", [] { return Prg(0x100, 0, 0x10, 0, 0); }, CONTENT_601A_RAW},
        {"PRG text larger than the content", [] { return Prg(0x100, 0x101, 0, 0, 0); }, CONTENT_601A_RAW},
        {"PRG data larger than the content", [] { return Prg(0x100, 0x10, 0x101, 0, 0); }, CONTENT_601A_RAW},
        {"PRG symbols larger than the content", [] { return Prg(0x100, 0x10, 0, 0, 0xFFFFFFF0); }, CONTENT_601A_RAW},
        {"PRG BSS above 2 MB", [] { return Prg(0x100, 0x10, 0, 0x200001, 0); }, CONTENT_601A_RAW},
        {"PRG BSS of exactly 2 MB", [] { return Prg(0x100, 0x10, 0, 0x200000, 0); }, CONTENT_PRG},
        {"PRG sizes that add up past the content", [] { return Prg(0x100, 0x100, 0x100, 0, 0x100); }, CONTENT_601A_RAW},
        {"one byte", [] { return Head(1, 0x60, 0); }, CONTENT_NONE},
        {"five bytes", [] { return Head(5, 0x12, 0x34); }, CONTENT_NONE},
        {"$60 then another byte goes on with the size rules", [] { return Head(5, 0x60, 0x00); }, CONTENT_NONE},
        {"1 MB with the marker", [] { return Marked(MB); }, CONTENT_CART},
        {"1 MB of zeros", [] { return std::vector<uint8_t>(MB, 0); }, CONTENT_CART},
        {"1 MB of code for $802000",
         [] {
             Code c(MB);
             // Same size as the plain 1 MB cases; only an inferred load address in cartridge space
             // turns it into a headerless cartridge.
             return c.calls(0x802000, 8).b;
         },
         CONTENT_HEADERLESS_CART},
        {"1 MB of code for $4000", [] { return Code(MB).calls(0x4000, 8).b; }, CONTENT_CART},
        {"128 KB", [] { return Code(0x20000).calls(0x4000, 8).b; }, CONTENT_CART},
        {"$FE000 without the marker", [] { return std::vector<uint8_t>(0xFE000, 0); }, CONTENT_HEADERLESS_CART},
        {"$FE000 with the marker", [] { return Marked(0xFE000); }, CONTENT_CART},
        {"6 MB less 8 KB", [] { return std::vector<uint8_t>(6 * MB - 0x2000, 0); }, CONTENT_HEADERLESS_CART},
        {"$408 bytes with the marker", [] { return Marked(0x408); }, CONTENT_CART},
        {"two reads just past $802000",
         [] { return Code(0x40).ins(OP_MOVE_D0, 0x802010).ins(0x2079, 0x802030).b; }, CONTENT_HEADERLESS_CART},
        {"the reads may use any register", [] { return Code(0x40).ins(0x2239, 0x802010).ins(0x2679, 0x802030).b; },
         CONTENT_HEADERLESS_CART},
        {"one read just past $802000 is not enough", [] { return Code(0x40).ins(OP_MOVE_D0, 0x802010).b; }, CONTENT_NONE},
        {"reads beyond the content do not count",
         [] { return Code(0x40).ins(OP_MOVE_D0, 0x802010).ins(OP_MOVE_D0, 0x802040).b; }, CONTENT_NONE},
        {"reads below $802000 do not count", [] { return Code(0x40).ins(OP_MOVE_D0, 0x801FFF).ins(OP_MOVE_D0, 0x802000).b; },
         CONTENT_NONE},
        {"reads of $802000 count", [] { return Code(0x40).ins(OP_MOVE_D0, 0x802000).ins(OP_MOVE_D0, 0x80203F).b; },
         CONTENT_HEADERLESS_CART},
        {"reads are only looked for in the first $40 bytes",
         [] {
             // next = $3A puts the first read at $3A-$3F and the second at $40, outside the
             // scanned first $40 bytes, so too few reads are found.
             Code c(0x100);
             c.next = 0x3A;
             return c.ins(OP_MOVE_D0, 0x802010).ins(OP_MOVE_D0, 0x802020).b;
         },
         CONTENT_NONE},
        {"6 to 15 bytes", [] { return Code(15).b; }, CONTENT_NONE},
        {"small headerless program", [] { return Code().calls(0x4000, 8).b; }, CONTENT_RAW_PROGRAM},
        {"$500 bytes starting with an entry word", [] { return Code(0x500).word(0, 0x46FC).b; }, CONTENT_RAW_PROGRAM},
        {"$500 bytes starting with $F7", [] { return Code(0x500).word(0, 0xF746).b; }, CONTENT_CART},
        {"$500 bytes of anything else", [] { return Code(0x500).word(0, 0x1234).b; }, CONTENT_CART},
        {"$407 bytes of anything else", [] { return Code(0x407).word(0, 0x1234).b; }, CONTENT_NONE},
        {"just over 1 MB", [] { return Code(MB + 0x10).word(0, 0x46FC).b; }, CONTENT_NONE},
    };
    for (const TypeCase &c : cases) {
        std::vector<uint8_t> b = c.make();
        EXPECT_EQ(ParseFileType(b.data(), (uint32_t)b.size()), c.type) << c.name;
    }
    // Null data with zero length gives no type.
    EXPECT_EQ(ParseFileType(nullptr, 0), (uint32_t)CONTENT_NONE);
}

TEST(ContentTypes, IsHeaderlessCartridge)
{
    // Expected JaguarIsHeaderlessCartridge results: 16 MB is the largest accepted size, and a
    // strippable prepended header, executables, headerless programs and images shorter than the
    // marker need are refused.
    const struct
    {
        const char *name;
        std::function<std::vector<uint8_t>()> make;
        bool expected;
    } cases[] = {
        {"1 MB cartridge", [] { return Marked(MB); }, true},
        {"$FE000 headerless", [] { return std::vector<uint8_t>(0xFE000, 0); }, true},
        {"headerless image that overruns the window", [] { return std::vector<uint8_t>(6 * MB - 0x2000, 0); }, false},
        {"prepended header",
         [] {
             std::vector<uint8_t> b(2 * MB + 512, 0);
             PutBE32(b, 0x600, CART_HEADER_MARKER);
             return b;
         },
         false},
        {"16 MB", [] { return Marked(16 * MB); }, true},
        {"over 16 MB", [] { return Marked(17 * MB); }, false},
        {"too short", [] { return Code(0x407).word(0, 0xF700).b; }, false},
        {"executable", [] { return Head(0x1000, 0x60, 0x1B); }, false},
        {"headerless program", [] { return Code(0x500).word(0, 0x46FC).b; }, false},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> b = c.make();
        EXPECT_EQ(JaguarIsHeaderlessCartridge(b.data(), (uint32_t)b.size()), c.expected) << c.name;
    }
}

TEST(ContentTypes, CartNeedsBIOS)
{
    // Image with the given first byte and word at $2000, marker at $400.
    auto cart = [](uint32_t len, uint8_t first, uint16_t w2000) {
        std::vector<uint8_t> b(len, 0);
        b[0] = first;
        PutBE32(b, 0x400, CART_HEADER_MARKER);
        PutBE16(b, 0x2000, w2000);
        return b;
    };
    // The same behind a 512-byte header whose own bytes would say the opposite.
    auto headered = [&](uint32_t len, uint8_t first, uint16_t w2000) {
        std::vector<uint8_t> img = cart(len, first, w2000);
        std::vector<uint8_t> b(512, 0);
        b.insert(b.end(), img.begin(), img.end());
        // The header's own byte 0 and the word at $2000 are set to the opposite verdict, so a
        // result taken from the unstripped bytes would fail the check.
        b[0] = first >= 0xF7 ? 0x00 : 0xF8;
        PutBE16(b, 0x2000, Is68KEntryWord(w2000) ? 0x1234 : 0x46FC);
        return b;
    };
    // Zero image with 256 bytes of $FF starting at at + $2000; at = 512 places the erased run in
    // the image behind a header.
    auto erased = [](uint32_t len, uint32_t at) {
        std::vector<uint8_t> b(len, 0);
        for (uint32_t i = 0; i < 256; i++)
            b[at + 0x2000 + i] = 0xFF;
        return b;
    };
    const struct
    {
        const char *name;
        std::function<std::vector<uint8_t>()> make;
        bool expected;
    } cases[] = {
        {"one byte", [] { return std::vector<uint8_t>(1, 0xF8); }, false},
        {"ABS", [] { return Head(0x100, 0x60, 0x1B); }, false},
        {"$601A", [] { return Head(0x100, 0x60, 0x1A); }, false},
        {"COFF", [] { return Head(0x100, 0x01, 0x50); }, false},
        {"$603 bytes", [] { return std::vector<uint8_t>(0x603, 0); }, true},
        {"1 MB entering with MOVE #,SR", [&] { return cart(MB, 0xF8, 0x46FC); }, false},
        {"1 MB with zero at $2000", [&] { return cart(MB, 0xF8, 0x0000); }, false},
        {"1 MB encrypted ($F8, no code at $2000)", [&] { return cart(MB, 0xF8, 0x1234); }, true},
        {"1 MB starting $F7", [&] { return cart(MB, 0xF7, 0x1234); }, true},
        {"1 MB starting $FE", [&] { return cart(MB, 0xFE, 0x1234); }, true},
        {"1 MB starting $FF", [&] { return cart(MB, 0xFF, 0x1234); }, false},
        {"1 MB starting $00", [&] { return cart(MB, 0x00, 0x1234); }, false},
        {"header + 1 MB encrypted", [&] { return headered(MB, 0xF8, 0x1234); }, true},
        {"header + 1 MB plain", [&] { return headered(MB, 0x00, 0x46FC); }, false},
        {"marker at $600, 1.5 MB: no strip",
         [&] {
             auto b = cart(MB + MB / 2 + 512, 0xF8, 0x1234);
             PutBE32(b, 0x600, CART_HEADER_MARKER);
             return b;
         },
         true},
        {"$2001 bytes", [] { return std::vector<uint8_t>(0x2001, 0); }, true},
        {"$2002 bytes of code", [] { return Code(0x2002).word(0x2000, 0x4E71).b; }, false},
        {"erased code area", [&] { return erased(0x3000, 0); }, true},
        {"nearly erased code area",
         [&] {
             auto b = erased(0x3000, 0);
             // Changing the last of the 256 bytes from $FF is enough to make the area count as
             // code, so every byte must be $FF.
             b[0x20FF] = 0xFE;
             return b;
         },
         false},
        {"erased area of a short image behind a header",
         [&] {
             auto b = erased(0x20000 + 512, 512);
             // The $20000 + 512 image is stripped, so the check reads the erased run at $2000 of
             // the stripped image ($2200 in the file).
             PutBE32(b, 0x600, CART_HEADER_MARKER);
             return b;
         },
         true},
        {"erased area of an image of 1 MB and more is not checked",
         [&] {
             auto b = erased(MB + 0x10, 0);
             PutBE32(b, 0x600, CART_HEADER_MARKER);
             return b;
         },
         false},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> b = c.make();
        EXPECT_EQ(JaguarCartNeedsBIOS(b.data(), (uint32_t)b.size()), c.expected) << c.name;
    }
    // Null data never needs the BIOS, whatever length is passed.
    EXPECT_FALSE(JaguarCartNeedsBIOS(nullptr, 100));
}

}  // namespace
