// The symbol table of a 68000 executable as the debugger reads it: COFF
// (.cof, magic $0150) and DRI (.abs, magic $601B) files, big-endian. Only
// bytes in, symbols out; no file is opened here.
#pragma once

#include "debug/symbols.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {

struct SymbolFileResult {
    enum Format { None, Coff, Dri };
    Format format = None;
    // In table order.
    std::vector<Symbol> symbols;
    // Entries the file names in its header, and the whole entries it holds.
    uint32_t entriesNamed = 0;
    size_t entriesRead = 0;
    bool cutShort = false;
    // Entries that would have been kept but whose names could not be read.
    size_t damaged = 0;
    // True when the file has a readable table (possibly of no symbols).
    bool ok = false;
    // "12 symbols from prog.cof", or why there are none.
    std::string status;
};

// Reads the symbol table of the file's bytes; name is used in the status
// (its folder, if any, is left out).
SymbolFileResult readSymbolFile(const uint8_t *bytes, size_t size, const std::string &name);

// The file name without its folder ('/' or '\\').
std::string symbolFileName(const std::string &path);

}  // namespace cx
