/*
 * Draws the debugger's Symbols window over the SymbolStore held by the DebugSession, with one
 * window state for the whole process. registerSymbolsTool resets that state, keeps the context
 * callbacks and registers open and toggle lambdas plus a close listener. Each frame,
 * drawSymbolsTool first applies any path handed over by symbolsToolFilePicked under a mutex, then,
 * while open, calls the store's ensure() and draws the status, buttons, filter and a clipped
 * table. The listed rows are indexes into the store's list, rebuilt only when the filter text, the
 * store object or its generation changes.
 */
#include "debug/symbols_ui.h"

#include "debug/debug_session.h"
#include "debug/tool_window.h"
#include "desktop/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

namespace cx {

namespace {

// The dialog's completion may run on any thread: its path waits here for
// the next frame.
std::mutex g_symUiPickMutex;
std::string g_symUiPickPath;
bool g_symUiPickPending = false;

// Moves the pending path out and lowers the flag under the lock, so each pick is applied once;
// with nothing pending it returns false and leaves path untouched.
bool symUiTakePick(std::string &path)
{
    std::lock_guard<std::mutex> lock(g_symUiPickMutex);
    if (!g_symUiPickPending)
        return false;
    path = std::move(g_symUiPickPath);
    // A moved-from string is left in a valid but unspecified state, so it is cleared explicitly.
    g_symUiPickPath.clear();
    g_symUiPickPending = false;
    return true;
}

// Whether name holds the lower-case needle, in any letter case.
bool symUiHoldsFolded(const std::string &name, const std::string &needle)
{
    // This guard also keeps `last` from underflowing. An empty needle would match at position 0,
    // but symbolsFilter never passes one.
    if (needle.size() > name.size())
        return false;
    const size_t last = name.size() - needle.size();
    for (size_t at = 0; at <= last; ++at) {
        size_t i = 0;
        // Only the name is folded, so the needle must already be lower case. For example,
        // "MainLoop" with "loop" matches at position 4.
        while (i < needle.size() && (char)std::tolower((unsigned char)name[at + i]) == needle[i])
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

void symUiDrawRow(SymbolsWindowState &w, const Symbol &symbol, size_t index)
{
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(symbolsValueText(symbol).c_str());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(symbol.name.c_str());
    ImGui::TableNextColumn();
    // The store index keeps the identically labelled buttons of different rows apart.
    ImGui::PushID((int)index);
    if (symbolsOffersCpu(symbol)) {
        // With no showCpu callback the button is still drawn, but a click does nothing.
        if (ImGui::SmallButton("CPU") && w.context.showCpu)
            w.context.showCpu(symbolTarget(symbol.value), symbol.value);
        ImGui::SameLine();
    }
    if (symbolsOffersMemory(symbol) && ImGui::SmallButton("Memory") && w.context.showMemory)
        w.context.showMemory(symbol.value);
    ImGui::PopID();
}

void symUiDrawWindow(SymbolsWindowState &w, SymbolStore &store)
{
    ImGui::TextWrapped("%s", store.status().c_str());
    const std::string source = symbolsSourceLine(store);
    if (!source.empty())
        ui::hint("%s", source.c_str());

    if (ImGui::Button("Pick file...") && w.context.pickFile)
        w.context.pickFile();
    ImGui::SameLine();
    // This only marks the store; drawSymbolsTool calls ensure() on it before drawing each open
    // frame.
    if (ImGui::Button("Read again"))
        store.stale = true;
    if (!store.picked.empty()) {
        ImGui::SameLine();
        if (ImGui::Button("Use the program's own"))
            store.forgetPicked();
    }

    const float em = ImGui::GetFontSize();
    // The width is 18 em or 60% of the free width, whichever is smaller, and never below 1. For
    // example, em 13 and 500 px free give min(234, 300) = 234.
    ImGui::SetNextItemWidth(std::max(1.0f, std::min(18.0f * em, ImGui::GetContentRegionAvail().x * 0.6f)));
    ImGui::InputText("Filter", w.filter, sizeof w.filter);
    // Updating after InputText makes this frame's edit show in the count and the table.
    symbolsUpdateRows(w, store);
    ImGui::SameLine();
    ImGui::Text("%zu of %zu", w.rows.size(), store.list().size());

    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                  ImGuiTableFlags_SizingFixedFit;
    // When BeginTable returns false, EndTable must not be called, so the function returns early.
    if (!ImGui::BeginTable("##symbols", 3, flags, ImVec2(0.0f, std::max(1.0f, ImGui::GetContentRegionAvail().y))))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthFixed, 8.0f * em);
    ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("##open", ImGuiTableColumnFlags_WidthFixed, 8.0f * em);
    ImGui::TableHeadersRow();
    // The clipper submits only the visible rows; each row position maps through w.rows to a store
    // index.
    ImGuiListClipper clipper;
    clipper.Begin((int)w.rows.size());
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const size_t index = w.rows[(size_t)row];
            symUiDrawRow(w, store.list()[index], index);
        }
    ImGui::EndTable();
}

}  // namespace

// A function-local static, created on first use and shared by every session.
SymbolsWindowState &symbolsWindow()
{
    static SymbolsWindowState state;
    return state;
}

void symbolsWindowReset()
{
    // Dropping the pending pick means a path chosen for an earlier session is never applied to the
    // new one.
    symbolsWindow() = SymbolsWindowState();
    std::lock_guard<std::mutex> lock(g_symUiPickMutex);
    g_symUiPickPath.clear();
    g_symUiPickPending = false;
}

void registerSymbolsTool(DebugSession &session, const SymbolsUiContext &context)
{
    // Registration starts the window afresh for the session.
    symbolsWindowReset();
    SymbolsWindowState &w = symbolsWindow();
    w.context = context;
    DebugTool tool;
    tool.id = "symbols";
    tool.label = toolLabel(tool.id);
    // The lambdas look the state up again instead of capturing w.
    tool.isOpen = [] { return symbolsWindow().open; };
    tool.toggle = [] { symbolsWindow().open = !symbolsWindow().open; };
    session.registerTool(tool);
    // The table does not depend on the core: only hardcore mode closes the
    // window.
    session.closeListeners.push_back([](const std::string &reason) {
        if (reason == kCloseHardcore)
            symbolsWindow().open = false;
    });
}

void drawSymbolsTool(DebugSession &session)
{
    SymbolsWindowState &w = symbolsWindow();
    std::string picked;
    // The pick is taken even while the window is closed, so a dialog result is not held back.
    if (symUiTakePick(picked))
        session.symbols.setPicked(picked, false);
    if (!w.open)
        return;
    session.symbols.ensure();
    nextToolWindow(40, 32, 26, 14);
    if (beginToolWindow("Symbols", &w.open))
        symUiDrawWindow(w, session.symbols);
    ImGui::End();
}

void symbolsToolFilePicked(const std::string &path)
{
    std::lock_guard<std::mutex> lock(g_symUiPickMutex);
    // A second pick before the next frame replaces the first.
    g_symUiPickPath = path;
    g_symUiPickPending = true;
}

std::vector<size_t> symbolsFilter(const SymbolStore &store, const std::string &text)
{
    const std::vector<size_t> &order = store.byAddress();
    // An empty filter returns a copy of the whole address order.
    if (text.empty())
        return order;
    std::string needle = text;
    for (char &c : needle)
        c = (char)std::tolower((unsigned char)c);
    std::vector<size_t> rows;
    for (size_t index : order)
        if (symUiHoldsFolded(store.list()[index].name, needle))
            rows.push_back(index);
    return rows;
}

bool symbolsUpdateRows(SymbolsWindowState &w, const SymbolStore &store)
{
    // The filter compares the char buffer with the string's contents. A different store or a new
    // generation forces a rebuild even when the text is unchanged.
    if (w.rowsBuilt && w.rowsStore == &store && w.rowsGeneration == store.generation() && w.rowsFilter == w.filter)
        return false;
    w.rowsFilter = w.filter;
    w.rowsStore = &store;
    w.rowsGeneration = store.generation();
    w.rowsBuilt = true;
    w.rows = symbolsFilter(store, w.rowsFilter);
    ++w.rebuilds;
    return true;
}

std::string symbolsSourceLine(const SymbolStore &store)
{
    switch (store.sourceKind()) {
    case SymbolStore::Source::Picked: return "From " + store.source() + " (picked)";
    case SymbolStore::Source::Content: return "From " + store.source() + " (the content)";
    case SymbolStore::Source::Beside: return "From " + store.source() + " (beside the content)";
    case SymbolStore::Source::None: break;
    }
    return {};
}

std::string symbolsValueText(const Symbol &symbol)
{
    char text[24];
    // An address is padded to six hex digits, so 0x4000 gives "$004000"; a constant is unpadded,
    // so 0x10 gives "= $10".
    snprintf(text, sizeof text, symbol.absolute ? "= $%X" : "$%06X", (unsigned)symbol.value);
    return text;
}

bool symbolsOffersCpu(const Symbol &symbol)
{
    return !symbol.absolute && symbolCanBreak(symbol.value);
}

bool symbolsOffersMemory(const Symbol &symbol)
{
    // Memory is offered for any address up to 0xFFFFFF, whatever its alignment.
    return !symbol.absolute && symbol.value <= 0xFFFFFFu;
}

}  // namespace cx
