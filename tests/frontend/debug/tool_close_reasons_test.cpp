// The nine debugger tools' close hooks, as the session calls them: one
// session over the fake debugger table (laid out like the console, jobs and
// view fills run inline) with every module registered as the application
// does, each tool given state to forget, then closeAllTools with each reason.
// A tool whose hook is not registered keeps its window and its state, and its
// row fails.
#include "debug/blitter_ui.h"
#include "debug/bitmap_ui.h"
#include "debug/cpu_ui.h"
#include "debug/cpu_window.h"
#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "debug/memory_ui.h"
#include "debug/memory_window.h"
#include "debug/objects_ui.h"
#include "debug/objects_window.h"
#include "debug/scanner_ui.h"
#include "debug/scanner_window.h"
#include "debug/scope.h"
#include "debug/scope_ui.h"
#include "debug/symbols_ui.h"
#include "debug/texture_ui.h"
#include "host/core_host.h"
#include "host/paths.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/op_lists.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The four reasons the loop passes to closeAllTools, each against a fresh session. The rows'
// keepOpen sets name reasons from this list, so a row whose set holds none of them must close
// under every one.
const char *const kCloseReasons[] = {"closed", "reload", "hardcore", "no core"};

// Every texture freed, in order. The Object list is arranged before the
// Textures window, so its preview is the first texture made: 101.
std::vector<uint32_t> g_tcrFreed;

// Builds frames * 2 samples, two per frame, each i * 5, so 300 frames give 600 samples rising from
// 0 to 2995, well inside int16_t. The scope row taps it with a count of 300 and sees the ring grow
// by 300, so the ring counts frames, not samples.
std::vector<int16_t> TcrSound(size_t frames)
{
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (int16_t)(i * 5);
    return samples;
}

// The window states are process-wide values reached through cx:: accessors, not members of the
// session. The fixture therefore resets each one by hand in Begin and End instead of relying on
// the session's lifetime.
class ToolCloseReasons : public TempDirTest
{
protected:
    // End runs first, while the counting texture callbacks are still installed, so every texture
    // the close hooks and releases free is checked against liveTextures. Only then are the
    // callbacks replaced with an empty pair.
    void TearDown() override
    {
        End();
        cx::debug_textures_test::replace({});
        TempDirTest::TearDown();
    }

    // A fresh session with the nine tools registered in the application's
    // order, each window's state from its start.
    void Begin()
    {
        // Closes the session left by the previous pass of the reason loop; End returns at once
        // when there is none.
        End();
        fakedebug::resetAsConsole(0xF20000);
        // These globals outlive the session, so each is put back to its default before the tools
        // are registered. Without this, one pass would start with the last pass's captures,
        // listings and flags.
        cx::memoryWindow() = cx::MemoryWindowState();
        cx::clutWindowOpen() = false;
        cx::scannerWindow() = cx::ScannerWindowState();
        cx::objectsWindow() = cx::ObjectsWindowState();
        cx::blitterWindow() = cx::BlitterWindowState();
        cx::texture_test::reset();
        cx::scopeWindow() = cx::ScopeWindowState();
        cx::scopeRing().setActive(false);
        cx::scopeRing().clear();
        cx::cpuWindowReset();
        cx::symbolsWindowReset();
        g_tcrFreed.clear();
        // Restarting at 101 makes the first texture created after Begin id 101. In the row order
        // that is the Object list's preview, which the objects row looks for in g_tcrFreed.
        nextTexture = 101;
        // The CRC and title returned here match the dump folder "1a2b3c4d" and the manifest header
        // written by TextureDump, so the Textures window finds that dump.
        cx::texture_test::setTitleReader([] { return std::make_pair(0x1A2B3C4Du, std::string("Some Game")); });
        // Creation hands out consecutive ids and records each as live. The free callback logs the
        // id and expects to erase exactly one live entry, so a double free or a free of an id
        // never created fails on the spot.
        cx::debug_textures_test::replace({[this](const void *, int, int) {
                                              const uint32_t id = nextTexture++;
                                              liveTextures.insert(id);
                                              return id;
                                          },
                                          [this](uint32_t id) {
                                              g_tcrFreed.push_back(id);
                                              EXPECT_EQ(liveTextures.erase(id), 1u) << "freed once";
                                          }});
        // TextureDump writes its files under this system directory, at sys/cx_texdump/ followed by
        // the CRC.
        paths.systemDir = Path("sys");

        // The registration order sets the order of session->tools. The loop only checks that their
        // count equals the nine rows and finds each tool by id.
        session = std::make_unique<cx::DebugSession>();
        cx::registerMemoryTools(*session);
        cx::registerScannerTool(*session);
        cx::registerObjectsTool(*session);
        cx::blitterToolInit(*session);
        cx::textureToolInit(*session, cx::CoreHost::instance(), paths, [] { return (SDL_Window *)nullptr; });
        cx::scopeToolInit(*session, cx::CoreHost::instance());
        cx::registerCpuTools(*session);
        // The symbols context gets stubs: no content path, and picking a file or jumping to the
        // CPU or memory view does nothing.
        cx::SymbolsUiContext symbols;
        symbols.contentPath = [] { return std::string(); };
        symbols.pickFile = [] {};
        symbols.showCpu = [](int, uint32_t) {};
        symbols.showMemory = [](uint32_t) {};
        cx::registerSymbolsTool(*session, symbols);
        // With the fake table as the interface and content marked loaded, the tools act as if a
        // game were running, which arrange needs before it can capture, scan or fetch.
        session->setIface(&fakedebug::state().table);
        session->setContentLoaded(true);
        // drawObjectsWindow receives this frame context on every Frame call.
        frame.exportDir = Path("data/debug/");
    }

    // Every window closed, its slots and textures given back.
    void End()
    {
        // There is nothing to close before the first Begin, or when TearDown follows an End that
        // already ran.
        if (!session)
            return;
        // Each hook is called with "closed" before its state is reset, so the slots and textures
        // the window holds go back through the tool's own path. Resetting the state alone would
        // leave them allocated.
        cx::memOnClose(cx::memoryWindow(), *session, "closed");
        cx::memoryWindow() = cx::MemoryWindowState();
        cx::clutWindowOpen() = false;
        cx::scanOnClose(cx::scannerWindow(), *session, "closed");
        cx::scannerWindow() = cx::ScannerWindowState();
        cx::objOnClose(cx::objectsWindow(), *session, "closed");
        cx::releaseObjectsTextures();
        cx::objectsWindow() = cx::ObjectsWindowState();
        cx::releaseBitmap();
        cx::blitterWindow() = cx::BlitterWindowState();
        // All texture releases come before this check: the object previews, the blitter's bitmap
        // and the Textures window's thumbnails.
        cx::textureToolShutdown();
        EXPECT_TRUE(liveTextures.empty()) << "every texture freed";
        cx::texture_test::reset();
        cx::scopeWindow() = cx::ScopeWindowState();
        cx::scopeRing().setActive(false);
        cx::scopeRing().clear();
        // Clearing the host's audio tap keeps the next pass from starting with a tap left by this
        // pass's scope.
        cx::CoreHost::instance().audioTap = nullptr;
        cx::cpuWindowReset();
        cx::symbolsWindowReset();
        // The session goes before the fake table is reset, because the session points at that
        // table through setIface.
        session.reset();
        fakedebug::reset();
    }

    // One frame of the tools whose draw acts on what a close left behind
    // (the Object list last, on top); the text it wrote.
    std::string Frame()
    {
        // ImGui's log capture gathers the text the four windows write in this frame. The buffer is
        // copied before LogFinish ends the capture.
        std::string text;
        ui.frame([&] {
            ImGui::LogToBuffer();
            cx::blitterToolDraw();
            cx::textureToolDraw();
            cx::scopeToolDraw();
            cx::drawObjectsWindow(*session, frame);
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        return text;
    }
    // Draws n frames and returns only the last frame's text; an n of 1 or less draws a single
    // frame. The rows assert on a capture or fetch only after two or three frames.
    std::string Frames(int n)
    {
        for (int i = 1; i < n; ++i)
            Frame();
        return Frame();
    }

    void Toggle(const char *id)
    {
        // An ASSERT in this void helper only returns from Toggle. The caller's
        // ASSERT_NO_FATAL_FAILURE is what stops the test when the tool is missing or has no
        // toggle.
        cx::DebugTool *tool = session->findTool(id);
        ASSERT_TRUE(tool && tool->toggle) << id;
        tool->toggle();
    }

    // A bitmap of 8 x 4 16-bit pixels at $1000 (data at $8000), a GPU
    // object and a stop object, captured at half-line 40.
    static void ThreeObjects()
    {
        fakedebug::State &s = fakedebug::state();
        s.ops = oplist::ThreeObjects();
        s.opAnswer = 3;
        s.opLine = 40;
    }

    // A dump of two 16-bit tiles, each with a preview, and an 8-bit one.
    void TextureDump()
    {
        // The directory name is the title reader's CRC in lower-case hex.
        const std::string dump = Path("sys/cx_texdump/1a2b3c4d");
        std::filesystem::create_directories(dump);
        // The header is followed by three tile rows, so a reading of the dump reports three tiles,
        // although only two tiles have a picture.
        WriteFile(dump + "/manifest.tsv", "# texdump v1\tcrc=1a2b3c4d\ttitle=Some Game\n"
                                          "00000000000000a1\t8x4\t16\tframe=3\tsrc=100000\tclut=-\tflags=-\n"
                                          "00000000000000b2\t4x4\t16\tframe=4\tsrc=100100\tclut=-\tflags=-\n"
                                          "00000000000000c3\t8x8\t8\tframe=5\tsrc=100200\tclut=00000001\tflags=-\n");
        // Each picture is a truecolour PNG (colour type 2, three bytes a pixel) filled with 0x40,
        // with rows w * 3 bytes long.
        const auto picture = [&](const std::string &name, uint32_t w, uint32_t h) {
            const pngfix::Bytes png =
                pngfix::File(pngfix::Ihdr(w, h, 2), pngfix::Raw(pngfix::Bytes((size_t)w * h * 3, 0x40), w * 3));
            WriteFile(dump + "/" + name, std::string(png.begin(), png.end()));
        };
        picture("00000000000000a1.png", 8, 4);
        picture("00000000000000b2-cry.png", 4, 4);
    }

    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

    ImGuiHarness ui{1280.0f, 2000.0f};
    std::unique_ptr<cx::DebugSession> session;
    cx::Paths paths;
    cx::ObjectsFrame frame;
    // Ids created through the fake texture callback and not yet freed; End expects this set to be
    // empty.
    std::set<uint32_t> liveTextures;
    uint32_t nextTexture = 101;
};

// One row per tool: how it is given state to forget, the reasons that keep
// its window open, what the hook must have forgotten, and what the next
// frames do.
struct TcrRow {
    // The id passed to findTool.
    const char *tool;
    // The reasons after which the window must still report open; under any other reason,
    // closeAllTools must have closed it.
    std::set<std::string> keepOpen;
    // Runs after Begin and asserts that the tool really took the state that its hook must drop.
    std::function<void()> arrange;
    // Runs right after the close and before any frame, with the reason; a nullptr skips the check.
    std::function<void(const std::string &reason)> afterClose;
    // Runs after two more frames, with the last frame's text; a nullptr skips the check.
    std::function<void(const std::string &reason, const std::string &text)> afterFrames;
};

TEST_F(ToolCloseReasons, EveryToolForgetsWhatItHeldAndOnlyItsReasonsKeepItsWindow)
{
    // The scope row's lambdas capture this by reference, so it must outlive rows.
    const std::vector<int16_t> sound = TcrSound(300);
    const std::vector<TcrRow> rows = {
        {"memory", {"reload"},
         [this] {
             cx::MemoryWindowState &w = cx::memoryWindow();
             w.open = true;
             const std::vector<cx_debug_region> &regions = session->regions();
             // Selecting $1000, opening an editor and starting a search for "00 00" give the hook
             // three things to end. Feeding the grid from region 0 takes a view slot, checked to
             // be non-zero.
             cx::memSelect(w, regions, 0x1000, -1, false);
             cx::memOpenEditor(w, *session, 0x1000, 1);
             std::strcpy(w.findText, "00 00");
             ASSERT_TRUE(cx::memStartSearch(w, *session, regions));
             cx::memFeedGrid(w, *session, regions[0], 0, 20);
             ASSERT_NE(w.gridSlot, 0u);
             ASSERT_TRUE(w.editing && w.search);
         },
         [](const std::string &reason) {
             // Editing, search and the grid slot must be gone under every reason, reload included.
             // A reload keeps only the selection.
             const cx::MemoryWindowState &w = cx::memoryWindow();
             EXPECT_FALSE(w.editing) << reason;
             EXPECT_FALSE(w.search) << reason;
             EXPECT_EQ(w.gridSlot, 0u) << reason;
             EXPECT_EQ(w.footerAddress, -1) << reason;
             if (reason == "reload") {
                 EXPECT_TRUE(w.hasSelection) << "the selection stays for the reloaded game";
             }
         },
         nullptr},
        {"clut", {"reload"}, [] { cx::clutWindowOpen() = true; }, nullptr, nullptr},
        {"scanner", {"reload"},
         [this] {
             // The first press, in Unknown mode, starts a scan that the feed after it records in
             // history. The second press, in Unchanged mode, waits on a new read and holds a slot.
             cx::ScannerWindowState &w = cx::scannerWindow();
             w.open = true;
             w.widthIndex = 0;
             w.mode = (int)cx::ScanMode::Unknown;
             cx::scanFeed(w, *session);
             ASSERT_TRUE(cx::scanPress(w, *session, true));
             cx::scanFeed(w, *session);
             ASSERT_FALSE(w.scan.history().empty());
             w.mode = (int)cx::ScanMode::Unchanged;
             ASSERT_TRUE(cx::scanPress(w, *session, false));
             ASSERT_TRUE(w.waiting);
             ASSERT_NE(w.slot, 0u);
         },
         [](const std::string &reason) {
             // History, block size, status and slot are cleared under every reason, even reload,
             // which keeps the window open.
             const cx::ScannerWindowState &w = cx::scannerWindow();
             EXPECT_TRUE(w.scan.history().empty()) << reason;
             EXPECT_EQ(w.scan.blockSize(), 0u) << reason;
             EXPECT_FALSE(w.waiting) << reason;
             EXPECT_EQ(cx::scanStatus(w), "") << reason;
             EXPECT_EQ(w.slot, 0u) << reason;
         },
         nullptr},
        {"cpu", {"reload"},
         [] {
             // Every tab gets a three-line listing at $802000 and all three validity flags, so the
             // check afterwards shows that each tab was cleared, not just the first.
             cx::CpuWindowState &w = cx::cpuWindow();
             w.open = true;
             for (cx::CpuTabState &tab : w.tabs) {
                 cx::DisasmLine line;
                 line.addr = 0x802000;
                 line.len = 2;
                 line.text = "nop";
                 tab.listing.assign(3, line);
                 tab.regsValid = tab.prevValid = tab.topKnown = true;
             }
         },
         [](const std::string &reason) {
             for (const cx::CpuTabState &tab : cx::cpuWindow().tabs) {
                 EXPECT_TRUE(tab.listing.empty()) << reason;
                 EXPECT_FALSE(tab.regsValid || tab.prevValid || tab.topKnown) << reason;
             }
         },
         nullptr},
        // The symbol table does not depend on the core.
        {"symbols", {"reload", "no core", "closed"}, [this] { Toggle("symbols"); }, nullptr, nullptr},
        {"objects", {"reload"},
         [this] {
             // Two frames capture the list. Selecting object 0 and two more frames make its
             // preview, the first texture and so id 101, after one arm of the capture.
             ThreeObjects();
             Toggle("objects");
             Frames(2);
             ASSERT_TRUE(cx::objectsWindow().captured);
             cx::objSelect(cx::objectsWindow(), 0);
             Frames(2);
             ASSERT_EQ(cx::objects_test::texture(), 101u);
             ASSERT_EQ(fakedebug::state().opArmCalls.load(), 1);
         },
         [](const std::string &reason) {
             // The preview must be freed exactly once under every reason, since the free callback
             // also fails a second free. The capture and the selection must be dropped.
             const cx::ObjectsWindowState &w = cx::objectsWindow();
             EXPECT_FALSE(w.captured) << reason;
             EXPECT_EQ(w.selected, -1) << reason;
             EXPECT_EQ(w.slot, 0u) << reason;
             EXPECT_EQ(std::count(g_tcrFreed.begin(), g_tcrFreed.end(), 101u), 1) << reason;
             EXPECT_EQ(cx::objects_test::texture(), 0u) << reason;
         },
         [](const std::string &reason, const std::string &text) {
             // Only a reload re-arms the capture in the next frames. That brings the arm calls to
             // 2 and shows the window again with the three objects; the other reasons leave it
             // hidden at one call.
             const bool reload = reason == "reload";
             EXPECT_EQ(fakedebug::state().opArmCalls.load(), reload ? 2 : 1) << reason << ": captured again";
             EXPECT_EQ(ImGuiHarness::windowShown("Object list"), reload) << reason;
             if (reload) {
                 EXPECT_TRUE(Has(text, "Half-line 40: 3 objects")) << text;
             }
         }},
        {"blitter", {"reload"},
         [this] {
             // Setting blitHead to 8 and bumping viewSerial makes the next draws fetch eight
             // records. Three frames are enough to hold all of them, with the log switched on
             // once.
             Toggle("blitter");
             fakedebug::state().blitHead = 8;
             session->viewSerial.fetch_add(1);
             Frames(3);
             ASSERT_EQ(cx::blitterWindow().log.records.size(), 8u);
             ASSERT_EQ(fakedebug::state().blitOnCalls.load(), 1);
         },
         [](const std::string &reason) {
             EXPECT_TRUE(cx::blitterWindow().log.records.empty()) << reason;
             EXPECT_EQ(cx::blitterWindow().log.since, 0u) << reason;
         },
         [](const std::string &reason, const std::string &) {
             // A reload's next draw switches the new core's log on; a lost
             // core has no log to switch off; the others switch it off.
             const int on = reason == "reload" ? 2 : 1;
             // Worked through: "closed" expects on 1 and off 1, "no core" on 1 and off 0, and
             // "reload" on 2 and off 0.
             const int off = reason == "closed" || reason == "hardcore" ? 1 : 0;
             EXPECT_EQ(fakedebug::state().blitOnCalls.load(), on) << reason;
             EXPECT_EQ(fakedebug::state().blitOffCalls.load(), off) << reason;
         }},
        {"textures", {"reload"},
         [this] {
             // The dump exists before the toggle, so the first frames read it and make thumbnails.
             TextureDump();
             Toggle("textures");
             Frames(2);
             ASSERT_GT(cx::texture_test::thumbnails(), 0u);
         },
         [this](const std::string &reason) {
             // The thumbnails must be gone, with the window closed or kept.
             EXPECT_EQ(cx::texture_test::thumbnails(), 0u) << reason;
             // liveTextures counts every tool's textures, so this also shows that the object
             // preview and every other texture are already freed by this point.
             EXPECT_TRUE(liveTextures.empty()) << reason << ": the textures were freed";
             // Opened again, the window reads the dump again.
             cx::texture_test::setOpen(true);
         },
         [](const std::string &reason, const std::string &text) {
             // Under every reason, the reopened window reads the manifest again and reports its
             // three rows.
             EXPECT_TRUE(Has(text, "3 tiles")) << reason << ": " << text;
         }},
        {"scope", {"reload"},
         [this, &sound] {
             // One frame after the toggle lets the open window start its tap before samples go
             // into the ring.
             Toggle("scope");
             Frame();
             cx::scopeRing().tap(sound.data(), 300);
             ASSERT_EQ(cx::scopeRing().size(), 300u);
         },
         [&sound](const std::string &reason) {
             // Only reload keeps both the 300 frames and the tap: the host callback then adds
             // another 300 for 600. The other reasons leave the ring empty and deaf to the
             // callback.
             const bool kept = reason == "reload";
             EXPECT_EQ(cx::scopeRing().size(), kept ? 300u : 0u) << reason;
             cx::CoreHost::audioBatchCb(sound.data(), 300);
             EXPECT_EQ(cx::scopeRing().size(), kept ? 600u : 0u) << reason << ": the tap follows the window";
         },
         nullptr},
    };

    for (const char *reason : kCloseReasons) {
        // Failures carry the reason. Begin builds a new session each pass, so each reason starts
        // from the same state.
        SCOPED_TRACE(reason);
        Begin();
        // Nine tools, one for each row; a tool registered twice or not at all changes the count.
        ASSERT_EQ(session->tools.size(), rows.size());
        for (const TcrRow &row : rows) {
            SCOPED_TRACE(row.tool);
            // A failed arrange stops the whole test instead of closing a half-built state.
            ASSERT_NO_FATAL_FAILURE(row.arrange());
        }
        for (const TcrRow &row : rows) {
            const cx::DebugTool *tool = session->findTool(row.tool);
            // Each tool must have an isOpen callback and be open before the close, or the keepOpen
            // check after it would prove nothing.
            ASSERT_TRUE(tool && tool->isOpen) << row.tool;
            ASSERT_TRUE(tool->isOpen()) << row.tool;
        }

        // One call runs every registered tool's close hook with the same reason.
        session->closeAllTools(reason);
        for (const TcrRow &row : rows) {
            SCOPED_TRACE(row.tool);
            // Open after the close exactly when keepOpen holds the reason. Under "reload" all nine
            // stay open, under "closed" and "no core" only symbols stays open, and under
            // "hardcore" every window closes.
            EXPECT_EQ(session->findTool(row.tool)->isOpen(), row.keepOpen.count(reason) > 0);
            if (row.afterClose)
                row.afterClose(reason);
        }
        // Every view slot was given back but the blitter log's, which its
        // next draw gives back or keeps.
        EXPECT_EQ(session->views.count(), cx::blitterWindow().slot ? 1u : 0u);

        // Two frames let a reload capture again and the Textures window read its dump again before
        // afterFrames checks them.
        const std::string text = Frames(2);
        for (const TcrRow &row : rows) {
            SCOPED_TRACE(row.tool);
            if (row.afterFrames)
                row.afterFrames(reason, text);
        }
        // Closes this pass's session and checks that all textures are freed before the next
        // reason.
        End();
    }

    // A reason the memory hook does not know counts as not "reload".
    Begin();
    // Only the memory window and the clut flag are set. The empty reason closes both, as every
    // reason but "reload" does for these two rows.
    cx::memoryWindow().open = true;
    cx::clutWindowOpen() = true;
    session->closeAllTools("");
    EXPECT_FALSE(cx::memoryWindow().open);
    EXPECT_FALSE(cx::clutWindowOpen());
}

}  // namespace
