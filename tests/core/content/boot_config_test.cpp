// The boot decision table and loading cartridge boot ROM files. Every boot
// ROM here is a synthetic 128 KB image written by the test.
#include "content/boot_config.h"
#include "cd/jagcd_bios.h"
#include "cd/jagcd_cart.h"
#include "cd/jagcd_hle.h"
#include "machine/jaguar.h"

#include "tests/support/content_helpers.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

using namespace content_test;

namespace {

// The first four numeric fields are the inputs to ResolveBootConfig; runBootRom, strategy and log
// are the expected results. Each log entry is a level and an exact text line.
struct BootCase
{
    const char *name;
    int cdMode;
    uint32_t cdBootMode;
    int biosStaged;
    int showBootRom;
    uint8_t runBootRom;
    const CDBootStrategy *strategy;
    std::vector<LogLine> log;
};

TEST(BootConfig, DecisionTable)
{
    // A CD game on the real BIOS path with showBootRom 0 logs this line and still gets runBootRom
    // 1.
    const std::string forcedBios = "[BOOT] CD game, mode=BIOS -- boot ROM forced on (required by real CD BIOS path)\n";
    const std::string forcedAuto = "[BOOT] CD game, mode=AUTO -- boot ROM forced on (required by real CD BIOS path)\n";
    // Per the table, cdBootMode 1 means HLE, 2 means BIOS, and 0 or any other value means auto. A
    // cartridge ignores the mode and runs the boot ROM only when showBootRom is set. HLE, and any
    // BIOS request without a staged BIOS, ends with runBootRom 0; a BIOS requested but missing
    // logs a level-2 warning.
    const BootCase cases[] = {
        {"cartridge, boot ROM off", 0, 1, 0, 0, 0, &cd_boot_strategy_cart, {{1, "[BOOT] Cart game -- showBootROM=0\n"}}},
        {"cartridge, boot ROM on", 0, 2, 1, 1, 1, &cd_boot_strategy_cart, {{1, "[BOOT] Cart game -- showBootROM=1\n"}}},
        {"CD, HLE", 1, 1, 1, 1, 0, &cd_boot_strategy_hle, {{1, "[BOOT] CD game, mode=HLE\n"}}},
        {"CD, BIOS staged, boot ROM off", 1, 2, 1, 0, 1, &cd_boot_strategy_bios,
         {{1, forcedBios}, {1, "[BOOT] CD game, mode=BIOS (BIOS image staged)\n"}}},
        {"CD, BIOS staged, boot ROM on", 1, 2, 1, 1, 1, &cd_boot_strategy_bios, {{1, "[BOOT] CD game, mode=BIOS (BIOS image staged)\n"}}},
        {"CD, BIOS missing", 1, 2, 0, 1, 0, &cd_boot_strategy_hle,
         {{2, "[BOOT] CD game, mode=BIOS but no BIOS file found -- falling back to HLE\n"}}},
        {"CD, auto, BIOS staged, boot ROM off", 1, 0, 1, 0, 1, &cd_boot_strategy_bios,
         {{1, forcedAuto}, {1, "[BOOT] CD game, mode=AUTO -- using real BIOS\n"}}},
        {"CD, auto, BIOS staged, boot ROM on", 1, 0, 1, 1, 1, &cd_boot_strategy_bios, {{1, "[BOOT] CD game, mode=AUTO -- using real BIOS\n"}}},
        {"CD, unknown mode counts as auto", 1, 7, 1, 0, 1, &cd_boot_strategy_bios,
         {{1, forcedAuto}, {1, "[BOOT] CD game, mode=AUTO -- using real BIOS\n"}}},
        {"CD, auto, no BIOS", 1, 0, 0, 1, 0, &cd_boot_strategy_hle, {{1, "[BOOT] CD game, mode=AUTO -- no BIOS, using HLE\n"}}},
    };
    for (const BootCase &c : cases) {
        LogCapture capture;
        // Every field starts at a value the table never expects, so each check proves that
        // ResolveBootConfig wrote it.
        BootConfig config = {9, 9, 9, &cd_boot_strategy_none};
        ResolveBootConfig(&config, c.cdMode, c.biosStaged, c.cdBootMode, c.showBootRom);
        EXPECT_EQ(config.cdContent, c.cdMode) << c.name;
        EXPECT_EQ(config.biosStaged, c.biosStaged) << c.name;
        EXPECT_EQ(config.runBootRom, c.runBootRom) << c.name;
        EXPECT_EQ(config.strategy, c.strategy) << c.name << ": got " << (config.strategy ? config.strategy->name : "none");
        // ASSERT stops this case before the loop below indexes past a shorter log.
        ASSERT_EQ(CapturedLog().size(), c.log.size()) << c.name << "\n" << DumpLog();
        for (size_t i = 0; i < c.log.size(); i++) {
            EXPECT_EQ(CapturedLog()[i].level, c.log[i].level) << c.name;
            EXPECT_EQ(CapturedLog()[i].text, c.log[i].text) << c.name;
        }
    }
    ResolveBootConfig(nullptr, 1, 1, 2, 1);  // no record: nothing happens
}

// ---------------------------------------------------------------------------

class BootRomFileTest : public ::testing::Test
{
protected:
    LogCapture capture;
    // The boot ROM window inside the emulated memory; the tests fill it and compare it.
    uint8_t *area = jagMemSpace + JAG_BOOTROM_OFFSET;
    // Paths written by Write, removed again in TearDown.
    std::vector<std::string> files;

    void SetUp() override
    {
        // The 0x5C fill lets a test detect any byte the loader writes, and clearing last_bios_path
        // shows whether a load recorded its path.
        memset(area, 0x5C, CART_BOOT_ROM_SIZE);
        last_bios_path[0] = '\0';
    }
    void TearDown() override
    {
        for (const std::string &f : files)
            remove(f.c_str());
    }

    std::string Write(const char *name, const std::vector<uint8_t> &bytes)
    {
        // Files go into the test framework's temp directory under a fixed prefix and are recorded
        // for cleanup, even when opening fails.
        std::string path = ::testing::TempDir() + "corvane_bootrom_" + name;
        FILE *f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            if (!bytes.empty())  // data() may be null
                fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        files.push_back(path);
        return path;
    }

    // A made-up image: not firmware, just distinct bytes.
    static std::vector<uint8_t> Synthetic(size_t len)
    {
        std::vector<uint8_t> b(len);
        for (size_t i = 0; i < len; i++)
            b[i] = (uint8_t)(i * 31 + (i >> 11));
        return b;
    }
};

TEST_F(BootRomFileTest, WrongSizesAreRefusedUnread)
{
    // Sizes one byte over, one byte under, empty, and twice the ROM size are all refused.
    const size_t sizes[] = {CART_BOOT_ROM_SIZE + 1, CART_BOOT_ROM_SIZE - 1, 0, 0x40000};
    for (size_t len : sizes) {
        std::string path = Write(("size" + std::to_string(len)).c_str(), Synthetic(len));
        EXPECT_FALSE(try_load_cart_boot_rom_file(path.c_str())) << len;
        for (uint32_t i = 0; i < CART_BOOT_ROM_SIZE; i++)
            ASSERT_EQ(area[i], 0x5C) << len << ": boot ROM area written at " << i;
    }
    EXPECT_FALSE(try_load_cart_boot_rom_file((::testing::TempDir() + "corvane_bootrom_missing").c_str()));
    EXPECT_FALSE(try_load_cart_boot_rom_file(nullptr));
    EXPECT_FALSE(try_load_cart_boot_rom_file(""));
    // Refused, missing, null and empty paths log nothing and leave last_bios_path empty.
    EXPECT_TRUE(CapturedLog().empty()) << DumpLog();
    EXPECT_STREQ(last_bios_path, "");
}

TEST_F(BootRomFileTest, UnknownImageIsLoadedWithAWarning)
{
    std::vector<uint8_t> image = Synthetic(CART_BOOT_ROM_SIZE);
    std::string path = Write("custom.rom", image);
    ASSERT_TRUE(try_load_cart_boot_rom_file(path.c_str()));
    EXPECT_EQ(memcmp(area, image.data(), CART_BOOT_ROM_SIZE), 0);
    // The expected log lines carry the zlib CRC-32 of the whole image.
    const uint32_t crc = ZlibCrc(image);
    // An unrecognized image gives two lines: a level-2 warning, then the level-1 load line.
    ASSERT_EQ(CapturedLog().size(), 2u) << DumpLog();
    EXPECT_EQ(CapturedLog()[0].level, 2);
    EXPECT_EQ(CapturedLog()[0].text,
              Format("[BOOT] %s is an unrecognized cart boot ROM image (crc %08x) -- loading anyway, custom images are the point\n",
                     path.c_str(), crc));
    EXPECT_EQ(CapturedLog()[1].level, 1);
    EXPECT_EQ(CapturedLog()[1].text, Format("[BOOT] external cart boot ROM %s: custom/unrecognized image (crc %08x)\n", path.c_str(), crc));
    EXPECT_EQ(path, last_bios_path);
}

TEST_F(BootRomFileTest, KnownCrcIsNamed)
{
    const struct
    {
        uint32_t crc;
        const char *name;
    } cases[] = {
        {0xAE25BDF5, "Model M boot ROM"},
        {0xFB731AAA, "Series K boot ROM"},
    };
    for (const auto &c : cases) {
        // The log capture lives for the whole test, so it is cleared before each image is checked.
        CapturedLog().clear();
        std::vector<uint8_t> image = Synthetic(CART_BOOT_ROM_SIZE);
        ForgeCrc32(image, CART_BOOT_ROM_SIZE - 4, c.crc);  // a made-up image with that checksum
        std::string path = Write(c.name, image);
        ASSERT_TRUE(try_load_cart_boot_rom_file(path.c_str())) << c.name;
        EXPECT_EQ(memcmp(area, image.data(), CART_BOOT_ROM_SIZE), 0) << c.name;
        // A recognized checksum gives only the level-1 load line, naming the image, with no
        // warning.
        ASSERT_EQ(CapturedLog().size(), 1u) << DumpLog();
        EXPECT_EQ(CapturedLog()[0].level, 1);
        EXPECT_EQ(CapturedLog()[0].text, Format("[BOOT] external cart boot ROM %s: %s (crc %08x)\n", path.c_str(), c.name, c.crc));
    }
}

}  // namespace
