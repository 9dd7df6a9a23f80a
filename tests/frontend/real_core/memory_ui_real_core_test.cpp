// The Memory window against the real core: opened at the cartridge's entry
// on a headless App, its grid fills from the view slot over a few frames
// (each followed by a window frame) with the cartridge's own bytes, and the
// Palette window reads the colour table the core holds.
#include "debug/clut_window.h"
#include "debug/memory_ui.h"
#include "debug/memory_window.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/content_helpers.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class MemoryUiRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        cx::memOnClose(cx::memoryWindow(), app.debug, "closed");
        cx::clutRelease(cx::clutWindow(), app.debug);
        cx::memoryWindow() = cx::MemoryWindowState();
        cx::clutWindow() = cx::ClutWindowState();
        app.shutdown();
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    void StartWithCart()
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        const std::vector<uint8_t> image = content_test::CartImage();
        WriteFile(Path("game.j64"), std::string(image.begin(), image.end()));
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, Path("game.j64")));
        ASSERT_NE(app.debug.core.table(), nullptr) << "the core handed its table over";
        app.debug.syncCore();
        app.debug.setContentLoaded(true);
    }
    // A game frame, then a window frame.
    void Frames(ImGuiHarness &ui, int n)
    {
        for (int i = 0; i < n; ++i) {
            app.runHeadlessFrames(1);
            ui.frame([&] { cx::drawMemoryTools(app.debug, &app.cheats, cx::BitmapUiContext()); });
        }
    }

    cx::App app;
};

TEST_F(MemoryUiRealCore, TheGridHoldsTheCartridgeEntry)
{
    ASSERT_NO_FATAL_FAILURE(StartWithCart());
    cx::showMemoryAt(app.debug, content_test::kCartEntry);
    ASSERT_TRUE(cx::memoryWindowOpen());
    ImGuiHarness ui;
    Frames(ui, 4);
    uint8_t first = 0, second = 0;
    ASSERT_TRUE(cx::memory_test::byteAt(content_test::kCartEntry, first));
    ASSERT_TRUE(cx::memory_test::byteAt(content_test::kCartEntry + 1, second));
    EXPECT_EQ(first, 0x60) << "BRA.S";
    EXPECT_EQ(second, 0xFE) << "to itself";
}

TEST_F(MemoryUiRealCore, ThePaletteReadsTheCoresColourTable)
{
    ASSERT_NO_FATAL_FAILURE(StartWithCart());
    cx::clutWindowOpen() = true;
    ImGuiHarness ui;
    Frames(ui, 4);
    ASSERT_TRUE(cx::clutWindow().loaded);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(app.debug.read(0xF00400, bytes, 512));
    for (int i = 0; i < 256; i += 17) {
        uint32_t word = 0;
        ASSERT_TRUE(cx::clut_test::entryA(i, word));
        EXPECT_EQ(word, (uint32_t)(bytes[2 * i] << 8 | bytes[2 * i + 1])) << i;
    }
}

}  // namespace
