// Symbol tables of the loaded program.
// The store answers lookups over its symbol list; reading symbol files is
// not in this build yet, so only what is put in the list is known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

struct Symbol {
    std::string name;
    uint32_t value = 0;
    bool absolute = false; // a constant, not an address in the program
};

class SymbolStore
{
public:
    // Makes the file the symbol source; sticky keeps it across content.
    void setPicked(const std::string &path, bool sticky);
    // The loaded content; forgets a picked file unless it is sticky.
    void setContent(const std::string &path);
    // True when any symbols exist.
    bool ensure();
    // A hex address, a symbol NAME or NAME+OFFSET (hex) as a 24-bit
    // address; the text is trimmed.
    bool resolve(const std::string &text, uint32_t &address) const;
    // The highest non-absolute symbol at or below the address within
    // maxDistance, the first in table order on equal values.
    bool nearest(uint32_t address, uint32_t maxDistance, std::string &name, uint32_t &offset) const;
    bool find(const std::string &name, uint32_t &value) const;
    // "name" or "name+$10"; empty without a symbol within the distance.
    std::string describe(uint32_t address, uint32_t maxDistance) const;
    // The symbol defined exactly at the address, or null.
    const Symbol *at(uint32_t address) const;
    // Appends "  ; name" for each $-hex operand that is a symbol's address.
    std::string annotate(const std::string &text) const;
    // Replaces the table and rebuilds the address index.
    void setSymbols(std::vector<Symbol> list);
    const std::vector<Symbol> &list() const { return symbols_; }
    // What the table holds, or why it is empty, for messages about a symbol
    // that was not found.
    std::string status() const;

    std::string picked;
    bool pickedSticky = false;
    std::string content;
    bool stale = true;

private:
    std::vector<Symbol> symbols_;
    // Indexes of symbols_ sorted by value, table order among equals.
    std::vector<size_t> byAddress_;
};

// 1 (GPU) for $F03000-$F03FFF, 2 (DSP) for $F1B000-$F1CFFF, else 0 (68000).
int symbolTarget(uint32_t address);
// Even and below 16 MiB.
bool symbolCanBreak(uint32_t address);

}  // namespace cx
