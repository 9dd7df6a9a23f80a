/*
 * Keeps one symbol table for the debugger, with indexes for looking it up. setPicked and
 * setContent only mark the table stale, and ensure then makes one load. That load takes a picked
 * file; otherwise it takes the content when its first two bytes are COFF or DRI magic, and
 * otherwise a .cof beside the content. loadFile reads the whole file through SDL and hands the
 * bytes to readSymbolFile. setSymbols installs the result, builds an address-ordered index and a
 * name map, and bumps the generation. Lookups read only these indexes and return addresses masked
 * to 24 bits.
 */
#include "debug/symbols.h"

#include "debug/symbol_file.h"
#include "host/paths.h"
#include "host/text_util.h"

#include <SDL3/SDL_iostream.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace cx {

void SymbolStore::setPicked(const std::string &path, bool sticky)
{
    picked = path;
    pickedSticky = sticky;
    stale = true;
}

void SymbolStore::forgetPicked()
{
    setPicked("", false);
}

void SymbolStore::setContent(const std::string &path)
{
    // A rebuild reloads the same path: a file picked for it still applies.
    if (!pickedSticky && path != content)
        picked.clear();
    content = path;
    stale = true;
}

bool SymbolStore::ensure()
{
    if (stale) {
        // The mark is cleared before loading, so a failed read is not retried on every call until
        // the next mark.
        stale = false;
        load();
    }
    return !symbols_.empty();
}

namespace {

// The first two bytes of the file, without reading the rest.
bool symReadMagic(const std::string &path, uint8_t magic[2])
{
    // c_str() would end the path at the NUL and open some other file.
    if (path.find('\0') != std::string::npos)
        return false;
    SDL_IOStream *io = SDL_IOFromFile(path.c_str(), "rb");
    if (!io)
        return false;
    const bool ok = SDL_ReadIO(io, magic, 2) == 2;
    SDL_CloseIO(io);
    return ok;
}

bool symExecutableMagic(const uint8_t magic[2])
{
    return (magic[0] == 0x01 && magic[1] == 0x50) || (magic[0] == 0x60 && magic[1] == 0x1B);
}

}  // namespace

void SymbolStore::load()
{
    source_.clear();
    sourceKind_ = Source::None;
    if (!picked.empty())
        return loadFile(picked, Source::Picked);
    if (content.empty()) {
        setSymbols({});
        status_ = "no content and no symbol file picked";
        return;
    }
    uint8_t magic[2] = {0, 0};
    if (symReadMagic(content, magic) && symExecutableMagic(magic))
        return loadFile(content, Source::Content);
    // For content game.j64, this tries game.cof and then game.COF in the content's folder.
    const std::string stem = pathStem(content);
    for (const char *ext : {".cof", ".COF"}) {
        const std::string beside = pathDir(content) + stem + ext;
        if (fileExists(beside))
            return loadFile(beside, Source::Beside);
    }
    setSymbols({});
    status_ = "no symbol file (" + symbolFileName(content) + " holds none and no " + stem + ".cof lies beside it)";
}

void SymbolStore::loadFile(const std::string &path, Source kind)
{
    source_ = path;
    sourceKind_ = kind;
    // The old table is dropped before any read, so each failure below leaves an empty table and
    // the status set here.
    setSymbols({});
    const std::string name = symbolFileName(path);
    status_ = "cannot read " + name;
    // Folders and other non-files are not read (fileExists also refuses a
    // path holding a NUL byte).
    if (!fileExists(path))
        return;
    SDL_IOStream *io = SDL_IOFromFile(path.c_str(), "rb");
    if (!io)
        return;
    const Sint64 size = SDL_GetIOSize(io);
    if (size < 0) {
        SDL_CloseIO(io);
        return;
    }
    if ((uint64_t)size > kMaxFileBytes) {
        SDL_CloseIO(io);
        status_ = name + " is over 64 MiB";
        return;
    }
    std::vector<uint8_t> bytes((size_t)size);
    // A zero-byte file skips the read and goes on to readSymbolFile, which reports it as not an
    // executable.
    const bool read = bytes.empty() || SDL_ReadIO(io, bytes.data(), bytes.size()) == bytes.size();
    SDL_CloseIO(io);
    if (!read)
        return;
    SymbolFileResult result = readSymbolFile(bytes.data(), bytes.size(), name);
    setSymbols(std::move(result.symbols));
    // The status is set after setSymbols, because setSymbols writes its own symbol count into it.
    status_ = result.status;
}

void SymbolStore::setSymbols(std::vector<Symbol> list)
{
    symbols_ = std::move(list);
    byAddress_.resize(symbols_.size());
    for (size_t i = 0; i < byAddress_.size(); ++i)
        byAddress_[i] = i;
    // A stable sort keeps table order among equal values, which nearest and at rely on.
    std::stable_sort(byAddress_.begin(), byAddress_.end(),
                     [this](size_t a, size_t b) { return symbols_[a].value < symbols_[b].value; });
    byName_.clear();
    byName_.reserve(symbols_.size());
    // emplace keeps an existing key, so when two symbols share a name, the first in table order is
    // the one found.
    for (size_t i = 0; i < symbols_.size(); ++i)
        byName_.emplace(symbols_[i].name, i);
    ++generation_;
    stale = false;
    char text[48];
    snprintf(text, sizeof text, "%zu symbols", symbols_.size());
    status_ = text;
}

namespace {

std::string trimmed(const std::string &text)
{
    size_t begin = 0, end = text.size();
    // The unsigned char cast keeps isspace defined for bytes above 0x7F. A text of only spaces
    // trims to empty.
    while (begin < end && std::isspace((unsigned char)text[begin]))
        ++begin;
    while (end > begin && std::isspace((unsigned char)text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A whole hex number, with an optional "$" or "0x" prefix.
bool parseHex(const std::string &text, uint32_t &value)
{
    std::string digits = text;
    if (!digits.empty() && digits[0] == '$')
        digits.erase(0, 1);
    else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.erase(0, 2);
    // At most 8 digits, so strtoul's result fits in 32 bits. "$" alone leaves no digits, and "0x"
    // alone keeps its non-hex 'x', so both fail.
    if (digits.empty() || digits.size() > 8)
        return false;
    for (char c : digits)
        if (!std::isxdigit((unsigned char)c))
            return false;
    value = (uint32_t)std::strtoul(digits.c_str(), nullptr, 16);
    return true;
}

}  // namespace

bool SymbolStore::find(const std::string &name, uint32_t &value) const
{
    const auto it = byName_.find(name);
    if (it == byName_.end())
        return false;
    value = symbols_[it->second].value;
    return true;
}

bool SymbolStore::resolve(const std::string &text, uint32_t &address) const
{
    const std::string clean = trimmed(text);
    if (clean.empty())
        return false;
    uint32_t value = 0;
    // The whole text is tried as a name first, so a symbol named like a hex number wins over the
    // number.
    if (find(clean, value)) {
        address = value & 0xFFFFFFu;
        return true;
    }
    const size_t plus = clean.find('+');
    if (plus != std::string::npos) {
        uint32_t offset = 0;
        // The text is split at the first '+': with main at $802000, "main + 10" gives $802010. A
        // text with a '+' that does not resolve fails without being read as hex.
        if (find(trimmed(clean.substr(0, plus)), value) && parseHex(trimmed(clean.substr(plus + 1)), offset)) {
            address = (value + offset) & 0xFFFFFFu;
            return true;
        }
        return false;
    }
    if (!parseHex(clean, value))
        return false;
    address = value & 0xFFFFFFu;
    return true;
}

bool SymbolStore::nearest(uint32_t address, uint32_t maxDistance, std::string &name, uint32_t &offset) const
{
    // Past the last symbol at or below the address, then downwards.
    auto it = std::upper_bound(byAddress_.begin(), byAddress_.end(), address,
                               [this](uint32_t a, size_t index) { return a < symbols_[index].value; });
    while (it != byAddress_.begin()) {
        --it;
        const uint32_t value = symbols_[*it].value;
        // value is at most the address, so the unsigned difference is the distance. Lower values
        // are only farther away, so the walk ends here.
        if (address - value > maxDistance)
            return false;
        if (symbols_[*it].absolute)
            continue;
        // The first in table order among the symbols of this value.
        auto first = it;
        // The walk goes back to the first symbol of the run of equal values, so the first
        // non-absolute one in table order is named rather than the last.
        while (first != byAddress_.begin() && symbols_[*(first - 1)].value == value)
            --first;
        for (auto candidate = first; candidate <= it; ++candidate)
            if (!symbols_[*candidate].absolute) {
                name = symbols_[*candidate].name;
                // For example, with main at $802000 and loop at $802040, address $802046 gives
                // loop with offset 6.
                offset = address - value;
                return true;
            }
    }
    return false;
}

std::string SymbolStore::describe(uint32_t address, uint32_t maxDistance) const
{
    std::string name;
    uint32_t offset = 0;
    if (!nearest(address, maxDistance, name, offset))
        return {};
    if (offset == 0)
        return name;
    char text[16];
    // The buffer holds the longest form, "+$FFFFFFFF". An offset of 0x46 gives name+$46.
    snprintf(text, sizeof text, "+$%X", offset);
    return name + text;
}

const Symbol *SymbolStore::at(uint32_t address) const
{
    // Because of the stable sort, lower_bound lands on the first symbol of the value in table
    // order, which may be an absolute one.
    auto it = std::lower_bound(byAddress_.begin(), byAddress_.end(), address,
                               [this](size_t index, uint32_t a) { return symbols_[index].value < a; });
    if (it == byAddress_.end() || symbols_[*it].value != address)
        return nullptr;
    return &symbols_[*it];
}

// A $-hex operand of a listing row names a symbol only when it is an
// address: an absolute operand ("$4000.w", "$802000.l"), a branch target
// ("bra $802010", "-> $F03010") or the target a PC-relative operand names in
// parentheses ("; ($802040)"). Immediates ("#$0"), displacements
// ("($10,A0)", "(-$4,PC)", "(r14+$1c)") and data words ("dc.w $4afc") are
// not. One pass over the row, tracking the parentheses.
std::string SymbolStore::annotate(const std::string &text) const
{
    if (symbols_.empty())
        return text;
    std::string out = text;
    // Rows starting with "dc." are still scanned, but they are never annotated.
    const bool data = text.compare(0, 3, "dc.") == 0;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c != '$')
            continue;
        size_t end = i + 1;
        uint32_t value = 0;
        for (int digit; end < text.size() && (digit = text::hexDigit(text[end])) >= 0; ++end)
            value = value << 4 | (uint32_t)digit;
        const char before = i > 0 ? text[i - 1] : ' ';
        // Inside parentheses, only a lone $-number such as "($802040)" counts. In "($10,A0)" the
        // number is followed by a comma, so it is skipped.
        const bool inParentheses = depth > 0 && !(before == '(' && end < text.size() && text[end] == ')');
        const bool address = !data && end - i - 1 >= 1 && end - i - 1 <= 8 && before != '#' && before != '-' &&
                             before != '+' && !inParentheses;
        // This skips the digits just read. Scanning text rather than out means the appended names
        // are never rescanned.
        i = end - 1;
        if (!address)
            continue;
        // An absolute short address is sign-extended onto the 24-bit bus.
        if (text.compare(end, 2, ".w") == 0 && value >= 0x8000 && value <= 0xFFFF)
            value |= 0xFF0000;
        if (const Symbol *symbol = at(value & 0xFFFFFF))
            out += "  ; " + symbol->name;
    }
    return out;
}

std::string SymbolStore::status() const
{
    return status_;
}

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
    // Bit 0 and the top byte must both be clear, so $802001 and $1000000 both fail.
    return (address & 0xFF000001u) == 0;
}

}  // namespace cx
