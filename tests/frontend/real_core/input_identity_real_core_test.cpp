// The input side agrees with the real core: the core options the application
// holds are exactly the core's remapping and port-device options, held at
// values the core lists; and a cartridge's content id is the CRC the core's
// title database keys on, over the image after the header the core skips.
#include "input/devices.h"
#include "input/remap.h"

#include "content/file.h"
#include "libretro/libretro_option_defs.h"
#include "machine/crc32.h"
#include "tests/support/cart_identity_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>

// The managed set is every option key that lockedCoreOptionFor claims under at least one of the
// three flag pairs tried below. Each value held there must also be one the core's option table
// accepts.
TEST(InputIdentityRealCore, TheHeldOptionsAreTheCoresRemappingAndDeviceOptions)
{
    std::set<std::string> managed;
    // option_defs_us ends with an entry whose key is null, so the walk stops there.
    for (const retro_core_option_v2_definition *def = option_defs_us; def->key; def++) {
        // Only three of the four flag pairs are tried: {false,false}, {true,false} and
        // {false,true}. A key counts once in the set even if several pairs lock it.
        for (const std::array<bool, 2> pro : {std::array<bool, 2>{false, false}, {true, false}, {false, true}}) {
            std::string value;
            if (!cx::lockedCoreOptionFor(def->key, value, pro))
                continue;
            managed.insert(def->key);
            // An empty held value is still counted as managed but skips the validity check; only
            // non-empty values must be listed by the core.
            if (!value.empty()) {
                EXPECT_TRUE(option_value_valid(def->key, value.c_str())) << def->key << " held at " << value;
            }
        }
    }
    // 53 is the five named keys below plus the 48 retropad keys, the same total that the set
    // comparison at the end checks key by key.
    EXPECT_EQ(managed.size(), 53u);

    std::set<std::string> expected = {"corvane_alt_inputs", "corvane_p1_numpad_to_kb", "corvane_p2_numpad_to_kb",
                                      "corvane_p1_device", "corvane_p2_device"};
    int retropad = 0;
    for (const retro_core_option_v2_definition *def = option_defs_us; def->key; def++) {
        const std::string key = def->key;
        // rfind(prefix, 0) only matches at position 0, so this is a prefix test on the key.
        if (key.rfind("corvane_p1_retropad_", 0) == 0 || key.rfind("corvane_p2_retropad_", 0) == 0) {
            expected.insert(key);
            retropad++;
        }
    }
    EXPECT_EQ(retropad, 48);
    EXPECT_EQ(managed, expected);
    // Both keys exist in the core's table (the ASSERT), yet the application must not hold them.
    for (const char *key : {"corvane_rotary_sensitivity", "corvane_mouse_sensitivity"}) {
        ASSERT_NE(option_def_find(key), nullptr) << key;
        EXPECT_EQ(managed.count(key), 0u) << key;
    }
}

using InputIdentityRealCoreFiles = TempDirTest;

TEST_F(InputIdentityRealCoreFiles, ACartridgesIdIsTheCoresCrcAfterTheHeaderItSkips)
{
    for (const cartidtest::ImageCase &c : cartidtest::imageCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> image = cartidtest::makeImage(c, 5);
        // The header size found must equal the case's own expected skip, because the CRC below
        // covers only the bytes from that offset to the end.
        const uint32_t skip = DetectPrependedHeaderSize(image.data(), (uint32_t)image.size());
        EXPECT_EQ(skip, c.skip);
        char expected[16];
        // "crc32-" plus eight hex digits is 14 characters; with the terminator that is 15, which
        // fits in the 16-byte buffer.
        snprintf(expected, sizeof expected, "crc32-%08x",
                 (unsigned)crc32_calcCheckSum(image.data() + skip, (uint32_t)(image.size() - skip)));
        // The id from the bytes in memory and the id read back from a file must both equal the
        // core's CRC string.
        EXPECT_EQ(cx::cartIdentity(image.data(), image.size()), expected);
        const std::string path = Path("cart.j64");
        WriteFile(path, std::string(image.begin(), image.end()));
        EXPECT_EQ(cx::contentIdentity(path), expected);
    }
}
