// The bitmap viewer against the real core: a byte pattern placed in a
// cartridge renders to the expected pixels at 8 bpp through a palette the
// test writes into the CLUT, and at 16 bpp in RGB16, both as jobs of the
// viewer's model run through the session.
#include "debug/bitmap_view.h"
#include "debug/memory_view_colors.h"
#include "debug/memory_view_write.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/content_helpers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class BitmapViewRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        app.shutdown();
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    // The model's render for its settings, run through the session.
    void Render(cx::BitmapViewModel &model)
    {
        model.changed();
        model.update(app.debug);
        model.update(app.debug);
    }

    cx::App app;
};

TEST_F(BitmapViewRealCore, APatternInTheCartridgeRendersThroughTheClut)
{
    // 8 x 4 pixels at $810000: indexes 0..31, and 16-bit words after them.
    std::vector<uint8_t> image = content_test::CartImage();
    for (int i = 0; i < 32; ++i)
        image[0x10000 + i] = (uint8_t)i;
    const uint16_t words[4] = {0xF800, 0x07C0, 0x003F, 0xFFFF};
    for (int i = 0; i < 4; ++i) {
        image[0x10100 + i * 2] = (uint8_t)(words[i] >> 8);
        image[0x10100 + i * 2 + 1] = (uint8_t)words[i];
    }
    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
    WriteFile(Path("game.j64"), std::string(image.begin(), image.end()));
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, Path("game.j64")));
    ASSERT_NE(app.debug.core.table(), nullptr) << "the core handed its table over";
    app.debug.syncCore();
    app.debug.setContentLoaded(true);
    ASSERT_TRUE(app.debug.usable()) << app.debug.disabledReason();

    // Palette entry i is an RGB16 word of its own.
    std::vector<uint8_t> clut(64);
    for (int i = 0; i < 32; ++i) {
        const uint16_t word = (uint16_t)(i * 0x0841 + 1);
        clut[i * 2] = (uint8_t)(word >> 8);
        clut[i * 2 + 1] = (uint8_t)word;
    }
    app.debug.allowRegisterWrites = true;
    std::string message;
    ASSERT_EQ(cx::memview::writeBytes(app.debug, 0xF00400, clut.data(), 64, &message), 64) << message;
    app.debug.allowRegisterWrites = false;

    cx::BitmapViewModel model;
    model.start = 0x810000;
    model.end = 0x810020;
    model.width = 8;
    model.height = 0;
    model.depth = 3;
    model.mode = cx::kOpColorRgb16;
    Render(model);
    ASSERT_TRUE(model.ok) << model.error;
    ASSERT_EQ(model.image.width, 8);
    ASSERT_EQ(model.image.height, 4);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(model.image.raw[i], (uint32_t)i);
        const uint32_t rgb = cx::memview::rgb16ToRgb888((uint16_t)(i * 0x0841 + 1));
        EXPECT_EQ(model.image.rgba[i * 4], (uint8_t)(rgb >> 16)) << i;
        EXPECT_EQ(model.image.rgba[i * 4 + 1], (uint8_t)(rgb >> 8)) << i;
        EXPECT_EQ(model.image.rgba[i * 4 + 2], (uint8_t)rgb) << i;
        EXPECT_EQ(model.image.rgba[i * 4 + 3], 255) << i;
    }

    model.start = 0x810100;
    model.end = 0x810108;
    model.width = 4;
    model.depth = 4;
    Render(model);
    ASSERT_TRUE(model.ok) << model.error;
    ASSERT_EQ(model.image.width, 4);
    ASSERT_EQ(model.image.height, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(model.image.raw[i], words[i]);
        const uint32_t rgb = cx::memview::rgb16ToRgb888(words[i]);
        EXPECT_EQ(model.image.rgba[i * 4], (uint8_t)(rgb >> 16)) << i;
        EXPECT_EQ(model.image.rgba[i * 4 + 1], (uint8_t)(rgb >> 8)) << i;
        EXPECT_EQ(model.image.rgba[i * 4 + 2], (uint8_t)rgb) << i;
    }
}

}  // namespace
