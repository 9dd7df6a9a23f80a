// The session's tool registry without drawing: registration in place,
// placeholders, lookup, the per-frame pass over providers and tools,
// opening a tool by name, and the one-line text of a halt.
#include "debug/debug_session.h"
#include "debug/debug_ui.h"
#include "debug/memory_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The memory window and the CLUT flag are process-wide and outlive each session, so both are reset
// before and after every test. The bitmap case below opens the memory window.
class DebugTools : public testing::Test
{
protected:
    void SetUp() override
    {
        cx::memoryWindow() = cx::MemoryWindowState();
        cx::clutWindowOpen() = false;
    }
    void TearDown() override
    {
        // Opening "bitmap" opened the one memory window of the process.
        cx::memoryWindow() = cx::MemoryWindowState();
        cx::clutWindowOpen() = false;
    }

    // A tool whose hooks count into the test's counters.
    cx::DebugTool CountingTool(const std::string &id, const std::string &label)
    {
        cx::DebugTool tool;
        tool.id = id;
        tool.label = label;
        tool.shortcut = "F9 / F10";
        // Every counting tool shares the fixture's one open flag and toggle counter, so opening
        // one makes isOpen report all of them open.
        tool.isOpen = [this] { return open; };
        tool.toggle = [this] {
            toggles++;
            open = !open;
        };
        tool.needsHalt = true;
        // The id is copied into the hook so that each tool records its own name in drawn, which
        // gives the order of a frame's draws.
        tool.draw = [this, id] { drawn.push_back(id); };
        return tool;
    }

    std::vector<std::string> Ids(const cx::DebugSession &session) const
    {
        std::vector<std::string> ids;
        for (const cx::DebugTool &tool : session.tools)
            ids.push_back(tool.id);
        return ids;
    }

    // Providers push "provider <name>" and tools push their id, so this one vector shows how a
    // pass interleaves them.
    std::vector<std::string> drawn;
    int toggles = 0;
    bool open = false;
};

// This is the order registerPlaceholderTools must produce. Lookups below rely on memory being
// first and scope ninth.
const std::vector<std::string> kDebugToolIds = {"memory",  "clut",    "scanner",  "cpu",  "symbols",
                                                "objects", "blitter", "textures", "scope"};

}  // namespace

TEST_F(DebugTools, PlaceholdersListTheNineInOrderWithTheirLabels)
{
    cx::DebugSession session;
    session.registerPlaceholderTools();
    ASSERT_EQ(Ids(session), kDebugToolIds);
    const char *labels[] = {"Memory viewer...", "Palette (CLUT)...", "Cheat scanner...",
                            "CPU debugger...",  "Symbols...",        "Object list...",
                            "Blitter log...",   "Textures...",       "Audio scope..."};
    for (size_t i = 0; i < 9; i++) {
        const cx::DebugTool &tool = session.tools[i];
        EXPECT_EQ(tool.label, labels[i]);
        EXPECT_TRUE(tool.shortcut.empty()) << tool.id;
        // Hooks are std::function objects, so a placeholder's hooks must all be empty and test
        // false.
        EXPECT_FALSE(tool.isOpen || tool.toggle || tool.draw) << tool.id;
        EXPECT_FALSE(tool.needsHalt) << tool.id;
    }
    session.registerPlaceholderTools();
    EXPECT_EQ(session.tools.size(), 9u) << "a second pass adds nothing";
}

TEST_F(DebugTools, RegisteringAnExistingIdReplacesEveryFieldInPlace)
{
    cx::DebugSession session;
    session.registerPlaceholderTools();
    session.registerTool(CountingTool("cpu", "CPU debugger..."));
    ASSERT_EQ(Ids(session), kDebugToolIds) << "the entry keeps its place";
    cx::DebugTool *cpu = session.findTool("cpu");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->shortcut, "F9 / F10");
    EXPECT_TRUE(cpu->needsHalt);
    // Each hook of the counting tool must have replaced the empty placeholder hooks.
    ASSERT_TRUE(cpu->toggle && cpu->isOpen && cpu->draw);

    // A placeholder pass after the real registration leaves it alone.
    session.registerPlaceholderTools();
    EXPECT_EQ(session.findTool("cpu")->shortcut, "F9 / F10");
    EXPECT_TRUE(session.findTool("cpu")->toggle);

    // An empty shortcut and missing hooks replace what was there.
    cx::DebugTool bare;
    bare.id = "cpu";
    bare.label = "CPU";
    session.registerTool(bare);
    cpu = session.findTool("cpu");
    EXPECT_EQ(cpu->label, "CPU");
    EXPECT_TRUE(cpu->shortcut.empty());
    EXPECT_FALSE(cpu->toggle || cpu->isOpen || cpu->draw);
    EXPECT_FALSE(cpu->needsHalt);
    EXPECT_EQ(session.tools.size(), 9u);

    // An id of no placeholder goes after the nine.
    session.registerTool(CountingTool("trace", "Trace..."));
    ASSERT_EQ(session.tools.size(), 10u);
    EXPECT_EQ(session.tools.back().id, "trace");
}

TEST_F(DebugTools, FindToolMatchesTheWholeIdExactly)
{
    cx::DebugSession session;
    session.registerPlaceholderTools();
    // Matching is case-sensitive, with no prefix match, trimming or lookup by label. 'palette' is
    // an alias known only to openDebugWindow.
    for (const char *miss : {"Memory", "MEMORY", "mem", "memory ", "", "palette"})
        EXPECT_EQ(session.findTool(miss), nullptr) << "'" << miss << "'";
    ASSERT_NE(session.findTool("memory"), nullptr);
    EXPECT_EQ(session.findTool("memory"), &session.tools[0]);
    EXPECT_EQ(session.findTool("scope"), &session.tools[8]);
}

TEST_F(DebugTools, ProvidersSetUpOnceAndDrawBeforeTheToolsEveryFrame)
{
    cx::DebugSession session;
    int setups = 0;
    cx::DebugProvider first;
    // Setup runs inside addProvider with that same session, so a provider can register its tools
    // before the first frame.
    first.setup = [&](cx::DebugSession &s) {
        setups++;
        EXPECT_EQ(&s, &session);
        cx::DebugTool tool = CountingTool("first", "First");
        s.registerTool(tool);
    };
    first.draw = [&](cx::DebugSession &) { drawn.push_back("provider first"); };
    session.addProvider(first);
    EXPECT_EQ(setups, 1) << "set up while added";

    // A provider that registers a tool while the pass runs: the tool list
    // grows under the pass, and the new tool draws in the same frame.
    cx::DebugProvider late;
    late.draw = [&](cx::DebugSession &s) {
        drawn.push_back("provider late");
        // The guard makes registration happen only in the first frame. The 64 tools named late,
        // late1 up to late63 all join the list then.
        if (!s.findTool("late")) {
            for (int i = 0; i < 64; i++)
                s.registerTool(CountingTool(i == 0 ? "late" : "late" + std::to_string(i), "Late"));
            cx::DebugProvider added;
            added.draw = [&](cx::DebugSession &) { drawn.push_back("provider added"); };
            s.addProvider(added);
        }
    };
    session.addProvider(late);
    // A provider with no hooks must be skipped in both setup and draw, and it adds nothing to
    // drawn.
    session.addProvider(cx::DebugProvider()); // no hooks at all

    session.drawTools();
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ(drawn[0], "provider first");
    EXPECT_EQ(drawn[1], "provider late");
    EXPECT_EQ(drawn[2], "first");
    EXPECT_EQ(drawn[3], "late");
    // The count is 2 + 1 + 64: the first two providers, then the tool 'first', then the 64 late
    // tools registered during this same pass.
    EXPECT_EQ(drawn.size(), 2u + 1u + 64u) << "a provider added during the pass waits for the next frame";
    EXPECT_EQ(setups, 1);

    drawn.clear();
    session.drawTools();
    // On the second frame three providers draw, the hookless one adding nothing, then all 65
    // tools. 'provider added' lands third, after the providers added before it.
    ASSERT_EQ(drawn.size(), 3u + 65u);
    EXPECT_EQ(drawn[2], "provider added");
}

TEST_F(DebugTools, OpeningByNameFollowsTheRules)
{
    cx::DebugSession session;
    session.registerPlaceholderTools();
    session.registerTool(CountingTool("clut", "Palette (CLUT)..."));

    // The tool starts closed, so opening it by its alias toggles it exactly once.
    EXPECT_TRUE(cx::openDebugWindow(session, "palette"));
    EXPECT_EQ(toggles, 1) << "palette is the clut tool";
    EXPECT_TRUE(open);
    EXPECT_TRUE(cx::openDebugWindow(session, "clut"));
    EXPECT_EQ(toggles, 1) << "an open tool stays open";
    EXPECT_TRUE(open);

    // memory and cpu are placeholders with no hooks, so they cannot be opened. Unknown names and a
    // wrongly cased id fail too, all without a toggle.
    for (const char *name : {"memory", "cpu", "nonsense", "", "Clut"})
        EXPECT_FALSE(cx::openDebugWindow(session, name)) << "'" << name << "'";
    EXPECT_EQ(toggles, 1);

    // "bitmap" is the memory window in its bitmap mode, whether or not the
    // memory tool is registered.
    ASSERT_FALSE(cx::memoryWindow().open);
    // The memory placeholder has no hooks, yet bitmap still opens, so this path sets the memory
    // window's state directly.
    EXPECT_TRUE(cx::openDebugWindow(session, "bitmap"));
    EXPECT_TRUE(cx::memoryWindow().open);
    EXPECT_TRUE(cx::memoryWindow().bitmapMode);
    EXPECT_EQ(toggles, 1) << "the clut entry is left alone";
}

TEST_F(DebugTools, TheHaltTextNamesTheProcessorAddressAndSymbol)
{
    struct Case {
        int32_t target;
        uint32_t pc;
        int32_t reason;
        bool symbols, pending;
        const char *text;
    };
    // Reasons 1 to 3 read 'at' and 4 reads 'touched', and an unknown target prints '?'. The pc has
    // six hex digits. A symbol follows after two spaces as name+$offset, or as the bare name on an
    // exact hit; for example, $802010 is start ($802000) plus $10.
    const Case cases[] = {
        {0, 0x802000, 1, false, false, "68000 at $802000"},
        {1, 0xF03010, 3, false, false, "GPU at $F03010"},
        {2, 0x00F1B0, 4, false, false, "DSP touched $00F1B0"},
        {7, 0x000010, 2, false, false, "? at $000010"},
        {0, 0x802010, 1, true, false, "68000 at $802010  start+$10"},
        {0, 0x804000, 4, true, false, "68000 touched $804000  main"},
        {0, 0x700000, 1, true, false, "68000 at $700000"}, // no symbol near
        {0, 0x802010, 1, true, true, "68000 at $802010"},   // a load is pending
    };
    for (const Case &c : cases) {
        cx::DebugSession session;
        if (c.symbols)
            session.symbols.setSymbols({{"start", 0x802000, false}, {"main", 0x804000, false}});
        // This is set after setSymbols so that a stale table can be paired with symbols present. A
        // pending load suppresses the symbol even where one matches.
        session.symbols.stale = c.pending;
        session.shown.halted = true;
        session.shown.target = c.target;
        session.shown.pc = c.pc;
        session.shown.reason = c.reason;
        EXPECT_EQ(cx::debugHaltText(session), c.text) << c.text;
        EXPECT_EQ(session.symbols.stale, c.pending) << "the text starts no load";
    }
}
