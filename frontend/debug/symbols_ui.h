// The Symbols window: the debugger's tool "symbols". It shows where the
// symbol table came from and what it holds, lets a symbol file be picked,
// and lists the symbols in address order with a filter, each opening in the
// CPU debugger or the memory viewer. The table does not depend on the core,
// so the window stays open across reloads and core changes.
#pragma once

#include "debug/debug_ui.h"
#include "debug/symbols.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {

class DebugSession;

struct SymbolsWindowState {
    bool open = false;
    SymbolsUiContext context;
    char filter[128] = {};
    // The listed rows (indexes of the table in address order) and the
    // filter and table they were built for.
    std::vector<size_t> rows;
    std::string rowsFilter;
    const SymbolStore *rowsStore = nullptr;
    uint64_t rowsGeneration = 0;
    bool rowsBuilt = false;
    // How often the rows were rebuilt.
    uint64_t rebuilds = 0;
};

SymbolsWindowState &symbolsWindow();
// A closed window without a session, context or pending pick.
void symbolsWindowReset();

// Registers "symbols" and the close hook (closes on "hardcore" only), and
// keeps the context for the window.
void registerSymbolsTool(DebugSession &session, const SymbolsUiContext &context);
// Every frame: takes a pending pick, and while open reads the table when
// marked and draws the window.
void drawSymbolsTool(DebugSession &session);
// A symbol file picked in the dialog; any thread. The next draw takes it.
void symbolsToolFilePicked(const std::string &path);

// Indexes of the store's symbols in address order whose names hold the
// text, in any letter case; all of them for an empty text.
std::vector<size_t> symbolsFilter(const SymbolStore &store, const std::string &text);
// Rebuilds the rows when the filter or the table changed; true when it did.
bool symbolsUpdateRows(SymbolsWindowState &w, const SymbolStore &store);
// "From /p/prog.cof (picked)"; empty when no file was read or tried.
std::string symbolsSourceLine(const SymbolStore &store);
// "$004000" for an address, "= $10" for a constant.
std::string symbolsValueText(const Symbol &symbol);
// Whether a symbol's row offers "CPU" (an even address below 16 MiB) and
// "Memory" (an address up to $FFFFFF); constants offer neither.
bool symbolsOffersCpu(const Symbol &symbol);
bool symbolsOffersMemory(const Symbol &symbol);

}  // namespace cx
