// The memory tools' rules against the real core: its region list gives the
// write policy's table, its RGB16 conversion is the one the tools show and
// its CRY table encodes every sampled colour back to a word that shows it.
#include "debug/memory_view_colors.h"
#include "debug/memory_view_policy.h"
#include "debug/memory_view_regions.h"

#include "chips/tom_colour.h"
#include "debug/cxdebug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Asks the debug interface for regions by index from 0 until region() returns false, so the vector
// keeps the core's order.
std::vector<cx_debug_region> MvRealRegions()
{
    std::vector<cx_debug_region> regions;
    cx_debug_region region;
    for (uint32_t i = 0; CXDebugIface()->region(i, &region); ++i)
        regions.push_back(region);
    return regions;
}

TEST(MemoryViewRealCore, TheCoreRegionsGiveTheWritePolicyTable)
{
    const std::vector<cx_debug_region> regions = MvRealRegions();
    // For each region, the codes decideWrite must return for a one-byte write without and with
    // permission.
    struct {
        const char *name;
        int withoutPermission, withPermission;
    } expected[] = {
        {"DRAM", 0, 0},         {"Cartridge", -3, -3}, {"BUTCH", -2, -2},           {"BIOS", -3, -3},
        {"TOM regs", -2, 0},    {"CLUT", -2, 0},       {"TOM LBUF", 0, 0},          {"GPU/blitter regs", -2, 0},
        {"GPU RAM", 0, 0},      {"JERRY regs", -2, 0}, {"DSP RAM", 0, 0},
    };
    // The count must match exactly, and each name is checked by index, so the core's order must
    // match this table.
    ASSERT_EQ(regions.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < regions.size(); ++i) {
        const cx_debug_region &r = regions[i];
        ASSERT_STREQ(r.name, expected[i].name);
        // The region's last byte: never one of the blocked registers.
        const uint32_t last = r.base + r.size - 1;
        EXPECT_EQ(cx::memview::decideWrite(regions, last, 1, false).code, expected[i].withoutPermission) << r.name;
        EXPECT_EQ(cx::memview::decideWrite(regions, last, 1, true).code, expected[i].withPermission) << r.name;
        // A gap follows the last region, or any region whose successor does not start right at
        // base+size.
        const bool gapAfter = i + 1 == regions.size() || regions[i + 1].base != r.base + r.size;
        if (expected[i].withPermission == 0 && gapAfter) {
            // A two-byte write at the last byte spills one byte into the gap. The message must
            // then be the not-mapped text for that next address.
            EXPECT_EQ(cx::memview::decideWrite(regions, last, 2, true).message, cx::memview::notMappedText(last + 1))
                << "the gap after " << r.name;
        }
    }
    int count = 0;
    // blockedRegisters returns the array and writes its length into count.
    const cx::memview::BlockedRegister *blocked = cx::memview::blockedRegisters(count);
    for (int i = 0; i < count; ++i) {
        // A four-byte write with permission at each blocked register still yields -2, and the
        // message must start with the register's name.
        const cx::memview::WriteDecision decision = cx::memview::decideWrite(regions, blocked[i].address, 4, true);
        EXPECT_EQ(decision.code, -2) << blocked[i].name;
        EXPECT_EQ(decision.message.rfind(blocked[i].name, 0), 0u) << decision.message;
    }
}

TEST(MemoryViewRealCore, Rgb16IsTheCoreOwnConversion)
{
    // The core's RGB16ToRGB32 table is filled here first; then all 65536 words are compared with
    // the top byte masked off.
    TOMFillLookupTables();
    for (uint32_t word = 0; word < 0x10000; ++word)
        ASSERT_EQ(cx::memview::rgb16ToRgb888((uint16_t)word), RGB16ToRGB32[word] & 0xFFFFFFu) << word;
}

TEST(MemoryViewRealCore, CryColoursEncodeToTheLowestWordShowingThem)
{
    TOMFillLookupTables();
    cx::memview::CryCodec codec;
    // The codec builds its table from the core's debug interface, one colour per 16-bit word.
    ASSERT_TRUE(codec.build(CXDebugIface()));
    ASSERT_EQ(codec.table.size(), 65536u);
    EXPECT_EQ(codec.encode(0x000000), 0) << "every intensity-0 word is black";
    // A step of 251 samples 262 words: 0, 251, and so on up to 65511.
    for (uint32_t word = 0; word < 0x10000; word += 251) {
        // Encoding a word's colour must give a word of the same colour that is no higher than the
        // sampled one.
        const uint16_t back = codec.encode(codec.table[word]);
        EXPECT_EQ(codec.table[back], codec.table[word]) << word;
        EXPECT_LE(back, word);
    }
}

}  // namespace
