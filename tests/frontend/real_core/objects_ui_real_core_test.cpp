// The Object list against the real core: a list the test builds in main
// RAM (a bitmap and a stop object) with the object list pointer and VMODE
// written through the debugger table, "Capture" on a headless App whose
// frames each end with a window frame, and the bitmap's preview holding the
// data's colours read as RGB16 and as CRY.
#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "debug/memory_view_colors.h"
#include "debug/objects_ui.h"
#include "debug/objects_window.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/content_helpers.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/op_lists.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

uint32_t OrcCreate(const void *, int, int) { return 0; }
void OrcDestroy(uint32_t) {}

// Pixel x of row r of the list's bitmap.
uint16_t OrcWord(uint32_t r, uint32_t x) { return (uint16_t)(0x1357 * (x + 1) + 0x2468 * r); }

class ObjectsUiRealCore : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        cx::debug_textures_test::replace({OrcCreate, OrcDestroy});
    }
    void TearDown() override
    {
        cx::objOnClose(cx::objectsWindow(), app.debug, "closed");
        cx::releaseObjectsTextures();
        cx::debug_textures_test::replace({});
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
        ASSERT_TRUE(app.debug.usable()) << app.debug.disabledReason();
    }

    // Writes through the table's poke with register and control writes allowed.
    void Poke(uint32_t address, const std::vector<uint8_t> &bytes)
    {
        int result = -100;
        const cx::DebugCore *bridge = &app.debug.core;
        app.debug.callCore([&] { result = bridge->table()->poke(address, bytes.data(), (uint32_t)bytes.size(), 3); });
        ASSERT_EQ(result, (int)bytes.size()) << std::hex << address;
    }
    static void PutPhrase(std::vector<uint8_t> &out, uint64_t phrase)
    {
        for (int i = 7; i >= 0; --i)
            out.push_back((uint8_t)(phrase >> (8 * i)));
    }

    // A game frame, the views' refresh (the live tick's part), then a window frame.
    void Frames(ImGuiHarness &ui, int n)
    {
        for (int i = 0; i < n; ++i) {
            app.runHeadlessFrames(1);
            app.debug.viewSerial.fetch_add(1);
            ui.frame([&] { cx::drawObjectsWindow(app.debug, frame); });
        }
    }
    template <class Done>
    bool FramesUntil(ImGuiHarness &ui, Done done)
    {
        for (int i = 0; i < 120 && !done(); ++i)
            Frames(ui, 1);
        return done();
    }
    void CheckColours(uint32_t mode)
    {
        cx::objSetColour(W(), mode);
        ImGuiHarness *ui = harness;
        ASSERT_TRUE(FramesUntil(*ui, [this] { return W().answered; })) << mode;
        ASSERT_TRUE(W().ok) << W().error;
        ASSERT_EQ(W().image.width, 8);
        ASSERT_EQ(W().image.height, 4);
        EXPECT_EQ(W().image.colorMode, mode);
        const cx_debug_iface *table = app.debug.core.table();
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t x = 0; x < 8; ++x) {
                const uint16_t word = OrcWord(r, x);
                const size_t at = (r * 8 + x) * 4;
                EXPECT_EQ(W().image.raw[r * 8 + x], word) << r << " " << x;
                uint32_t rgb = 0;
                if (mode == cx::kOpColorRgb16)
                    rgb = cx::memview::rgb16ToRgb888(word);
                else
                    app.debug.callCore([&] { rgb = table->cry_to_rgb(word) & 0xFFFFFF; });
                EXPECT_EQ(W().image.rgba[at], (uint8_t)(rgb >> 16)) << mode << " " << r << " " << x;
                EXPECT_EQ(W().image.rgba[at + 1], (uint8_t)(rgb >> 8)) << mode << " " << r << " " << x;
                EXPECT_EQ(W().image.rgba[at + 2], (uint8_t)rgb) << mode << " " << r << " " << x;
            }
    }
    cx::ObjectsWindowState &W() { return cx::objectsWindow(); }
    // The captured objects, for a failure's message.
    std::string Listed()
    {
        std::string out;
        for (const cx::OpObject &o : W().objects) {
            char line[96];
            snprintf(line, sizeof line, "\n$%06X %s %016llX", (unsigned)o.address, cx::objTypeName(o.type).c_str(),
                     (unsigned long long)o.phrase[0]);
            out += line;
        }
        return out;
    }

    cx::App app;
    cx::ObjectsFrame frame;
    ImGuiHarness *harness = nullptr;
};

TEST_F(ObjectsUiRealCore, CaptureListsTheBitmapAndTheStopAndPreviewsTheData)
{
    ASSERT_NO_FATAL_FAILURE(StartWithCart());
    ImGuiHarness ui;
    harness = &ui;
    cx::DebugTool *tool = app.debug.findTool("objects");
    ASSERT_NE(tool, nullptr);
    tool->toggle();
    ASSERT_TRUE(W().open);

    // A bitmap of 8 x 4 16-bit pixels at $1000 whose YPOS the beam never
    // reaches (so the Object Processor leaves it as it is), then a stop.
    oplist::Header h;
    h.ypos = 2000;
    h.height = 4;
    h.link = 0x1018;
    h.data = 0x8000;
    oplist::Layout l;
    l.depth = 4;
    l.iwidth = 2;
    l.dwidth = 2;
    std::vector<uint8_t> list;
    PutPhrase(list, oplist::Phrase1(h));
    PutPhrase(list, oplist::Phrase2(l));
    PutPhrase(list, 0);
    PutPhrase(list, oplist::Stop(false));
    ASSERT_NO_FATAL_FAILURE(Poke(0x1000, list));
    std::vector<uint8_t> data;
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t x = 0; x < 8; ++x) {
            data.push_back((uint8_t)(OrcWord(r, x) >> 8));
            data.push_back((uint8_t)OrcWord(r, x));
        }
    ASSERT_NO_FATAL_FAILURE(Poke(0x8000, data));
    // OLP is its low word then its high word; VMODE: video on, 16-bit CRY.
    ASSERT_NO_FATAL_FAILURE(Poke(0xF00020, {0x10, 0x00, 0x00, 0x00}));
    ASSERT_NO_FATAL_FAILURE(Poke(0xF00028, {0x06, 0xC1}));

    Frames(ui, 1);
    const ImGuiHarness::Item *capture = ui.find("Capture");
    ASSERT_NE(capture, nullptr);
    const uint64_t before = app.debug.viewSerial.load();
    ui.clickAt(capture->rect.GetCenter(), [&] { Frames(ui, 1); });
    const auto taken = [&] {
        return W().captured && !W().armed && W().armSerial >= before && W().objects.size() == 2;
    };
    ASSERT_TRUE(FramesUntil(ui, taken))
        << "captured " << W().captured << ", " << W().objects.size() << " objects" << Listed();
    const cx::OpObject &bitmap = W().objects[0];
    EXPECT_EQ(bitmap.address, 0x1000u);
    EXPECT_EQ(bitmap.type, 0u);
    EXPECT_EQ(bitmap.phrases, 2u);
    EXPECT_EQ(bitmap.height, 4u);
    EXPECT_EQ(bitmap.data, 0x8000u);
    EXPECT_EQ(bitmap.link, 0x1018u);
    EXPECT_EQ(bitmap.visibleWidth, 8u);
    EXPECT_EQ(W().objects[1].address, 0x1018u);
    EXPECT_EQ(W().objects[1].type, 4u);
    EXPECT_EQ(W().count, 2);

    cx::objSelect(W(), 0);
    ASSERT_NO_FATAL_FAILURE(CheckColours(cx::kOpColorRgb16));
    ASSERT_NO_FATAL_FAILURE(CheckColours(cx::kOpColorCry));
}

}  // namespace
