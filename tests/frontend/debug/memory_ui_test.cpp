// The Memory and Palette windows drawn in the Dear ImGui harness over the
// fake debugger table laid out like the console (jobs and view fills run
// inline): what a disabled session and an empty region list show, the
// controls' enabled states, a click in the grid, the cell editor typed into,
// the footer and its cheat tooltip, and the palette's swatches, editors and
// hand-over to the Memory window.
#include "debug/clut_window.h"
#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "debug/memory_ui.h"
#include "debug/memory_window.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test starts with a console-shaped fake over 0xF20000 bytes, a texture maker that returns 0,
// and a session with the memory tools registered and content loaded. The window state lives in
// globals, so Forget resets it around each session.
class MemoryUiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::resetAsConsole(0xF20000);
        // The bitmap viewer makes no texture: its picture's size stands in.
        cx::debug_textures_test::replace({[](const void *, int, int) { return 0u; }, [](uint32_t) {}});
        Attach(true);
    }
    void TearDown() override
    {
        // Forget runs while the session still exists, because it closes and releases the windows
        // against it. The fake is reset last, so the next test sees a full table again.
        Forget();
        cx::debug_textures_test::replace({});
        session.reset();
        fakedebug::reset();
    }

    // Each call builds a new session, so a test can attach again after changing the fake. A
    // content of false leaves the session with a disabled reason.
    void Attach(bool content)
    {
        Forget();
        session = std::make_unique<cx::DebugSession>();
        cx::registerMemoryTools(*session);
        session->setIface(&fakedebug::state().table);
        session->setContentLoaded(content);
    }
    void Forget()
    {
        // The close and release calls need the old session, so the window state is replaced only
        // after them; with no session, only the state is reset.
        if (session) {
            cx::memOnClose(cx::memoryWindow(), *session, "closed");
            cx::clutRelease(cx::clutWindow(), *session);
        }
        cx::memoryWindow() = cx::MemoryWindowState();
        cx::clutWindow() = cx::ClutWindowState();
        cx::clutWindowOpen() = false;
    }

    // One frame of both windows; with text, what it wrote. Logging turns the
    // grid's clipping off, so only frames whose text is read log.
    std::string Frame(bool withText = true)
    {
        std::string text;
        ui.frame([&] {
            if (withText)
                ImGui::LogToBuffer();
            cx::drawMemoryTools(*session, nullptr, bitmap);
            if (withText) {
                // The buffer is copied while logging is still on, before LogFinish ends the
                // capture.
                text = GImGui->LogBuffer.c_str();
                ImGui::LogFinish();
            }
        });
        return text;
    }
    // n frames; the text of the last.
    std::string Frames(int n)
    {
        // The frames before the last draw without text, so the grid clips normally; only the last
        // one logs.
        for (int i = 1; i < n; ++i)
            Frame(false);
        return Frame();
    }
    void Click(const std::string &label)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        // The item must have been found in an earlier frame. The click is then delivered over
        // frames drawn by Frame(false).
        ui.clickAt(item->rect.GetCenter(), [&] { Frame(false); });
    }
    // Hovers the item for long enough that its tooltip shows; the text then.
    std::string Hover(const std::string &label)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        if (!item)
            return "no item " + label;
        ui.mouseMove(item->rect.GetCenter().x, item->rect.GetCenter().y);
        // Forty frames give the hover time to pass the tooltip delay; the text of the last frame
        // is returned.
        return Frames(40);
    }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
    // The grid's child window of the last frame.
    static ImGuiWindow *Grid()
    {
        // WasActive picks the grid drawn in the last frame rather than a stale window with the
        // same name.
        for (ImGuiWindow *window : GImGui->Windows)
            if (std::strstr(window->Name, "##grid") && window->WasActive)
                return window;
        return nullptr;
    }
    cx::MemoryWindowState &W() { return cx::memoryWindow(); }

    // Tall enough for the whole Palette window once it is made that tall.
    ImGuiHarness ui{1280.0f, 2000.0f};
    std::unique_ptr<cx::DebugSession> session;
    cx::BitmapUiContext bitmap;
};

TEST_F(MemoryUiTest, RegistrationOpensBothWindowsFromTheToolEntries)
{
    cx::DebugTool *memory = session->findTool("memory");
    cx::DebugTool *clut = session->findTool("clut");
    ASSERT_TRUE(memory && clut);
    EXPECT_EQ(memory->label, "Memory viewer...");
    EXPECT_EQ(clut->label, "Palette (CLUT)...");
    // Both tools must provide toggle and isOpen before those are called below.
    ASSERT_TRUE(memory->toggle && memory->isOpen && clut->toggle && clut->isOpen);
    EXPECT_FALSE(memory->isOpen());
    EXPECT_TRUE(cx::openDebugWindow(*session, "memory"));
    EXPECT_TRUE(cx::memoryWindowOpen());
    EXPECT_TRUE(cx::openDebugWindow(*session, "palette"));
    EXPECT_TRUE(cx::clutWindowOpen());
    // Opening both windows leaves a single close listener on the session.
    EXPECT_EQ(session->closeListeners.size(), 1u);
    session->closeAllTools("hardcore");
    EXPECT_FALSE(memory->isOpen());
    EXPECT_FALSE(clut->isOpen());

    // The bitmap entry opens the Memory window in bitmap mode, whose body has no Find next
    // control.
    EXPECT_TRUE(cx::openDebugWindow(*session, "bitmap"));
    EXPECT_TRUE(cx::memoryWindowOpen());
    EXPECT_TRUE(W().bitmapMode);
    const std::string text = Frames(2);
    EXPECT_TRUE(ImGuiHarness::windowShown("Memory"));
    ASSERT_NE(ui.find("Bitmap"), nullptr);
    EXPECT_EQ(ui.find("Find next"), nullptr) << "the bitmap viewer has the body";
}

TEST_F(MemoryUiTest, ADisabledSessionOrNoRegionsShowWhyAndHoldNoSlots)
{
    Attach(false);
    cx::memoryWindowOpen() = true;
    cx::clutWindowOpen() = true;
    std::string text = Frames(2);
    const std::string reason = session->disabledReason();
    ASSERT_FALSE(reason.empty());
    EXPECT_TRUE(Has(text, reason)) << text;
    EXPECT_EQ(ui.find("Region"), nullptr);
    EXPECT_EQ(ui.find("Show entries as"), nullptr);
    // Neither the disabled session nor the empty region list takes a view slot.
    EXPECT_EQ(session->views.count(), 0u);

    fakedebug::state().regions.clear();
    // Both are emptied: regions so the console list is gone, and regionCount 0 so the fake's
    // fallback DRAM region is not answered either.
    fakedebug::state().regionCount = 0;
    Attach(true);
    cx::memoryWindowOpen() = true;
    text = Frames(2);
    EXPECT_TRUE(Has(text, "The core reported no memory regions.")) << text;
    EXPECT_EQ(ui.find("Find next"), nullptr);
    EXPECT_EQ(session->views.count(), 0u);
}

TEST_F(MemoryUiTest, TheControlsFollowTheSelectionAndTheHistory)
{
    cx::memoryWindowOpen() = true;
    std::string text = Frames(3);
    EXPECT_TRUE(Has(text, "Click a cell to select it")) << text;
    for (const char *label : {"Hex / ASCII", "Bitmap", "8-bit", "16-bit", "32-bit", "Go", "Find next",
                              "Allow register writes", "Highlight changes"})
        ASSERT_NE(ui.find(label), nullptr) << label;
    EXPECT_FALSE(W().bitmapMode);
    ASSERT_NE(ui.find("Follow pointer"), nullptr);
    // With nothing selected, following a pointer and going back are disabled, and no cheat button
    // is drawn.
    EXPECT_TRUE(ui.find("Follow pointer")->disabled());
    EXPECT_TRUE(ui.find("Back")->disabled());
    EXPECT_EQ(ui.find("Add as cheat"), nullptr);

    // After two showMemoryAt calls Back is enabled, and one Back returns to the first address and
    // leaves Back disabled.
    cx::showMemoryAt(*session, 0x1234);
    cx::showMemoryAt(*session, 0x1238);
    text = Frames(3);
    EXPECT_FALSE(ui.find("Follow pointer")->disabled());
    EXPECT_FALSE(ui.find("Back")->disabled());
    // The byte at $1238 follows the fake's pattern (i * 7 + 3).
    EXPECT_TRUE(Has(text, "$001238 (DRAM)   u8 $8B = 139")) << text;
    EXPECT_TRUE(Has(text, "As a pointer: $")) << text;
    ASSERT_NE(ui.find("Add as cheat"), nullptr);
    EXPECT_TRUE(ui.find("Add as cheat")->disabled()) << "no cheat manager";
    EXPECT_TRUE(Has(Hover("Add as cheat"), "Cheats are not available"));

    Click("Back");
    EXPECT_EQ(W().selected, 0x1234u);
    Frame(false);
    EXPECT_TRUE(ui.find("Back")->disabled());

    // A search run by the frames, cancelled while running it is not.
    std::strcpy(W().findText, "DE AD");
    Frame(false);
    Click("Find next");
    // The search advances over the following frames, so its result shows in the last of them.
    text = Frames(2);
    EXPECT_TRUE(Has(text, "Not found in DRAM")) << text;
}

TEST_F(MemoryUiTest, AClickInTheGridSelectsAndTheEditorWrites)
{
    cx::memoryWindowOpen() = true;
    Frames(3);
    ImGuiWindow *grid = Grid();
    ASSERT_NE(grid, nullptr);
    // Grid positions are worked out from the font: u is the width of one character and line the
    // height of one row.
    const float u = ImGui::CalcTextSize("0").x;
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const uint32_t perRow = (uint32_t)W().bytesPerRow;
    ASSERT_GE(perRow, 8u);
    const ImVec2 origin(grid->Pos.x + grid->WindowPadding.x, grid->Pos.y + grid->WindowPadding.y);

    // Cell 3 of row 2 in the hex area.
    ui.clickAt(ImVec2(origin.x + 8.0f * u + 3.0f * 3.0f * u + u, origin.y + 2.0f * line + line / 2.0f),
               [&] { Frame(false); });
    // The click was 8u + 3 * 3u + u across, which is 126 pixels with u = 7, and half a row into
    // row 2. That is cell 3 of row 2, 2 * perRow + 3, or 35 with 16 bytes per row.
    ASSERT_TRUE(W().hasSelection);
    EXPECT_EQ(W().selected, 2 * perRow + 3);
    EXPECT_TRUE(W().history.empty()) << "a click adds no history";

    // Character 5 of row 1 in the text column.
    const float textStart = 9.0f * u + (float)perRow * 3.0f * u;
    ui.clickAt(ImVec2(origin.x + textStart + 5.5f * u, origin.y + line + line / 2.0f), [&] { Frame(false); });
    EXPECT_EQ(W().selected, perRow + 5);

    Click("Edit");
    ASSERT_TRUE(W().editing);
    EXPECT_EQ(W().editAddress, perRow + 5);
    Frames(2);
    ASSERT_NE(ui.find("##cell"), nullptr);
    // Typed in lower case; the editor keeps the hex in upper case.
    ImGui::GetIO().AddInputCharacter('a');
    ImGui::GetIO().AddInputCharacter('b');
    Frame(false);
    EXPECT_STREQ(W().editText, "AB") << "upper-cased";
    // Enter is pressed and released over separate frames, so the editor sees a whole key press.
    ui.key(ImGuiKey_Enter, true);
    Frame(false);
    ui.key(ImGuiKey_Enter, false);
    Frame(false);
    char wrote[32];
    snprintf(wrote, sizeof wrote, "Wrote $AB to $%06X", perRow + 5);
    EXPECT_EQ(W().status, wrote);
    EXPECT_EQ(fakedebug::state().memory[perRow + 5], 0xAB);
    EXPECT_FALSE(W().editing);
    // The write ends the editing and moves the selection on to the next byte.
    EXPECT_EQ(W().selected, perRow + 6);
}

TEST_F(MemoryUiTest, ThePaletteShowsTheTablesAndHandsAnEntryToTheMemoryWindow)
{
    fakedebug::State &fake = fakedebug::state();
    // Entries are two bytes each, so entry $10 sits at offset $20. Flipping all bits of that byte
    // in table B makes it differ from table A at $F00400 + $20.
    fake.memory[0xF00600 + 2 * 0x10] ^= 0xFF; // table B differs at entry $10
    cx::clutWindowOpen() = true;
    std::string text = Frame();
    // The first frame only starts the read of the tables.
    EXPECT_TRUE(Has(text, "Reading the colour table...")) << text;
    // One frame that makes the Palette window tall enough for all swatch rows.
    ui.frame([&] { ImGui::SetWindowSize("Palette (CLUT)", ImVec2(600.0f, 1850.0f)); });
    text = Frames(2);
    ASSERT_TRUE(cx::clutWindow().loaded);
    ASSERT_NE(ui.find("CRY"), nullptr);
    EXPECT_FALSE(ui.find("CRY")->disabled());
    EXPECT_TRUE(Has(text, "Click a swatch to see its value and edit it.")) << text;
    EXPECT_FALSE(Has(text, "Every entry is 0")) << text;

    // Entry $10: column 0, row 1.
    const ImGuiHarness::Item *swatches = ui.find("##swatches");
    ASSERT_NE(swatches, nullptr);
    // The swatches form 16 per row. With a 480-pixel grid the step is 30, and the click at (15,
    // 45) hits column 0 of row 1, which is entry 16 ($10).
    const float step = swatches->rect.GetWidth() / 16.0f;
    ui.clickAt(ImVec2(swatches->rect.Min.x + step / 2.0f, swatches->rect.Min.y + step * 1.5f), [&] { Frame(false); });
    ASSERT_TRUE(cx::clutWindow().hasSelection);
    EXPECT_EQ(cx::clutWindow().selected, 0x10);
    text = Frames(2);
    EXPECT_TRUE(Has(text, "Table B holds a different value for this entry.")) << text;
    EXPECT_TRUE(Has(text, "Entry 16 ($10)   raw $")) << text;
    ASSERT_NE(ui.find("Raw"), nullptr);
    // Editing an entry needs register writes allowed on the session.
    EXPECT_TRUE(ui.find("Raw")->disabled()) << "register writes are off";
    EXPECT_TRUE(ui.find("Apply")->disabled());

    Click("Allow register writes");
    Frame(false);
    EXPECT_TRUE(session->allowRegisterWrites);
    EXPECT_FALSE(ui.find("Apply")->disabled());
    Click("Apply");
    // Apply writes the entry to both tables, so table B's byte again equals table A's.
    EXPECT_EQ(fake.memory[0xF00600 + 2 * 0x10], fake.memory[0xF00400 + 2 * 0x10]) << "both tables written";
    text = Frames(2);
    EXPECT_FALSE(Has(text, "Table B holds a different value")) << text;

    Click("Show in Memory viewer");
    EXPECT_TRUE(cx::memoryWindowOpen());
    EXPECT_TRUE(W().hasSelection);
    // The viewer selects entry $10 of table A: $F00400 + 2 * $10 = $F00420.
    EXPECT_EQ(W().selected, 0xF00420u);
}

TEST_F(MemoryUiTest, WithoutACryTableTheCryChoiceIsDisabled)
{
    // The slot is nulled before Attach, so the new session gets a table without CRY conversion and
    // the palette stays in RGB16.
    fakedebug::state().table.cry_to_rgb = nullptr;
    Attach(true);
    cx::clutWindowOpen() = true;
    Frames(3);
    ASSERT_NE(ui.find("CRY"), nullptr);
    EXPECT_TRUE(ui.find("CRY")->disabled());
    EXPECT_EQ(cx::clutWindow().mode, cx::memview::Rgb16);
}

}  // namespace
