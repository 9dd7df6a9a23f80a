#include "debug/symbols.h"

namespace cx {

void SymbolStore::setPicked(const std::string &path, bool sticky)
{
    picked = path;
    pickedSticky = sticky;
    stale = true;
}

void SymbolStore::setContent(const std::string &path)
{
    content = path;
    if (!pickedSticky)
        picked.clear();
    stale = true;
}

bool SymbolStore::ensure()
{
    return false;
}

bool SymbolStore::resolve(const std::string &, uint32_t &) const
{
    return false;
}

std::string SymbolStore::status() const
{
    return "symbol files are not read in this build";
}

void addDebugTools(App &) {}

void shutdownDebugTools() {}

int symbolTarget(uint32_t address)
{
    if (address >= 0xF03000 && address <= 0xF03FFF)
        return 1;
    if (address >= 0xF1B000 && address <= 0xF1CFFF)
        return 2;
    return 0;
}

bool symbolCanBreak(uint32_t address)
{
    return (address & 0xFF000001u) == 0;
}

}  // namespace cx
