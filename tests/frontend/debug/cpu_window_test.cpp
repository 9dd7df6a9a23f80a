// The CPU debugger window: its pure decisions (placement, wheel, columns,
// texts, the start-up value), its actions and halt listener over a session
// on the fake debugger table, and whole frames of the window in the Dear
// ImGui harness, halted and running. The close listener is in
// tool_close_reasons_test.cpp.
#include "debug/cpu_ui.h"
#include "debug/cpu_window.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/frontend/debug/symbol_file_fixture.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fake listing: count rows of nops, step bytes apart, starting at from; from 0x802000 with count
// 10 and step 2 the last row is at 0x802012.
std::vector<cx::DisasmLine> CpuWinRows(uint32_t from, int count, uint32_t step = 2)
{
    std::vector<cx::DisasmLine> rows;
    for (int i = 0; i < count; ++i) {
        cx::DisasmLine line;
        line.addr = from + (uint32_t)i * step;
        line.len = step;
        line.text = "nop";
        line.bytes = "4E71";
        rows.push_back(line);
    }
    return rows;
}

// The listing's rows as the last frame drew them, top to bottom.
std::vector<const ImGuiHarness::Item *> CpuWinRowItems(const ImGuiHarness &ui)
{
    // Rows in the order the frame recorded them, found by their shared label.
    std::vector<const ImGuiHarness::Item *> rows;
    for (const ImGuiHarness::Item &item : ui.items)
        if (item.label == "##row")
            rows.push_back(&item);
    return rows;
}

// A point in the text part of a row (right of the breakpoint margin).
ImVec2 CpuWinRowText(const ImGuiHarness::Item &row)
{
    // Four pixels in from the right edge at mid-height, clear of the margin at the row's left end.
    return ImVec2(row.rect.Max.x - 4.0f, (row.rect.Min.y + row.rect.Max.y) * 0.5f);
}

// A right click at the point, then a frame for the menu to appear.
template <class Draw>
void CpuWinRightClick(ImGuiHarness &ui, ImVec2 at, Draw &&draw)
{
    // Hover, press and release each get a frame so Dear ImGui sees them as separate events; the
    // last frame draws the popup that the release opened.
    ui.mouseMove(at.x, at.y);
    draw();
    ui.mouseButton(1, true);
    draw();
    ui.mouseButton(1, false);
    draw();
    draw();
}

// One frame of the window; the text it drew (Dear ImGui's text log).
std::string CpuWinFrameText(ImGuiHarness &ui, cx::DebugSession &session)
{
    std::string text;
    ui.frame([&] {
        // Text drawn between LogToBuffer and LogFinish collects in the log buffer, so it is copied
        // before logging ends.
        ImGui::LogToBuffer();
        cx::drawCpuTools(session);
        text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    });
    return text;
}

// The register writes that reached the core: target, index, value.
struct CpuWinRegWrite {
    int target;
    int index;
    uint32_t value;
};
// Global because the table's set_reg is a plain function pointer and cannot capture state.
std::vector<CpuWinRegWrite> g_cpuWinRegWrites;

int CpuWinRecordSetReg(int target, int index, uint32_t value)
{
    g_cpuWinRegWrites.push_back({target, index, value});
    // Returning 1 lets the write succeed, so the window reports "PC set".
    return 1;
}

TEST(CpuWindowRules, FollowPlacementPutsThePcOnRowThreeOfTenAndFiveOfTwenty)
{
    const float pitch = 17.0f;
    // n instructions above the PC: the PC lands on row n + 1.
    EXPECT_EQ(cx::cpuFollowBack(10 * pitch, pitch, 10) + 1, 3);
    // Twenty rows put four instructions above the PC, the same fifth of the height as two above it
    // in ten rows.
    EXPECT_EQ(cx::cpuFollowBack(20 * pitch, pitch, 20) + 1, 5);
    // Two rows' height still yields four rows, while 10.5 rows rounds down to ten.
    EXPECT_EQ(cx::cpuListingRows(2 * pitch, pitch), 4);
    EXPECT_EQ(cx::cpuListingRows(10.5f * pitch, pitch), 10);

    const std::vector<cx::DisasmLine> rows = CpuWinRows(0x802000, 10);
    EXPECT_TRUE(cx::cpuPcInView(rows, 10, 0x802000));
    EXPECT_TRUE(cx::cpuPcInView(rows, 10, 0x802010)); // row 9
    // 0x802012 is the tenth and last row, which already counts as out of view.
    EXPECT_FALSE(cx::cpuPcInView(rows, 10, 0x802012)) << "the last visible row counts as out of view";
    EXPECT_FALSE(cx::cpuPcInView(rows, 10, 0x801FFE));
}

TEST(CpuWindowRules, WheelUpQueuesRowsAndWheelDownMovesWithinTheShownRows)
{
    float acc = 0.0f;
    // Three rows per notch, and nothing is left over in the accumulator.
    EXPECT_EQ(cx::cpuWheelSteps(3.0f, acc), 9);
    EXPECT_EQ(acc, 0.0f);
    EXPECT_EQ(cx::cpuWheelSteps(0.25f, acc), 0);
    // 0.25 × 3 leaves 0.75 in acc; the next 0.75 brings it to 1.5, giving one row and keeping 0.5.
    EXPECT_EQ(cx::cpuWheelSteps(0.25f, acc), 1) << "fractions add up";
    acc = 0.0f;
    // Wheel down gives negative steps.
    EXPECT_EQ(cx::cpuWheelSteps(-1.0f, acc), -3);

    cx::CpuTabState tab;
    tab.top = 0x802000;
    // topKnown is still false, so the steps are not applied.
    cx::cpuApplyWheel(tab, 9, false);
    EXPECT_TRUE(tab.followPc) << "an unplaced listing only accumulates";
    EXPECT_EQ(tab.pendingScroll, 0);

    tab.topKnown = true;
    const uint32_t gen = tab.navGen;
    // Upward steps are queued as pendingScroll for a walk back, and navGen moves on by one.
    cx::cpuApplyWheel(tab, 9, false);
    EXPECT_FALSE(tab.followPc);
    EXPECT_EQ(tab.pendingScroll, 9);
    EXPECT_EQ(tab.navGen, gen + 1);
    // The third argument says a wheel job is already pending: the steps add to it and navGen
    // stays.
    cx::cpuApplyWheel(tab, 3, true);
    EXPECT_EQ(tab.pendingScroll, 12);
    EXPECT_EQ(tab.navGen, gen + 1) << "a pending wheel job keeps its generation";

    tab.listing = CpuWinRows(0x802000, 5);
    // Downward steps move within the shown rows: three rows down from 0x802000 is the fourth row,
    // 0x802006, and the queued upward steps are dropped.
    cx::cpuApplyWheel(tab, -3, false);
    EXPECT_EQ(tab.top, 0x802006u);
    EXPECT_EQ(tab.pendingScroll, 0);
    tab.listing = CpuWinRows(0x802006, 2);
    // With only two rows shown, three down is clamped to the last one, 0x802008.
    cx::cpuApplyWheel(tab, -3, false);
    EXPECT_EQ(tab.top, 0x802008u) << "never past the last row";
}

TEST(CpuWindowRules, ColumnsCutBytesAndSymbols)
{
    EXPECT_EQ(cx::cpuBytesColumn("4E71"), "4E71");
    // Up to three words fit; a fourth becomes "..".
    EXPECT_EQ(cx::cpuBytesColumn("23FC 0000 1234 00F0"), "23FC 0000 1234..");
    EXPECT_EQ(cx::cpuSymbolColumn("abcdefghijklmno"), "abcdefghijklmno:");
    // Fifteen characters plus the colon fill sixteen columns; a sixteenth character cuts the name
    // to fourteen and "..".
    EXPECT_EQ(cx::cpuSymbolColumn("abcdefghijklmnop"), "abcdefghijklmn..");
}

TEST(CpuWindowRules, TextsForWatchBreakAndStep)
{
    cx::DebugWatch watch;
    watch.on = true;
    watch.address = 0x1000;
    watch.kind = 2;
    // Kind 2 reads as "reads", and with no length set one byte is shown.
    EXPECT_EQ(cx::cpuWatchSummary(watch), "Halts when the 68000 reads $001000  (1 byte)");
    watch.length = 16;
    watch.kind = 3;
    watch.symbol = "score";
    watch.offset = 4;
    // Kind 3 reads as "touches", and the symbol with its hex offset sits between the address and
    // the size.
    EXPECT_EQ(cx::cpuWatchSummary(watch), "Halts when the 68000 touches $001000  score+$4  (16 bytes)");

    // The second argument says the GPU is stopped; for the 68000 it changes nothing.
    EXPECT_EQ(cx::cpuBreakArmedText(1, true),
              "Break armed on the GPU: it is stopped, the halt happens when the game starts it.");
    EXPECT_EQ(cx::cpuBreakArmedText(1, false), "Break armed on the GPU.");
    EXPECT_EQ(cx::cpuBreakArmedText(0, true), "Break armed on the 68000.");

    // The first argument is the shown processor, the second the halted one: the GPU's tab while
    // the 68000 is halted names the GPU, while -1, with nothing halted, gives the plain label.
    EXPECT_EQ(cx::cpuStepLabel(1, 0), "Step GPU");
    EXPECT_EQ(cx::cpuStepLabel(0, 0), "Step  F10");
    EXPECT_EQ(cx::cpuStepLabel(2, -1), "Step  F10");
    // rfind at position 0 is a prefix check, so only the start of the tooltip is fixed here.
    EXPECT_EQ(cx::cpuStepTooltip(1, 0).rfind("The 68000 is the one that is halted.  This resumes the machine and "
                                             "halts again at the GPU's next instruction (F10 steps the 68000).",
                                             0),
              0u);
    EXPECT_EQ(cx::cpuStepTooltip(0, 0), "Execute one instruction.");
    // The third argument says the 68000 sleeps after STOP, which changes the tooltip only while a
    // processor is halted.
    EXPECT_EQ(cx::cpuStepTooltip(0, 0, true),
              "The 68000 sleeps after STOP: this runs the machine until an interrupt wakes it (halting at the "
              "handler's first instruction), or for at most one field.");
    EXPECT_EQ(cx::cpuStepTooltip(0, -1, true), "Execute one instruction.") << "running: nothing sleeps";
    // The part after ### is Dear ImGui's id, so the tab stays the same item while the " *" mark
    // comes and goes.
    EXPECT_EQ(cx::cpuTabLabel(1, true), "GPU *###t1");
    EXPECT_EQ(cx::cpuTabLabel(2, false), "DSP###t2");
}

TEST(CpuWindowRules, StartUpValuePicksTheProcessorAndBreakpoints)
{
    const struct {
        const char *value;
        int target;
        std::vector<uint32_t> bps;
    } cases[] = {
        {"x:dsp:bp=F1B000,F1B010", 2, {0xF1B000, 0xF1B010}},
        {"x:gpu", 1, {}},
        {"x", 0, {}},
        {"x:bp=802000,zz,4", 0, {0x802000}},
        {"x:bp=", 0, {}},
        {"x:bp=,12", 0, {}},
    };
    // Breakpoints are read until the first entry that is not hex: "zz" ends the list before 4, and
    // an empty first entry gives none.
    for (const auto &c : cases) {
        const cx::CpuDevHook hook = cx::parseCpuDevHook(c.value);
        EXPECT_EQ(hook.target, c.target) << c.value;
        EXPECT_EQ(hook.breakpoints, c.bps) << c.value;
    }
}

class CpuWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        cx::cpuWindowReset();
        // The session runs on the fake table; the window's state is global, so it is reset before
        // and after each test.
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
        cx::registerCpuTools(session);
    }
    void TearDown() override
    {
        cx::cpuWindowReset();
        fakedebug::reset();
    }

    // The core halts target at pc and the interface sees it (the listeners
    // run).
    void Halt(int32_t target, uint32_t pc, int32_t reason = 1)
    {
        ASSERT_TRUE(session.attach());
        // Both fields get the address, so the PC is found whichever register set the target uses.
        fakedebug::state().regs[target].pc = pc;
        fakedebug::state().regs[target].riscPc = pc;
        // The core records the halt, and syncHalt makes the session see it, which runs the halt
        // listeners.
        cx::debug_core_test::noteHalt(session.core, target, pc, reason);
        session.syncHalt();
        ASSERT_TRUE(session.halted);
    }

    cx::DebugSession session;
};

TEST_F(CpuWindowTest, RegistrationMakesTheMenuEntryReal)
{
    cx::DebugTool *tool = session.findTool("cpu");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->label, "CPU debugger...");
    EXPECT_EQ(tool->shortcut, "F9 / F10");
    ASSERT_TRUE(tool->isOpen && tool->toggle);
    EXPECT_FALSE(tool->isOpen());
    // toggle flips the window between open and closed.
    tool->toggle();
    EXPECT_TRUE(cx::cpuWindowOpen());
    tool->toggle();
    EXPECT_FALSE(cx::cpuWindowOpen());
    // Opening by name opens the window too, as the command-line option does.
    EXPECT_TRUE(cx::openDebugWindow(session, "cpu")) << "--show-window cpu";
    EXPECT_TRUE(cx::cpuWindowOpen());
    ASSERT_TRUE(cx::cpuWindow().control);
    // One halt listener for the CPU window.
    EXPECT_EQ(session.haltListeners.size(), 1u);
    cx::registerCpuTools(session);
    EXPECT_EQ(session.haltListeners.size(), 1u) << "the listeners are added once";
}

TEST_F(CpuWindowTest, HaltListenerOpensOnTheHaltedTabUnlessItIsAStep)
{
    cx::CpuWindowState &w = cx::cpuWindow();
    // Reason 2 is a step.
    Halt(0, 0x802000, 2);
    EXPECT_FALSE(w.open) << "a step leaves a closed window closed";
    EXPECT_EQ(w.activeTab, 0);

    // Resume, then let the core and the session both see it, before a new halt is noted.
    session.resume();
    cx::debug_core_test::noteResume(session.core);
    session.syncHalt();
    // Set so the next halt can be seen to turn following back on and to keep the old registers.
    w.tabs[1].followPc = false;
    w.tabs[0].regs.d[0] = 5;
    w.tabs[0].regsValid = true;
    Halt(1, 0xF03000, 1);
    EXPECT_TRUE(w.open);
    EXPECT_EQ(w.activeTab, 1);
    EXPECT_EQ(w.requestTab, 1);
    EXPECT_TRUE(w.tabs[1].followPc);
    // The 68000 tab's registers from before the halt are kept as prevRegs.
    EXPECT_TRUE(w.tabs[0].prevValid);
    EXPECT_EQ(w.tabs[0].prevRegs.d[0], 5u);
    EXPECT_EQ(cx::cpuTabLabel(session.shown.target, true), "GPU *###t1");
}

TEST_F(CpuWindowTest, RegisterWritesOnlyWhileHaltedAndReportTheName)
{
    cx::CpuWindowState &w = cx::cpuWindow();
    // While running nothing is written and no status is set.
    EXPECT_FALSE(cx::cpuSetReg(session, 0, 0, 0x1234, "D0"));
    EXPECT_EQ(fakedebug::state().regs[0].d[0], 0u) << "nothing is written while running";
    EXPECT_EQ(w.status, "");

    Halt(0, 0x802000);
    // A successful write bumps viewSerial.
    const uint64_t serial = session.viewSerial.load();
    EXPECT_TRUE(cx::cpuSetReg(session, 0, 0, 0x1234, "D0"));
    EXPECT_EQ(fakedebug::state().regs[0].d[0], 0x1234u);
    EXPECT_EQ(w.status, "D0 set");
    EXPECT_FALSE(w.statusIsError);
    EXPECT_GT(session.viewSerial.load(), serial);

    EXPECT_FALSE(cx::cpuSetReg(session, 0, 16, 0x802010, "PC")); // the fake core refuses PC
    EXPECT_EQ(w.status, "The core refused to write PC");
    EXPECT_TRUE(w.statusIsError);
}

TEST_F(CpuWindowTest, ToggleBreakpointReportsSetRemovedAndRefused)
{
    cx::CpuWindowState &w = cx::cpuWindow();
    cx::toggleBp(session, 0, 0x802000);
    EXPECT_EQ(w.status, "Breakpoint set");
    EXPECT_TRUE(session.hasBreakpoint(0, 0x802000));
    // Disabled, but still in the list.
    session.setBreakpointEnabled(0, 0x802000, false);
    cx::toggleBp(session, 0, 0x802000);
    EXPECT_EQ(w.status, "Breakpoint removed") << "a disabled breakpoint is removed too";
    EXPECT_FALSE(session.hasBreakpoint(0, 0x802000));

    // The fake core refuses the next breakpoint.
    fakedebug::state().breakAnswer = 0;
    cx::toggleBp(session, 1, 0xF03000);
    EXPECT_EQ(w.status, "Could not set the breakpoint (the core's table is full, or the debugger is not attached)");
    EXPECT_TRUE(w.statusIsError);
}

TEST_F(CpuWindowTest, GoToJumpsOrExplainsWhyNot)
{
    cx::CpuWindowState &w = cx::cpuWindow();
    cx::CpuTabState &tab = w.tabs[0];
    // Without symbols loaded the message mentions only addresses.
    EXPECT_FALSE(cx::cpuGoTo(session, tab, "hello"));
    EXPECT_EQ(w.status, "Not an address");
    session.symbols.setSymbols({{"start", 0x802000, false}});
    EXPECT_FALSE(cx::cpuGoTo(session, tab, "hello"));
    EXPECT_EQ(w.status, "Not an address or a symbol");
    EXPECT_TRUE(w.statusIsError);

    const uint32_t gen = tab.navGen;
    // A symbol moves the top there, stops following the PC and bumps navGen.
    EXPECT_TRUE(cx::cpuGoTo(session, tab, "start"));
    EXPECT_EQ(tab.top, 0x802000u);
    EXPECT_FALSE(tab.followPc);
    EXPECT_EQ(tab.navGen, gen + 1);
    EXPECT_EQ(w.status, "");
    // The odd $1235 gives top 0x1234 and places the cursor.
    EXPECT_TRUE(cx::cpuGoTo(session, tab, "$1235"));
    EXPECT_EQ(tab.top, 0x1234u);
    EXPECT_TRUE(tab.hasCursor);
}

// The table read from a COFF file the test writes, as the window reads it
// each frame: Go to takes its names, and its hint says so.
class CpuWindowSymbolFile : public TempDirFixture<CpuWindowTest>
{
};

TEST_F(CpuWindowSymbolFile, GoToTakesTheNamesOfTheFileRead)
{
    // A COFF symbol file written into the temporary directory.
    const symfix::Bytes bytes = symfix::loopCoff();
    WriteFile(Path("prog.cof"), std::string(bytes.begin(), bytes.end()));
    ImGuiHarness ui;
    cx::CpuWindowState &w = cx::cpuWindow();
    w.open = true;
    // Nothing is picked yet, so the hint offers only an address.
    std::string text = CpuWinFrameText(ui, session);
    EXPECT_NE(text.find("Go to { $address }"), std::string::npos) << "no table yet\n" << text;

    // After picking the file, one frame of the window reads it.
    session.symbols.setPicked(Path("prog.cof"), false);
    text = CpuWinFrameText(ui, session);
    EXPECT_FALSE(session.symbols.stale) << "the window reads the table";
    EXPECT_NE(text.find("Go to { $address or symbol }"), std::string::npos) << text;

    cx::CpuTabState &tab = w.tabs[0];
    // A symbol plus a hex offset is accepted.
    EXPECT_TRUE(cx::cpuGoTo(session, tab, "loop+2"));
    EXPECT_EQ(tab.top, 0x4004u);
    EXPECT_EQ(w.status, "");
    EXPECT_FALSE(cx::cpuGoTo(session, tab, "nosuch"));
    EXPECT_EQ(w.status, "Not an address or a symbol");
    // A failed Go to leaves top where it was.
    EXPECT_EQ(tab.top, 0x4004u);
}

TEST_F(CpuWindowTest, WatchRowSetsTheKindAndReportsRefusals)
{
    cx::CpuWindowState &w = cx::cpuWindow();
    snprintf(w.watchText, sizeof w.watchText, "%s", "1000");
    w.watchLenIndex = 0;
    // Length index 0 is one byte, and kind index 1 becomes core kind 2, a read.
    w.watchKindIndex = 1;
    ASSERT_TRUE(session.attach());
    EXPECT_TRUE(cx::cpuSetWatch(session));
    EXPECT_EQ(w.status, "Watchpoint set");
    EXPECT_EQ(fakedebug::state().watchKind, 2u);
    EXPECT_EQ(cx::cpuWatchSummary(session.watch), "Halts when the 68000 reads $001000  (1 byte)");

    // The fake core refuses the next watchpoint.
    fakedebug::state().watchAnswer = 0;
    EXPECT_FALSE(cx::cpuSetWatch(session));
    EXPECT_EQ(w.status,
              "Could not set the watchpoint (the range leaves the bus, or a gdb client holds the one slot)");
    // Neither hex nor a known symbol.
    snprintf(w.watchText, sizeof w.watchText, "%s", "nowhere");
    EXPECT_FALSE(cx::cpuSetWatch(session));
    EXPECT_EQ(w.status, "Not an address or a symbol");
}

TEST_F(CpuWindowTest, StartUpHookBreaksTheDspOnTheNinetiethUsableFrame)
{
    cx::CpuWindowState &w = cx::cpuWindow();
    const char *value = "x:dsp:bp=F1B000,F1B010";
    // Eighty-nine frames do nothing; the ninetieth opens the DSP tab and sets both breakpoints.
    for (int i = 0; i < 89; ++i)
        cx::cpuDevFrame(session, value);
    EXPECT_FALSE(w.open);
    EXPECT_TRUE(session.breakpoints.empty());
    cx::cpuDevFrame(session, value);
    EXPECT_TRUE(w.open);
    EXPECT_EQ(w.activeTab, 2);
    ASSERT_EQ(session.breakpoints.size(), 2u);
    EXPECT_EQ(session.breakpoints[0].target, 2);
    EXPECT_EQ(session.breakpoints[1].address, 0xF1B010u);
    // pending[2] marks a break armed on the DSP.
    EXPECT_TRUE(w.control->pending[2]);
    cx::cpuDevFrame(session, value);
    EXPECT_EQ(session.breakpoints.size(), 2u) << "fires once";
}

TEST_F(CpuWindowTest, ShowCpuAtOpensTheTabAtTheAddress)
{
    cx::CpuWindowState &w = cx::cpuWindow();
    // Target 3 is not a processor, so nothing opens.
    cx::showCpuAt(session, 3, 0x1000);
    EXPECT_FALSE(w.open);
    // 0xF03001 is placed at 0xF03000 and following stops.
    cx::showCpuAt(session, 1, 0xF03001);
    EXPECT_TRUE(w.open);
    EXPECT_EQ(w.activeTab, 1);
    EXPECT_EQ(w.tabs[1].top, 0xF03000u);
    EXPECT_TRUE(w.tabs[1].topKnown);
    EXPECT_FALSE(w.tabs[1].followPc);
}

TEST_F(CpuWindowTest, FramesRunningAndHaltedShowTheRightButtons)
{
    ImGuiHarness ui;
    cx::CpuWindowState &w = cx::cpuWindow();
    w.open = true;
    ASSERT_TRUE(session.attach());
    auto draw = [&] { ui.frame([&] { cx::drawCpuTools(session); }); };
    // Two frames before the items are looked at.
    draw();
    draw();
    // While running only Break is enabled.
    const ImGuiHarness::Item *brk = ui.find("Break  F9");
    ASSERT_TRUE(brk);
    EXPECT_FALSE(brk->disabled());
    for (const char *label : {"Continue  F9", "Step  F10", "Step over", "Run to cursor"}) {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_TRUE(item) << label;
        EXPECT_TRUE(item->disabled()) << label;
    }

    Halt(0, 0x802000);
    // Halted on the 68000 but looking at the GPU, the step button names the GPU.
    cx::showCpuAt(session, 1, 0xF03000);
    draw();
    draw();
    const ImGuiHarness::Item *step = ui.find("Step GPU");
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->disabled());
    EXPECT_TRUE(ui.find("Break  F9")->disabled());
    EXPECT_TRUE(ImGuiHarness::windowShown("CPU debugger"));

    // Each tab draws halted without tripping an assertion.
    for (int t = 0; t < 3; ++t) {
        // requestTab asks for a tab; after two frames the window shows it.
        w.requestTab = t;
        draw();
        draw();
        EXPECT_EQ(w.activeTab, t);
    }
}

TEST_F(CpuWindowTest, MarginClickTogglesABreakpointAndARowClickSelectsIt)
{
    ImGuiHarness ui;
    cx::CpuWindowState &w = cx::cpuWindow();
    Halt(0, 0x802000);
    w.open = true;
    auto draw = [&] { ui.frame([&] { cx::drawCpuTools(session); }); };
    // Four frames let the listing arrive through the feed.
    for (int i = 0; i < 4; ++i)
        draw();
    ASSERT_FALSE(w.tabs[0].listing.empty()) << "the listing arrived through the feed";
    const ImGuiHarness::Item *row = ui.find("##row");
    ASSERT_TRUE(row);
    const uint32_t first = w.tabs[0].listing.front().addr;
    // Two pixels in from the row's left edge is the breakpoint margin.
    ui.clickAt(ImVec2(row->rect.Min.x + 2.0f, (row->rect.Min.y + row->rect.Max.y) * 0.5f), draw);
    EXPECT_TRUE(session.hasBreakpoint(0, first));
    EXPECT_EQ(w.status, "Breakpoint set");
    draw();
    EXPECT_TRUE(ui.find("Remove")) << "the breakpoint list has its line";
    EXPECT_FALSE(ui.find("Remove all")->disabled());
    // A click on the text part selects the row as the cursor instead.
    ui.clickAt(ImVec2(row->rect.Max.x - 4.0f, (row->rect.Min.y + row->rect.Max.y) * 0.5f), draw);
    EXPECT_TRUE(w.tabs[0].hasCursor);
    EXPECT_EQ(w.tabs[0].cursor, first);
    draw();
    const ImGuiHarness::Item *runTo = ui.find("Run to cursor");
    ASSERT_TRUE(runTo);
    // Run to cursor is enabled once a cursor exists.
    EXPECT_FALSE(runTo->disabled());
}

TEST_F(CpuWindowTest, ContextMenuCopiesTheAddressAndKeepsSetPcOffThePcRow)
{
    ImGuiHarness ui;
    cx::CpuWindowState &w = cx::cpuWindow();
    Halt(0, 0x802000);
    w.open = true;
    auto draw = [&] { ui.frame([&] { cx::drawCpuTools(session); }); };
    for (int i = 0; i < 4; ++i)
        draw();
    const std::vector<cx::DisasmLine> &listing = w.tabs[0].listing;
    const std::vector<const ImGuiHarness::Item *> rows = CpuWinRowItems(ui);
    ASSERT_EQ(rows.size(), listing.size());
    // listing.size() marks the PC's row as not found.
    size_t pcRow = listing.size();
    for (size_t i = 0; i < listing.size(); ++i)
        if (listing[i].addr == 0x802000u)
            pcRow = i;
    ASSERT_LT(pcRow, listing.size()) << "the PC's row is shown";

    // A right click on the PC's own row.
    CpuWinRightClick(ui, CpuWinRowText(*rows[pcRow]), draw);
    const ImGuiHarness::Item *setPc = ui.find("Set PC here");
    ASSERT_TRUE(setPc) << "the context menu is open";
    EXPECT_TRUE(setPc->disabled()) << "the PC is already here";
    EXPECT_FALSE(ui.find("Run to here")->disabled());
    EXPECT_TRUE(ui.find("Set breakpoint"));
    const ImGuiHarness::Item *copy = ui.find("Copy address");
    ASSERT_TRUE(copy);
    ui.clickAt(copy->rect.GetCenter(), draw);
    ASSERT_TRUE(ImGui::GetClipboardText());
    // The address is copied as bare hex, without "$".
    EXPECT_STREQ(ImGui::GetClipboardText(), "802000");
    draw();
    EXPECT_FALSE(ui.find("Copy address")) << "the menu closed";
}

TEST_F(CpuWindowTest, SetPcHereWritesTheProcessorsPcRegister)
{
    // The 68000's PC is register 16, the RISCs' 64.
    const struct {
        int32_t target;
        uint32_t pc;
        int index;
    } cases[] = {{0, 0x1000, 16}, {1, 0xF03000, 64}, {2, 0xF1B000, 64}};
    fakedebug::state().table.set_reg = CpuWinRecordSetReg;
    cx::CpuWindowState &w = cx::cpuWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        g_cpuWinRegWrites.clear();
        // Halt needs a fresh halt, so an earlier case's halt is resumed first.
        if (session.halted) {
            session.resume();
            cx::debug_core_test::noteResume(session.core);
            session.syncHalt();
        }
        ImGuiHarness ui;
        Halt(c.target, c.pc);
        ASSERT_TRUE(w.open) << "the breakpoint halt opened the window";
        // The halt, with the default reason 1, opened the window on that processor's tab.
        ASSERT_EQ(w.activeTab, c.target);
        auto draw = [&] { ui.frame([&] { cx::drawCpuTools(session); }); };
        for (int i = 0; i < 4; ++i)
            draw();
        const std::vector<cx::DisasmLine> &listing = w.tabs[c.target].listing;
        const std::vector<const ImGuiHarness::Item *> rows = CpuWinRowItems(ui);
        ASSERT_EQ(rows.size(), listing.size());
        ASSERT_GT(rows.size(), 6u);
        // Row 6 is not the PC's row, so Set PC here is enabled there.
        ASSERT_NE(listing[6].addr, c.pc);
        const uint32_t target = listing[6].addr;

        CpuWinRightClick(ui, CpuWinRowText(*rows[6]), draw);
        const ImGuiHarness::Item *setPc = ui.find("Set PC here");
        ASSERT_TRUE(setPc);
        EXPECT_FALSE(setPc->disabled());
        EXPECT_EQ(w.tabs[c.target].cursor, target) << "a right click selects the row";
        ui.clickAt(setPc->rect.GetCenter(), draw);
        // Exactly one register write, to that processor's PC index.
        ASSERT_EQ(g_cpuWinRegWrites.size(), 1u);
        EXPECT_EQ(g_cpuWinRegWrites[0].target, c.target);
        EXPECT_EQ(g_cpuWinRegWrites[0].index, c.index);
        EXPECT_EQ(g_cpuWinRegWrites[0].value, target);
        EXPECT_EQ(w.status, "PC set");
    }
}

TEST_F(CpuWindowTest, TheWheelOverTheListingScrollsAndStopsFollowing)
{
    ImGuiHarness ui;
    cx::CpuWindowState &w = cx::cpuWindow();
    cx::CpuTabState &tab = w.tabs[0];
    Halt(0, 0x1000);
    w.open = true;
    auto draw = [&] { ui.frame([&] { cx::drawCpuTools(session); }); };
    for (int i = 0; i < 4; ++i)
        draw();
    ASSERT_TRUE(tab.topKnown);
    ASSERT_TRUE(tab.followPc);
    std::vector<const ImGuiHarness::Item *> rows = CpuWinRowItems(ui);
    ASSERT_GT(rows.size(), 4u);
    // The first placement puts four instructions above the PC.
    EXPECT_EQ(tab.listing[4].addr, 0x1000u) << "the first placement puts the PC on the fifth row";
    const ImVec2 over = CpuWinRowText(*rows[2]);
    // The mouse rests over the listing so the wheel goes to it.
    ui.mouseMove(over.x, over.y);
    draw();

    // Three notches up: one walk of nine instructions back from the top.
    const uint32_t top = tab.top;
    // Three notches of three rows each: nine steps back with prevAddr from the old top.
    uint32_t expected = top;
    for (int i = 0; i < 9; ++i)
        expected = cx::cpuview::prevAddr(&fakedebug::state().table, 0, expected);
    ASSERT_LT(expected, top);
    ImGui::GetIO().AddMouseWheelEvent(0.0f, 3.0f);
    draw();
    // Two frames for the wheel to take effect.
    draw();
    EXPECT_EQ(tab.top, expected);
    EXPECT_FALSE(tab.followPc) << "scrolling stops following the PC";
    draw();
    ASSERT_FALSE(tab.listing.empty());
    // A further frame refills the listing from the new top.
    EXPECT_EQ(tab.listing.front().addr, expected) << "the listing shows from the new top";

    // One notch down: three of the rows shown.
    ASSERT_GT(tab.listing.size(), 3u);
    // One notch down is three rows, so the fourth row shown becomes the top.
    const uint32_t fourth = tab.listing[3].addr;
    ImGui::GetIO().AddMouseWheelEvent(0.0f, -1.0f);
    draw();
    draw();
    EXPECT_EQ(tab.top, fourth);

    // A breakpoint halt places the listing on the PC again.
    session.resume();
    cx::debug_core_test::noteResume(session.core);
    session.syncHalt();
    // A halt with the default reason 1 turns following back on.
    Halt(0, 0x1000);
    EXPECT_TRUE(tab.followPc);
}

TEST_F(CpuWindowTest, TheRunningBannerSaysABreakWaitsForAStoppedGpu)
{
    ImGuiHarness ui;
    cx::CpuWindowState &w = cx::cpuWindow();
    ASSERT_TRUE(session.attach());
    fakedebug::state().regs[1].riscCtrl = 0; // GPUGO clear
    w.open = true;
    w.requestTab = 1;
    auto draw = [&] { ui.frame([&] { cx::drawCpuTools(session); }); };
    for (int i = 0; i < 3; ++i)
        draw();
    ASSERT_EQ(w.activeTab, 1);
    ASSERT_TRUE(w.tabs[1].regsValid);
    std::string text = CpuWinFrameText(ui, session);
    EXPECT_NE(text.find("Running"), std::string::npos) << text;
    EXPECT_EQ(text.find("Break armed"), std::string::npos) << text;

    const ImGuiHarness::Item *brk = ui.find("Break  F9");
    ASSERT_TRUE(brk);
    // haltNextCalls counts the requests to halt.
    const int asked = fakedebug::state().haltNextCalls.load();
    ui.clickAt(brk->rect.GetCenter(), draw);
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), asked + 1);
    text = CpuWinFrameText(ui, session);
    EXPECT_NE(text.find("Break armed on the GPU: it is stopped, the halt happens when the game starts it."),
              std::string::npos)
        << text;

    // The halt comes: the line goes, the banner says where.
    Halt(1, 0xF03000, 3);
    draw();
    text = CpuWinFrameText(ui, session);
    EXPECT_EQ(text.find("Break armed"), std::string::npos) << text;
    EXPECT_NE(text.find("HALTED GPU at $F03000 (break)"), std::string::npos) << text;
}

TEST_F(CpuWindowTest, AGpuHaltTurnsTheDrawnWindowToAMarkedGpuTab)
{
    ImGuiHarness ui;
    cx::CpuWindowState &w = cx::cpuWindow();
    ASSERT_TRUE(session.attach());
    w.open = true;
    auto draw = [&] { ui.frame([&] { cx::drawCpuTools(session); }); };
    draw();
    draw();
    ASSERT_EQ(w.activeTab, 0);
    // Before the halt the GPU tab has no mark.
    EXPECT_TRUE(ui.find("GPU###t1"));
    EXPECT_FALSE(ui.find("GPU *###t1"));

    Halt(1, 0xF03000, 1);
    draw();
    std::string text = CpuWinFrameText(ui, session);
    EXPECT_EQ(w.activeTab, 1);
    EXPECT_TRUE(ui.find("GPU *###t1")) << "the halted processor's tab is marked";
    EXPECT_FALSE(ui.find("GPU###t1"));
    EXPECT_TRUE(ui.find("68000###t0"));
    EXPECT_NE(text.find("HALTED GPU at $F03000 (breakpoint)"), std::string::npos) << text;
    // The tab shown is the halted one, so there is no "looking at" note.
    EXPECT_EQ(text.find("looking at"), std::string::npos) << text;
    const ImGuiHarness::Item *step = ui.find("Step  F10");
    ASSERT_TRUE(step) << "the halted processor's own step";
    EXPECT_FALSE(step->disabled());

    // Looking at the 68000 while the GPU is halted.
    w.requestTab = 0;
    draw();
    draw();
    text = CpuWinFrameText(ui, session);
    EXPECT_EQ(w.activeTab, 0);
    EXPECT_NE(text.find("- looking at the 68000"), std::string::npos) << text;
    EXPECT_TRUE(ui.find("Step 68000")) << "the other processor's step names it";
}

}  // namespace

// At 960 pixels wide (and wider) the watch row breaks where its parts do not
// fit, its address field shows the whole hint, and the line under the row
// shows whole: the code pane holds the listing, the breakpoints and the watch
// row without scrolling.
TEST_F(CpuWindowTest, TheWatchRowAndItsLineFitTheCodePaneAtEachWidth)
{
    Halt(0, 0x802000);
    // The case needs a core that supports watchpoints.
    ASSERT_TRUE(session.core.watchSupported());
    for (float width : {960.0f, 1100.0f, 1280.0f, 1600.0f}) {
        SCOPED_TRACE(width);
        // A harness screen of the given width by 760 pixels.
        ImGuiHarness ui(width, 760.0f);
        cx::cpuWindow().open = true;
        for (int i = 0; i < 4; ++i)
            ui.frame([&] { cx::drawCpuTools(session); });
        const ImGuiWindow *code = nullptr;
        // Child window names carry the parent's path before the last '/', so only the part after
        // it is compared.
        for (const ImGuiWindow *window : GImGui->Windows) {
            const std::string name = window->Name;
            const size_t last = name.rfind('/');
            if (last != std::string::npos && name.compare(last + 1, 7, "##code_") == 0)
                code = window;
        }
        ASSERT_NE(code, nullptr);
        // ScrollMax.y of 0 means all the pane's content fits its height.
        EXPECT_EQ(code->ScrollMax.y, 0.0f) << "the code pane's last line is cut (" << code->ContentSize.y
                                           << " tall in " << code->Size.y << ")";

        float hint = 0.0f;
        ui.frame([&] {
            cx::drawCpuTools(session);
            // The hint's width inside a field: its text plus frame padding on both sides, measured
            // inside a frame.
            hint = ImGui::CalcTextSize("$address or symbol").x + 2.0f * ImGui::GetStyle().FramePadding.x;
        });
        const ImGuiHarness::Item *field = ui.find("##watchaddr");
        ASSERT_NE(field, nullptr);
        EXPECT_GE(field->rect.GetWidth(), hint) << "the address field cuts its hint";
        // The field must also end inside the pane.
        EXPECT_LE(field->rect.Max.x, code->InnerRect.Max.x) << "and stays in the pane";
    }
}

// A row longer than the listing is wide scrolls the listing sideways, on the
// 68000's tab and the RISC processors' alike; the wheel still moves through
// the code, and rows that fit need no scrolling.
TEST_F(CpuWindowTest, ALongRowScrollsTheListingSideways)
{
    const struct {
        int target;
        bool longRow;
    } cases[] = {{0, true}, {1, true}, {0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + (c.longRow ? " long" : " short"));
        fakedebug::State &fake = fakedebug::state();
        const uint32_t pc = 0x1000;
        // MOVE.L (-$19A,PC),(A0)+, or NOPs.
        const uint8_t longMove[4] = {0x20, 0xFA, 0xFE, 0x66}, nops[4] = {0x4E, 0x71, 0x4E, 0x71};
        // Memory around pc in 4-byte steps, with the long move only at pc in the long case.
        for (uint32_t a = pc - 0x40; a < pc + 0x100; a += 4)
            memcpy(fake.memory.data() + a, c.longRow && a == pc ? longMove : nops, 4);
        fake.lines.clear();
        // Fake RISC lines every two bytes; in the long case the line at pc carries a note wide
        // enough to run past the pane.
        for (uint32_t a = pc - 0x40; a < pc + 0x100; a += 2)
            fake.lines[a] = {c.longRow && a == pc ? "$001000: 1234 load     (r14+$1c), r20  ; a note long enough to leave "
                                                    "the pane"
                                                  : "$000000: e400 nop",
                             2};
        Halt(c.target, pc);
        ImGuiHarness ui(1280.0f, 760.0f);
        cx::cpuWindow().open = true;
        // The narrowest the window goes.
        ui.frame([&] {
            cx::drawCpuTools(session);
            ImGui::SetWindowSize("CPU debugger", ImVec2(10.0f, 600.0f));
        });
        for (int i = 0; i < 6; ++i)
            ui.frame([&] { cx::drawCpuTools(session); });
        const std::vector<cx::DisasmLine> &listing = cx::cpuWindow().tabs[c.target].listing;
        const cx::DisasmLine *row = nullptr;
        for (const cx::DisasmLine &line : listing)
            if (line.addr == pc)
                row = &line;
        ASSERT_NE(row, nullptr) << "the pc's row is listed";
        ImGuiWindow *dis = nullptr;
        for (ImGuiWindow *window : GImGui->Windows) {
            const std::string name = window->Name;
            const size_t last = name.rfind('/');
            if (last != std::string::npos && name.compare(last + 1, 6, "##dis_") == 0)
                dis = window;
        }
        ASSERT_NE(dis, nullptr);
        // The rows fill the height, so there is no vertical scrolling.
        EXPECT_EQ(dis->ScrollMax.y, 0.0f) << "rows are as many as fit";
        float textEnd = 0.0f;
        ui.frame([&] {
            cx::drawCpuTools(session);
            const float pitch = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
            // Where the row's text ends: a margin of 1.3 line pitches, 25.5 digit widths for the
            // columns before the text, and the text itself.
            textEnd = 1.3f * pitch + 25.5f * ImGui::CalcTextSize("0").x + ImGui::CalcTextSize(row->text.c_str()).x;
        });
        // The width the listing can show: the inner width minus padding on both sides.
        const float view = dis->InnerRect.GetWidth() - 2.0f * dis->WindowPadding.x;
        if (!c.longRow) {
            EXPECT_EQ(dis->ScrollMax.x, 0.0f) << "nothing to scroll to";
        } else {
            ASSERT_GT(textEnd, view) << "the row does not fit: " << row->text;
            EXPECT_GT(dis->ScrollMax.x, 0.0f);
            // The sideways range plus the view must reach the text's end.
            EXPECT_GE(dis->ScrollMax.x + view, textEnd) << "the whole row can be scrolled into view: " << row->text;
            EXPECT_TRUE(dis->ScrollbarX);
        }
        // The halt is cleared so the next case can note a new one.
        cx::debug_core_test::noteResume(session.core);
        session.syncHalt();
    }
}
