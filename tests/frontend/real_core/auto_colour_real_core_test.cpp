// "Auto (VMODE)" against the real core. VMODE is write-only: the bus answers
// MEMCON1 at its address ($1865 after these games' start-up, which would
// read as RGB16), so Auto must take the mode TOM keeps. The shared homebrew
// both set 16-bit CRY (jag_ball $06C1 from the 68000, poly_engine $04C1 from
// the GPU) and the screen is drawn in CRY: every bitmap object their lists
// hold previews, in the Object list and in the bitmap viewer, exactly as
// with CRY chosen by hand. A game that selects RGB16 while its MEMCON1 would
// read as CRY previews as RGB16.
#include "debug/bitmap_view.h"
#include "debug/op_render.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/content_helpers.h"
#include "tests/support/homebrew.h"
#include "tests/support/op_lists.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class AutoColourRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    void Open(cx::App &app, const std::string &dataDir, const std::string &path)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path(dataDir)));
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, path));
        ASSERT_NE(app.debug.core.table(), nullptr) << "the core handed its table over";
        app.debug.syncCore();
        app.debug.setContentLoaded(true);
    }

    // The bitmap objects of one list snapshot that have something to show.
    static std::vector<cx::OpObject> Bitmaps(cx::App &app)
    {
        const cx_debug_iface *table = app.debug.core.table();
        app.debug.callCore([table] { table->op_arm(); });
        app.runHeadlessFrames(2);
        std::vector<cx_debug_op_obj> records(1024);
        int count = -1;
        app.debug.callCore([&] { count = table->op_get(records.data(), (int)records.size(), nullptr); });
        std::vector<cx::OpObject> bitmaps;
        for (int i = 0; i < count; ++i) {
            const cx::OpObject o = cx::opDecode(records[(size_t)i]);
            if ((o.type == 0 || o.type == 1) && o.hasSecond && o.height > 0 && o.visibleWidth > 0 &&
                o.bitsPerPixel > 0)
                bitmaps.push_back(o);
        }
        return bitmaps;
    }

    // The object's preview on Auto equals the one in `mode`; true when CRY
    // and RGB16 draw it differently (so that the comparison meant something).
    static bool CheckPreview(cx::App &app, const cx::OpObject &o, uint32_t mode)
    {
        const cx_debug_iface *table = app.debug.core.table();
        cx::OpRenderOptions options;
        options.maxHeight = 64; // rows enough to compare, few to render
        const uint32_t modes[3] = {cx::kOpColorAuto, cx::kOpColorCry, cx::kOpColorRgb16};
        cx::OpImage image[3];
        bool ok[3] = {};
        std::string error;
        app.debug.callCore([&] {
            for (int m = 0; m < 3; ++m) {
                options.colorMode = modes[m];
                ok[m] = cx::opRender(table, o, options, image[m], error);
            }
        });
        EXPECT_TRUE(ok[0] && ok[1] && ok[2]) << error;
        const cx::OpImage &chosen = image[mode == cx::kOpColorCry ? 1 : 2];
        EXPECT_EQ(image[0].colorMode, mode) << "the object list's Auto";
        EXPECT_EQ(image[0].raw, chosen.raw);
        EXPECT_TRUE(image[0].rgba == chosen.rgba) << "Auto draws the pixels of the game's mode";
        return image[1].rgba != image[2].rgba;
    }

    // The bitmap viewer over the object's first rows, on Auto and in mode.
    static void CheckViewer(cx::App &app, const cx::OpObject &o, uint32_t mode)
    {
        cx::BitmapSettings s;
        s.start = o.data;
        s.width = o.effectiveIwidth * o.pixelsPerPhrase;
        s.height = std::min<uint32_t>(o.height, 16);
        s.end = s.start + o.dwidth * 8 * s.height;
        s.depth = o.depth;
        if (o.dwidth == 0 || s.width > 4096)
            return;
        const cx_debug_iface *table = app.debug.core.table();
        cx::OpImage automatic, chosen;
        bool ok[2] = {};
        std::string error;
        app.debug.callCore([&] {
            s.mode = cx::kOpColorAuto;
            ok[0] = cx::bitmapRender(table, s, automatic, error);
            s.mode = mode;
            ok[1] = cx::bitmapRender(table, s, chosen, error);
        });
        ASSERT_TRUE(ok[0] && ok[1]) << error;
        EXPECT_EQ(automatic.colorMode, mode) << "the bitmap viewer's Auto";
        EXPECT_TRUE(automatic.rgba == chosen.rgba) << "the bitmap viewer draws the game's mode";
    }
};

TEST_F(AutoColourRealCore, TheHomebrewPreviewInTheCryModeTheySet)
{
    for (const char *file : {"jag_ball.j64", "poly_engine.j64"}) {
        REQUIRE_HOMEBREW(file);
        SCOPED_TRACE(file);
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Open(app, std::string("data-") + file, kHomebrew + "/" + file));
        // Start-up: both games have set their video mode and list well
        // within three seconds.
        app.runHeadlessFrames(180);
        const std::vector<cx::OpObject> bitmaps = Bitmaps(app);
        ASSERT_FALSE(bitmaps.empty()) << "the game shows bitmap objects";
        size_t modeMatters = 0;
        for (const cx::OpObject &o : bitmaps) {
            SCOPED_TRACE(o.address);
            modeMatters += CheckPreview(app, o, cx::kOpColorCry);
            ASSERT_NO_FATAL_FAILURE(CheckViewer(app, o, cx::kOpColorCry));
        }
        EXPECT_GT(modeMatters, 0u) << "CRY and RGB16 draw some object differently, so the mode was tested";
        app.shutdown();
    }
}

// A game that selects RGB16 (MODE 3) with a MEMCON1 whose bits would read
// as CRY: the writes a game makes, through the table, then a 16-bit object
// over data in RAM.
TEST_F(AutoColourRealCore, AGameThatSelectsRgb16PreviewsInRgb16)
{
    const std::vector<uint8_t> image = content_test::CartImage();
    WriteFile(Path("game.j64"), std::string(image.begin(), image.end()));
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Open(app, "data", Path("game.j64")));
    const cx_debug_iface *table = app.debug.core.table();
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < 8 * 4; ++i) {
        const uint16_t word = (uint16_t)(0x1357 * (i + 1));
        data.push_back((uint8_t)(word >> 8));
        data.push_back((uint8_t)word);
    }
    const uint8_t memcon1[2] = {0x18, 0x61}, vmode[2] = {0x06, 0xC7};
    int written[3] = {};
    uint8_t bus[2] = {};
    app.debug.callCore([&] {
        written[0] = table->poke(0x8000, data.data(), (uint32_t)data.size(), 0);
        written[1] = table->poke(0xF00000, memcon1, 2, CX_DEBUG_POKE_REGISTERS);
        written[2] = table->poke(0xF00028, vmode, 2, CX_DEBUG_POKE_REGISTERS);
        table->peek(0xF00028, bus, 2);
    });
    ASSERT_EQ(written[0], (int)data.size());
    ASSERT_EQ(written[1], 2);
    ASSERT_EQ(written[2], 2);
    EXPECT_EQ(bus[0] << 8 | bus[1], 0x1861) << "the bus answers MEMCON1 at VMODE's address";

    oplist::Header h;
    h.height = 4;
    h.data = 0x8000;
    oplist::Layout l;
    l.depth = 4;
    l.iwidth = 2;
    l.dwidth = 2;
    const cx::OpObject o = cx::opDecode(oplist::Record(0x1000, 0, 2, oplist::Phrase1(h), oplist::Phrase2(l), 0));
    EXPECT_TRUE(CheckPreview(app, o, cx::kOpColorRgb16));
    ASSERT_NO_FATAL_FAILURE(CheckViewer(app, o, cx::kOpColorRgb16));
    app.shutdown();
}

}  // namespace
