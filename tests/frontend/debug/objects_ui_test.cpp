// The Object list window drawn in the Dear ImGui harness over the fake
// debugger table laid out like the console (jobs and view fills run
// inline): opening arms the snapshot once, the texts while no list has come,
// the table's rows, a bitmap's preview holding its data's pixels through one
// texture per image, a GPU object's refusal, the bitmap viewer's hand-over,
// live capture, PNG export and the 1024-object limit. The close hook is in
// tool_close_reasons_test.cpp.
#include "debug/bitmap_ui.h"
#include "debug/bitmap_view.h"
#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "debug/memory_ui.h"
#include "debug/memory_window.h"
#include "debug/objects_ui.h"
#include "debug/objects_window.h"
#include "host/png_read.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/op_lists.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fed by the replacement texture hooks: created textures get ids 101, 102 and so on, and destroyed
// ids are recorded in order.
int g_ouCreated = 0;
std::vector<uint32_t> g_ouDestroyed;

uint32_t OuCreate(const void *, int, int) { return (uint32_t)(100 + ++g_ouCreated); }
void OuDestroy(uint32_t texture) { g_ouDestroyed.push_back(texture); }

// Pixel x of row r of the bitmap below.
uint16_t OuWord(uint32_t r, uint32_t x) { return (uint16_t)(0x1000 * (r + 1) + 0x111 * x); }

// Draws the Object list through the ImGui harness on a fresh session whose texture hooks are the
// counters above.
class ObjectsUiTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fakedebug::resetAsConsole(0xF20000);
        // The hooks are replaced before any drawing so every texture create and destroy is
        // counted. The counters are globals, so they are reset here.
        cx::debug_textures_test::replace({OuCreate, OuDestroy});
        g_ouCreated = 0;
        g_ouDestroyed.clear();
        session = std::make_unique<cx::DebugSession>();
        cx::registerObjectsTool(*session);
        session->setIface(&fakedebug::state().table);
        session->setContentLoaded(true);
        // PNG exports land under the temporary directory's data/debug.
        frame.exportDir = Path("data/debug/");
    }
    void TearDown() override
    {
        // Both windows are closed and their textures released while the counting hooks are still
        // in place. Only then are the default hooks restored.
        cx::objOnClose(cx::objectsWindow(), *session, "closed");
        cx::releaseObjectsTextures();
        cx::memOnClose(cx::memoryWindow(), *session, "closed");
        cx::memoryWindow() = cx::MemoryWindowState();
        cx::releaseBitmap();
        cx::debug_textures_test::replace({});
        session.reset();
        fakedebug::reset();
        TempDirTest::TearDown();
    }

    // A bitmap of 8 x 4 16-bit pixels at $1000 (data at $8000), a GPU
    // object and a stop object, captured at half-line 40.
    void ThreeObjects()
    {
        fakedebug::State &s = fakedebug::state();
        s.ops = oplist::ThreeObjects();
        s.opAnswer = 3;
        s.opLine = 40;
        // Each row is 16 bytes, 8 pixels of 2 bytes each, stored high byte first. For example, row
        // 1 pixel 2 is $2000 + $222 = $2222.
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t x = 0; x < 8; ++x) {
                s.memory[0x8000 + r * 16 + x * 2] = (uint8_t)(OuWord(r, x) >> 8);
                s.memory[0x8000 + r * 16 + x * 2 + 1] = (uint8_t)OuWord(r, x);
            }
    }
    void Open()
    {
        cx::DebugTool *tool = session->findTool("objects");
        ASSERT_NE(tool, nullptr);
        // The tool must start closed, so the toggle can only open it.
        ASSERT_FALSE(tool->isOpen());
        tool->toggle();
    }

    // One frame of the window (and of the memory window when asked); with
    // text, what it wrote. Logging turns the table's clipping off.
    std::string Frame(bool withText = true)
    {
        std::string text;
        ui.frame([&] {
            if (withText)
                ImGui::LogToBuffer();
            if (withMemory)
                cx::drawMemoryTools(*session, nullptr, bitmap);
            cx::drawObjectsWindow(*session, frame);
            if (withText) {
                // The text is copied before LogFinish ends the capture.
                text = GImGui->LogBuffer.c_str();
                ImGui::LogFinish();
            }
        });
        return text;
    }
    std::string Frames(int n)
    {
        // Only the last frame's text is returned, by which time the inline jobs and view fills
        // have landed.
        for (int i = 1; i < n; ++i)
            Frame();
        return Frame();
    }
    void Click(const std::string &label)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        // The press at the item's centre is delivered by drawing frames through Frame.
        ui.clickAt(item->rect.GetCenter(), [&] { Frame(); });
    }
    // Clicks a row of the table at its "#" cell, as a user does.
    void ClickRow(int index)
    {
        // Rows are labelled with their index plus "##object", an ID suffix that ImGui does not
        // display.
        const std::string label = std::to_string(index) + "##object";
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        // Four pixels in from the row's left edge stays inside the "#" cell.
        ui.clickAt(ImVec2(item->rect.Min.x + 4.0f, item->rect.GetCenter().y), [&] { Frame(); });
    }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
    cx::ObjectsWindowState &W() { return cx::objectsWindow(); }

    ImGuiHarness ui{1280.0f, 2000.0f};
    std::unique_ptr<cx::DebugSession> session;
    cx::ObjectsFrame frame;
    cx::BitmapUiContext bitmap;
    bool withMemory = false;
};

TEST_F(ObjectsUiTest, OpeningArmsOnceAndWaitsForTheList)
{
    const cx::DebugTool *tool = session->findTool("objects");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->label, "Object list...");
    // needsHalt is false, so the list can be opened while the game runs.
    EXPECT_FALSE(tool->needsHalt);
    Frames(2);
    // Nothing is armed while the window is closed.
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), 0) << "a closed window arms nothing";
    EXPECT_FALSE(ImGuiHarness::windowShown("Object list"));

    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(session->findTool("objects")->isOpen());
    std::string text = Frames(4);
    // Four frames of an open window arm exactly once.
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), 1);
    EXPECT_TRUE(Has(text, "Waiting for the Object Processor's next line")) << text;
    EXPECT_EQ(ui.find("0##object"), nullptr);

    // While the game is stopped the window says why no list comes, and arms nothing more.
    frame.stopped = true;
    text = Frame();
    EXPECT_TRUE(Has(text, "The game is not running: the list is taken when it runs again")) << text;
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), 1);

    // The views refresh after the Object Processor walked: the list comes.
    frame.stopped = false;
    ThreeObjects();
    session->viewSerial.fetch_add(1);
    text = Frames(2);
    EXPECT_TRUE(Has(text, "Half-line 40: 3 objects")) << text;
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), 1) << "no second arming without Live";
}

TEST_F(ObjectsUiTest, ThreeRecordsGiveThreeRowsInCaptureOrder)
{
    ThreeObjects();
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string text = Frames(3);
    EXPECT_TRUE(Has(text, "Half-line 40: 3 objects")) << text;
    // The note about the first 1024 appears only when the snapshot is full.
    EXPECT_FALSE(Has(text, "the first 1024")) << text;
    const ImGuiHarness::Item *rows[3] = {ui.find("0##object"), ui.find("1##object"), ui.find("2##object")};
    for (const ImGuiHarness::Item *row : rows)
        ASSERT_NE(row, nullptr) << text;
    EXPECT_EQ(ui.find("3##object"), nullptr);
    // Rows are drawn top to bottom in capture order.
    EXPECT_LT(rows[0]->rect.Min.y, rows[1]->rect.Min.y);
    EXPECT_LT(rows[1]->rect.Min.y, rows[2]->rect.Min.y);
    // The records' addresses ($001000, $001020, $001028), their kinds, and the bitmap's data
    // address $008000.
    for (const char *cell : {"$001000", "bitmap", "$008000", "$001020", "GPU", "$001028", "stop"})
        EXPECT_TRUE(Has(text, cell)) << cell << "\n" << text;
    ASSERT_EQ(W().objects.size(), 3u);
    EXPECT_EQ(W().objects[0].visibleWidth, 8u);
}

TEST_F(ObjectsUiTest, ASelectedBitmapPreviewsTheDataItHolds)
{
    ThreeObjects();
    ASSERT_NO_FATAL_FAILURE(Open());
    Frames(2);
    // Row 0 is the bitmap object.
    ClickRow(0);
    std::string text = Frames(2);
    ASSERT_EQ(W().selected, 0);
    ASSERT_TRUE(W().ok) << W().error;
    ASSERT_EQ(W().image.width, 8);
    ASSERT_EQ(W().image.height, 4);
    // raw holds the 16-bit words read big-endian from $8000, one per pixel.
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(W().image.raw[r * 8 + x], OuWord(r, x)) << r << " " << x;
    EXPECT_TRUE(Has(text, "Object 0 at $001000")) << text;
    EXPECT_TRUE(Has(text, "Phrase 2: ")) << text;
    EXPECT_EQ(g_ouCreated, 1) << "one texture for the image";
    // The first texture the counting hook creates has id 101.
    EXPECT_EQ(cx::objects_test::texture(), 101u);

    // Another colour reading is another image: the old texture goes.
    cx::objSetColour(W(), cx::kOpColorRgb16);
    // The new colour mode rebuilds the image: texture 102 is created and 101 destroyed.
    Frames(3);
    ASSERT_TRUE(W().ok);
    EXPECT_EQ(W().image.colorMode, (uint32_t)cx::kOpColorRgb16);
    const uint16_t first = OuWord(0, 0);
    // For the first pixel, $1000, the expected red byte is ($1000 >> 8) & $F8 = $10.
    EXPECT_EQ(W().image.rgba[0], (uint8_t)((first >> 8) & 0xF8));
    EXPECT_EQ(g_ouCreated, 2);
    EXPECT_EQ(g_ouDestroyed, std::vector<uint32_t>{101});

    // The same image drawn again keeps its texture.
    Frames(3);
    // An unchanged image keeps its texture, so nothing new is created.
    EXPECT_EQ(g_ouCreated, 2);
}

TEST_F(ObjectsUiTest, AGpuObjectIsNotABitmap)
{
    ThreeObjects();
    ASSERT_NO_FATAL_FAILURE(Open());
    Frames(2);
    // Row 1 is the GPU object: the window gives no preview, no export button and no texture.
    ClickRow(1);
    const std::string text = Frames(2);
    EXPECT_TRUE(Has(text, "not a bitmap object")) << text;
    EXPECT_TRUE(Has(text, "GPU interrupt object")) << text;
    EXPECT_EQ(ui.find("Export PNG"), nullptr);
    EXPECT_EQ(g_ouCreated, 0);
}

TEST_F(ObjectsUiTest, OpenAsOpObjectInTheBitmapViewerOpensTheList)
{
    // The memory tools are registered so the bitmap viewer exists to draw.
    cx::registerMemoryTools(*session);
    cx::DebugSession *s = session.get();
    // The viewer's button is routed to showObjectPreview on this session.
    bitmap.openObject = [s](const cx::OpObject &object, const cx::OpRenderOptions &options) {
        cx::showObjectPreview(*s, object, options);
    };
    withMemory = true;
    // The viewer's settings are one per process: its defaults again.
    static_cast<cx::BitmapSettings &>(cx::bitmap_test::model()) = cx::BitmapSettings();
    // Opens the viewer on $1000 with its default settings.
    cx::showMemoryBitmapAt(*session, 0x1000);
    Frames(3);
    const ImGuiHarness::Item *button = ui.find("Open as OP object");
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->disabled());
    Click("Open as OP object");
    const std::string text = Frames(3);
    EXPECT_TRUE(W().open);
    EXPECT_TRUE(W().external);
    // An object handed over from the viewer selects no table row.
    EXPECT_EQ(W().selected, -1);
    EXPECT_TRUE(Has(text, "Object from the bitmap viewer")) << text;
    // Opening the window this way still arms one capture.
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), 1) << "the window opened, so it captures";
    ASSERT_TRUE(W().ok) << W().error;
    // The viewer's default: 320 x 200 at 8 bits from $1000.
    EXPECT_EQ(W().externalObject.data, 0x1000u);
    EXPECT_EQ(W().image.width, 320);
    EXPECT_EQ(W().image.height, 200);
    const std::vector<uint8_t> &memory = fakedebug::state().memory;
    // With 8-bit pixels every raw value equals its memory byte. Every 37th byte of the first two
    // rows is checked.
    for (int i = 0; i < 320 * 2; i += 37)
        EXPECT_EQ(W().image.raw[(size_t)i], memory[0x1000 + (size_t)i]) << i;
}

TEST_F(ObjectsUiTest, LiveArmsAgainOnlyWhenTheViewsRefresh)
{
    ThreeObjects();
    ASSERT_NO_FATAL_FAILURE(Open());
    // Live is on before any frame is drawn.
    W().live = true;
    Frames(4);
    // Live alone does not re-arm: it waits for a refresh.
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), 1) << "no refresh yet";
    session->viewSerial.fetch_add(1);
    Frames(2);
    // One refresh re-arms exactly once.
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), 2);
    // The new list is taken: a fourth object appears.
    fakedebug::state().ops.push_back(oplist::Record(0x1030, 4, 1, oplist::Stop(false)));
    // The fake now answers with four records, and the next refresh takes them.
    fakedebug::state().opAnswer = 4;
    session->viewSerial.fetch_add(1);
    const std::string text = Frames(2);
    EXPECT_TRUE(Has(text, "Half-line 40: 4 objects")) << text;

    // With Live off, the count after one refresh is recorded. Further refreshes arm nothing more,
    // and Capture arms once by hand.
    W().live = false;
    session->viewSerial.fetch_add(1);
    Frames(2);
    const int arms = fakedebug::state().opArmCalls.load();
    session->viewSerial.fetch_add(1);
    Frames(2);
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), arms);
    Click("Capture");
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), arms + 1);
}

TEST_F(ObjectsUiTest, ExportPngWritesTheObjectUnderDebug)
{
    ThreeObjects();
    ASSERT_NO_FATAL_FAILURE(Open());
    Frames(2);
    ClickRow(0);
    Frames(2);
    Click("Export PNG");
    // The file is named after the object's address, written with 6 hex digits.
    const std::string path = Path("data/debug/object_001000.png");
    EXPECT_EQ(W().status, "Saved " + path);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(cx::readPngRgba(path, rgba, width, height));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    // The PNG's pixels equal the preview's RGBA.
    EXPECT_EQ(rgba, W().image.rgba);

    // A folder that cannot be made: the export fails and says why.
    WriteFile(Path("blocked"), "a file");
    // A file named "blocked" means the folder blocked/debug cannot be made.
    frame.exportDir = Path("blocked/debug/");
    Click("Export PNG");
    EXPECT_EQ(W().status.rfind("Export failed: ", 0), 0u) << W().status;
    EXPECT_TRUE(Exists(path)) << "the first file stays";
}

TEST_F(ObjectsUiTest, AFullSnapshotSaysItHoldsTheFirst1024)
{
    fakedebug::State &s = fakedebug::state();
    // 1024 GPU object records, 8 bytes apart from $1000.
    for (uint32_t i = 0; i < 1024; ++i)
        s.ops.push_back(oplist::Record(0x1000 + 8 * i, 2, 1, oplist::GpuObject(i)));
    s.opAnswer = 1024;
    s.opLine = 12;
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string text = Frames(3);
    EXPECT_TRUE(Has(text, "Half-line 12: 1024 objects (the first 1024)")) << text.substr(0, 300);
    EXPECT_EQ(W().objects.size(), 1024u);
    // Drawn without the log, clipping stays on, so only rows in view are laid out.
    Frame(false);
    EXPECT_NE(ui.find("0##object"), nullptr);
    EXPECT_EQ(ui.find("1023##object"), nullptr) << "rows out of view are not drawn";
}

TEST_F(ObjectsUiTest, AnUnusableSessionSaysWhyAndArmsNothing)
{
    // With no content loaded the session is unusable: the window says so and nothing is armed.
    session->setContentLoaded(false);
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string text = Frames(2);
    EXPECT_TRUE(Has(text, "No game is running")) << text;
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), 0);
}

}  // namespace
