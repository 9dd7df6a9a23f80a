// Symbol tables of the loaded program: read from a picked symbol file, else
// from the content itself when it is a COFF or DRI executable, else from a
// .cof file beside it. The file is read on the interface thread once per
// mark (setPicked, setContent, stale); lookups never read files.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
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
    // Where the last read took its table from.
    enum class Source { None, Picked, Content, Beside };
    // Files above this size are not read.
    static const uint64_t kMaxFileBytes = 64ull << 20;

    // Makes the file the symbol source; sticky keeps it across content.
    void setPicked(const std::string &path, bool sticky);
    // Back to the program's own symbols.
    void forgetPicked();
    // The loaded content; forgets a picked file that is not sticky when the
    // content is another file (a reload of the same path keeps it).
    void setContent(const std::string &path);
    // Reads the table when marked (one attempt per mark); true when any
    // symbols exist.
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
    // Appends "  ; name" for each $-hex operand that is an address (an
    // absolute operand, a branch target, a PC-relative operand's target) and
    // a symbol's; immediates, displacements and data words name nothing.
    std::string annotate(const std::string &text) const;
    // Replaces the table, rebuilds the address and name indexes and clears
    // the mark: the table is current.
    void setSymbols(std::vector<Symbol> list);
    const std::vector<Symbol> &list() const { return symbols_; }
    // Indexes of list() in address order, table order among equal values.
    const std::vector<size_t> &byAddress() const { return byAddress_; }
    // Changes with every setSymbols.
    uint64_t generation() const { return generation_; }
    // What the table holds, or why it is empty, lower case without a final
    // period: it ends messages about a symbol that was not found.
    std::string status() const;
    // The file the last read took (or tried), and how it was chosen.
    const std::string &source() const { return source_; }
    Source sourceKind() const { return sourceKind_; }

    std::string picked;
    bool pickedSticky = false;
    std::string content;
    bool stale = true;

private:
    std::vector<Symbol> symbols_;
    // Indexes of symbols_ sorted by value, table order among equals.
    std::vector<size_t> byAddress_;
    // The first symbol of each name in table order.
    std::unordered_map<std::string, size_t> byName_;
    uint64_t generation_ = 0;
    std::string status_ = "no content and no symbol file picked";
    std::string source_;
    Source sourceKind_ = Source::None;

    void load();
    void loadFile(const std::string &path, Source kind);
};

// 1 (GPU) for $F03000-$F03FFF, 2 (DSP) for $F1B000-$F1CFFF, else 0 (68000).
int symbolTarget(uint32_t address);
// Even and below 16 MiB.
bool symbolCanBreak(uint32_t address);

}  // namespace cx
