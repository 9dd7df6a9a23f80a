// The Symbols window over a table read from files the test writes: its
// status and source lines, the filter, the buttons of each row, the buttons
// that choose the file and a picked path handed over from another thread;
// frames drawn in the Dear ImGui harness. The close hook is in
// tool_close_reasons_test.cpp.
#include "debug/symbols_ui.h"

#include "debug/debug_session.h"
#include "tests/frontend/debug/symbol_file_fixture.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// One call a window callback made: `target` is the CPU number given to showCpu, 0 for the other
// callbacks.
struct SymUiCall {
    std::string what;
    int target;
    uint32_t address;
    bool operator==(const SymUiCall &o) const { return what == o.what && target == o.target && address == o.address; }
};

class SymbolsWindowTest : public TempDirTest
{
protected:
    // Each callback only records its call in `calls`; content comes from the store's own
    // setContent, since contentPath gives an empty string.
    void SetUp() override
    {
        TempDirTest::SetUp();
        cx::SymbolsUiContext context;
        context.contentPath = [] { return std::string(); };
        context.pickFile = [this] { calls.push_back({"pick", 0, 0}); };
        context.showCpu = [this](int target, uint32_t address) { calls.push_back({"cpu", target, address}); };
        context.showMemory = [this](uint32_t address) { calls.push_back({"memory", 0, address}); };
        cx::registerSymbolsTool(session, context);
        // SIZE is absolute, gpu_main lies where the CPU button chooses target 1, and odd_byte sits
        // on an odd address.
        const std::vector<symfix::CoffEntry> entries = {
            {"start", 0x4000}, {"loop", 0x4002}, {"gpu_main", 0xF03000}, {"SIZE", 0x20, -1}, {"odd_byte", 0x4005}};
        const symfix::Bytes bytes = symfix::coffFile(symfix::loopProgram(), 0x4000, entries);
        WriteFile(Path("prog.cof"), std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override
    {
        // `symbolsWindow()` keeps its filter, rows and context past the fixture, so it is reset
        // for the next test.
        cx::symbolsWindowReset();
        TempDirTest::TearDown();
    }

    void Open()
    {
        cx::DebugTool *tool = session.findTool("symbols");
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->toggle);
        tool->toggle();
    }
    // `snprintf` cuts text too long for the filter buffer and always ends it with a NUL; the next
    // frame picks up the change.
    void Filter(const char *text) { snprintf(cx::symbolsWindow().filter, sizeof cx::symbolsWindow().filter, "%s", text); }

    // One frame of the tool; the text it drew (Dear ImGui's text log).
    std::string Frame()
    {
        std::string text;
        ui.frame([&] {
            // Text drawn between LogToBuffer and LogFinish is collected; it is copied before
            // LogFinish clears the buffer.
            ImGui::LogToBuffer();
            cx::drawSymbolsTool(session);
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        return text;
    }

    // Clicks the first item of that label in the last frame.
    void Click(const std::string &label)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        // `find` looks only at items of the last frame drawn; the click is delivered while a new
        // frame is drawn.
        ui.clickAt(item->rect.GetCenter(), [&] { Frame(); });
    }

    cx::DebugSession session;
    ImGuiHarness ui;
    std::vector<SymUiCall> calls;
};

} // namespace

TEST_F(SymbolsWindowTest, RegistrationMakesTheMenuEntryRealAndKeepsTheContext)
{
    const cx::DebugTool *tool = session.findTool("symbols");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->label, "Symbols...");
    ASSERT_TRUE(tool->isOpen && tool->toggle);
    EXPECT_FALSE(tool->isOpen());
    tool->toggle();
    EXPECT_TRUE(tool->isOpen());
    EXPECT_TRUE(cx::symbolsWindow().context.showCpu);
}

TEST_F(SymbolsWindowTest, StatusSourceAndFilterCount)
{
    session.symbols.setPicked(Path("prog.cof"), false);
    // With the window closed a frame reads nothing, so the table's mark stays set.
    std::string text = Frame();
    EXPECT_FALSE(ImGuiHarness::windowShown("Symbols"));
    EXPECT_TRUE(session.symbols.stale) << "a closed window reads nothing";

    Open();
    text = Frame();
    EXPECT_TRUE(ImGuiHarness::windowShown("Symbols"));
    EXPECT_NE(text.find("5 symbols from prog.cof"), std::string::npos) << text;
    EXPECT_NE(text.find("From " + Path("prog.cof") + " (picked)"), std::string::npos) << text;
    EXPECT_NE(text.find("5 of 5"), std::string::npos) << text;
    // Address order, constants by their value.
    const size_t size = text.find("= $20"), start = text.find("$004000"), gpu = text.find("$F03000");
    ASSERT_NE(size, std::string::npos) << text;
    ASSERT_NE(gpu, std::string::npos) << text;
    EXPECT_LT(size, start);
    EXPECT_LT(start, gpu);

    // The filter ignores case, so "LoO" matches only loop among the five.
    Filter("LoO");
    text = Frame();
    EXPECT_NE(text.find("1 of 5"), std::string::npos) << text;
    EXPECT_NE(text.find("loop"), std::string::npos) << text;
    EXPECT_EQ(text.find("gpu_main"), std::string::npos) << text;
}

TEST_F(SymbolsWindowTest, RowsAreRebuiltOnlyWhenTheFilterOrTheTableChanges)
{
    session.symbols.setPicked(Path("prog.cof"), false);
    Open();
    Frame();
    const uint64_t first = cx::symbolsWindow().rebuilds;
    Frame();
    Frame();
    EXPECT_EQ(cx::symbolsWindow().rebuilds, first);
    // A changed filter rebuilds the rows once, not on every later frame.
    Filter("a");
    Frame();
    Frame();
    EXPECT_EQ(cx::symbolsWindow().rebuilds, first + 1);
    session.symbols.stale = true; // read again: a new table
    Frame();
    EXPECT_EQ(cx::symbolsWindow().rebuilds, first + 2);
    // "a" matches start and gpu_main; the other three names hold no a in any case.
    EXPECT_EQ(cx::symbolsWindow().rows.size(), 2u) << "start and gpu_main";
}

TEST_F(SymbolsWindowTest, RowButtonsOpenTheCpuOrTheMemoryWindow)
{
    session.symbols.setPicked(Path("prog.cof"), false);
    Open();
    Filter("gpu");
    Frame();
    Frame();
    Click("CPU");
    Click("Memory");
    // gpu_main at $F03000 goes to CPU 1, while start at $004000 goes to CPU 0 further down.
    const std::vector<SymUiCall> gpu = {{"cpu", 1, 0xF03000}, {"memory", 0, 0xF03000}};
    EXPECT_EQ(calls, gpu);

    // A constant has neither; an odd address only the memory viewer.
    Filter("size");
    Frame();
    Frame();
    EXPECT_EQ(ui.find("CPU"), nullptr);
    EXPECT_EQ(ui.find("Memory"), nullptr);
    Filter("odd");
    Frame();
    Frame();
    EXPECT_EQ(ui.find("CPU"), nullptr);
    EXPECT_NE(ui.find("Memory"), nullptr);
    calls.clear();
    Filter("start");
    Frame();
    Frame();
    Click("CPU");
    EXPECT_EQ(calls, (std::vector<SymUiCall>{{"cpu", 0, 0x4000}}));
}

TEST_F(SymbolsWindowTest, FileButtonsPickReadAgainAndGoBackToTheProgramsOwn)
{
    const symfix::Bytes own = symfix::coffFile(symfix::loopProgram(), 0x4000, {{"own", 0x4000}});
    WriteFile(Path("game.cof"), std::string(own.begin(), own.end()));
    WriteFile(Path("game.j64"), std::string(64, '\xFF'));
    session.symbols.setContent(Path("game.j64"));
    Open();
    std::string text = Frame();
    EXPECT_NE(text.find("1 symbols from game.cof"), std::string::npos) << text;
    EXPECT_NE(text.find(" (beside the content)"), std::string::npos) << text;
    EXPECT_EQ(ui.find("Use the program's own"), nullptr) << "nothing picked";

    Click("Pick file...");
    EXPECT_EQ(calls, (std::vector<SymUiCall>{{"pick", 0, 0}}));
    // The path handed over is taken at the next frame as a non-sticky pick and read in that frame.
    cx::symbolsToolFilePicked(Path("prog.cof"));
    text = Frame();
    EXPECT_EQ(session.symbols.picked, Path("prog.cof"));
    EXPECT_FALSE(session.symbols.pickedSticky);
    EXPECT_NE(text.find("5 symbols from prog.cof"), std::string::npos) << text;

    const symfix::Bytes rebuilt = symfix::coffFile(symfix::loopProgram(), 0x4000, {{"only", 0x4000}});
    WriteFile(Path("prog.cof"), std::string(rebuilt.begin(), rebuilt.end()));
    // After prog.cof is rewritten, "Read again" is what makes the table follow it.
    Click("Read again");
    text = Frame();
    EXPECT_NE(text.find("1 symbols from prog.cof"), std::string::npos) << text;

    // Dropping the pick brings back game.cof beside the content.
    Click("Use the program's own");
    text = Frame();
    EXPECT_TRUE(session.symbols.picked.empty());
    EXPECT_NE(text.find("1 symbols from game.cof"), std::string::npos) << text;
}

TEST(SymbolsWindowRules, ValueTextsAndButtons)
{
    struct Case {
        cx::Symbol symbol;
        const char *text;
        bool cpu, memory;
    };
    const Case cases[] = {
        {{"start", 0x4000, false}, "$004000", true, true},
        {{"odd", 0x4001, false}, "$004001", false, true},
        {{"top", 0xFFFFFE, false}, "$FFFFFE", true, true},
        {{"beyond", 0x1000000, false}, "$1000000", false, false},
        {{"SIZE", 0x20, true}, "= $20", false, false},
        {{"MASK", 0xFFFF0000, true}, "= $FFFF0000", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cx::symbolsValueText(c.symbol), c.text) << c.symbol.name;
        EXPECT_EQ(cx::symbolsOffersCpu(c.symbol), c.cpu) << c.symbol.name;
        EXPECT_EQ(cx::symbolsOffersMemory(c.symbol), c.memory) << c.symbol.name;
    }
}

TEST(SymbolsWindowRules, FilterIsASubstringInAnyCaseInAddressOrder)
{
    cx::SymbolStore store;
    // Expected rows are indices into this list in value order: alpha and beta share 0x10 and stay
    // in table order (1 before 3), then ALPHABET (2), then Zeta (0).
    store.setSymbols({{"Zeta", 0x30, false}, {"alpha", 0x10, false}, {"ALPHABET", 0x20, true}, {"beta", 0x10, false}});
    struct Case {
        const char *filter;
        std::vector<size_t> rows;
    };
    const Case cases[] = {
        {"", {1, 3, 2, 0}}, {"ALPHA", {1, 2}}, {"eta", {3, 0}}, {"bet", {3, 2}}, {"nothing", {}}, {"zetas", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::symbolsFilter(store, c.filter), c.rows) << c.filter;
}

// The dialog's completion runs on a thread of its own while the interface
// keeps drawing; the last path handed over is the one the table reads.
class SymbolsWindowThreads : public SymbolsWindowTest
{
};

TEST_F(SymbolsWindowThreads, APathPickedOnAnotherThreadIsTakenByTheNextDraw)
{
    Open();
    std::atomic<bool> done{false};
    // 200 picks alternating between a.cof and b.cof, then prog.cof, are handed over while the main
    // thread keeps drawing.
    bounded::Thread dialog("the dialog's completions", [this, &done] {
        for (int i = 0; i < 200; ++i)
            cx::symbolsToolFilePicked(Path(i % 2 ? "a.cof" : "b.cof"));
        cx::symbolsToolFilePicked(Path("prog.cof"));
        done = true;
    });
    // The frame count bounds the loop should the thread never finish.
    for (int i = 0; i < 100000 && !done; ++i)
        Frame();
    dialog.join();
    // The frame after the join takes the last path and reads it in that same frame.
    Frame();
    EXPECT_EQ(session.symbols.picked, Path("prog.cof"));
    EXPECT_FALSE(session.symbols.stale) << "read in the same frame";
    EXPECT_EQ(session.symbols.status(), "5 symbols from prog.cof");
    Frame();
    // A later frame does not take the path again.
    EXPECT_EQ(session.symbols.picked, Path("prog.cof")) << "taken once";
}
