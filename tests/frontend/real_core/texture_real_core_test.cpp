// The Textures window against the real core: a cartridge whose code starts
// one 320 x 240 16-bit blit from $100000 runs with texture dumping on, so
// the core writes one tile into the title's dump; the window lists it,
// "Use preview as art" writes it into the pack, and with replacement on
// "Reload pack" answers 1 while the core says it loaded the one picture.
#include "debug/debug_session.h"
#include "debug/texture_pack.h"
#include "debug/texture_ui.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/content_helpers.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs a headless app on the real core and drives the Textures window through an ImGui harness,
// where each harness frame first steps the emulator by one frame. A log listener copies every core
// log line into a vector under a mutex, and the test searches those lines at the end. TearDown
// clears the window's test state and drops the listener before shutting the app down, so nothing
// logged during shutdown reaches the fixture's vector. Only after that does it unwire the real
// core host.
class TextureRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        cx::texture_test::reset();
        app.host.logListener = nullptr;
        app.shutdown();
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    // Returns a copy made under logMutex, so the caller can walk the lines while the listener
    // keeps appending.
    std::vector<std::string> Logged()
    {
        std::lock_guard<std::mutex> lock(logMutex);
        return logged;
    }

    cx::App app;
    std::mutex logMutex;
    std::vector<std::string> logged;
};

TEST_F(TextureRealCore, ADumpedTileBecomesPackArtTheCoreReloads)
{
    const std::vector<uint8_t> program = content_test::M68kProgram("blit_copy");
    // An empty program skips the test instead of failing it.
    if (program.empty())
        GTEST_SKIP() << "the 68000 test program blit_copy was not built (needs m68k-linux-gnu-as)";
    std::vector<uint8_t> image = content_test::CartImage();
    // The program is copied into the cartridge image at offset 0x2000, and this assert keeps
    // std::copy inside the image.
    ASSERT_LE(0x2000 + program.size(), image.size());
    std::copy(program.begin(), program.end(), image.begin() + 0x2000);

    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
    // Both options are set before the game is opened.
    app.host.overrideOption("corvane_texture_dump", "enabled");
    app.host.overrideOption("corvane_texture_replace", "enabled");
    // Appends under the same mutex that Logged() reads with.
    app.host.logListener = [this](int, const std::string &text) {
        std::lock_guard<std::mutex> lock(logMutex);
        logged.push_back(text);
    };
    WriteFile(Path("game.j64"), std::string(image.begin(), image.end()));
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, Path("game.j64")));
    ASSERT_NE(app.debug.core.table(), nullptr) << "the core handed its table over";
    app.debug.syncCore();
    app.debug.setContentLoaded(true);

    ImGuiHarness ui{1280.0f, 1000.0f};
    // Each step runs one emulator frame and then one window frame, so the core's output and the
    // window's state move forward together.
    const std::function<void()> frame = [&] {
        app.runHeadlessFrames(1);
        ui.frame([&] { cx::textureToolDraw(); });
    };
    // Draws first so the layout is current, then looks up the item by its label. Returns false if
    // the item is missing or disabled. Otherwise it clicks 6 pixels in from the left edge at the
    // vertical centre, passes frame to the harness for the click itself, and draws once more so
    // the click's effect shows.
    const auto click = [&](const std::string &label) {
        frame();
        const ImGuiHarness::Item *item = ui.find(label);
        if (!item || item->disabled())
            return false;
        ui.clickAt(ImVec2(item->rect.Min.x + 6.0f, item->rect.GetCenter().y), frame);
        frame();
        return true;
    };

    // The game's blit is dumped in its first frames.
    for (int i = 0; i < 5; ++i)
        app.runHeadlessFrames(1);
    cx::texture_test::setOpen(true);
    frame();
    frame();
    const std::string dumpDir = cx::texture_test::dumpDir();
    ASSERT_TRUE(std::filesystem::exists(dumpDir + "/manifest.tsv")) << dumpDir;
    cx::texpack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(cx::texpack::loadManifest(dumpDir, manifest, error)) << error;
    // Exactly one tile must have been dumped, and on failure the raw manifest is printed.
    ASSERT_EQ(manifest.tiles.size(), 1u) << ReadFile(dumpDir + "/manifest.tsv");
    const cx::texpack::Tile tile = manifest.tiles[0];
    EXPECT_EQ(tile.width, 320u);
    EXPECT_EQ(tile.height, 240u);
    EXPECT_EQ(tile.bits, 16u);
    EXPECT_EQ(tile.source, 0x100000u);
    const std::string hash = cx::texpack::hashText(tile.hash);
    // The dump folder is systemDir, then cx_texdump, then the manifest CRC's hash text from its
    // ninth character on. A slash goes in only when systemDir lacks one: "/sys" and "/sys/" both
    // give "/sys/cx_texdump/...".
    EXPECT_EQ(dumpDir, app.paths.systemDir + (app.paths.systemDir.back() == '/' ? "" : "/") + "cx_texdump/" +
                           cx::texpack::hashText(manifest.crc).substr(8));

    // The window lists it; its preview becomes the pack's art.
    ASSERT_TRUE(click("Read again"));
    // The tile's row is labelled with its hash text.
    ASSERT_NE(ui.find(hash), nullptr) << "the tile's row";
    ASSERT_TRUE(click(hash));
    ASSERT_TRUE(click("Use preview as art"));
    EXPECT_EQ(cx::texture_test::message(), "Saved art for " + hash + ": Reload pack to see it");
    const std::string art = cx::texture_test::packDir() + "/" + hash + ".png";
    ASSERT_TRUE(std::filesystem::exists(art));
    // The art must be byte for byte the same as the dumped preview.
    EXPECT_EQ(ReadFile(art), ReadFile(cx::texpack::previewPath(dumpDir, tile.hash))) << "the preview's own bytes";

    // Switches to the tab that holds "Reload pack" and draws once before looking for the button.
    cx::texture_test::showTab(1);
    frame();
    ASSERT_TRUE(click("Reload pack"));
    EXPECT_EQ(cx::texture_test::message(), "Pack reloaded: replacement is on");
    bool loaded = false;
    std::string replaceLines;
    for (const std::string &line : Logged()) {
        if (line.find("[TEXREPLACE]") != std::string::npos)
            replaceLines += line + "\n";
        // Counts only a line that starts with "[TEXREPLACE] pack " and contains ": 1/1 PNGs
        // loaded". Every TEXREPLACE line is collected so a failure shows what the core said.
        loaded = loaded || (line.find("[TEXREPLACE] pack ") == 0 && line.find(": 1/1 PNGs loaded") != std::string::npos);
    }
    EXPECT_TRUE(loaded) << "the core read the one picture; it said:\n" << replaceLines;
}

}  // namespace
