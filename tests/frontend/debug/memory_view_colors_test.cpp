// Colour words: RGB16 to and from 24-bit RGB, the CRY table fetched from
// the session once per view epoch (and built straight from a core table),
// nearest-colour encoding with its tie rule, and the swatch helpers.
#include "debug/debug_session.h"
#include "debug/memory_view_colors.h"

#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

namespace {

TEST(MemoryViewColors, Rgb16MovesEachComponentToTheTopOfItsByte)
{
    // RGB16 here holds red in bits 15-11, blue in bits 10-6 and green in bits 5-0. So 0xF800 gives
    // red 0xF8, 0x07C0 gives blue 0xF8, and 0x003F gives green 0xFC.
    EXPECT_EQ(cx::memview::rgb16ToRgb888(0xF800), 0xF80000u) << "red";
    EXPECT_EQ(cx::memview::rgb16ToRgb888(0x07C0), 0x0000F8u) << "blue";
    EXPECT_EQ(cx::memview::rgb16ToRgb888(0x003F), 0x00FC00u) << "green";
    EXPECT_EQ(cx::memview::rgb16ToRgb888(0xFFFF), 0xF8FCF8u) << "no low bits are filled in";
    EXPECT_EQ(cx::memview::rgb888ToRgb16(0xFFFFFF), 0xFFFF);
    // Only blue keeps a top bit: 0x0F >> 3 = 1 lands in bit 6. Red 0x07 and green 0x03 fall below
    // their top five and six bits.
    EXPECT_EQ(cx::memview::rgb888ToRgb16(0x07030F), 0x0040) << "only the top bits count";
    // Bits above the low 24 are ignored.
    EXPECT_EQ(cx::memview::rgb888ToRgb16(0xAB123456u), cx::memview::rgb888ToRgb16(0x123456));
    // Every one of the 65536 words must round-trip, since expansion keeps the original bits at the
    // top of each byte.
    for (uint32_t word = 0; word < 0x10000; ++word)
        ASSERT_EQ(cx::memview::rgb888ToRgb16(cx::memview::rgb16ToRgb888((uint16_t)word)), word) << word;
}

// A CRY table in which several words share colours: word i shows grey
// level i / 256 (so all 256 words of a level tie), counted per call.
std::atomic<int> g_mvGreyCalls{0};

// Word 0x12FF is level 0x12 and gives 0xFF121212. The top byte is set so the codec's masking can
// be seen.
uint32_t MvGreyLevels(uint32_t cry)
{
    g_mvGreyCalls.fetch_add(1);
    const uint32_t level = cry >> 8;
    return 0xFF000000u | level << 16 | level << 8 | level;
}

class MemoryViewCryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        // The grey table replaces the fake's slot before the session takes the table.
        fakedebug::state().table.cry_to_rgb = MvGreyLevels;
        g_mvGreyCalls.store(0);
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
    }
    void TearDown() override { fakedebug::reset(); }

    cx::DebugSession session;
};

TEST_F(MemoryViewCryTest, TheTableIsFetchedOncePerViewEpoch)
{
    cx::memview::CryCodec codec;
    // ~0 marks a codec that was never built, so the first build always fetches.
    EXPECT_EQ(codec.epoch, ~0ull);
    ASSERT_TRUE(codec.buildFrom(session));
    // A fetch calls cry_to_rgb once per word, 65536 times in all.
    EXPECT_EQ(g_mvGreyCalls.load(), 65536);
    ASSERT_EQ(codec.table.size(), 65536u);
    EXPECT_EQ(codec.table[0x12FF], 0x121212u) << "the bits above the colour are gone";
    EXPECT_EQ(codec.epoch, session.views.epoch());
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(codec.buildFrom(session));
    EXPECT_EQ(g_mvGreyCalls.load(), 65536) << "not fetched again each frame";

    session.views.bumpEpoch(); // a new core table
    EXPECT_TRUE(codec.buildFrom(session));
    EXPECT_EQ(g_mvGreyCalls.load(), 2 * 65536);
}

TEST_F(MemoryViewCryTest, WithoutACryTableTheBuildFailsUntilTheNextEpoch)
{
    fakedebug::state().table.cry_to_rgb = nullptr;
    cx::memview::CryCodec codec;
    EXPECT_FALSE(codec.buildFrom(session));
    EXPECT_TRUE(codec.failed);
    EXPECT_TRUE(codec.table.empty());
    // With no table, CRY swatches are black and encode to 0, while RGB16 is still worked out
    // directly.
    EXPECT_EQ(cx::memview::swatchColor(cx::memview::Cry, 0xFFFF, codec), 0u) << "black without a table";
    EXPECT_EQ(cx::memview::encodeSwatch(cx::memview::Cry, 0xFFFFFF, codec), 0);
    EXPECT_EQ(cx::memview::swatchColor(cx::memview::Rgb16, 0xF800, codec), 0xF80000u) << "RGB16 needs none";

    fakedebug::state().table.cry_to_rgb = MvGreyLevels;
    // The failed state holds for its epoch, so even a restored slot is not called until bumpEpoch.
    EXPECT_FALSE(codec.buildFrom(session)) << "a failed build waits for a new table";
    EXPECT_EQ(g_mvGreyCalls.load(), 0);
    session.views.bumpEpoch();
    EXPECT_TRUE(codec.buildFrom(session));
    EXPECT_FALSE(codec.failed);

    // A table that went away empties the codec on the next epoch.
    fakedebug::state().table.cry_to_rgb = nullptr;
    session.views.bumpEpoch();
    // A failed build empties the table, so an older table is not kept in use.
    EXPECT_FALSE(codec.buildFrom(session));
    EXPECT_TRUE(codec.table.empty());
}

TEST_F(MemoryViewCryTest, EncodingTakesTheLowestOfTheNearestWords)
{
    cx::memview::CryCodec codec;
    EXPECT_EQ(codec.encode(0x808080), 0) << "an empty table gives 0";
    ASSERT_TRUE(codec.buildFrom(session));
    EXPECT_EQ(codec.encode(0x000000), 0x0000);
    // Grey 0x80 is level 0x80, which words 0x8000 to 0x80FF all show; the lowest of them is
    // returned.
    EXPECT_EQ(codec.encode(0x808080), 0x8000) << "256 words show this grey: the lowest wins";
    EXPECT_EQ(codec.encode(0xFFFFFF), 0xFF00);
    EXPECT_EQ(codec.encode(0x7F8081), 0x8000) << "nearest by squared distance";
    // For target (16, 255, 16) the squared distance is least at level (2 * 16 + 255) / 3, about
    // 95.7. Level 96 therefore wins, which is word 0x6000.
    EXPECT_EQ(codec.encode(0x10FF10), 0x6000) << "(16-96)^2 * 2 + (255-96)^2 is the least";
    EXPECT_EQ(cx::memview::encodeSwatch(cx::memview::Cry, 0x404040, codec), 0x4000);
    // 0x40AB is level 0x40, and the swatch colour has the top byte removed.
    EXPECT_EQ(cx::memview::swatchColor(cx::memview::Cry, 0x40AB, codec), 0x404040u);
    EXPECT_EQ(cx::memview::encodeSwatch(cx::memview::Rgb16, 0xF80000, codec), 0xF800);
}

TEST(MemoryViewCryBuild, BuildsFromTheCoreTableAndRemembersIt)
{
    // A table built by hand, with only size, version and the CRY slot set.
    cx_debug_iface table = {};
    table.size = sizeof table;
    table.version = CX_DEBUG_IFACE_VERSION;
    table.cry_to_rgb = MvGreyLevels;
    g_mvGreyCalls.store(0);

    cx::memview::CryCodec codec;
    EXPECT_FALSE(codec.build(nullptr));
    ASSERT_TRUE(codec.build(&table));
    EXPECT_EQ(codec.source, &table);
    EXPECT_EQ(codec.table[0xFF00], 0xFFFFFFu);
    EXPECT_TRUE(codec.build(&table));
    // build remembers its source pointer and does nothing for a table it already holds.
    EXPECT_EQ(g_mvGreyCalls.load(), 65536) << "the same table again costs nothing";

    // An older core's table too short to hold the slot.
    cx_debug_iface older = table;
    // A size that ends just before cry_to_rgb makes the slot count as missing, even though its
    // pointer is set. The failed build also forgets its source.
    older.size = (uint32_t)offsetof(cx_debug_iface, cry_to_rgb);
    EXPECT_FALSE(codec.build(&older));
    EXPECT_TRUE(codec.table.empty());
    EXPECT_EQ(codec.source, nullptr);
    ASSERT_TRUE(codec.build(&table));
    EXPECT_EQ(g_mvGreyCalls.load(), 2 * 65536) << "built again once forgotten";
}

}  // namespace
