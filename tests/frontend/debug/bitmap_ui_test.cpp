// The bitmap window in the Dear ImGui harness over the fake debugger table
// (jobs run inline): its start-up texts, Go and the CLUT field with their
// refusals, the row and phrase buttons at a region's edges, the keys, the
// guess candidates, the Object list hand-over's validity, texture hooks
// with one attempt per image, and PNG export.
#include "debug/bitmap_ui.h"
#include "debug/bitmap_view.h"
#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "host/png_read.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Textures handed out by the test's hooks.
int g_buTexCreated = 0;
// Every texture the destroy hook was handed, in order, so a test can check which one was freed.
std::vector<uint32_t> g_buTexDestroyed;
// The id the create hook returns; a test sets 0 to make uploads fail.
uint32_t g_buTexAnswer = 5;

uint32_t BuCreateTexture(const void *, int, int)
{
    ++g_buTexCreated;
    return g_buTexAnswer;
}

void BuDestroyTexture(uint32_t texture) { g_buTexDestroyed.push_back(texture); }

// Each test starts from default bitmap settings and zoom 1, with the fake debugger table
// installed, content marked loaded and counting texture hooks in place.
class BitmapUiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
        // Drops any image and texture left by an earlier test before the model's settings are
        // reset.
        cx::releaseBitmap();
        cx::BitmapViewModel &vm = cx::bitmap_test::model();
        // Assigning through the BitmapSettings base resets only the settings part of the shared
        // model.
        static_cast<cx::BitmapSettings &>(vm) = cx::BitmapSettings();
        std::strcpy(cx::bitmap_test::addressField(), "000000");
        std::strcpy(cx::bitmap_test::paletteField(), "F00400");
        cx::bitmap_test::exportField()[0] = 0;
        cx::bitmap_test::status().clear();
        cx::bitmap_test::zoom() = 1;
        g_buTexCreated = 0;
        g_buTexDestroyed.clear();
        g_buTexAnswer = 5;
        cx::debug_textures_test::replace({BuCreateTexture, BuDestroyTexture});
        // With a folder that does not exist, the export field's default can be checked without
        // touching the disk.
        context.exportDir = "/nonexistent-export-dir";
    }
    void TearDown() override
    {
        cx::releaseBitmap();
        // Empty hooks keep later tests from calling into this file's counters.
        cx::debug_textures_test::replace({});
        fakedebug::reset();
    }

    // One frame of the window; the text it wrote.
    std::string Frame()
    {
        std::string text;
        // The window gets the same place and size every frame, so item rectangles found in one
        // frame still match the next, which Click relies on.
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1200, 700));
            ImGui::Begin("Memory");
            // Logging to ImGui's buffer captures every text the window draws; the buffer is copied
            // before LogFinish ends the capture.
            ImGui::LogToBuffer();
            cx::drawBitmap(session, context);
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
        });
        return text;
    }
    // Clicks the item of the last frame with that label.
    void Click(const std::string &label)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        // The press needs frames to land, so clickAt drives Frame while clicking the item's
        // centre.
        ui.clickAt(item->rect.GetCenter(), [&] { Frame(); });
    }
    void Go(const char *text)
    {
        // Writes the field as if typed, and draws a frame so the Go button exists before it is
        // pressed.
        std::strcpy(cx::bitmap_test::addressField(), text);
        Frame();
        Click("Go##bitmap");
    }
    cx::BitmapViewModel &Vm() { return cx::bitmap_test::model(); }

    ImGuiHarness ui;
    cx::DebugSession session;
    cx::BitmapUiContext context;
};

TEST_F(BitmapUiTest, StartUpShowsTheDefaults)
{
    const std::string text = Frame();
    // Depth 3 is 8 bpp, so width 320 is 320 bytes per row; $200000 and F00400 are the default
    // range end and CLUT.
    for (const char *wanted : {"{ 000000 }", "Range ends at $200000 (exclusive)", "{ 320 }", "{ 200 }", "8 bpp",
                               "Auto (VMODE)", "{ F00400 }", "320 bytes per row", "8 vs 16 bpp: inconclusive"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
    EXPECT_EQ(Vm().width, 320u);
    EXPECT_EQ(Vm().depth, 3u);
    EXPECT_EQ(Vm().clut, 0xF00400u);
}

TEST_F(BitmapUiTest, GoRefusesAddressesOutsideTheRegionsAndTheBus)
{
    // An address inside a region takes that region's end, 0x200000 here, as the range end.
    Go("1000");
    EXPECT_EQ(Vm().start, 0x1000u);
    EXPECT_EQ(Vm().end, 0x200000u);
    EXPECT_EQ(cx::bitmap_test::status(), "");

    // 400000 fits in 24 bits but lies in no mapped region, so only the status changes.
    Go("400000");
    EXPECT_EQ(cx::bitmap_test::status(), "Address is outside the mapped regions");
    EXPECT_EQ(Vm().start, 0x1000u) << "nothing else changes";
    EXPECT_EQ(Vm().end, 0x200000u);

    // 1000000 needs 25 bits and gets the address-format message instead.
    Go("1000000");
    EXPECT_EQ(cx::bitmap_test::status(), "Enter a 24-bit hex address");
    EXPECT_EQ(Vm().start, 0x1000u);
}

TEST_F(BitmapUiTest, TheClutMustLieInsideTheBus)
{
    Frame();
    // FFFF00 plus 512 palette bytes would end at 0x1000100, past the 24-bit bus.
    std::strcpy(cx::bitmap_test::paletteField(), "FFFF00");
    const ImGuiHarness::Item *field = ui.find("CLUT (hex, live = F00400)");
    ASSERT_NE(field, nullptr);
    ui.clickAt(field->rect.GetCenter(), [&] { Frame(); });
    // Enter is pressed and released on separate frames so the field sees a whole keystroke.
    ui.key(ImGuiKey_Enter, true);
    Frame();
    ui.key(ImGuiKey_Enter, false);
    Frame();
    EXPECT_EQ(cx::bitmap_test::status(), "CLUT must hold 512 bytes inside the bus");
    EXPECT_EQ(Vm().clut, 0xF00400u);

    // Depth 4 is 16 bpp, which uses no CLUT, so the field is greyed.
    Vm().depth = 4;
    Vm().changed();
    Frame();
    ASSERT_NE(ui.find("CLUT (hex, live = F00400)"), nullptr);
    EXPECT_TRUE(ui.find("CLUT (hex, live = F00400)")->disabled()) << "greyed at 16 bpp";
}

TEST_F(BitmapUiTest, RowButtonsStayInsideTheRegion)
{
    Frame();
    // At the region's base a row back would leave the region, so the start stays at 0.
    Click("- row");
    EXPECT_EQ(Vm().start, 0u) << "kept at the region's base";
    Go("1FFF00");
    // 0x1FFF00 plus one 320-byte row is 0x200040, past the end, so the start clamps to 0x1FFFFF. A
    // phrase is 8 bytes, which gives 0x1FFFF7 and then back to 0x1FFFFF.
    Click("+ row");
    EXPECT_EQ(Vm().start, 0x1FFFFFu) << "stops at end - 1";
    Click("- phrase");
    EXPECT_EQ(Vm().start, 0x1FFFF7u);
    Click("+ phrase");
    EXPECT_EQ(Vm().start, 0x1FFFFFu);
    EXPECT_STREQ(cx::bitmap_test::addressField(), "1FFFFF");
}

TEST_F(BitmapUiTest, KeysMoveTheStartAndChangeTheWidth)
{
    Go("1000");
    // Holds Shift around the key when asked; the key goes down on one frame and up on the next.
    auto press = [&](ImGuiKey key, bool shift) {
        if (shift)
            ui.key(ImGuiMod_Shift, true);
        ui.key(key, true);
        Frame();
        ui.key(key, false);
        if (shift)
            ui.key(ImGuiMod_Shift, false);
        Frame();
    };
    // From 0x1000, Shift+Up steps one 8-byte phrase back to 0xFF8 and Down steps one 320-byte row
    // forward. Shift+Right widens by 8 to 328 and Left narrows by 1 to 327.
    press(ImGuiKey_UpArrow, true);
    EXPECT_EQ(Vm().start, 0xFF8u) << "Shift+Up: one phrase";
    press(ImGuiKey_DownArrow, false);
    EXPECT_EQ(Vm().start, 0xFF8u + 320) << "Down: one row";
    press(ImGuiKey_RightArrow, true);
    EXPECT_EQ(Vm().width, 328u);
    press(ImGuiKey_LeftArrow, false);
    EXPECT_EQ(Vm().width, 327u);
    // Width stays within 1 to 4096: Shift+Left from 1 stays at 1, and Shift+Right from 4090 stops
    // at 4096 instead of 4098.
    Vm().width = 1;
    press(ImGuiKey_LeftArrow, true);
    EXPECT_EQ(Vm().width, 1u) << "never below 1";
    Vm().width = 4090;
    press(ImGuiKey_RightArrow, true);
    EXPECT_EQ(Vm().width, 4096u) << "never above 4096";
}

TEST_F(BitmapUiTest, ACandidateSetsTheWidthAndKeepsTheDepth)
{
    // Rows of 320 bytes repeating: at 16 bpp that is 160 pixels.
    std::vector<uint8_t> &memory = fakedebug::state().memory;
    // Each byte depends only on its position modulo 320, so the data repeats every 320 bytes. At
    // depth 4, two bytes a pixel, that stride is 160 pixels.
    for (uint32_t i = 0; i < 0x10000; ++i)
        memory[i] = (uint8_t)(((i % 320) * 2654435761u) >> 24);
    Vm().end = 0x10000;
    Vm().depth = 4;
    Vm().changed();
    Frame();
    Click("Guess width / depth");
    Frame();
    ASSERT_NE(ui.find("160 px (320 bytes)"), nullptr);
    // Choosing a candidate sets the width it names and leaves depth 4 alone.
    Click("160 px (320 bytes)");
    EXPECT_EQ(Vm().width, 160u);
    EXPECT_EQ(Vm().depth, 4u);
}

TEST_F(BitmapUiTest, OnlyPhraseAlignedObjectsOpenInTheObjectList)
{
    int opened = 0;
    // The hand-over must carry no row override and the bitmap's own height.
    context.openObject = [&opened](const cx::OpObject &object, const cx::OpRenderOptions &options) {
        ++opened;
        EXPECT_EQ(options.rowBytes, 0u);
        EXPECT_EQ(object.height, 200u);
    };
    struct Case {
        uint32_t start;
        uint32_t height;
        bool valid;
    };
    // 0x1000 with 200 rows is valid. A height of 0 is not, and neither is 0x1004, which is not a
    // multiple of the 8-byte phrase.
    const Case cases[] = {{0x1000, 200, true}, {0, 0, false}, {0x1004, 200, false}};
    for (const Case &c : cases) {
        Vm().start = c.start;
        Vm().height = c.height;
        Vm().changed();
        Frame();
        Frame();
        const ImGuiHarness::Item *button = ui.find("Open as OP object");
        ASSERT_NE(button, nullptr) << c.start;
        EXPECT_EQ(button->disabled(), !c.valid) << c.start << " " << c.height;
    }
    Vm().start = 0x1000;
    Vm().height = 200;
    Vm().changed();
    Frame();
    Frame();
    Click("Open as OP object");
    EXPECT_EQ(opened, 1);

    // With no callback there is nothing to open, so the button is disabled even for a valid
    // object.
    context.openObject = nullptr;
    Frame();
    EXPECT_TRUE(ui.find("Open as OP object")->disabled()) << "no Object list to open";
}

TEST_F(BitmapUiTest, TexturesAreMadeOncePerImageAndFreedOnChange)
{
    // After two frames one texture exists, and a third frame showing the same image makes none.
    Frame();
    Frame();
    EXPECT_EQ(g_buTexCreated, 1);
    Frame();
    EXPECT_EQ(g_buTexCreated, 1) << "same image";
    // A width change gives a new image, so texture 5 is destroyed and a second one made.
    Vm().width = 100;
    Vm().changed();
    Frame();
    Frame();
    EXPECT_EQ(g_buTexDestroyed, std::vector<uint32_t>{5});
    EXPECT_EQ(g_buTexCreated, 2);

    // No texture: the size in place of the picture, one attempt per image.
    g_buTexAnswer = 0;
    // With uploads failing, the picture's size is written in its place. A further frame does not
    // try the same image again, so creations stop at 3.
    Vm().changed();
    std::string text = Frame();
    text = Frame();
    EXPECT_NE(text.find("100 x 200 pixels"), std::string::npos) << text;
    Frame();
    EXPECT_EQ(g_buTexCreated, 3);
}

TEST_F(BitmapUiTest, ExportCreatesTheFolderOrSaysWhy)
{
    // The field's default is the context's export folder joined with "bitmap.png".
    Vm().width = 64;
    Vm().height = 16;
    Vm().changed();
    Frame();
    Frame();
    ASSERT_TRUE(Vm().ok);
    EXPECT_STREQ(cx::bitmap_test::exportField(), "/nonexistent-export-dir/bitmap.png");

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bu_export_" + std::to_string(getpid()));
    // Starting with no folder means "new/deeper" must be created by the export itself.
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "new" / "deeper" / "shot.png").string();
    std::snprintf(cx::bitmap_test::exportField(), 512, "%s", path.c_str());
    Frame();
    Click("Export PNG");
    EXPECT_EQ(cx::bitmap_test::status(), "Saved " + path);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(cx::readPngRgba(path, rgba, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 16);
    // The saved file must decode to exactly the model's RGBA pixels at 64 by 16.
    EXPECT_EQ(rgba, Vm().image.rgba);

    // A file where the folder should be: nothing can be written there.
    const std::string blocked = (dir / "file").string();
    // A plain file where a folder is expected makes any path below it unwritable, so the export
    // puts its failure in the status.
    std::FILE *f = std::fopen(blocked.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string bad = blocked + "/shot.png";
    std::snprintf(cx::bitmap_test::exportField(), 512, "%s", bad.c_str());
    Frame();
    Click("Export PNG");
    EXPECT_EQ(cx::bitmap_test::status(), "Export failed: cannot write " + bad);
    std::filesystem::remove_all(dir);
}

}  // namespace
