// Symbol tables of the loaded program and the debugger tools' registration.
// Reading symbol files is not in this build yet: the store remembers its
// sources but knows no symbol. Which processor an address belongs to and
// whether it can carry a breakpoint are complete.
#pragma once

#include <cstdint>
#include <string>

namespace cx {

class App;

class SymbolStore
{
public:
    // Makes the file the symbol source; sticky keeps it across content.
    void setPicked(const std::string &path, bool sticky);
    // The loaded content; forgets a picked file unless it is sticky.
    void setContent(const std::string &path);
    // True when any symbols exist.
    bool ensure();
    // An address, a symbol NAME or NAME+OFFSET as a 24-bit address.
    bool resolve(const std::string &text, uint32_t &address) const;
    // What the table holds, or why it is empty, for messages about a symbol
    // that was not found.
    std::string status() const;

    std::string picked;
    bool pickedSticky = false;
    std::string content;
    bool stale = true;
};

void addDebugTools(App &app);
void shutdownDebugTools();
// 1 (GPU) for $F03000-$F03FFF, 2 (DSP) for $F1B000-$F1CFFF, else 0 (68000).
int symbolTarget(uint32_t address);
// Even and below 16 MiB.
bool symbolCanBreak(uint32_t address);

}  // namespace cx
