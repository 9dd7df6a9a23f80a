// Loading content into the machine's memory: cartridge images with mirroring
// and entry points, headerless images, the executable formats, messages about
// known dumps, and refusal of content that would not fit.
#include "machine/eeprom.h"
#include "content/file.h"
#include "cartridges/jaggd.h"
#include "machine/jaguar.h"

#include "common/byteorder.h"
#include "tests/support/content_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string.h>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

using namespace content_test;

namespace {

// Used as a byte count, so a copy that starts at $800000 and runs WINDOW bytes stops just before
// $DFFF00.
const uint32_t WINDOW = 0x5FFF00;  // cartridge window, $800000-$DFFEFF
const uint8_t FILL = 0xA5;          // memory before each load

// Multiplies the offset by an odd constant and keeps the top byte, so neighbouring offsets get
// unrelated bytes and a copy placed at the wrong offset shows up as mismatches. For example,
// offset 0 gives 0 and offset 1 gives $9E.
uint8_t LoaderPattern(uint32_t i) { return (uint8_t)((i * 2654435761u) >> 24); }

// Reads a big-endian long from the emulated address space at the given address. There is no range
// check, so callers pass addresses inside jagMemSpace.
uint32_t GetBE32Mem(uint32_t addr) { return GetBE32(jagMemSpace + addr); }

// Header fields are only written where the content has room for them.
void PutField(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    // This lets the builders make images too short for their own header. For example, Jag(0x29, 2,
    // ...) keeps the load field at $22, since $26 <= $29, but drops the length field at $26, since
    // $2A > $29.
    if (at + 4 <= b.size())
        PutBE32(b, at, v);
}

// A cartridge image: position-dependent bytes, the header marker at $400 and
// the entry long at $404.
std::vector<uint8_t> Cart(uint32_t len, uint32_t entry = 0x00802000)
{
    // Every byte comes from LoaderPattern, so a shifted or wrapped copy cannot match by chance.
    std::vector<uint8_t> b(len);
    for (uint32_t i = 0; i < len; i++)
        b[i] = LoaderPattern(i);
    // The entry long ends at $408, so images shorter than that carry no marker and are left as
    // plain pattern bytes.
    if (len >= 0x408) {
        PutBE32(b, 0x400, CART_HEADER_MARKER);
        PutBE32(b, 0x404, entry);
    }
    return b;
}

// Each test starts from memory filled with FILL and from loader globals set to sentinels.
// Table-driven tests call SetUp() again before each case, because the framework runs it only once
// per test.
class ContentLoadTest : public ::testing::Test
{
protected:
    LogCapture log;

    // Can be called more than once in a test. Each call clears the captured log, refills all of
    // memory and puts back the GameDrive mode 1 that the mirroring table treats as the default.
    void SetUp() override
    {
        CapturedLog().clear();
        memset(jagMemSpace, FILL, JAG_MEMSPACE_SIZE);
        // Values no load leaves behind, so every one the loader sets shows.
        jaguarRunAddress = 0xDEAD0000;
        jaguarLoadedRAMStart = 0x11;
        jaguarLoadedRAMEnd = 0x22;
        jaguarCartInserted = 7;
        jaguarROMSize = 0x33;
        jaguarMainROMCRC32 = 0x44;
        // Mode 1 is set before unloading, so a case that switched modes leaves nothing behind for
        // the next one.
        JGDSetMode(1);
        JGDUnload();
    }
    // Leaves the GameDrive state as SetUp expects it, for any test that runs later in the same
    // process.
    void TearDown() override
    {
        JGDUnload();
        JGDSetMode(1);
    }

    bool Load(const std::vector<uint8_t> &b) { return JaguarLoadFile(b.data(), (uint32_t)b.size()); }

    // Number of bytes of [addr, addr + n) that differ from expected(i).
    static uint32_t Mismatches(uint32_t addr, uint32_t n, const std::function<uint8_t(uint32_t)> &expected, uint32_t *first)
    {
        // Counts every differing byte but records only the first address. bad++ == 0 is true only
        // on the first mismatch, and the short-circuit then skips the write when first is null.
        uint32_t bad = 0;
        for (uint32_t i = 0; i < n; i++)
            if (jagMemSpace[addr + i] != expected(i) && bad++ == 0 && first)
                *first = addr + i;
        return bad;
    }
    static void ExpectMemory(uint32_t addr, const uint8_t *src, uint32_t n, const char *what)
    {
        uint32_t first = 0;
        // Fails with the mismatch count and the first differing address in hex, so a shifted copy
        // is easy to locate.
        EXPECT_EQ(Mismatches(addr, n, [&](uint32_t i) { return src[i]; }, &first), 0u) << what << ", first at $" << std::hex << first;
    }
    static void ExpectFill(uint32_t addr, uint32_t n, uint8_t value, const char *what)
    {
        uint32_t first = 0;
        EXPECT_EQ(Mismatches(addr, n, [&](uint32_t) { return value; }, &first), 0u) << what << ", first at $" << std::hex << first;
    }
};

// ---------------------------------------------------------------------------
// Cartridges

TEST_F(ContentLoadTest, PrependedHeaderIsStrippedAndTheImageMirrored)
{
    // A 512-byte block of $5A is placed in front of a 2 MB cartridge image, giving 2097152 + 512 =
    // 2097664 bytes in all.
    std::vector<uint8_t> image = Cart(2 * MB);
    std::vector<uint8_t> content(512, 0x5A);
    content.insert(content.end(), image.begin(), image.end());
    ASSERT_EQ(content.size(), 2097664u);

    ASSERT_TRUE(Load(content)) << DumpLog();
    EXPECT_TRUE(Logged(1, "[CART] skipping a 512-byte header prepended to a 2097152-byte cartridge image\n")) << DumpLog();
    EXPECT_EQ(jaguarROMSize, 2 * MB);
    // The CRC covers only the stripped image, not the 512 bytes that were skipped.
    EXPECT_EQ(jaguarMainROMCRC32, ZlibCrc(image));
    EXPECT_EQ(jaguarCartInserted, 1);
    EXPECT_EQ(jaguarRunAddress, 0x802000u);
    // A cartridge load resets the loaded RAM range to 0..0, replacing the $11/$22 sentinels.
    EXPECT_EQ(jaguarLoadedRAMStart, 0u);
    EXPECT_EQ(jaguarLoadedRAMEnd, 0u);
    // Three copies, the third cut at the end of the window.
    ExpectMemory(0x800000, image.data(), 2 * MB, "first copy");
    ExpectMemory(0xA00000, image.data(), 2 * MB, "second copy");
    // WINDOW - 4 MB = $1FFF00 bytes, so the third copy runs from $C00000 up to $DFFF00.
    ExpectMemory(0xC00000, image.data(), WINDOW - 4 * MB, "third copy");
    // The 256 bytes from $DFFF00 upward must keep the fill, so no mirror copy spills past the
    // window.
    ExpectFill(0xDFFF00, 0x100, FILL, "past the window");
    ExpectFill(0, JAG_RAM_SIZE, FILL, "main RAM");
}

TEST_F(ContentLoadTest, LoadingInitialisesTheEeprom)
{
    // The EEPROM is shut down and zeroed first, so the 1 and the $FFFF words seen afterwards can
    // only come from the load.
    EepromDone();
    memset(eeprom_ram, 0, sizeof eeprom_ram);
    ASSERT_TRUE(Load(Cart(MB)));
    EXPECT_EQ(eeprom_initialized, 1);
    for (uint16_t w : eeprom_ram)
        EXPECT_EQ(w, 0xFFFF);
    // Later loads keep the words.
    eeprom_ram[3] = 0x1234;
    ASSERT_TRUE(Load(Cart(MB)));
    EXPECT_EQ(eeprom_ram[3], 0x1234);
}

// One row of the mirroring table. mirrored means the window holds the image repeated every len
// bytes. Otherwise the image is followed by zeros up to $DFFF00. gameDrive means jgdActive is set
// and jgdROM holds the whole image.
struct MirrorCase
{
    const char *name;
    uint32_t len;
    uint32_t gameDriveMode;
    bool mirrored;
    bool gameDrive;
};

TEST_F(ContentLoadTest, MirroringBySize)
{
    // Only the 1, 2 and 4 MB images are repeated. The 3 MB and 512 KB images are followed by
    // zeros. Under mode 1, 6 MB goes to the GameDrive. Mode 2 sends even 1 MB there, and mode 0
    // keeps 6 MB out of it.
    const MirrorCase cases[] = {
        {"1 MB", MB, 1, true, false},
        {"2 MB", 2 * MB, 1, true, false},
        {"4 MB", 4 * MB, 1, true, false},
        {"3 MB", 3 * MB, 1, false, false},
        {"512 KB", MB / 2, 1, false, false},
        {"6 MB goes to the GameDrive", 6 * MB, 1, false, true},
        {"1 MB taken by a forced GameDrive", MB, 2, false, true},
        {"6 MB with the GameDrive off", 6 * MB, 0, false, false},
    };
    for (const MirrorCase &c : cases) {
        SetUp();
        // The mode is set after SetUp, because SetUp puts it back to 1.
        JGDSetMode(c.gameDriveMode);
        std::vector<uint8_t> image = Cart(c.len);
        ASSERT_TRUE(Load(image)) << c.name;
        EXPECT_EQ(jaguarCartInserted, 1) << c.name;
        EXPECT_EQ(jgdActive, c.gameDrive ? 1 : 0) << c.name;
        uint32_t first = 0;
        uint32_t bad = Mismatches(
            0x800000, WINDOW,
            [&](uint32_t o) -> uint8_t {
                // With mirroring, a 1 MB image at window offset $180000 is expected to hold
                // image[$80000].
                if (c.mirrored)
                    return image[o % c.len];
                // Without mirroring, the rest of the window must be zero rather than FILL, so the
                // loader clears what the image does not cover.
                return o < c.len ? image[o] : 0;
            },
            &first);
        EXPECT_EQ(bad, 0u) << c.name << ", first at $" << std::hex << first;
        ExpectFill(0xDFFF00, 0x100, FILL, c.name);
        if (c.gameDrive) {
            // A GameDrive load also keeps the full image in jgdROM, not just the part the window
            // holds.
            ASSERT_NE(jgdROM, nullptr);
            EXPECT_EQ(memcmp(jgdROM, image.data(), c.len), 0) << c.name;
        }
        JGDUnload();
    }
}

// One row of the entry-point table. entry goes to cart+$404, and word2000 goes to cart+$2000,
// which is loaded at $802000.
struct EntryCase
{
    const char *name;
    uint32_t entry;
    uint16_t word2000;
    uint32_t run;
    const char *info;  // expected INFO line, or none
};

TEST_F(ContentLoadTest, EntryPointFromTheHeader)
{
    // Taken together, the rows accept even addresses in main RAM, in the window up to $DFFEFE, and
    // up to $E1FFFE. An erased $FFFFFFFF enters at $802000 only when $46FC is stored there. Every
    // other value falls back to $800000. The last row shows that a high byte is kept as given.
    const EntryCase cases[] = {
        {"cartridge code", 0x00802000, 0x1234, 0x802000, nullptr},
        {"erased vector, code at $802000", 0xFFFFFFFF, 0x46FC, 0x802000,
         "[CART] cart+$404 is erased ($FFFFFFFF); entering at $802000\n"},
        {"erased vector, no code at $802000", 0xFFFFFFFF, 0x1234, 0x800000,
         "[CART] cart+$404 ($FFFFFFFF) is not a valid execute address; falling back to cart base $800000 as the entry point\n"},
        {"odd address", 0x00802001, 0x46FC, 0x800000,
         "[CART] cart+$404 ($00802001) is not a valid execute address; falling back to cart base $800000 as the entry point\n"},
        {"beyond the boot ROM", 0x00E20000, 0x46FC, 0x800000,
         "[CART] cart+$404 ($00E20000) is not a valid execute address; falling back to cart base $800000 as the entry point\n"},
        {"main RAM", 0x00004000, 0x1234, 0x4000, nullptr},
        {"last word of the window", 0x00DFFEFE, 0x1234, 0xDFFEFE, nullptr},
        {"CD registers", 0x00DFFF00, 0x1234, 0x800000,
         "[CART] cart+$404 ($00DFFF00) is not a valid execute address; falling back to cart base $800000 as the entry point\n"},
        {"boot ROM", 0x00E1FFFE, 0x1234, 0xE1FFFE, nullptr},
        {"high byte kept", 0xFF802000, 0x1234, 0xFF802000, nullptr},
    };
    for (const EntryCase &c : cases) {
        SetUp();
        std::vector<uint8_t> image = Cart(MB, c.entry);
        // Offset $2000 of the image lands at $802000, which is where the erased-vector rows look
        // for code.
        PutBE16(image, 0x2000, c.word2000);
        ASSERT_TRUE(Load(image)) << c.name;
        EXPECT_EQ(jaguarRunAddress, c.run) << c.name;
        // Rows without an INFO line require the log to be empty, so an accepted entry point adds
        // no message.
        if (c.info)
            EXPECT_TRUE(Logged(1, c.info)) << c.name << "\n" << DumpLog();
        else
            EXPECT_TRUE(CapturedLog().empty()) << c.name << "\n" << DumpLog();
    }
}

TEST_F(ContentLoadTest, HeaderlessImageGoesTo802000)
{
    // The pattern is shifted by 7 so that these bytes differ from Cart's at the same offsets.
    std::vector<uint8_t> image(0xFE000);
    for (uint32_t i = 0; i < image.size(); i++)
        image[i] = LoaderPattern(i + 7);
    // Without the marker at $400, the content is treated as a headerless image rather than a
    // cartridge.
    PutBE32(image, 0x400, 0x12345678);  // no marker
    ASSERT_TRUE(Load(image)) << DumpLog();
    EXPECT_EQ(jaguarCartInserted, 0);
    EXPECT_EQ(jaguarRunAddress, 0x802000u);
    EXPECT_EQ(jaguarROMSize, 0xFE000u);
    // The 8 KB in front of $802000 reads as $FF, not as leftover fill.
    ExpectFill(0x800000, 0x2000, 0xFF, "missing first 8 KB");
    // $802000 + $FE000 = $900000, so the image ends exactly at $900000.
    ExpectMemory(0x802000, image.data(), 0xFE000, "image");
    // The long at $10 points to $1000, and the bytes $60 $FE are stored at $1000.
    EXPECT_EQ(GetBE32Mem(0x10), 0x00001000u);
    EXPECT_EQ(jagMemSpace[0x1000], 0x60);
    EXPECT_EQ(jagMemSpace[0x1001], 0xFE);
}

TEST_F(ContentLoadTest, MirrorCartRefillsTheWindow)
{
    ASSERT_TRUE(Load(Cart(2 * MB)));
    // jaguarMainROM is indexed from the window base here, so offsets 2 MB and 4 MB are the second
    // and third copies.
    jaguarMainROM[0x10] = 0x99;  // a byte hook changed the image
    JaguarMirrorCart();
    EXPECT_EQ(jaguarMainROM[2 * MB + 0x10], 0x99);
    EXPECT_EQ(jaguarMainROM[4 * MB + 0x10], 0x99);

    SetUp();
    ASSERT_TRUE(Load(Cart(3 * MB)));
    // For a 3 MB image, nothing is repeated and the byte just after the image is expected to be
    // zero. JaguarMirrorCart therefore clears a byte that was changed there.
    jaguarMainROM[3 * MB + 5] = 0x77;
    JaguarMirrorCart();
    EXPECT_EQ(jaguarMainROM[3 * MB + 5], 0);

    // Content that is not a cartridge image keeps the window as loaded.
    SetUp();
    // 0xFE000 bytes of $42 have no cartridge marker, so they load as a headerless image at
    // $802000.
    ASSERT_TRUE(Load(std::vector<uint8_t>(0xFE000, 0x42)));
    JaguarMirrorCart();
    ExpectFill(0x802000, 0xFE000, 0x42, "headerless image");
}

// ---------------------------------------------------------------------------
// Executables

struct ExeCase
{
    const char *name;
    std::function<std::vector<uint8_t>()> make;
    uint32_t type;
    uint32_t dest;  // where the code lands
    uint32_t src;   // content offset of the code
    uint32_t n;     // bytes copied
    uint32_t run;
    bool ramRange;  // the loaded RAM range is [dest, dest + n)
    bool traps;     // the $10/$1000 trap words are stored
};

// The pattern is offset by 100 from Cart's, and the first two bytes are replaced by the format's
// magic word.
std::vector<uint8_t> Filled(uint32_t len, uint8_t b0, uint8_t b1)
{
    std::vector<uint8_t> b(len);
    for (uint32_t i = 0; i < len; i++)
        b[i] = LoaderPattern(i + 100);
    b[0] = b0;
    b[1] = b1;
    return b;
}

// Format 2 keeps a length long at $26 and its code starts at $2A. Other formats keep an entry long
// at $2A and their code starts at $2E, as the cases below show.
std::vector<uint8_t> Jag(uint32_t len, uint16_t format, uint32_t load, uint32_t lenOrEntry)
{
    std::vector<uint8_t> b = Filled(len, 0x60, 0x1A);
    b[0x1C] = 'J', b[0x1D] = 'A', b[0x1E] = 'G';
    PutBE16(b, 0x20, format);
    PutField(b, 0x22, load);
    PutField(b, format == 2 ? 0x26 : 0x2A, lenOrEntry);
    return b;
}

// Text size is at $02, data size at $06 and the load address at $16. The cases expect text plus
// data to be copied from offset $24.
std::vector<uint8_t> Abs(uint32_t len, uint32_t text, uint32_t data, uint32_t load)
{
    std::vector<uint8_t> b = Filled(len, 0x60, 0x1B);
    PutBE32(b, 0x02, text);
    PutBE32(b, 0x06, data);
    PutBE32(b, 0x16, load);
    return b;
}

// Text and data sizes are at $18 and $1C, the entry at $24 and the text start at $28. The cases
// expect the code to come from offset $A8 and to land at the text start.
std::vector<uint8_t> Coff(uint32_t len, uint32_t text, uint32_t data, uint32_t entry, uint32_t textStart)
{
    std::vector<uint8_t> b = Filled(len, 0x01, 0x50);
    PutBE32(b, 0x18, text);
    PutBE32(b, 0x1C, data);
    PutBE32(b, 0x24, entry);
    PutBE32(b, 0x28, textStart);
    return b;
}

std::vector<uint8_t> Raw601A(uint32_t len, uint32_t load)
{
    std::vector<uint8_t> b = Filled(len, 0x60, 0x1A);
    // Zero sizes here keep ParseFileType from taking the content for a PRG, so it is classed as
    // raw $601A.
    memset(&b[2], 0, 0x10);  // sizes that do not make a PRG
    // The load address is written low byte first, unlike the big-endian fields in the other
    // builders. The cases then copy from offset $20 to the end.
    if (len >= 0x20)
        b[0x1C] = (uint8_t)load, b[0x1D] = (uint8_t)(load >> 8), b[0x1E] = (uint8_t)(load >> 16), b[0x1F] = (uint8_t)(load >> 24);
    return b;
}

// Headerless code of 8 calls to routines after RTS, for code placed at base.
std::vector<uint8_t> RawCode(uint32_t len, uint32_t base)
{
    std::vector<uint8_t> b(len, 0);
    for (int k = 0; k < 8; k++) {
        // Call k sits at offset 6k and targets base + $100 + 8k, with an RTS two bytes before each
        // target. For example, k = 0 calls base + $100 and has its RTS at $FE, while k = 7 sits at
        // offset 42 and calls base + $138.
        uint32_t r = 0x100 + 8 * k;
        PutBE16(b, r - 2, 0x4E75);
        PutBE16(b, 6 * k, 0x4EB9);
        PutBE32(b, 6 * k + 2, base + r);
    }
    return b;
}

TEST_F(ContentLoadTest, Executables)
{
    // The ABS row copies text + data = $18 bytes and leaves the last 5 behind. "ABS into the
    // cartridge window" ends at $DFFEE0 + $20 = $DFFF00. The JAG format 2 rows show that length 0
    // means "to the end" and that a length past the content is cut to $40. $1FFFC0 + $40 reaches
    // exactly $200000.
    const ExeCase cases[] = {
        {"ABS", [] { return Abs(0x24 + 0x18 + 5, 0x10, 0x08, 0x5000); }, CONTENT_ABS, 0x5000, 0x24, 0x18, 0x5000, true, false},
        {"ABS into the cartridge window", [] { return Abs(0x24 + 0x20, 0x20, 0, 0xDFFEE0); }, CONTENT_ABS, 0xDFFEE0, 0x24, 0x20,
         0xDFFEE0, true, false},
        {"COFF", [] { return Coff(0xA8 + 0x30 + 4, 0x20, 0x10, 0x4010, 0x4000); }, CONTENT_COFF, 0x4000, 0xA8, 0x30, 0x4010, true,
         false},
        {"JAG format 2, length 0", [] { return Jag(0x2A + 0x40, 2, 0x4000, 0); }, CONTENT_JAG, 0x4000, 0x2A, 0x40, 0x4000, true, true},
        {"JAG format 2, shorter length", [] { return Jag(0x2A + 0x40, 2, 0x4000, 0x10); }, CONTENT_JAG, 0x4000, 0x2A, 0x10, 0x4000,
         true, true},
        {"JAG format 2, length past the content", [] { return Jag(0x2A + 0x40, 2, 0x8000, 0xFFFFFFFF); }, CONTENT_JAG, 0x8000, 0x2A,
         0x40, 0x8000, true, true},
        {"JAG format 2 up to the end of RAM", [] { return Jag(0x2A + 0x40, 2, 0x1FFFC0, 0); }, CONTENT_JAG, 0x1FFFC0, 0x2A, 0x40,
         0x1FFFC0, true, true},
        {"JAG other format", [] { return Jag(0x2E + 0x30, 1, 0x6000, 0x6008); }, CONTENT_JAG, 0x6000, 0x2E, 0x30, 0x6008, true, true},
        {"raw $601A", [] { return Raw601A(0x40, 0x8000); }, CONTENT_601A_RAW, 0x8000, 0x20, 0x20, 0x8000, true, false},
        {"raw program for $4000", [] { return RawCode(0x200, 0x4000); }, CONTENT_RAW_PROGRAM, 0x4000, 0, 0x200, 0x4000, true, false},
        {"raw program for cartridge space", [] { return RawCode(0x200, 0x802000); }, CONTENT_RAW_PROGRAM, 0x802000, 0, 0x200,
         0x802000, false, false},
        {"raw program without a known address",
         [] {
             // A first word of $46FC with no calls to place it gives the default address $4000.
             std::vector<uint8_t> b(0x500, 0);
             PutBE16(b, 0, 0x46FC);
             return b;
         },
         CONTENT_RAW_PROGRAM, 0x4000, 0, 0x500, 0x4000, true, false},
    };
    for (const ExeCase &c : cases) {
        SetUp();
        std::vector<uint8_t> b = c.make();
        ASSERT_EQ(ParseFileType(b.data(), (uint32_t)b.size()), c.type) << c.name;
        ASSERT_TRUE(Load(b)) << c.name << "\n" << DumpLog();
        EXPECT_EQ(jaguarRunAddress, c.run) << c.name;
        EXPECT_EQ(jaguarCartInserted, 0) << c.name;
        // The ROM size and the CRC cover the whole content, headers included, not just the copied
        // code.
        EXPECT_EQ(jaguarROMSize, b.size()) << c.name;
        EXPECT_EQ(jaguarMainROMCRC32, ZlibCrc(b)) << c.name;
        EXPECT_EQ(jaguarLoadedRAMStart, c.ramRange ? c.dest : 0u) << c.name;
        EXPECT_EQ(jaguarLoadedRAMEnd, c.ramRange ? c.dest + c.n : 0u) << c.name;
        ExpectMemory(c.dest, b.data() + c.src, c.n, c.name);
        // The byte after the code is not checked when the code reaches the end of the address
        // space or ends exactly at $DFFF00.
        if (c.dest + c.n < JAG_MEMSPACE_SIZE && c.dest + c.n != 0xDFFF00) {
            EXPECT_EQ(jagMemSpace[c.dest + c.n], FILL) << c.name << ": byte after the code";
        }
        // This relies on no case having dest 0.
        EXPECT_EQ(jagMemSpace[c.dest - 1], FILL) << c.name << ": byte before the code";
        // Only JAG content stores the $10/$1000 words. For the other formats, $10 must keep the
        // fill.
        if (c.traps) {
            EXPECT_EQ(GetBE32Mem(0x10), 0x00001000u) << c.name;
            EXPECT_EQ(jagMemSpace[0x1000], 0x60) << c.name;
            EXPECT_EQ(jagMemSpace[0x1001], 0xFE) << c.name;
        } else {
            EXPECT_EQ(jagMemSpace[0x10], FILL) << c.name;
        }
        EXPECT_TRUE(CapturedLog().empty()) << c.name << "\n" << DumpLog();
    }
}

TEST_F(ContentLoadTest, AssembledHeaderlessPrograms)
{
    const struct
    {
        const char *program;
        uint32_t base;
    } cases[] = {
        {"raw_4000", 0x4000},     // eight calls and jumps
        {"video_init", 0x20000},  // video set-up and two calls
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> code = M68kProgram(c.program);
        // GTEST_SKIP returns from the whole test, so a missing assembler also skips any case after
        // this one.
        if (code.empty())
            GTEST_SKIP() << "68000 test program " << c.program << " was not assembled (m68k-linux-gnu-as missing)";
        SetUp();
        EXPECT_EQ(ParseFileType(code.data(), (uint32_t)code.size()), (uint32_t)CONTENT_RAW_PROGRAM) << c.program;
        ASSERT_TRUE(Load(code)) << c.program;
        EXPECT_EQ(jaguarRunAddress, c.base) << c.program;
        EXPECT_EQ(jaguarLoadedRAMStart, c.base) << c.program;
        EXPECT_EQ(jaguarLoadedRAMEnd, c.base + code.size()) << c.program;
        ExpectMemory(c.base, code.data(), (uint32_t)code.size(), c.program);
    }
}

// A PRG: 28-byte header, text and data, symbols, then relocation data.
struct PrgBuilder
{
    // The defaults give text + data = $210 bytes. The tests use that as the copied length and as
    // the end of the range in which fix-ups are allowed.
    uint32_t text = 0x200, data = 0x10, bss = 0x100, syms = 8;
    uint16_t noReloc = 0;
    std::vector<uint8_t> code;  // text + data; patterned when empty
    std::vector<uint8_t> reloc;

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> b(0x1C, 0);
        // The header is $1C bytes: magic $601A, then text, data, BSS and symbol sizes at $02, $06,
        // $0A and $0E, and the no-relocation word at $1A.
        b[0] = 0x60, b[1] = 0x1A;
        PutBE32(b, 0x02, text);
        PutBE32(b, 0x06, data);
        PutBE32(b, 0x0A, bss);
        PutBE32(b, 0x0E, syms);
        PutBE16(b, 0x1A, noReloc);
        std::vector<uint8_t> td = code;
        if (td.empty())
            for (uint32_t i = 0; i < text + data; i++)
                td.push_back((uint8_t)i);  // no absolute-long instructions in it
        b.insert(b.end(), td.begin(), td.end());
        // The symbol bytes are $EE, so a loader that copied them by mistake would show them just
        // past text + data.
        b.insert(b.end(), syms, 0xEE);
        b.insert(b.end(), reloc.begin(), reloc.end());
        return b;
    }
};

std::vector<uint8_t> RelocList(uint32_t first, std::vector<uint8_t> steps)
{
    // The list begins with a big-endian long holding the first fix-up offset. Each step byte that
    // follows either advances by its value, counts as 254 for a 1, or ends the list for a 0.
    std::vector<uint8_t> r(4);
    PutBE32(r, 0, first);
    r.insert(r.end(), steps.begin(), steps.end());
    return r;
}

uint32_t TextLong(const std::vector<uint8_t> &prg, uint32_t offset) { return GetBE32(prg.data() + 0x1C + offset); }

TEST_F(ContentLoadTest, PrgRelocation)
{
    // Fix-ups at 4, 12 (+8), 12 + 254 = 266 skipped, 276 (+10); then the end.
    PrgBuilder p;
    // The first step of 8 moves from 4 to 12. The step of 1 moves 254 further to 266 without a
    // fix-up, and the step of 10 moves to 276.
    p.reloc = RelocList(4, {8, 1, 10, 0});
    std::vector<uint8_t> prg = p.Build();
    ASSERT_EQ(ParseFileType(prg.data(), (uint32_t)prg.size()), (uint32_t)CONTENT_PRG);
    ASSERT_TRUE(Load(prg)) << DumpLog();
    const uint32_t load = 0x4000, td = 0x210;
    EXPECT_EQ(jaguarRunAddress, load);
    EXPECT_EQ(jaguarLoadedRAMStart, load);
    EXPECT_EQ(jaguarLoadedRAMEnd, load + td);  // BSS not included
    std::vector<uint8_t> expected(prg.begin() + 0x1C, prg.begin() + 0x1C + td);
    // Each relocated long holds the file's value plus the load address. For example, offset 4
    // holds the bytes 04 05 06 07 and should read $04054607.
    for (uint32_t off : {4u, 12u, 276u})
        PutBE32(expected, off, TextLong(prg, off) + load);
    ExpectMemory(load, expected.data(), td, "relocated program");
    EXPECT_EQ(GetBE32Mem(load + 266), TextLong(prg, 266));  // skipped by the 254 step
    // The first BSS byte keeps the fill, so the load does not clear BSS.
    EXPECT_EQ(jagMemSpace[load + td], FILL);
}

TEST_F(ContentLoadTest, PrgVariants)
{
    const struct
    {
        const char *name;
        std::function<PrgBuilder()> make;
        uint32_t load;
        bool relocated;  // the long at offset 4 was fixed up
    } cases[] = {
        {"relocation switched off", [] {
             PrgBuilder p;
             p.noReloc = 1;
             p.reloc = RelocList(4, {0});
             return p;
         }, 0x4000, false},
        {"no relocation data", [] { return PrgBuilder(); }, 0x4000, false},
        {"relocation data of three bytes", [] {
             PrgBuilder p;
             // Three bytes are too few for the leading offset long, so the load succeeds with
             // nothing relocated.
             p.reloc = {0, 0, 4};
             return p;
         }, 0x4000, false},
        {"first offset 0", [] {
             PrgBuilder p;
             // A first offset of 0 means there are no fix-ups at all.
             p.reloc = RelocList(0, {});
             return p;
         }, 0x4000, false},
        {"code placed by its calls", [] {
             PrgBuilder p;
             // Calls aimed at $20000 make the loader place the program at $20000 and relocate by
             // that amount. Calls aimed at $802000 in the next case still leave it at $4000.
             p.code = RawCode(0x210, 0x20000);
             p.reloc = RelocList(4, {0});
             return p;
         }, 0x20000, true},
        {"code for cartridge space still goes to $4000", [] {
             PrgBuilder p;
             p.code = RawCode(0x210, 0x802000);
             p.reloc = RelocList(4, {0});
             return p;
         }, 0x4000, true},
    };
    for (const auto &c : cases) {
        SetUp();
        std::vector<uint8_t> prg = c.make().Build();
        ASSERT_EQ(ParseFileType(prg.data(), (uint32_t)prg.size()), (uint32_t)CONTENT_PRG) << c.name;
        ASSERT_TRUE(Load(prg)) << c.name << "\n" << DumpLog();
        EXPECT_EQ(jaguarRunAddress, c.load) << c.name;
        EXPECT_EQ(GetBE32Mem(c.load + 4), TextLong(prg, 4) + (c.relocated ? c.load : 0)) << c.name;
        EXPECT_EQ(GetBE32Mem(c.load + 8), TextLong(prg, 8)) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Messages about known dumps

TEST_F(ContentLoadTest, UnloadableContentIsExplained)
{
    const struct
    {
        const char *name;
        // ForgeCrc32 changes bytes from offset 1 so that the five bytes take this CRC32.
        uint32_t crc;  // 0: leave the bytes as they are
        std::vector<std::string> errors;
    } cases[] = {
        {"unknown", 0, {}},
        {"known bad dump with a verified variant",
         0x0FDCEB66,
         {"[CART] known bad dump: \"Brutal Sports Football (World)\" -- 5 bytes, CRC32 $0FDCEB66\n",
          "[CART] a verified dump of the same title exists (CRC32 $BCB1A4BF) -- re-dump, or strip any header prepended to this image\n"}},
        {"known bad dump without one", 0xC6C7BA62, {"[CART] known bad dump: \"Fight for Life (World) (alt)\" -- 5 bytes, CRC32 $C6C7BA62\n"}},
        {"known image with a verified variant",
         0x3241AB6A,
         {"[CART] \"Towers II\" (5 bytes, CRC32 $3241AB6A) is a known image, but this container is not loadable\n",
          "[CART] a verified dump of the same title exists (CRC32 $83A3FB5D) -- re-dump, or strip any header prepended to this image\n"}},
        {"known verified image", 0xFB731AAA,
         {"[CART] \"[BIOS] Atari Jaguar (World)\" (5 bytes, CRC32 $FB731AAA) is a known image, but this container is not loadable\n"}},
    };
    for (const auto &c : cases) {
        SetUp();
        std::vector<uint8_t> b = {0x00, 0x11, 0x22, 0x33, 0x44};
        if (c.crc)
            ForgeCrc32(b, 1, c.crc);
        // Five bytes match no format whatever their CRC, so each row tests only the messages
        // explaining a refusal.
        ASSERT_EQ(ParseFileType(b.data(), 5), (uint32_t)CONTENT_NONE) << c.name;
        EXPECT_FALSE(Load(b)) << c.name;
        std::vector<std::string> expected = c.errors;
        // Content with no database row gets a single level-3 line carrying its actual CRC.
        if (expected.empty())
            expected.push_back(Format("[CART] unrecognized content format: 5 bytes, CRC32 $%08X (no matching row in the ROM database)\n",
                                      ZlibCrc(b)));
        ASSERT_EQ(CapturedLog().size(), expected.size()) << c.name << "\n" << DumpLog();
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_EQ(CapturedLog()[i].level, 3) << c.name;
            EXPECT_EQ(CapturedLog()[i].text, expected[i]) << c.name;
        }
    }
}

TEST_F(ContentLoadTest, LoadedBadDumpIsWarnedAbout)
{
    std::vector<uint8_t> image = Cart(MB);
    // The CRC is forged in the last four bytes, so the marker and entry at $400 stay intact and
    // the image still loads as a cartridge.
    ForgeCrc32(image, MB - 4, 0x0FDCEB66);
    ASSERT_TRUE(Load(image));
    EXPECT_EQ(jaguarMainROMCRC32, 0x0FDCEB66u);
    // A known bad dump still loads, but it adds exactly two level-2 lines.
    ASSERT_EQ(CapturedLog().size(), 2u) << DumpLog();
    EXPECT_TRUE(Logged(2, "[CART] this is a known bad dump: \"Brutal Sports Football (World)\" (CRC32 $0FDCEB66) -- it will run, but "
                          "expect glitches\n"));
    EXPECT_TRUE(Logged(2, "[CART] a verified dump of the same title exists (CRC32 $BCB1A4BF)\n"));

    // A known good dump loads without a word.
    SetUp();
    // The same image buffer is forged again to a different CRC, after SetUp has cleared the log.
    ForgeCrc32(image, MB - 4, 0xBCB1A4BF);
    ASSERT_TRUE(Load(image));
    EXPECT_TRUE(CapturedLog().empty()) << DumpLog();
}

// ---------------------------------------------------------------------------
// Bad input

struct BadCase
{
    const char *name;
    std::function<std::vector<uint8_t>()> make;
};

TEST_F(ContentLoadTest, RefusedContentIsNeverCopiedOutOfBounds)
{
    // Each row breaks one bound by a small margin. $1FFFF0 + $20 = $200010 goes past RAM, and
    // $DFFEF0 + $20 = $DFFF10 goes past the window. The "near 4 GB" rows overflow 32-bit sums, for
    // example $FFFFFFF0 + $20 wraps to $10. The header rows fall one byte short: $20 < $24, $A0 <
    // $A8, $29 < $2A, $2D < $2E and $1E < $20.
    const BadCase cases[] = {
        {"ABS shorter than its header", [] { return Abs(0x20, 0, 0, 0x4000); }},
        {"ABS sizes past the content", [] { return Abs(0x40, 0x10, 0x11, 0x4000); }},
        {"ABS sizes near 4 GB", [] { return Abs(0x40, 0xFFFFFFF0, 0x20, 0x4000); }},
        {"ABS past the end of RAM", [] { return Abs(0x24 + 0x20, 0x20, 0, 0x1FFFF0); }},
        {"ABS between RAM and the window", [] { return Abs(0x24 + 0x20, 0x20, 0, 0x600000); }},
        {"ABS past the end of the window", [] { return Abs(0x24 + 0x20, 0x20, 0, 0xDFFEF0); }},
        {"ABS at the top of the address space", [] { return Abs(0x24 + 0x20, 0x20, 0, 0xFFFFFFF0); }},
        {"COFF shorter than its header", [] { return Coff(0xA0, 0, 0, 0x4000, 0x4000); }},
        {"COFF sizes past the content", [] { return Coff(0xA8 + 0x10, 0x10, 1, 0x4000, 0x4000); }},
        {"COFF text size near 4 GB", [] { return Coff(0xA8 + 0x10, 0xFFFFFFFF, 0x10, 0x4000, 0x4000); }},
        {"COFF into the boot ROM", [] { return Coff(0xA8 + 0x10, 0x10, 0, 0xE00000, 0xE00000); }},
        {"JAG shorter than its header", [] { return Jag(0x29, 2, 0x4000, 0); }},
        {"JAG format 2 loaded above RAM", [] { return Jag(0x2A + 0x10, 2, 0x200000, 0); }},
        {"JAG format 2 into the window", [] { return Jag(0x2A + 0x10, 2, 0x800000, 0); }},
        {"JAG format 2 past the end of RAM", [] { return Jag(0x2A + 0x40, 2, 0x1FFFC1, 0); }},
        {"JAG format 2 load near 4 GB", [] { return Jag(0x2A + 0x40, 2, 0xFFFFFFF0, 0); }},
        {"JAG other format shorter than its header", [] { return Jag(0x2D, 1, 0x4000, 0x4000); }},
        {"JAG other format past RAM", [] { return Jag(0x2E + 0x40, 1, 0x1FFFF0, 0x4000); }},
        {"$601A shorter than its header", [] { return Raw601A(0x1E, 0x4000); }},
        {"$601A alone", [] { return Filled(2, 0x60, 0x1A); }},
        {"$601A past RAM", [] { return Raw601A(0x40, 0x1FFFF0); }},
        {"$601A load near 4 GB", [] { return Raw601A(0x40, 0xFFFFFFF8); }},
        {"headerless image larger than the window after $802000",
         [] {
             // Placed at $802000, this ends at $E00000, beyond $DFFF00.
             std::vector<uint8_t> b(6 * MB - 0x2000, 0);
             return b;
         }},
        {"headerless program past RAM", [] { return RawCode(2 * MB - 0x10000 + 0x2000, 0x20000); }},
        {"PRG whose BSS leaves RAM",
         [] {
             PrgBuilder p;
             // $4000 + $210 + BSS comes to $200001, one byte past main RAM.
             p.bss = 0x200000 - 0x4000 - 0x210 + 1;
             return p.Build();
         }},
        {"PRG whose first fix-up is outside the program",
         [] {
             PrgBuilder p;
             // A long at $20E would span $20E..$211, crossing the end of the $210 bytes of text
             // and data.
             p.reloc = RelocList(0x20E, {0});
             return p.Build();
         }},
        {"PRG with a fix-up offset near 4 GB",
         [] {
             PrgBuilder p;
             p.reloc = RelocList(0xFFFFFFFE, {0});
             return p.Build();
         }},
        {"PRG whose later fix-up leaves the program",
         [] {
             PrgBuilder p;
             // $100 + 254 + $10 = $20E, so the third fix-up crosses the end of the program, just
             // like the first-offset case above.
             p.reloc = RelocList(0x100, {1, 0x10, 0});
             return p.Build();
         }},
        {"PRG whose relocation list lacks the ending 0",
         [] {
             PrgBuilder p;
             p.reloc = RelocList(4, {8, 8});
             return p.Build();
         }},
        {"PRG whose relocation list ends in a 254 step",
         [] {
             PrgBuilder p;
             p.reloc = RelocList(4, {1});
             return p.Build();
         }},
    };
    for (const BadCase &c : cases) {
        SetUp();
        std::vector<uint8_t> b = c.make();
        EXPECT_FALSE(Load(b)) << c.name;
        // Every refusal must log something, and its last line must be level 3 and start with
        // "[CART] ".
        ASSERT_FALSE(CapturedLog().empty()) << c.name;
        const LogLine &last = CapturedLog().back();
        EXPECT_EQ(last.level, 3) << c.name;
        EXPECT_EQ(last.text.rfind("[CART] ", 0), 0u) << c.name << ": " << last.text;
        // Nothing beyond main RAM and the window was written.
        ExpectFill(JAG_RAM_SIZE, 0x800000 - JAG_RAM_SIZE, FILL, c.name);
        ExpectFill(0xDFFF00, JAG_MEMSPACE_SIZE - 0xDFFF00, FILL, c.name);
    }
}

TEST_F(ContentLoadTest, PrgWithoutListEndFailsAfterCopying)
{
    PrgBuilder p;
    // The fix-ups at 4 and 12 are applied before the list runs out, so only the bytes from offset
    // $20 to the end, $210 - $20 = $1F0 of them, are compared with the file.
    p.reloc = RelocList(4, {8});
    std::vector<uint8_t> prg = p.Build();
    EXPECT_FALSE(Load(prg));
    ExpectMemory(0x4000 + 0x20, prg.data() + 0x1C + 0x20, 0x1F0, "copied program");
}

TEST_F(ContentLoadTest, ImagesOver16MBAreRefused)
{
    // This is two bytes over 16 MB, and it is refused with a single message.
    std::vector<uint8_t> image = Cart(16 * MB + 2);
    EXPECT_FALSE(Load(image));
    ASSERT_EQ(CapturedLog().size(), 1u) << DumpLog();
    EXPECT_TRUE(Logged(3, "[CART] image is 16777218 bytes; the largest supported cartridge is the 16 MB Jaguar GameDrive\n"));
    EXPECT_EQ(jaguarCartInserted, 0);

    SetUp();
    // Exactly 16 MB loads and goes to the GameDrive under the default mode 1.
    EXPECT_TRUE(Load(Cart(16 * MB)));
    EXPECT_EQ(jgdActive, 1);
}

TEST_F(ContentLoadTest, EmptyContentFailsSilentlyBeforeClassification)
{
    uint8_t byte = 0;
    EXPECT_FALSE(JaguarLoadFile(&byte, 0));
    EXPECT_FALSE(JaguarLoadFile(nullptr, 100));
    EXPECT_TRUE(CapturedLog().empty()) << DumpLog();
    // The size and the RAM range are reset before the empty check, while the CRC and the cartridge
    // flag keep their sentinels.
    EXPECT_EQ(jaguarROMSize, 0u);
    EXPECT_EQ(jaguarMainROMCRC32, 0x44u);  // not computed
    EXPECT_EQ(jaguarCartInserted, 7);     // not classified
    EXPECT_EQ(jaguarLoadedRAMStart, 0u);
    EXPECT_EQ(jaguarLoadedRAMEnd, 0u);
}

// ---------------------------------------------------------------------------
// Real homebrew

std::vector<uint8_t> Homebrew(const char *name, bool *found)
{
    // Reads a file from the homebrew folder of the test data directory, with found reporting
    // whether it exists.
    return ReadFileBytes(std::string(testpaths::kTestData) + "/homebrew/" + name, found);
}

TEST_F(ContentLoadTest, HomebrewCoffExecutables)
{
    for (const char *name : {"jag_ball.cof", "waves.cof"}) {
        bool found;
        std::vector<uint8_t> b = Homebrew(name, &found);
        if (!found)
            GTEST_SKIP() << "homebrew test data missing: " << testpaths::kTestData << "/homebrew/" << name;
        SetUp();
        ASSERT_EQ(ParseFileType(b.data(), (uint32_t)b.size()), (uint32_t)CONTENT_COFF) << name;
        // Both sample programs have an entry and a text start of $4000.
        EXPECT_EQ(GetBE32(b.data() + 0x24), 0x4000u) << name;
        EXPECT_EQ(GetBE32(b.data() + 0x28), 0x4000u) << name;
        ASSERT_TRUE(Load(b)) << name << "\n" << DumpLog();
        EXPECT_EQ(jaguarRunAddress, 0x4000u) << name;
        // The copied length is text size plus data size, read from the file's header.
        const uint32_t n = GetBE32(b.data() + 0x18) + GetBE32(b.data() + 0x1C);
        EXPECT_EQ(jaguarLoadedRAMStart, 0x4000u) << name;
        EXPECT_EQ(jaguarLoadedRAMEnd, 0x4000u + n) << name;
        // The text section's file position in the header is $A8, which is where ExpectMemory
        // starts comparing.
        EXPECT_EQ(GetBE32(b.data() + 0x44), 0xA8u) << name << ": text section's file position";
        ExpectMemory(0x4000, b.data() + 0xA8, n, name);
        EXPECT_FALSE(JaguarCartNeedsBIOS(b.data(), (uint32_t)b.size())) << name;
    }
}

TEST_F(ContentLoadTest, HomebrewCartridge)
{
    bool found;
    std::vector<uint8_t> b = Homebrew("jag_ball.j64", &found);
    if (!found)
        GTEST_SKIP() << "homebrew test data missing: " << testpaths::kTestData << "/homebrew/jag_ball.j64";
    ASSERT_EQ(b.size(), MB);
    EXPECT_EQ(ParseFileType(b.data(), MB), (uint32_t)CONTENT_CART);
    // The file is classed as a cartridge, and JaguarIsHeaderlessCartridge also reports it as
    // headerless.
    EXPECT_TRUE(JaguarIsHeaderlessCartridge(b.data(), MB));
    ASSERT_TRUE(Load(b)) << DumpLog();
    EXPECT_EQ(jaguarRunAddress, 0x802000u);
    EXPECT_EQ(jaguarCartInserted, 1);
    EXPECT_EQ(jaguarMainROMCRC32, ZlibCrc(b));
    ExpectMemory(0x800000, b.data(), MB, "image");
    // The last copy of the 1 MB image starts 5 MB into the window, at $D00000, and runs WINDOW - 5
    // MB = $FFF00 bytes.
    ExpectMemory(0xD00000, b.data(), WINDOW - 5 * MB, "last mirror");
}

}  // namespace
