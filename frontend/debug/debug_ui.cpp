/*
 * Joins the debugger's tool modules to the application and draws the debugger's desktop pieces.
 * addDebugTools gives the session one provider per module: a setup hook that registers the
 * module's tools and a draw hook that drawDebugWindows runs every frame through drawTools. The
 * hooks hold the App by pointer. drawToolsMenu and the halt bar both read session.shown for the
 * halted state and call the same resume, step and detach actions. The bar lays out its lines with
 * BarFlow and reports its height for the tool windows.
 */
#include "debug/debug_ui.h"

#include "debug/bitmap_ui.h"
#include "debug/blitter_ui.h"
#include "debug/cpu_ui.h"
#include "debug/memory_ui.h"
#include "debug/objects_ui.h"
#include "debug/scanner_ui.h"
#include "debug/scope_ui.h"
#include "debug/symbols_ui.h"
#include "debug/texture_ui.h"
#include "debug/tool_window.h"
#include "desktop/theme.h"
#include "desktop/ui.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

namespace cx {

namespace {

const SDL_DialogFileFilter kSymbolFileFilters[] = {
    {"Jaguar executables", "cof;abs"},
    {"All files", "*"},
};

const char kBreakAtStartTip[] =
    "Every game starts halted at its first instruction (a Reset too):\nset breakpoints, then Continue (F9)";
const char kReloadTip[] =
    "Loads the program again when its file is rewritten (a rebuild).\nBreakpoints follow their symbols to the new build";

// A tooltip that also shows over a disabled item.
void toolsTooltip(const char *text)
{
    // ImGui's plain hover test skips disabled items, and this flag keeps the explanation visible
    // over the greyed-out items that most need it.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip | ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", text);
}

SymbolsUiContext symbolsContext(App &app)
{
    // The lambdas hold a pointer to the App, so each call sees the host, window and session as
    // they are at that moment.
    App *a = &app;
    SymbolsUiContext context;
    context.contentPath = [a] { return std::string(hostContentPath(a->host)); };
    context.pickFile = [a] {
        if (a->openFileDialog)
            a->openFileDialog(symbolFilePicked, nullptr, a->window, kSymbolFileFilters, 2, nullptr, false);
    };
    context.showCpu = [a](int target, uint32_t address) { showCpuAt(a->debug, target, address); };
    context.showMemory = [a](uint32_t address) { showMemoryAt(a->debug, address); };
    return context;
}

// The tool items; all disabled, without tooltips, while the debugger
// cannot be used.
void drawToolItems(DebugSession &session, bool usable, bool halted)
{
    // Copies the list because a toggle may register tools and grow session.tools, which would
    // invalidate the references the loop walks.
    const std::vector<DebugTool> list = session.tools;
    for (const DebugTool &tool : list) {
        const bool open = tool.isOpen && tool.isOpen();
        const bool enabled = session.toolAllowed(tool);
        // MenuItem reports a click only on an enabled item, and a tool without a toggle shows in
        // the menu but does nothing when clicked.
        if (ImGui::MenuItem(tool.label.c_str(), tool.shortcut.empty() ? nullptr : tool.shortcut.c_str(), open,
                            enabled) &&
            tool.toggle)
            tool.toggle();
        // When the debugger is unusable, the menu's first item already gives the reason, so no
        // tooltip is added per tool.
        if (!usable)
            continue;
        if (!tool.toggle)
            toolsTooltip("Not available yet");
        else if (tool.needsHalt && !halted)
            toolsTooltip(kBreakFirstText);
    }
}

}  // namespace

void addDebugTools(App &app)
{
    App *a = &app;
    DebugSession &session = app.debug;
    DebugProvider memory;
    // The setup registers the module's tool entries in the session. The draw hook rebuilds its
    // bitmap context every frame, so exportDir follows the current data directory.
    memory.setup = [](DebugSession &s) { registerMemoryTools(s); };
    memory.draw = [a](DebugSession &s) {
        BitmapUiContext bitmap;
        bitmap.openObject = [a](const OpObject &object, const OpRenderOptions &options) {
            showObjectPreview(a->debug, object, options);
        };
        // No separator is inserted: the folder is dataDir followed directly by "debug/".
        bitmap.exportDir = a->paths.dataDir + "debug/";
        drawMemoryTools(s, &a->cheats, bitmap);
    };
    session.addProvider(memory);

    DebugProvider scanner;
    scanner.setup = [](DebugSession &s) { registerScannerTool(s); };
    scanner.draw = [a](DebugSession &s) { drawScanner(s, a->cheats, a->host); };
    session.addProvider(scanner);

    DebugProvider objects;
    objects.setup = [](DebugSession &s) { registerObjectsTool(s); };
    objects.draw = [a](DebugSession &) { drawObjectsTool(*a); };
    session.addProvider(objects);

    DebugProvider blitter;
    blitter.setup = [](DebugSession &s) { blitterToolInit(s); };
    blitter.draw = [](DebugSession &) { blitterToolDraw(); };
    session.addProvider(blitter);

    DebugProvider textures;
    // The window is handed over as a function, so the tool reads the window current at the time of
    // use rather than the one at setup.
    textures.setup = [a](DebugSession &s) { textureToolInit(s, a->host, a->paths, [a] { return a->window; }); };
    textures.draw = [](DebugSession &) { textureToolDraw(); };
    session.addProvider(textures);

    DebugProvider scope;
    scope.setup = [a](DebugSession &s) { scopeToolInit(s, a->host); };
    scope.draw = [](DebugSession &) { scopeToolDraw(); };
    session.addProvider(scope);

    DebugProvider cpu;
    cpu.setup = [](DebugSession &s) { registerCpuTools(s); };
    cpu.draw = [](DebugSession &s) { drawCpuTools(s); };
    session.addProvider(cpu);

    DebugProvider symbols;
    // symbolsContext is built once, at setup; it gives the symbols window the file dialog, the
    // content path and jumps to the CPU and memory views.
    symbols.setup = [a](DebugSession &s) { registerSymbolsTool(s, symbolsContext(*a)); };
    symbols.draw = [](DebugSession &s) { drawSymbolsTool(s); };
    session.addProvider(symbols);
}

void drawDebugWindows(App &app)
{
    // Each provider's draw hook runs from here once per frame, whether or not the game is halted.
    app.debug.drawTools();
}

void drawToolsMenu(App &app)
{
    DebugSession &session = app.debug;
    const bool halted = session.shown.halted;
    // The ###tools id keeps the menu the same ImGui item while its label switches between the
    // halted and running texts, so an open menu stays open when a halt arrives.
    if (!ImGui::BeginMenu(halted ? "Tools - HALTED###tools" : "Tools###tools"))
        return;
    const bool usable = session.usable();
    if (!usable) {
        // A disabled item used as a heading, explaining why the tools below are greyed out.
        ImGui::MenuItem(session.disabledReason().c_str(), nullptr, false, false);
        ImGui::Separator();
    }
    drawToolItems(session, usable, halted);

    ImGui::Separator();
    // F9 means Continue while halted and Break while running; Break asks for a halt of target 0,
    // the number parseBreakSpec gives the 68000.
    if (halted) {
        if (ImGui::MenuItem("Continue", "F9"))
            session.resume();
        if (ImGui::MenuItem("Step", "F10"))
            session.step();
    } else if (ImGui::MenuItem("Break", "F9", false, usable)) {
        session.breakNow(0);
    }
    // Enabled only while this session attached the debugger and the core still reports itself
    // attached.
    if (ImGui::MenuItem("Detach debugger", nullptr, false, session.sessionAttached && session.core.attached()))
        session.detach();

    ImGui::Separator();
    // Greyed out in hardcore mode; the tooltip then explains why instead of describing the option.
    if (ImGui::MenuItem("Break at start", nullptr, app.devFlow.breakAtBoot, !session.hardcore))
        app.setBreakAtBoot(!app.devFlow.breakAtBoot);
    toolsTooltip(session.hardcore ? "Off while RetroAchievements hardcore mode is on" : kBreakAtStartTip);
    if (ImGui::MenuItem("Reload when the file changes", nullptr, app.devFlow.reloadOnChange))
        app.setReloadOnChange(!app.devFlow.reloadOnChange);
    // No AllowWhenDisabled is needed here, because this item is never disabled.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
        ImGui::SetTooltip("%s", kReloadTip);
    ImGui::EndMenu();
}

std::string debugHaltText(DebugSession &session)
{
    const DebugHalt &halt = session.shown;
    char line[128];
    // Reason 4 gets the "touched" wording and every other reason "at". The address is printed as
    // six hex digits, so $802000 reads as "68000 at $802000".
    snprintf(line, sizeof line, halt.reason == 4 ? "%s touched $%06X" : "%s at $%06X",
             dbgTargetName(halt.target).c_str(), (unsigned)halt.pc);
    std::string text = line;
    // The symbols are only read here, never loaded: a pending load waits for
    // the window that needs them.
    if (!session.symbols.stale && !session.symbols.list().empty()) {
        const std::string where = session.symbols.describe(halt.pc, 1024);
        // An empty description leaves the line as the processor and address alone.
        if (!where.empty())
            text += "  " + where;
    }
    return text;
}

namespace {

// Lays out the halt bar's texts and buttons: each piece follows the one
// before on its line while it fits within the bar, else starts a line of
// its own, where a text wider than the bar wraps at its edge (the wrap
// position the caller pushed).
class BarFlow
{
public:
    // wrapX is window-local, the same coordinate space as the position place compares against it.
    explicit BarFlow(float wrapX) : wrapX_(wrapX) {}

    // The next piece starts a line of its own.
    void newLine() { lineStart_ = true; }

    void text(const char *text, const ImVec4 &color)
    {
        // Placement uses the single-line width; a text too wide for the space left starts a new
        // line, and one wider than the bar then wraps at the pushed wrap position.
        place(ImGui::CalcTextSize(text).x);
        ImGui::PushStyleColor(ImGuiCol_Text, color);
        ImGui::TextUnformatted(text);
        ImGui::PopStyleColor();
        // Nothing follows a wrapped text on its first line.
        lineStart_ = ImGui::GetItemRectSize().y > 1.5f * ImGui::GetTextLineHeight();
    }

    bool button(const char *label)
    {
        // The button's width is its visible label, with any text after "##" hidden, plus frame
        // padding on both sides, which is how ImGui sizes it.
        place(ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x);
        return ImGui::Button(label);
    }

private:
    void place(float width)
    {
        if (!lineStart_) {
            // The previous item's right edge, in window coordinates. Example: an edge at 300,
            // spacing 8, width 120 and wrapX 400 give 428 > 400, so the piece goes on a new line.
            const float end = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
            if (end + ImGui::GetStyle().ItemSpacing.x + width <= wrapX_)
                ImGui::SameLine();
        }
        // Each placed piece clears the flag, so a fresh line comes only from newLine or a wrapped
        // text.
        lineStart_ = false;
    }

    float wrapX_;
    // Starts true, so the first piece never joins an item drawn before the bar.
    bool lineStart_ = true;
};

}  // namespace

void drawDebugOverlay(App &app, float x, float y)
{
    DebugSession &session = app.debug;
    if (!session.shown.halted)
        return;
    // As wide as its lines, but never past the area's right margin: the
    // lines wrap there instead of running off the window.
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    const ImGuiStyle &style = ImGui::GetStyle();
    // The bar runs from its left edge to the viewport's right edge, minus a margin on each side,
    // but never narrower than its padding plus eight font sizes. So a viewport ending at 1280 with
    // x = 0 gives 1280 minus two margins.
    const float widest = std::max(viewport->Pos.x + viewport->Size.x - x - 2.0f * kHaltBarMargin,
                                  2.0f * style.WindowPadding.x + 8.0f * ImGui::GetFontSize());
    ImGui::SetNextWindowPos(ImVec2(x + kHaltBarMargin, y + kHaltBarMargin), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    // Only a maximum width is set; AlwaysAutoResize then fits the bar to its lines, up to widest.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(widest, FLT_MAX));
    ImGui::SetNextWindowBgAlpha(0.85f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus;
    // The result decides only whether the contents are drawn; End is still called below in either
    // case, as ImGui requires.
    const bool shown = ImGui::Begin(kHaltBarWindow, nullptr, flags);
    // Over the picture but under every window. The tool windows keep out of
    // its band (tool_window.h), so none covers its lines.
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    // The height is reported even when the contents are skipped, so the band the tool windows keep
    // clear follows the bar's current size.
    noteHaltBarHeight(ImGui::GetWindowSize().y);
    if (shown) {
        // A halt nobody here asked for, with the stub listening and no
        // client, is the stub holding the game for a debugger.
        const std::string waiting = session.foreignHalt ? session.gdbStub.waitingText() : std::string();
        // The stub's waiting text comes first, then "HALTED by gdb" for any other foreign halt,
        // and plain "HALTED" otherwise.
        const char *title = !waiting.empty() ? waiting.c_str() : session.foreignHalt ? "HALTED by gdb" : "HALTED";
        const ImVec4 warning = ui::colorVec(theme::pal().warning);
        const ImVec4 plain = style.Colors[ImGuiCol_Text], disabled = style.Colors[ImGuiCol_TextDisabled];
        // The bar's widest size minus its right padding: the window-local line end where texts
        // wrap and pieces stop joining a line.
        const float wrapX = widest - style.WindowPadding.x;
        ImGui::PushTextWrapPos(wrapX);
        BarFlow flow(wrapX);
        flow.text(title, warning);
        flow.text(debugHaltText(session).c_str(), plain);
        const std::string reason = dbgReasonName(session.shown.reason);
        // For reason 4, the halt text already says "touched", so the reason name is left out.
        if (!reason.empty() && session.shown.reason != 4)
            flow.text(("(" + reason + ")").c_str(), disabled);
        const std::string sleep = dbgSleepText(session.shown);
        if (!sleep.empty()) {
            flow.newLine();
            flow.text(sleep.c_str(), warning);
        }
        flow.newLine();
        // The buttons share a line while they fit; a click acts at once, during this frame.
        if (flow.button("Continue  F9"))
            session.resume();
        if (flow.button("Step  F10"))
            session.step();
        if (flow.button("Detach"))
            session.detach();
        flow.newLine();
        flow.text("Settings and cheats apply after Continue", disabled);
        // Pairs with the push above; both happen only while the contents are drawn.
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
}

void shutdownDebugTools()
{
    // Gives back the textures the Textures window, the Object list preview and the bitmap viewer
    // made.
    textureToolShutdown();
    releaseObjectsTextures();
    releaseBitmap();
}

void SDLCALL symbolFilePicked(void *, const char *const *files, int)
{
    // A null list means a failed dialog and an empty one a cancelled dialog; only the first chosen
    // path is passed on.
    if (!files || !files[0])
        return;
    symbolsToolFilePicked(std::string(files[0]));
}

}  // namespace cx
