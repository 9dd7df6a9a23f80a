// CRC-32, the list of known dumps and the boot ROM names.
#include "content/biosdb.h"
#include "machine/crc32.h"
#include "content/filedb.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string.h>
#include <vector>

namespace {

TEST(Crc32, KnownValues)
{
    EXPECT_EQ(crc32_calcCheckSum((const uint8_t *)"abc", 3), 0x352441C2u);
    // The standard check value of CRC-32.
    EXPECT_EQ(crc32_calcCheckSum((const uint8_t *)"123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32_calcCheckSum((const uint8_t *)"abc", 0), 0u);
    EXPECT_EQ(crc32_calcCheckSum(nullptr, 0), 0u);
}

TEST(Crc32, MatchesZlibOnRandomBuffers)
{
    std::mt19937 rng(1234);
    for (uint32_t len : {1u, 2u, 7u, 255u, 256u, 4097u, 131072u}) {
        std::vector<uint8_t> buf(len);
        for (auto &b : buf)
            b = (uint8_t)rng();
        uLong ref = crc32(crc32(0L, Z_NULL, 0), buf.data(), (uInt)len);
        EXPECT_EQ(crc32_calcCheckSum(buf.data(), len), (uint32_t)ref) << "length " << len;
    }
}

// The rows whose CRC decides behaviour, with their positions and flags.
struct KnownRow
{
    int position;
    uint32_t crc;
    uint32_t flags;
    const char *name;
};
const KnownRow knownRows[] = {
    {0, 0x0509C85E, 0x11, "Raiden (World) (alt)"},
    {7, 0x0FDCEB66, 0x41, "Brutal Sports Football (World)"},
    {14, 0x2BAA92A1, 0x02, "Space War 2000 (World) (OVERDUMP)"},
    {17, 0x3241AB6A, 0x02, "Towers II"},
    {25, 0x4A08A2BD, 0x41, "SuperCross 3D (World)"},
    {27, 0x55A0669C, 0x04, "[BIOS] Atari Jaguar Developer CD (World)"},
    {37, 0x67F9AB3A, 0x09, "Battle Sphere Gold (World)"},
    {38, 0x687068D5, 0x04, "[BIOS] Atari Jaguar CD (World)"},
    {44, 0x83A3FB5D, 0x81, "Towers II"},
    {48, 0x89DA21FF, 0x8A, "Phase Zero"},
    {49, 0x8D15DBC6, 0x04, "[BIOS] Atari Jaguar Stubulator '94 (World)"},
    {51, 0x91095DD3, 0x81, "Brett Hull Hockey"},
    {54, 0xA0A25A67, 0x02, "Missile Command VR"},
    {55, 0xA27823D8, 0x01, "Ultra Vortek (World) (v0.94) (Beta)"},
    {56, 0xA7E01FEF, 0x01, "Mad Bodies (2008)"},
    {61, 0xBA13AE79, 0x02, "Soccer Kid (World) (alt)"},
    {62, 0xBCB1A4BF, 0x81, "Brutal Sports Football (World)"},
    {63, 0xBD18D606, 0x02, "Space War 2000 (World) (alt)"},
    {66, 0xC2898F6E, 0x02, "Barkley Shut Up & Jam (alt)"},
    {70, 0xC6C7BA62, 0x41, "Fight for Life (World) (alt)"},
    {72, 0xCBFD822A, 0x41, "Air Cars (World) (alt)"},
    {75, 0xD8696F23, 0x02, "Breakout 2000 (alt)"},
    {78, 0xDCCDEF05, 0x02, "Brett Hull Hockey"},
    {79, 0xDDFF49F5, 0x02, "Rayman (Prototype)"},
    {82, 0xE60277BB, 0x04, "[BIOS] Atari Jaguar Stubulator '93 (World)"},
    {84, 0xEA9B3FA7, 0x09, "Phase Zero"},
    {85, 0xEC22F572, 0x81, "SuperCross 3D (World)"},
    {86, 0xECF854E7, 0x09, "Cybermorph (World) (Rev 2)"},
    {90, 0xFAE31DD0, 0x01, "Flip Out! (World) (alt)"},
    {91, 0xFB731AAA, 0x04, "[BIOS] Atari Jaguar (World)"},
    {92, 0xFDF37F47, 0x81, "Memory Track Cartridge (World)"},
};

TEST(RomList, ShapeAndRecordedRows)
{
    ASSERT_EQ(ROM_LIST_ROWS, 94);
    EXPECT_EQ(romList[94].crc, 0xFFFFFFFFu);
    EXPECT_STREQ(romList[94].name, "***END***");
    EXPECT_STREQ(romList[1].name, "Hyper Force (World)");
    EXPECT_STREQ(romList[93].name, "Tripper Getem (World)");

    bool recorded[94] = {};
    for (const KnownRow &k : knownRows) {
        const RomIdentifier &row = romList[k.position];
        recorded[k.position] = true;
        EXPECT_STREQ(row.name, k.name) << "position " << k.position;
        EXPECT_TRUE(row.hasCrc) << k.name;
        EXPECT_EQ(row.crc, k.crc) << k.name;
        EXPECT_EQ(row.flags, k.flags) << k.name;
    }
    int firmware = 0;
    for (int i = 0; i < 94; i++) {
        const RomIdentifier &row = romList[i];
        EXPECT_GT(strlen(row.name), 0u) << i;
        if (row.flags & FF_BIOS)
            firmware++;
        if (!recorded[i]) {
            // Rows the behaviour does not depend on: verified, no CRC recorded.
            EXPECT_FALSE(row.hasCrc) << row.name;
            EXPECT_EQ(row.flags, (uint32_t)FF_VERIFIED) << row.name;
        }
    }
    EXPECT_EQ(firmware, 5);
}

TEST(RomList, FindRomIdentifier)
{
    for (const KnownRow &k : knownRows) {
        const RomIdentifier *row = FindRomIdentifier(k.crc);
        ASSERT_NE(row, nullptr) << k.name;
        EXPECT_EQ(row, &romList[k.position]);
    }
    EXPECT_EQ(FindRomIdentifier(0x12345678), nullptr);
    // Rows without a recorded CRC and the end row never match.
    EXPECT_EQ(FindRomIdentifier(0), nullptr);
    EXPECT_EQ(FindRomIdentifier(0xFFFFFFFF), nullptr);
}

TEST(RomList, FindVerifiedRomVariant)
{
    struct Case
    {
        uint32_t crc;
        int expected;  // position of the variant, or -1
    } cases[] = {
        {0x0FDCEB66, 62},  // Brutal Sports Football bad dump -> the verified one
        {0x4A08A2BD, 85},  // SuperCross 3D bad dump -> verified
        {0xEA9B3FA7, 48},  // Phase Zero -> the verified Phase Zero
        {0xDCCDEF05, 51},  // Brett Hull Hockey -> verified
        {0x3241AB6A, 44},  // Towers II -> the verified Towers II
        {0x83A3FB5D, -1},  // the verified Towers II: the other row is not verified
        {0xC6C7BA62, -1},  // Fight for Life (alt): the verified row has no "(alt)"
        {0xBCB1A4BF, -1},  // verified Brutal Sports: the bad dump is not verified
        {0xFB731AAA, -1},  // firmware row, name unique
    };
    for (const Case &c : cases) {
        const RomIdentifier *row = FindRomIdentifier(c.crc);
        ASSERT_NE(row, nullptr);
        const RomIdentifier *variant = FindVerifiedRomVariant(row);
        if (c.expected < 0)
            EXPECT_EQ(variant, nullptr) << row->name;
        else
            EXPECT_EQ(variant, &romList[c.expected]) << row->name;
    }
    EXPECT_EQ(FindVerifiedRomVariant(nullptr), nullptr);
}

TEST(BiosDB, NamesByCrc)
{
    struct Case
    {
        uint32_t crc;
        const char *name;
    } cases[] = {
        {0xFB731AAA, "Series K boot ROM"},
        {0xAE25BDF5, "Model M boot ROM"},
        {0xE60277BB, "Stubulator '93 dev boot ROM"},
        {0x8D15DBC6, "Stubulator '94 dev boot ROM"},
    };
    for (const Case &c : cases) {
        const char *name = BIOSDBLookupCRC(c.crc);
        EXPECT_STREQ(name, c.name);
        EXPECT_NE(name, BIOSDB_UNKNOWN_NAME);
    }
    EXPECT_EQ(BIOSDBLookupCRC(0x687068D5), BIOSDB_UNKNOWN_NAME);  // a CD BIOS, not a boot ROM
    EXPECT_STREQ(BIOSDB_UNKNOWN_NAME, "custom/unrecognized image");
}

TEST(BiosDB, IdentifyComputesTheCrc)
{
    std::vector<uint8_t> zeros(131072, 0);
    uint32_t crc = 0;
    EXPECT_EQ(BIOSDBIdentify(zeros.data(), (uint32_t)zeros.size(), &crc), BIOSDB_UNKNOWN_NAME);
    EXPECT_EQ(crc, (uint32_t)crc32(crc32(0L, Z_NULL, 0), zeros.data(), (uInt)zeros.size()));
    EXPECT_EQ(BIOSDBIdentify(zeros.data(), (uint32_t)zeros.size(), nullptr), BIOSDB_UNKNOWN_NAME);
}

}  // namespace
