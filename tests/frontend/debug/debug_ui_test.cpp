// The debugger's tools on a headless App: what wiring the host registers and
// sets up, the contexts handed to the tool modules, the symbol-file dialog,
// shutdown, "--show-window tools", and the Tools menu and the halt bar drawn
// in a Dear ImGui context without a renderer, opened and clicked as a user
// does and read back through the item recorder and ImGui's text log.
#include "debug/bitmap_ui.h"
#include "debug/bitmap_view.h"
#include "debug/blitter_ui.h"
#include "debug/cpu_window.h"
#include "debug/debug_textures.h"
#include "debug/debug_ui.h"
#include "debug/memory_window.h"
#include "debug/scanner_window.h"
#include "debug/scope_ui.h"
#include "debug/op_render.h"
#include "debug/objects_ui.h"
#include "debug/objects_window.h"
#include "debug/symbols_ui.h"
#include "debug/texture_ui.h"

#include "desktop/desktop.h"
#include "desktop/theme.h"
#include "host/core_host.h"
#include "host/paths.h"
#include "shell/app.h"
#include "video/video.h"
#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/frontend/debug/symbol_file_fixture.h"
#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/png_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_dialog.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the stand-in file dialog was asked.
struct ToolsDialogCall {
    int calls = 0;
    SDL_DialogFileCallback callback = nullptr;
    void *user = nullptr;
    std::vector<std::pair<std::string, std::string>> filters;
    bool defaultLocation = false;
    bool allowMany = true;
};
ToolsDialogCall g_toolsDialog;

void SDLCALL ToolsDialogStandIn(SDL_DialogFileCallback callback, void *user, SDL_Window *, const SDL_DialogFileFilter *filters,
                                int count, const char *defaultLocation, bool allowMany)
{
    g_toolsDialog.calls++;
    g_toolsDialog.callback = callback;
    g_toolsDialog.user = user;
    g_toolsDialog.filters.clear();
    for (int i = 0; i < count; i++)
        g_toolsDialog.filters.push_back({filters[i].name, filters[i].pattern});
    g_toolsDialog.defaultLocation = defaultLocation != nullptr;
    g_toolsDialog.allowMany = allowMany;
}

class DebugUiApp : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        fakedebug::reset();
        ResetMemoryWindows();
        cx::cpuWindowReset();
        g_toolsDialog = ToolsDialogCall();
    }
    void TearDown() override
    {
        ResetMemoryWindows();
        cx::debug_textures_test::replace({});
        CoreHostTest::TearDown();
        cx::cpuWindowReset();
        fakedebug::reset();
    }
    // The memory tools' windows are one per process: closed between tests.
    // A texture dump of "Some Game" holding one 8 x 4 tile, in `dump`.
    void WriteOneTileDump(const std::string &dump) const
    {
        std::filesystem::create_directories(dump);
        WriteFile(dump + "/manifest.tsv", "# texdump v1\tcrc=1a2b3c4d\ttitle=Some Game\n"
                                          "00000000000000a1\t8x4\t16\tframe=3\tsrc=100000\tclut=-\tflags=-\n");
        const pngfix::Bytes png =
            pngfix::File(pngfix::Ihdr(8, 4, 2), pngfix::Raw(pngfix::Bytes((size_t)8 * 4 * 3, 0x40), 8 * 3));
        WriteFile(dump + "/00000000000000a1.png", std::string(png.begin(), png.end()));
    }
    static void ResetMemoryWindows()
    {
        cx::memoryWindow() = cx::MemoryWindowState();
        cx::clutWindowOpen() = false;
        cx::scannerWindow() = cx::ScannerWindowState();
        cx::blitterWindow() = cx::BlitterWindowState();
        cx::scopeWindow() = cx::ScopeWindowState();
        cx::texture_test::reset();
        cx::objectsWindow() = cx::ObjectsWindowState();
        cx::symbolsWindowReset();
    }

    void Start(cx::App &app) { StartHeadlessApp(app, Path("data")); }
    // A headless App holding the fake debugger table and a loaded game.
    void StartWithGame(cx::App &app)
    {
        scripted::script().debugTable = &fakedebug::state().table;
        Start(app);
        OpenQuietly(app, cartridge("game.j64"));
        app.debug.syncCore();
        ASSERT_EQ(app.debug.core.table(), &fakedebug::state().table);
        app.debug.setContentLoaded(true);
    }
};

// What the shutdown test's texture hooks saw: which module freed a texture,
// and the bitmap viewer's generation then.
std::vector<std::string> *g_freed = nullptr;
std::vector<uint64_t> *g_freedGenerations = nullptr;

void NoteFreed(const char *module)
{
    if (g_freed)
        g_freed->push_back(module);
    if (g_freedGenerations)
        g_freedGenerations->push_back(cx::bitmap_test::model().generation);
}

// The Textures window's 8 x 4 thumbnail is texture 77, the Object list's
// preview 55; a free is noted under the window that made the texture.
uint32_t TextureStandIn(const void *, int width, int height)
{
    return width == 8 && height == 4 ? 77 : 55;
}

void FreeStandIn(uint32_t texture)
{
    NoteFreed(texture == 77 ? "textures" : "objects");
}

// The Tools menu opened from a closed bar; its title as the bar drew it.
void OpenToolsMenu(ImGuiHarness &ui, cx::App &app, const std::string &title)
{
    ui.clickAt(ImVec2(1200.0f, 700.0f), [&] { drawUiFrame(ui, app); });
    drawUiFrame(ui, app);
    clickUiItem(ui, app, title);
}

// Hovers the item for a few frames; the text the last one drew.
std::string HoverToolsItem(ImGuiHarness &ui, cx::App &app, const std::string &label)
{
    const ImGuiHarness::Item *item = ui.find(label);
    if (!item)
        return "no item " + label;
    const ImVec2 centre = item->rect.GetCenter();
    ui.mouseMove(centre.x, centre.y);
    for (int i = 0; i < 40; i++)
        drawUiFrame(ui, app);
    return drawUiFrameText(ui, app);
}

// The CPU debugger's entry as its module registers it; toggles counts.
cx::DebugTool ToolsCpuEntry(int &toggles, bool &open)
{
    cx::DebugTool cpu;
    cpu.id = "cpu";
    cpu.label = "CPU debugger...";
    cpu.shortcut = "F9 / F10";
    cpu.isOpen = [&open] { return open; };
    cpu.toggle = [&toggles, &open] {
        toggles++;
        open = !open;
    };
    return cpu;
}

const char *const kToolsMenuLabels[] = {"Memory viewer...", "Palette (CLUT)...", "Cheat scanner...",
                                        "CPU debugger...",  "Symbols...",        "Object list...",
                                        "Blitter log...",   "Textures...",       "Audio scope..."};

}  // namespace

TEST_F(DebugUiApp, WiringListsTheNineAndSetsUpEachModuleInTableOrder)
{
    cx::App app;
    Start(app);
    const char *ids[] = {"memory", "clut", "scanner", "cpu", "symbols", "objects", "blitter", "textures", "scope"};
    ASSERT_EQ(app.debug.tools.size(), 9u);
    for (size_t i = 0; i < 9; i++) {
        EXPECT_EQ(app.debug.tools[i].id, ids[i]);
        EXPECT_EQ(app.debug.tools[i].label, kToolsMenuLabels[i]);
    }
    EXPECT_EQ(app.debug.providers.size(), 8u);
    // The set-ups took the session and the application's parts.
    EXPECT_EQ(cx::cpuWindow().session, &app.debug);
    EXPECT_TRUE(cx::symbolsWindow().context.contentPath && cx::symbolsWindow().context.showMemory);
    EXPECT_EQ(cx::texture_test::window(), app.window) << "the dialog's parent is the main window";

    // The CPU entry is the module's own, with its keys.
    const cx::DebugTool *cpu = app.debug.findTool("cpu");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->shortcut, "F9 / F10");

    // Every entry is a real window: closed at first, opened by its toggle.
    for (const cx::DebugTool &tool : std::vector<cx::DebugTool>(app.debug.tools)) {
        ASSERT_TRUE(tool.isOpen && tool.toggle) << tool.id;
        EXPECT_FALSE(tool.isOpen()) << tool.id;
        tool.toggle();
        EXPECT_TRUE(tool.isOpen()) << tool.id;
    }
    EXPECT_TRUE(cx::cpuWindowOpen());
    EXPECT_TRUE(cx::memoryWindow().open);
    EXPECT_TRUE(cx::objectsWindow().open);

    // One frame: the providers draw the nine windows, in the providers' order.
    ImGuiHarness ui;
    ui.frame([&] { cx::drawDebugWindows(app); });
    const char *titles[] = {"Memory",      "Palette (CLUT)", "Cheat scanner", "Object list", "Blitter log",
                            "Textures",    "Audio scope",    "CPU debugger",  "Symbols"};
    int lastOrder = -1;
    for (const char *title : titles) {
        EXPECT_TRUE(ImGuiHarness::windowShown(title)) << title;
        ImGuiWindow *window = ImGui::FindWindowByName(title);
        ASSERT_NE(window, nullptr) << title;
        EXPECT_GT((int)window->BeginOrderWithinContext, lastOrder) << title;
        lastOrder = window->BeginOrderWithinContext;
    }

    // The memory viewer's context for its bitmap mode.
    EXPECT_EQ(cx::memory_test::cheats(), &app.cheats);
    const cx::BitmapUiContext bitmap = cx::memory_test::bitmapContext();
    const cx::DebugTextures &textures = cx::debugTextures();
    const auto *create = textures.create.target<uint32_t (*)(const void *, int, int)>();
    const auto *destroy = textures.destroy.target<void (*)(uint32_t)>();
    EXPECT_TRUE(create && *create == &cx::VideoOut::createTextureRGBA);
    EXPECT_TRUE(destroy && *destroy == &cx::VideoOut::destroyTexture);
    EXPECT_EQ(bitmap.exportDir, app.paths.dataDir + "debug/");
    // The bitmap viewer's objects open the Object list on that object.
    ASSERT_TRUE(bitmap.openObject);
    cx::objectsWindow().open = false;
    cx::OpObject object;
    object.address = 0x1000;
    bitmap.openObject(object, cx::OpRenderOptions());
    const cx::DebugTool *objects = app.debug.findTool("objects");
    ASSERT_TRUE(objects && objects->isOpen);
    EXPECT_TRUE(objects->isOpen()) << "the Object list opened on the object";
    EXPECT_TRUE(cx::objectsWindow().external);
    EXPECT_EQ(cx::objectsWindow().externalObject.address, 0x1000u);
    app.shutdown();
}

TEST_F(DebugUiApp, TheSymbolsContextReachesTheDialogTheWindowsAndTheContent)
{
    // A table with 16 KiB of RAM, so that the memory window can select.
    fakedebug::state().memory.assign(0x4000, 0);
    scripted::script().debugTable = &fakedebug::state().table;
    cx::App app;
    Start(app);
    app.openFileDialog = ToolsDialogStandIn;
    const cx::SymbolsUiContext context = cx::symbolsWindow().context;
    ASSERT_TRUE(context.contentPath && context.pickFile && context.showCpu && context.showMemory);

    EXPECT_EQ(context.contentPath(), "");
    const std::string game = cartridge("game.j64");
    OpenQuietly(app, game);
    EXPECT_EQ(context.contentPath(), game);
    app.debug.syncCore();
    ASSERT_EQ(app.debug.core.table(), &fakedebug::state().table);
    app.debug.setContentLoaded(true);

    context.showCpu(1, 0xF03000);
    const cx::CpuWindowState &cpu = cx::cpuWindow();
    EXPECT_TRUE(cpu.open);
    EXPECT_EQ(cpu.activeTab, 1);
    EXPECT_EQ(cpu.tabs[1].top, 0xF03000u);
    ASSERT_FALSE(cx::memoryWindow().open);
    context.showMemory(0x1234);
    EXPECT_TRUE(cx::memoryWindow().open);
    EXPECT_TRUE(cx::memoryWindow().hasSelection);
    EXPECT_EQ(cx::memoryWindow().selected, 0x1234u);

    context.pickFile();
    ASSERT_EQ(g_toolsDialog.calls, 1);
    EXPECT_TRUE(g_toolsDialog.callback == &cx::symbolFilePicked);
    const std::vector<std::pair<std::string, std::string>> filters = {{"Jaguar executables", "cof;abs"},
                                                                      {"All files", "*"}};
    EXPECT_EQ(g_toolsDialog.filters, filters);
    EXPECT_FALSE(g_toolsDialog.defaultLocation);
    EXPECT_FALSE(g_toolsDialog.allowMany);

    // Cancelled or failed: no list, or an empty one; nothing is handed on.
    // The Symbols tool takes a pick in its next draw.
    ImGuiHarness ui;
    const std::string before = app.debug.symbols.picked;
    g_toolsDialog.callback(g_toolsDialog.user, nullptr, -1);
    const char *const empty[] = {nullptr};
    g_toolsDialog.callback(g_toolsDialog.user, empty, 0);
    ui.frame([&] { cx::drawDebugWindows(app); });
    EXPECT_EQ(app.debug.symbols.picked, before);
    const char *const picked[] = {"/work/game.cof", "/work/other.cof", nullptr};
    g_toolsDialog.callback(g_toolsDialog.user, picked, 0);
    ui.frame([&] { cx::drawDebugWindows(app); });
    EXPECT_EQ(app.debug.symbols.picked, "/work/game.cof") << "the first path only";

    // Without a dialog function nothing opens.
    app.openFileDialog = nullptr;
    context.pickFile();
    EXPECT_EQ(g_toolsDialog.calls, 1);
    app.shutdown();
}

// "CPU" and "Memory" beside a symbol bring their window to the front, unfolded,
// when it is open already behind the Symbols window and folded to its title
// (as every other way of showing a window does), and a symbol in the GPU's or
// the DSP's local RAM opens that processor's tab.
TEST_F(DebugUiApp, TheSymbolsButtonsRaiseAnOpenWindowOnTheSymbolsProcessor)
{
    fakedebug::state().memory.assign(0x8000, 0);
    cx::App app;
    StartWithGame(app);
    if (HasFatalFailure())
        return;
    const std::vector<symfix::CoffEntry> entries = {{"start", 0x4000}, {"gpu_loop", 0xF03010}, {"dsp_loop", 0xF1B020}};
    const symfix::Bytes bytes = symfix::coffFile(symfix::loopProgram(), 0x4000, entries);
    WriteFile(Path("prog.cof"), std::string(bytes.begin(), bytes.end()));
    app.debug.symbols.setPicked(Path("prog.cof"), false);
    cx::cpuWindow().open = true;
    cx::memoryWindow().open = true;
    cx::symbolsWindow().open = true;

    ImGuiHarness ui;
    const auto frame = [&] { ui.frame([&] { cx::drawDebugWindows(app); }); };
    const auto front = [] {
        const ImGuiWindow *focused = GImGui->NavWindow;
        return focused ? std::string(focused->RootWindow->Name) : std::string("(none)");
    };
    struct Case {
        const char *symbol;
        const char *button;
        const char *window;
        int tab; // the CPU debugger's, -1 for the memory viewer
        bool closed; // folded, then closed before the jump
    };
    const Case cases[] = {
        {"gpu_loop", "CPU", "CPU debugger", 1, false},
        {"dsp_loop", "CPU", "CPU debugger", 2, false},
        {"start", "Memory", "Memory", -1, false},
        {"start", "CPU", "CPU debugger", 0, false},
        {"start", "Memory", "Memory", -1, true},
        {"gpu_loop", "CPU", "CPU debugger", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " beside " + c.symbol + (c.closed ? ", closed" : ""));
        snprintf(cx::symbolsWindow().filter, sizeof cx::symbolsWindow().filter, "%s", c.symbol);
        // The window to jump into is folded to its title as well.
        ui.frame([&] {
            cx::drawDebugWindows(app);
            ImGui::SetWindowCollapsed(c.window, true);
            ImGui::SetWindowFocus("Symbols");
        });
        frame();
        ASSERT_EQ(front(), "Symbols") << "the Symbols window covers the others";
        ASSERT_TRUE(ImGui::FindWindowByName(c.window)->Collapsed);
        ASSERT_TRUE(cx::cpuWindow().open && cx::memoryWindow().open);
        bool &open = c.tab >= 0 ? cx::cpuWindow().open : cx::memoryWindow().open;
        if (c.closed) {
            // Closed while folded: it comes back folded unless the jump
            // unfolds it.
            open = false;
            frame();
            frame();
            ASSERT_FALSE(ImGuiHarness::windowShown(c.window));
            ASSERT_TRUE(ImGui::FindWindowByName(c.window)->Collapsed);
        }
        // The button of the Symbols window's row (the other windows have
        // items of the same names).
        const ImRect symbols = ImGui::FindWindowByName("Symbols")->Rect();
        const ImGuiHarness::Item *button = nullptr;
        for (const ImGuiHarness::Item &item : ui.items)
            if (item.label == c.button && symbols.Contains(item.rect))
                button = &item;
        ASSERT_NE(button, nullptr);
        ui.clickAt(button->rect.GetCenter(), frame);
        frame();
        EXPECT_TRUE(open) << "opened by the jump";
        EXPECT_EQ(front(), c.window);
        EXPECT_FALSE(ImGui::FindWindowByName(c.window)->Collapsed) << "unfolded by the jump";
        if (c.tab >= 0) {
            EXPECT_EQ(cx::cpuWindow().activeTab, c.tab);
        } else {
            EXPECT_EQ(cx::memoryWindow().selected, 0x4000u);
        }
    }
    app.shutdown();
}

TEST_F(DebugUiApp, ShutdownReleasesTheTexturesInOrder)
{
    // A thumbnail in the Textures window and a preview in the Object list,
    // made through the debugger's texture functions on a session over the fake
    // table.
    fakedebug::resetAsConsole(0xF20000);
    cx::DebugSession session;
    session.setIface(&fakedebug::state().table);
    session.setContentLoaded(true);
    std::vector<std::string> freed;
    std::vector<uint64_t> generations;
    cx::texture_test::setTitleReader([] { return std::make_pair(0x1A2B3C4Du, std::string("Some Game")); });
    cx::debug_textures_test::replace({TextureStandIn, FreeStandIn});
    cx::Paths paths;
    paths.systemDir = Path("sys");
    cx::textureToolInit(session, cx::CoreHost::instance(), paths, [] { return (SDL_Window *)nullptr; });
    WriteOneTileDump(Path("sys/cx_texdump/1a2b3c4d"));
    cx::texture_test::setOpen(true);

    cx::registerObjectsTool(session);
    cx::OpRenderOptions options;
    options.maxWidth = 4096;
    options.maxHeight = 1024;
    options.maxPixels = 0x400000;
    cx::showObjectPreview(session, cx::bitmapObject(cx::BitmapSettings()), options);

    ImGuiHarness ui;
    cx::ObjectsFrame frame;
    frame.exportDir = Path("data/debug/");
    for (int i = 0; i < 200 && (cx::texture_test::thumbnails() == 0 || cx::objects_test::texture() == 0); i++)
        ui.frame([&] {
            cx::textureToolDraw();
            cx::drawObjectsWindow(session, frame);
        });
    ASSERT_EQ(cx::texture_test::thumbnails(), 1u);
    ASSERT_EQ(cx::objects_test::texture(), 55u);

    // The bitmap viewer is released last: its model is cleared (a new
    // generation) only after the other two freed theirs.
    cx::BitmapViewModel &bitmap = cx::bitmap_test::model();
    const uint64_t before = bitmap.generation;
    g_freed = &freed;
    g_freedGenerations = &generations;
    cx::shutdownDebugTools();
    g_freed = nullptr;
    g_freedGenerations = nullptr;
    EXPECT_EQ(freed, (std::vector<std::string>{"textures", "objects"}));
    EXPECT_EQ(generations, std::vector<uint64_t>(2, before));
    EXPECT_GT(bitmap.generation, before) << "releaseBitmap";
    EXPECT_EQ(cx::texture_test::thumbnails(), 0u);
    EXPECT_EQ(cx::objects_test::texture(), 0u);

    cx::objOnClose(cx::objectsWindow(), session, "closed");
    cx::texture_test::reset();
    fakedebug::reset();
}

TEST_F(DebugUiApp, TheApplicationsShutdownReleasesTheTextures)
{
    // The App's own Textures window and Object list over the fake table,
    // each holding a texture made through the debugger's texture functions.
    fakedebug::resetAsConsole(0xF20000);
    cx::BitmapViewModel &bitmap = cx::bitmap_test::model();
    cx::App app;
    Start(app);
    app.debug.setIface(&fakedebug::state().table);
    app.debug.setContentLoaded(true);
    std::vector<std::string> freed;
    g_freed = &freed;
    cx::texture_test::setTitleReader([] { return std::make_pair(0x1A2B3C4Du, std::string("Some Game")); });
    cx::debug_textures_test::replace({TextureStandIn, FreeStandIn});
    WriteOneTileDump(app.paths.systemDir + "cx_texdump/1a2b3c4d");
    cx::texture_test::setOpen(true);
    cx::OpRenderOptions options;
    options.maxWidth = 4096;
    options.maxHeight = 1024;
    options.maxPixels = 0x400000;
    cx::showObjectPreview(app.debug, cx::bitmapObject(cx::BitmapSettings()), options);

    ImGuiHarness ui;
    for (int i = 0; i < 200 && (cx::texture_test::thumbnails() == 0 || cx::objects_test::texture() == 0); i++)
        ui.frame([&] { cx::drawDebugWindows(app); });
    EXPECT_EQ(cx::texture_test::thumbnails(), 1u);
    EXPECT_EQ(cx::objects_test::texture(), 55u);
    EXPECT_TRUE(freed.empty());

    const uint64_t before = bitmap.generation;
    app.shutdown();
    g_freed = nullptr;
    EXPECT_EQ(freed, (std::vector<std::string>{"textures", "objects"}));
    EXPECT_EQ(cx::texture_test::thumbnails(), 0u);
    EXPECT_EQ(cx::objects_test::texture(), 0u);
    EXPECT_GT(bitmap.generation, before) << "releaseBitmap";
}

TEST_F(DebugUiApp, ShowWindowToolsOpensEachOfTheNineAndSaysSo)
{
    cx::App app;
    Start(app);
    ASSERT_FALSE(cx::cpuWindowOpen());

    testing::internal::CaptureStderr();
    app.openToolWindows("");
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, "[app] tool memory open=1\n[app] tool clut open=1\n[app] tool scanner open=1\n"
                     "[app] tool cpu open=1\n[app] tool symbols open=1\n[app] tool objects open=1\n"
                     "[app] tool blitter open=1\n[app] tool textures open=1\n[app] tool scope open=1\n");
    EXPECT_TRUE(cx::cpuWindowOpen()) << "the CPU debugger's own entry";

    testing::internal::CaptureStderr();
    app.openToolWindows(" (halted)");
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_NE(again.find("[app] tool cpu open=1 (halted)\n"), std::string::npos) << again;
    EXPECT_NE(again.find("[app] tool scope open=1 (halted)\n"), std::string::npos) << again;
    EXPECT_TRUE(cx::cpuWindowOpen()) << "an open tool is not toggled shut";
    app.shutdown();
}

TEST_F(DebugUiApp, AnUnusableDebuggerSaysWhyAndDisablesTheToolsAndBreak)
{
    struct Case {
        const char *name;
        bool table, game, hardcore;
        const char *reason;
    };
    const Case cases[] = {
        {"no table", false, true, false, "This core build has no debug interface"},
        {"no game", true, false, false, "No game is running"},
        {"hardcore", true, true, true, "Disabled while RetroAchievements hardcore mode is on"},
    };
    for (const Case &c : cases) {
        if (c.table)
            scripted::script().debugTable = &fakedebug::state().table;
        cx::App app;
        Start(app);
        OpenQuietly(app, cartridge("game.j64"));
        app.debug.syncCore();
        ASSERT_EQ(app.debug.core.table() != nullptr, c.table) << c.name;
        app.debug.setContentLoaded(c.game);
        app.debug.hardcore = c.hardcore;
        // A tool that could open: still disabled.
        cx::DebugTool memory;
        memory.id = "memory";
        memory.label = "Memory viewer...";
        memory.toggle = [] {};
        app.debug.registerTool(memory);

        ImGuiHarness ui;
        drawUiFrame(ui, app);
        OpenToolsMenu(ui, app, "Tools###tools");
        ASSERT_FALSE(HasFatalFailure()) << c.name;
        const ImGuiHarness::Item *reason = ui.find(c.reason);
        ASSERT_NE(reason, nullptr) << c.name;
        EXPECT_TRUE(reason->disabled()) << c.name;
        const ImGuiHarness::Item *firstTool = ui.find(kToolsMenuLabels[0]);
        ASSERT_NE(firstTool, nullptr) << c.name;
        EXPECT_LT(reason->rect.Min.y, firstTool->rect.Min.y) << c.name << ": the reason comes first";
        for (const char *label : kToolsMenuLabels) {
            const ImGuiHarness::Item *item = ui.find(label);
            ASSERT_NE(item, nullptr) << c.name << ": " << label;
            EXPECT_TRUE(item->disabled()) << c.name << ": " << label;
        }
        ASSERT_NE(ui.find("Break"), nullptr) << c.name;
        EXPECT_TRUE(ui.find("Break")->disabled()) << c.name;
        EXPECT_EQ(ui.find("Continue"), nullptr) << c.name;
        EXPECT_TRUE(ui.find("Detach debugger")->disabled()) << c.name;
        EXPECT_EQ(ui.find("Break at start")->disabled(), c.hardcore) << c.name;
        EXPECT_FALSE(ui.find("Reload when the file changes")->disabled()) << c.name;

        // No tooltip over the disabled tools.
        const std::string text = HoverToolsItem(ui, app, kToolsMenuLabels[3]);
        EXPECT_EQ(text.find("Not available yet"), std::string::npos) << c.name;
        const std::string tip = HoverToolsItem(ui, app, "Break at start");
        const char *wanted = c.hardcore ? "Off while RetroAchievements hardcore mode is on"
                                        : "Every game starts halted at its first instruction (a Reset too):\n"
                                          "set breakpoints, then Continue (F9)";
        EXPECT_NE(tip.find(wanted), std::string::npos) << c.name << "\n" << tip;
        app.shutdown();
        scripted::script().debugTable = nullptr;
    }
}

TEST_F(DebugUiApp, AUsableDebuggerEnablesToolsWithAToggleAndBreaks)
{
    cx::App app;
    StartWithGame(app);
    if (HasFatalFailure())
        return;
    int toggles = 0;
    bool open = false;
    app.debug.registerTool(ToolsCpuEntry(toggles, open));
    cx::DebugTool trace;
    trace.id = "trace";
    trace.label = "Trace...";
    trace.toggle = [] {};
    trace.needsHalt = true;
    app.debug.registerTool(trace);
    cx::DebugTool untoggled;
    untoggled.id = "untoggled";
    untoggled.label = "Untoggled...";
    app.debug.registerTool(untoggled);

    ImGuiHarness ui;
    drawUiFrame(ui, app);
    OpenToolsMenu(ui, app, "Tools###tools");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ui.find("No game is running"), nullptr);
    for (const char *label : kToolsMenuLabels) {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        EXPECT_FALSE(item->disabled()) << label << ": every one of the nine is built";
        EXPECT_FALSE(item->checked()) << label;
    }
    EXPECT_TRUE(ui.find("Trace...")->disabled()) << "needs a halt";
    EXPECT_FALSE(ui.find("Break")->disabled());
    EXPECT_TRUE(ui.find("Detach debugger")->disabled()) << "not attached";

    EXPECT_NE(HoverToolsItem(ui, app, "Untoggled...").find("Not available yet"), std::string::npos);
    EXPECT_NE(HoverToolsItem(ui, app, "Trace...").find("Break into the game first (F9)"), std::string::npos);
    EXPECT_NE(HoverToolsItem(ui, app, "Reload when the file changes")
                  .find("Loads the program again when its file is rewritten (a rebuild).\n"
                        "Breakpoints follow their symbols to the new build"),
              std::string::npos);
    const std::string text = HoverToolsItem(ui, app, "CPU debugger...");
    EXPECT_NE(text.find("F9 / F10"), std::string::npos) << text;

    clickUiItem(ui, app, "CPU debugger...");
    EXPECT_EQ(toggles, 1);
    OpenToolsMenu(ui, app, "Tools###tools");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(ui.find("CPU debugger...")->checked());

    const int breaks = fakedebug::state().haltNextCalls.load();
    clickUiItem(ui, app, "Break");
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), breaks + 1) << "the 68000 is asked to halt";

    // Attached, the detach item works.
    ASSERT_TRUE(app.debug.attach());
    OpenToolsMenu(ui, app, "Tools###tools");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(ui.find("Detach debugger")->disabled());
    const int detaches = fakedebug::state().detachCalls.load();
    clickUiItem(ui, app, "Detach debugger");
    EXPECT_EQ(fakedebug::state().detachCalls.load(), detaches + 1);
    EXPECT_FALSE(app.debug.sessionAttached);

    // The two switches show and flip the application's settings.
    for (int round = 0; round < 2; round++) {
        const bool breakAtBoot = app.devFlow.breakAtBoot;
        const bool reload = app.devFlow.reloadOnChange;
        OpenToolsMenu(ui, app, "Tools###tools");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(ui.find("Break at start")->checked(), breakAtBoot);
        EXPECT_EQ(ui.find("Reload when the file changes")->checked(), reload);
        clickUiItem(ui, app, "Break at start");
        EXPECT_EQ(app.devFlow.breakAtBoot, !breakAtBoot);
        EXPECT_EQ(app.config.getBool("debug.break_at_boot", breakAtBoot), !breakAtBoot);
        OpenToolsMenu(ui, app, "Tools###tools");
        ASSERT_FALSE(HasFatalFailure());
        clickUiItem(ui, app, "Reload when the file changes");
        EXPECT_EQ(app.devFlow.reloadOnChange, !reload);
    }
    app.shutdown();
}

TEST_F(DebugUiApp, AHaltRetitlesTheMenuAndShowsTheBarWithItsButtons)
{
    cx::App app;
    StartWithGame(app);
    if (HasFatalFailure())
        return;
    cx::DebugSession &debug = app.debug;
    ASSERT_TRUE(debug.addBreakpoint(0, 0x802000));
    cx::debug_core_test::noteHalt(debug.core, 0, 0x802000, 1);
    debug.syncHalt();
    // The halt opens the CPU window too; this test looks at the bar alone.
    cx::cpuWindow().open = false;
    ASSERT_TRUE(debug.shown.halted);
    ASSERT_FALSE(debug.foreignHalt) << "the session's own breakpoint";
    const uint64_t epoch = debug.core.halt().epoch;

    ImGuiHarness ui;
    std::string text = drawUiFrameText(ui, app);
    ASSERT_TRUE(ImGuiHarness::windowShown("##debug_halt_bar"));
    ImGuiWindow *bar = ImGui::FindWindowByName("##debug_halt_bar");
    ASSERT_NE(bar, nullptr);
    const float menuHeight = ImGui::GetFrameHeight();
    EXPECT_FLOAT_EQ(bar->Pos.x, 10.0f);
    EXPECT_FLOAT_EQ(bar->Pos.y, menuHeight + 10.0f) << "just below the menu bar";
    EXPECT_NE(text.find("HALTED 68000 at $802000 (breakpoint)"), std::string::npos) << text;
    EXPECT_NE(text.find("Settings and cheats apply after Continue"), std::string::npos) << text;
    EXPECT_EQ(text.find("HALTED by gdb"), std::string::npos) << text;
    // The first word in the theme's warning colour.
    EXPECT_GT(ImGuiHarness::vertexCount(*bar->DrawList, 0, (ImU32)cx::theme::pal().warning), 0);
    for (const char *button : {"Continue  F9", "Step  F10", "Detach"})
        EXPECT_NE(ui.find(button), nullptr) << button;

    OpenToolsMenu(ui, app, "Tools - HALTED###tools");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ui.find("Break"), nullptr);
    ASSERT_NE(ui.find("Continue"), nullptr);
    ASSERT_NE(ui.find("Step"), nullptr);
    EXPECT_FALSE(ui.find("Continue")->disabled());
    EXPECT_FALSE(ui.find("Detach debugger")->disabled());
    text = HoverToolsItem(ui, app, "Continue");
    EXPECT_NE(text.find("F9"), std::string::npos);
    clickUiItem(ui, app, "Continue");
    EXPECT_EQ(debug.core.takeVerdict(epoch), 1) << "resume";
    OpenToolsMenu(ui, app, "Tools - HALTED###tools");
    ASSERT_FALSE(HasFatalFailure());
    clickUiItem(ui, app, "Step");
    EXPECT_EQ(debug.core.takeVerdict(epoch), 2) << "step";

    // The bar's buttons do the same.
    ui.clickAt(ImVec2(1200.0f, 700.0f), [&] { drawUiFrame(ui, app); });
    drawUiFrame(ui, app);
    clickUiItem(ui, app, "Continue  F9");
    EXPECT_EQ(debug.core.takeVerdict(epoch), 1);
    clickUiItem(ui, app, "Step  F10");
    EXPECT_EQ(debug.core.takeVerdict(epoch), 2);
    clickUiItem(ui, app, "Detach");
    EXPECT_EQ(debug.core.takeVerdict(epoch), 1) << "detach lets the halt go";
    EXPECT_TRUE(debug.core.deferredDetach()) << "and detaches after its frame";
    EXPECT_FALSE(debug.sessionAttached);
    cx::debug_core_test::noteResume(debug.core);
    debug.syncHalt();
    app.shutdown();
}

// A halt of a sleeping 68000 says so on a line of its own, in both the bar
// and the CPU debugger, and a step of it says how it ended.
TEST_F(DebugUiApp, TheBarAndTheCpuDebuggerSayThe68000Sleeps)
{
    cx::App app;
    StartWithGame(app);
    if (HasFatalFailure())
        return;
    cx::DebugSession &debug = app.debug;
    const struct {
        uint32_t pc;
        int32_t reason;
        uint32_t sleep;
        const char *line;
    } cases[] = {
        {0x80203E, 3, CX_DEBUG_DETAIL_ASLEEP, "The 68000 sleeps after STOP #$2700; halted between instructions"},
        {0x80203E, 2, CX_DEBUG_DETAIL_ASLEEP | CX_DEBUG_DETAIL_SLEEP_STEP,
         "The step ran a whole field: no interrupt woke the 68000, which sleeps after STOP #$2700"},
        {0x802400, 2, CX_DEBUG_DETAIL_SLEEP_STEP,
         "The step ended when an interrupt woke the 68000: halted at its handler's first instruction"},
    };
    ImGuiHarness ui(1280.0f, 800.0f);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        cx::debug_core_test::noteHalt(debug.core, 0, c.pc, c.reason, c.sleep, 0x2700);
        debug.syncHalt();
        ASSERT_TRUE(debug.shown.halted);
        cx::cpuWindow().open = true;
        drawUiFrameText(ui, app);
        const std::string text = drawUiFrameText(ui, app);
        size_t count = 0;
        for (size_t at = text.find(c.line); at != std::string::npos; at = text.find(c.line, at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << "the bar's line and the CPU debugger's\n" << text;
        const ImGuiWindow *bar = ImGui::FindWindowByName("##debug_halt_bar");
        const ImGuiWindow *cpu = ImGui::FindWindowByName("CPU debugger");
        ASSERT_TRUE(bar && cpu);
        EXPECT_GE(cpu->Pos.y, bar->Pos.y + bar->Size.y) << "the taller bar keeps the window below it";
        cx::debug_core_test::noteResume(debug.core);
        debug.syncHalt();
    }
    // An awake 68000's halt has no such line.
    cx::debug_core_test::noteHalt(debug.core, 0, 0x802000, 3);
    debug.syncHalt();
    const std::string text = drawUiFrameText(ui, app);
    EXPECT_EQ(text.find("sleeps"), std::string::npos) << text;
    EXPECT_EQ(text.find("The step"), std::string::npos) << text;
    cx::debug_core_test::noteResume(debug.core);
    debug.syncHalt();
    app.shutdown();
}

// With every tool window open, at two display sizes, none covers the halt
// bar: each lies below it, also once dragged up into the bar's corner or
// folded to its title there; and a halt unfolds the CPU debugger and
// brings it to the front.
TEST_F(DebugUiApp, ToolWindowsOpenBelowTheHaltBarAndNeverCoverIt)
{
    const char *const titles[] = {"Memory",      "Palette (CLUT)", "Cheat scanner", "CPU debugger", "Symbols",
                                  "Object list", "Blitter log",    "Textures",      "Audio scope"};
    cx::App app;
    StartWithGame(app);
    if (HasFatalFailure())
        return;
    cx::DebugSession &debug = app.debug;
    testing::internal::CaptureStderr();
    app.openToolWindows("");
    testing::internal::GetCapturedStderr();
    const ImVec2 sizes[] = {{1280.0f, 800.0f}, {960.0f, 760.0f}};
    for (const ImVec2 &size : sizes) {
        SCOPED_TRACE(std::to_string((int)size.x) + "x" + std::to_string((int)size.y));
        // A context of its own: every window opens for the first time.
        cx::debug_core_test::noteHalt(debug.core, 0, 0x802000, 3);
        debug.syncHalt();
        ImGuiHarness ui(size.x, size.y);
        const auto below = [&](const char *title) {
            const ImGuiWindow *bar = ImGui::FindWindowByName("##debug_halt_bar");
            const ImGuiWindow *window = ImGui::FindWindowByName(title);
            if (!bar || !window)
                return std::string("no window ") + title;
            const ImRect barRect = bar->Rect();
            if (window->Rect().Overlaps(barRect) || window->Pos.y < barRect.Max.y)
                return std::string(title) + " at y " + std::to_string(window->Pos.y) + " reaches the bar down to " +
                       std::to_string(barRect.Max.y);
            return std::string();
        };
        for (int i = 0; i < 3; i++)
            drawUiFrame(ui, app);
        ASSERT_TRUE(ImGuiHarness::windowShown("##debug_halt_bar"));
        for (const char *title : titles) {
            EXPECT_TRUE(ImGuiHarness::windowShown(title)) << title;
            EXPECT_EQ(below(title), "");
        }

        // Dragged into the bar's corner, one open and one folded.
        ui.frame([&] {
            bool wantKeyboard = false;
            cx::drawUi(app, wantKeyboard);
            ImGui::SetWindowPos("Palette (CLUT)", ImVec2(0.0f, 0.0f));
            ImGui::SetWindowPos("CPU debugger", ImVec2(5.0f, 25.0f));
            ImGui::SetWindowCollapsed("CPU debugger", true);
        });
        drawUiFrame(ui, app);
        drawUiFrame(ui, app);
        EXPECT_EQ(below("Palette (CLUT)"), "");
        EXPECT_EQ(below("CPU debugger"), "");
        EXPECT_TRUE(ImGui::FindWindowByName("CPU debugger")->Collapsed) << "kept out of the bar, still folded";

        // The next halt unfolds it and brings it to the front.
        cx::debug_core_test::noteResume(debug.core);
        debug.syncHalt();
        cx::debug_core_test::noteHalt(debug.core, 0, 0x802004, 1);
        debug.syncHalt();
        drawUiFrame(ui, app);
        drawUiFrame(ui, app);
        const ImGuiWindow *cpu = ImGui::FindWindowByName("CPU debugger");
        EXPECT_FALSE(cpu->Collapsed);
        ASSERT_NE(GImGui->NavWindow, nullptr);
        EXPECT_STREQ(GImGui->NavWindow->RootWindow->Name, "CPU debugger");
        EXPECT_EQ(below("CPU debugger"), "");
        cx::debug_core_test::noteResume(debug.core);
        debug.syncHalt();
    }
    app.shutdown();
}

// The bar of a sleeping 68000's halt has four lines (its text, the line
// about the sleep, the buttons, the hint): a window dragged up into the
// bar's corner, open or folded, still stays below the fourth.
TEST_F(DebugUiApp, AWindowDraggedIntoTheCornerStaysBelowTheFourLineBar)
{
    cx::App app;
    StartWithGame(app);
    if (HasFatalFailure())
        return;
    cx::DebugSession &debug = app.debug;
    cx::debug_core_test::noteHalt(debug.core, 0, 0x80203E, 3, CX_DEBUG_DETAIL_ASLEEP, 0x2700);
    debug.syncHalt();
    cx::clutWindowOpen() = true;
    cx::cpuWindow().open = true;
    ImGuiHarness ui(1280.0f, 800.0f);
    for (int i = 0; i < 3; i++)
        drawUiFrame(ui, app);
    const ImGuiWindow *bar = ImGui::FindWindowByName("##debug_halt_bar");
    ASSERT_NE(bar, nullptr);
    const ImGuiStyle &style = ImGui::GetStyle();
    const float threeLines = 2.0f * style.WindowPadding.y + 2.0f * ImGui::GetTextLineHeight() +
                             ImGui::GetFrameHeight() + 2.0f * style.ItemSpacing.y;
    ASSERT_GE(bar->Size.y, threeLines + ImGui::GetTextLineHeight()) << "a fourth line about the sleep";

    for (bool folded : {false, true}) {
        SCOPED_TRACE(folded ? "folded" : "open");
        for (const char *title : {"Palette (CLUT)", "CPU debugger"}) {
            ui.frame([&] {
                bool wantKeyboard = false;
                cx::drawUi(app, wantKeyboard);
                ImGui::SetWindowPos(title, ImVec2(0.0f, 0.0f));
                ImGui::SetWindowCollapsed(title, folded);
            });
            drawUiFrame(ui, app);
            drawUiFrame(ui, app);
            const ImGuiWindow *window = ImGui::FindWindowByName(title);
            ASSERT_NE(window, nullptr) << title;
            EXPECT_EQ(window->Collapsed, folded) << title;
            EXPECT_GE(window->Pos.y, bar->Pos.y + bar->Size.y) << title << " reaches into the bar";
            EXPECT_FALSE(window->Rect().Overlaps(bar->Rect())) << title;
        }
    }
    cx::debug_core_test::noteResume(debug.core);
    debug.syncHalt();
    app.shutdown();
}

// In a window narrower than the bar's lines (560 x 420), each line wraps at
// the window's right margin as the CPU debugger's do: the bar stays inside
// the window with all its text, and the tool windows start below it,
// however many lines it takes.
TEST_F(DebugUiApp, TheHaltBarsLinesWrapInANarrowWindow)
{
    cx::App app;
    StartWithGame(app);
    if (HasFatalFailure())
        return;
    cx::DebugSession &debug = app.debug;
    const char *const sleep = "The step ran a whole field: no interrupt woke the 68000, which sleeps after STOP #$2700";
    ImGuiHarness ui(560.0f, 420.0f);
    const ImGuiStyle &style = ImGui::GetStyle();
    float sleepWidth = 0.0f;
    ui.frame([&] { sleepWidth = ImGui::CalcTextSize(sleep).x; });
    ASSERT_GT(sleepWidth + 2.0f * style.WindowPadding.x, 560.0f - 20.0f) << "the line is wider than the bar may be";
    cx::debug_core_test::noteHalt(debug.core, 0, 0x80203E, 2, CX_DEBUG_DETAIL_ASLEEP | CX_DEBUG_DETAIL_SLEEP_STEP,
                                  0x2700);
    debug.syncHalt();
    ASSERT_TRUE(debug.foreignHalt) << "gdb's step";
    cx::cpuWindow().open = true;
    std::string text;
    for (int i = 0; i < 4; i++)
        text = drawUiFrameText(ui, app);
    for (const char *line : {"HALTED by gdb", "68000 at $80203E", "(step)", sleep,
                             "Settings and cheats apply after Continue"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const char *button : {"Continue  F9", "Step  F10", "Detach"})
        EXPECT_NE(ui.find(button), nullptr) << button;

    const ImGuiWindow *bar = ImGui::FindWindowByName("##debug_halt_bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_LE(bar->Pos.x + bar->Size.x, 560.0f - 10.0f) << "the bar keeps the right margin";
    EXPECT_LE(bar->ContentSizeIdeal.x + 2.0f * style.WindowPadding.x, bar->Size.x) << "no line runs past the bar";
    // The title line, two lines about the sleep, the buttons, the hint.
    EXPECT_GE(bar->Size.y, 2.0f * style.WindowPadding.y + 4.0f * ImGui::GetTextLineHeight() +
                               3.0f * style.ItemSpacing.y + ImGui::GetFrameHeight())
        << "the line about the sleep takes two";
    for (const char *button : {"Continue  F9", "Step  F10", "Detach"}) {
        // The CPU debugger has buttons of the same names, below the bar.
        size_t inBar = 0;
        for (const ImGuiHarness::Item &item : ui.items)
            inBar += item.label == button && bar->Rect().Contains(item.rect) ? 1 : 0;
        EXPECT_EQ(inBar, 1u) << button;
    }
    const ImGuiWindow *cpu = ImGui::FindWindowByName("CPU debugger");
    ASSERT_NE(cpu, nullptr);
    EXPECT_GE(cpu->Pos.y, bar->Pos.y + bar->Size.y) << "the tool windows start below the bar";
    cx::debug_core_test::noteResume(debug.core);
    debug.syncHalt();
    app.shutdown();
}

// A halt gdb caused while the stub listens with no client is the stub
// waiting for a debugger: the bar says so, with the address it listens on.
TEST_F(DebugUiApp, TheBarNamesGdbHaltsAWaitForADebuggerAndWatchpointsWithoutAReason)
{
    cx::App app;
    StartWithGame(app);
    if (HasFatalFailure())
        return;
    cx::DebugSession &debug = app.debug;
    using Stub = cx::GdbStubStatus;
    struct Case {
        int32_t target;
        uint32_t pc;
        int32_t reason;
        bool gdb;
        Stub::State stub;
        const char *line;
        const char *absent;
    };
    const Case cases[] = {
        {0, 0x804000, 4, false, Stub::Closed, "HALTED 68000 touched $804000", "(watchpoint)"},
        {1, 0xF03010, 3, true, Stub::Client, "HALTED by gdb GPU at $F03010 (break)", "Waiting"},
        {2, 0xF1B020, 2, false, Stub::Closed, "HALTED DSP at $F1B020 (step)", "by gdb"},
        {0, 0x802000, 3, true, Stub::Listening, "Waiting for a debugger on 127.0.0.1:2345 68000 at $802000 (break)",
         "HALTED by gdb"},
        {0, 0x802000, 1, false, Stub::Listening, "HALTED 68000 at $802000 (breakpoint)", "Waiting"},
        {0, 0x802000, 3, true, Stub::Closed, "HALTED by gdb 68000 at $802000 (break)", "Waiting"},
    };
    ImGuiHarness ui;
    for (const Case &c : cases) {
        debug.gdbStub.note(c.stub, "127.0.0.1:2345");
        cx::debug_core_test::noteHalt(debug.core, c.target, c.pc, c.reason);
        debug.syncHalt();
        ASSERT_TRUE(debug.shown.halted);
        cx::cpuWindow().open = false; // opened by the halt; the bar alone is looked at
        debug.foreignHalt = c.gdb;
        const std::string text = drawUiFrameText(ui, app);
        EXPECT_NE(text.find(c.line), std::string::npos) << c.line << "\n" << text;
        if (c.absent) {
            EXPECT_EQ(text.find(c.absent), std::string::npos) << c.absent << "\n" << text;
        }
        cx::debug_core_test::noteResume(debug.core);
        debug.syncHalt();
        EXPECT_FALSE(debug.shown.halted);
    }
    // No halt, no bar.
    drawUiFrameText(ui, app);
    drawUiFrameText(ui, app);
    EXPECT_FALSE(ImGuiHarness::windowShown("##debug_halt_bar"));
    app.shutdown();
}
