#include "library/bios.h"

#include <gtest/gtest.h>

namespace {

TEST(BiosRoles, Labels)
{
    const struct {
        int32_t role;
        const char *label;
    } cases[] = {{1, "Cart boot ROM"}, {2, "CD BIOS"}, {0, ""}, {3, ""}, {-1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(cx::bios::roleLabel(c.role), c.label) << c.role;
}

TEST(BiosRoles, StagedImagesAreDescribedBySourceFileAndChecksum)
{
    const struct {
        int32_t source;
        const char *name;
        uint32_t crc;
        const char *line;
    } cases[] = {
        {0, "boot ROM", 0x12345678u, "built-in boot ROM (CRC32 12345678)"},
        {1, "/data/system/jagboot.rom", 0xABCDEF01u, "system-folder file jagboot.rom (CRC32 ABCDEF01)"},
        {2, "/home/me/cd/bios.bin", 0x9abcdef0u, "your file bios.bin (CRC32 9ABCDEF0)"},
        {7, "C:\\bios\\cd.rom", 0u, "your file cd.rom (CRC32 00000000)"},
        {1, "", 0xFFFFFFFFu, "system-folder file  (CRC32 FFFFFFFF)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::bios::describeStaged(c.source, c.name, c.crc), c.line) << c.name;
}

}  // namespace
