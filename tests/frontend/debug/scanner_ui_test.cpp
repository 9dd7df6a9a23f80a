// The Cheat scanner window drawn in the Dear ImGui harness over the fake
// debugger table (2 MiB of RAM; jobs and view fills run inline) and clicked
// as a user does: the tool entry, what a disabled session shows, a search
// narrowed to the two words the test changed and undone, the engine's
// refusal in the status, a candidate added as a cheat or shown in the
// Memory window, the cheat button's greyed states, and the close hook.
#include "cheats/cheats.h"
#include "debug/debug_session.h"
#include "debug/memory_window.h"
#include "debug/scanner_ui.h"
#include "debug/scanner_window.h"
#include "host/core_host.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture for the drawn window. Each test starts attached to the fake table with content loaded,
// fresh global window states and a non-empty game key, so that "Add as cheat" is not greyed with
// "Load a game first" unless a test clears the key.
class ScannerUiTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Reset the fake table before Attach, because Attach hands that table to the new session.
        fakedebug::reset();
        cheats.gamesDir = Path("");
        cheats.game.key = "crc-12345678";
        Attach(true);
    }
    void TearDown() override
    {
        // Forget runs the close hooks on the live session, so it must come before session.reset().
        // The fake table is reset last, once nothing refers to its RAM.
        Forget();
        session.reset();
        fakedebug::reset();
        TempDirTest::TearDown();
    }

    void Attach(bool content)
    {
        // Forget runs the old session's close hooks and clears the global window states before a
        // new session replaces it, so no slot or search carries over between sessions.
        Forget();
        session = std::make_unique<cx::DebugSession>();
        // The tool is registered before the session gets its table and content state.
        cx::registerScannerTool(*session);
        session->setIface(&fakedebug::state().table);
        session->setContentLoaded(content);
    }
    void Forget()
    {
        // The hooks get "closed". As ClosingTheGame shows, that reason closes the window, empties
        // the search and releases its view slot.
        if (session) {
            cx::scanOnClose(W(), *session, "closed");
            cx::memOnClose(cx::memoryWindow(), *session, "closed");
        }
        // The window states are globals shared by every test, so they are put back to their
        // defaults here.
        W() = cx::ScannerWindowState();
        cx::memoryWindow() = cx::MemoryWindowState();
    }

    // One frame of the window; with text, what it wrote. Logging draws every
    // row of the list, so frames whose text is read come with short lists.
    std::string Frame(bool withText = false)
    {
        std::string text;
        ui.frame([&] {
            // Logging captures the text the scanner draws in this frame only.
            if (withText)
                ImGui::LogToBuffer();
            cx::drawScanner(*session, cheats, cx::CoreHost::instance());
            if (withText) {
                // The text is copied while logging is still active, before LogFinish ends it.
                text = GImGui->LogBuffer.c_str();
                ImGui::LogFinish();
            }
        });
        return text;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Click(const std::string &label)
    {
        // find reads the items of the last drawn frame, so a frame is drawn after the test's
        // changes to the state. The ASSERTs return only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        Frame(); // the layout as the test's choices left it
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        ASSERT_FALSE(item->disabled()) << label;
        // The harness draws frames through the callback while it presses and releases at the
        // item's centre.
        ui.clickAt(item->rect.GetCenter(), [&] { Frame(); });
        Frame(); // the items as the click left them
    }
    // A press of the button, then the frames that read RAM and scan.
    void Scan(const std::string &button)
    {
        const size_t scans = W().scans;
        ASSERT_NO_FATAL_FAILURE(Click(button));
        // A press that registered shows as one of three things: a wait for RAM, a finished scan
        // (the scan count moved), or a refusal message. If none appears, the click missed the
        // button.
        ASSERT_TRUE(W().waiting || W().scans != scans || !W().message.empty()) << button << " was not pressed";
        // Fills run inline here, so a few frames are enough. The bound keeps a stuck wait from
        // looping forever.
        for (int i = 0; i < 10 && W().waiting; ++i)
            Frame();
        ASSERT_FALSE(W().waiting) << button;
        // This frame draws the list with the new candidates.
        Frame();
    }
    // Hovers the item for long enough that its tooltip shows; the text then.
    std::string Hover(const std::string &label)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        // This returns text rather than failing, so the caller's Has check reports the missing
        // label.
        if (!item)
            return "no item " + label;
        ui.mouseMove(item->rect.GetCenter().x, item->rect.GetCenter().y);
        // These frames let the hover delay pass before the tooltip is drawn.
        for (int i = 0; i < 40; ++i)
            Frame();
        return Frame(true);
    }
    void Choose(int widthIndex, cx::ScanMode mode, const char *value = "")
    {
        W().widthIndex = widthIndex;
        W().mode = (int)mode;
        // value must fit in valueText, because strcpy does no bounds check.
        std::strcpy(W().valueText, value);
    }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
    cx::ScannerWindowState &W() { return cx::scannerWindow(); }
    std::vector<uint32_t> Candidates()
    {
        std::vector<uint32_t> out;
        // At most the first 100 candidates of the current pass, in address order.
        W().scan.results(0, 100, out);
        return out;
    }
    // This is a reference into the fake RAM, so writes here are what the next fill reads.
    uint8_t &Mem(uint32_t address) { return fakedebug::state().memory[address]; }

    ImGuiHarness ui{1280.0f, 1000.0f};
    std::unique_ptr<cx::DebugSession> session;
    cx::CheatManager cheats;
};

TEST_F(ScannerUiTest, TheToolEntryOpensTheWindow)
{
    cx::DebugTool *tool = session->findTool("scanner");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->label, "Cheat scanner...");
    ASSERT_TRUE(tool->isOpen && tool->toggle);
    EXPECT_FALSE(tool->needsHalt);
    EXPECT_FALSE(tool->isOpen());
    EXPECT_TRUE(cx::openDebugWindow(*session, "scanner"));
    EXPECT_TRUE(tool->isOpen());
    // Opening the window adds the one close listener the scanner tool registers.
    EXPECT_EQ(session->closeListeners.size(), 1u);
    Frames(2);
    EXPECT_TRUE(ImGuiHarness::windowShown("Cheat scanner"));
    // (The two combos, "Size" and "Compare", report no label.)
    for (const char *label : {"Signed", "Aligned", "From", "To", "New search", "Next scan", "Undo", "Reset", "Hex"})
        EXPECT_NE(ui.find(label), nullptr) << label;
    EXPECT_EQ(ui.find("Value"), nullptr) << "Unknown initial value needs none";
    EXPECT_TRUE(ui.find("Next scan")->disabled()) << "no search yet";
    EXPECT_TRUE(ui.find("Undo")->disabled());
    // The first frame of an open window takes one whole-RAM view slot.
    EXPECT_EQ(session->views.count(), 1u) << "the whole-RAM slot";

    // "In range" needs two values, so the "Value" and "and" fields appear.
    W().mode = (int)cx::ScanMode::InRange;
    Frame();
    EXPECT_NE(ui.find("Value"), nullptr);
    EXPECT_NE(ui.find("and"), nullptr);

    // Toggling closes the window, and the next frame gives its slot back.
    tool->toggle();
    Frame();
    EXPECT_FALSE(W().open);
    EXPECT_EQ(session->views.count(), 0u) << "a closed window holds no slot";
}

TEST_F(ScannerUiTest, ADisabledSessionShowsWhyAndNothingElse)
{
    // Without content the session is disabled. The window shows only the reason, and it takes no
    // slot.
    Attach(false);
    W().open = true;
    Frame();
    const std::string text = Frame(true);
    const std::string reason = session->disabledReason();
    ASSERT_FALSE(reason.empty());
    EXPECT_TRUE(Has(text, reason)) << text;
    EXPECT_EQ(ui.find("New search"), nullptr);
    EXPECT_EQ(ui.find("Size"), nullptr);
    EXPECT_EQ(session->views.count(), 0u);
}

TEST_F(ScannerUiTest, ChangedNarrowsToTheTwoChangedWordsAndUndoStepsBack)
{
    W().open = true;
    Frames(2);
    Choose(1, cx::ScanMode::Unknown);
    W().aligned = true;
    ASSERT_NO_FATAL_FAILURE(Scan("New search"));
    // widthIndex 1 is 2-byte words. Aligned words over 2 MiB are 0x200000 / 2 = 0x100000, which is
    // 1048576 candidates.
    EXPECT_EQ(W().scan.count(), 0x100000u);
    EXPECT_EQ(cx::scanStatus(W()), "1048576 candidates after 1 scans");
    EXPECT_FALSE(ui.find("Next scan")->disabled());
    EXPECT_TRUE(ui.find("Undo")->disabled());
    EXPECT_GT(ui.count("Add as cheat"), 0);
    EXPECT_LT(ui.count("Add as cheat"), 100) << "only the rows in view are drawn";
    EXPECT_LT(W().page.size(), 100u);

    // 0x1000 is the first byte of aligned word 0x1000, and 0x5433 is the second byte of word
    // 0x5432. So "Changed" keeps exactly those two words.
    Mem(0x1000) ^= 0xFF;
    Mem(0x5433) ^= 0x01;
    Choose(1, cx::ScanMode::Changed);
    ASSERT_NO_FATAL_FAILURE(Scan("Next scan"));
    EXPECT_EQ(Candidates(), (std::vector<uint32_t>{0x1000, 0x5432}));
    EXPECT_EQ(cx::scanStatus(W()), "2 candidates after 2 scans");
    EXPECT_EQ(ui.count("Add as cheat"), 2);
    // Each candidate row has both an "Add as cheat" button and a "Memory" button.
    EXPECT_EQ(ui.count("Memory"), 2);
    EXPECT_FALSE(ui.find("Undo")->disabled());
    // The rows: address, the value now and at the last scan, in decimal.
    const uint32_t word = (uint32_t)Mem(0x1000) << 8 | Mem(0x1001);
    std::string text = Frame(true);
    EXPECT_TRUE(Has(text, "$001000")) << text;
    EXPECT_TRUE(Has(text, "$005432")) << text;
    EXPECT_TRUE(Has(text, std::to_string(word))) << text;
    W().hex = true;
    Frame();
    char hex[8];
    // A 16-bit word in hex is four digits.
    snprintf(hex, sizeof hex, "%04X", word);
    text = Frame(true);
    EXPECT_TRUE(Has(text, hex)) << text;

    ASSERT_NO_FATAL_FAILURE(Click("Undo"));
    // With one pass left, Undo is greyed again.
    EXPECT_EQ(W().scan.count(), 0x100000u) << "the first pass is current again";
    EXPECT_EQ(cx::scanStatus(W()), "1048576 candidates after 1 scans");
    EXPECT_TRUE(ui.find("Undo")->disabled());

    // "Increased by" -1: the engine's refusal, and the search unchanged.
    Choose(1, cx::ScanMode::IncreasedBy, "-1");
    Frame();
    ASSERT_NE(ui.find("Value"), nullptr);
    // The refusal comes at press time, so nothing waits and the single pass in the history stays.
    ASSERT_NO_FATAL_FAILURE(Click("Next scan"));
    EXPECT_FALSE(W().waiting);
    EXPECT_EQ(W().message, "value out of range for 16-bit difference (0 to 65535)");
    EXPECT_TRUE(W().messageError);
    EXPECT_EQ(W().scan.count(), 0x100000u);
    EXPECT_EQ(W().scan.history().size(), 1u);

    // Reset empties the history, which greys "Next scan" and removes every row.
    ASSERT_NO_FATAL_FAILURE(Click("Reset"));
    EXPECT_TRUE(W().scan.history().empty());
    EXPECT_TRUE(ui.find("Next scan")->disabled());
    EXPECT_EQ(ui.find("Add as cheat"), nullptr);
}

TEST_F(ScannerUiTest, ACandidateBecomesACheatOrOpensTheMemoryWindow)
{
    // The bytes 01 02 form the big-endian word 0x0102, which is 258 in decimal. The value "$0102"
    // matches it.
    Mem(0x1234) = 0x01;
    Mem(0x1235) = 0x02;
    W().open = true;
    Frames(2);
    Choose(1, cx::ScanMode::Equal, "$0102");
    ASSERT_NO_FATAL_FAILURE(Scan("New search"));
    ASSERT_EQ(Candidates(), std::vector<uint32_t>{0x1234});
    const std::string text = Frame(true);
    EXPECT_TRUE(Has(text, "$001234")) << text;
    EXPECT_TRUE(Has(text, "258")) << text;

    ASSERT_NO_FATAL_FAILURE(Click("Add as cheat"));
    ASSERT_EQ(cheats.users.size(), 1u);
    // The code is the 8-digit hex address, a colon and the 4-digit hex word.
    EXPECT_EQ(cheats.users[0].code, "00001234:0102");
    EXPECT_EQ(cheats.users[0].desc, "Scanner $001234");
    EXPECT_TRUE(cheats.users[0].on);
    EXPECT_EQ(W().message, "Added cheat 00001234:0102 (Cheats window: Manual codes)");
    EXPECT_TRUE(Has(Frame(true), "Added cheat 00001234:0102 (Cheats window: Manual codes)"));

    // The Memory button opens the Memory window with the candidate's address selected.
    ASSERT_NO_FATAL_FAILURE(Click("Memory"));
    EXPECT_TRUE(cx::memoryWindowOpen());
    EXPECT_TRUE(cx::memoryWindow().hasSelection);
    EXPECT_EQ(cx::memoryWindow().selected, 0x1234u);
}

TEST_F(ScannerUiTest, TheCheatButtonIsGreyedWithItsTooltip)
{
    Mem(0x1234) = 0x01;
    Mem(0x1235) = 0x02;
    W().open = true;
    Frames(2);
    Choose(1, cx::ScanMode::Equal, "$0102");
    ASSERT_NO_FATAL_FAILURE(Scan("New search"));
    bool blocked = false;
    // The blocked callback stands for hardcore mode, driven by each case's flag.
    cheats.blocked = [&blocked] { return blocked; };
    struct Case {
        bool game, hardcore;
        const char *tooltip;
    } cases[] = {
        {true, true, "Cheats are off in hardcore mode"},
        {false, false, "Load a game first"},
    };
    for (const Case &c : cases) {
        cheats.game.key = c.game ? "crc-12345678" : "";
        blocked = c.hardcore;
        Frame();
        const ImGuiHarness::Item *button = ui.find("Add as cheat");
        ASSERT_NE(button, nullptr) << c.tooltip;
        EXPECT_TRUE(button->disabled()) << c.tooltip;
        EXPECT_TRUE(Has(Hover("Add as cheat"), c.tooltip)) << c.tooltip;
        // Clicking the greyed button must add no cheat.
        ui.clickAt(button->rect.GetCenter(), [&] { Frame(); });
        EXPECT_TRUE(cheats.users.empty()) << c.tooltip;
        // The mouse is moved away so that the next case's hover starts from nothing.
        ui.mouseMove(0.0f, 0.0f);
    }
}

TEST_F(ScannerUiTest, ClosingTheGameClosesTheWindowAndEmptiesTheSearch)
{
    W().open = true;
    Frames(2);
    Choose(0, cx::ScanMode::Unknown);
    ASSERT_NO_FATAL_FAILURE(Scan("New search"));
    ASSERT_FALSE(W().scan.history().empty());

    // A "reload" empties the search but leaves the window open.
    session->closeAllTools("reload");
    EXPECT_TRUE(W().open) << "a reload keeps the window";
    EXPECT_TRUE(W().scan.history().empty());
    Frame();
    EXPECT_EQ(ui.find("Add as cheat"), nullptr);

    ASSERT_NO_FATAL_FAILURE(Scan("New search"));
    ASSERT_FALSE(W().scan.history().empty());
    // Dropping the content sends "closed". That closes the window, frees the search's blocks and
    // releases the slot.
    session->setContentLoaded(false); // the game closes: "closed"
    EXPECT_FALSE(W().open);
    EXPECT_TRUE(W().scan.history().empty());
    EXPECT_EQ(W().scan.blockSize(), 0u);
    EXPECT_EQ(session->views.count(), 0u);
}

}  // namespace
