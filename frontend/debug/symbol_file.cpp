// Every offset and count read from the file is checked in 64-bit arithmetic
// against the file's size before it is used, and nothing is reserved for
// more entries than the file's bytes can hold.
#include "debug/symbol_file.h"

#include "host/text_util.h"

#include <algorithm>
#include <cinttypes>

namespace cx {

namespace {

const size_t kSymCoffHeader = 20;
const size_t kSymCoffEntry = 18;
const size_t kSymDriHeader = 36;
const size_t kSymDriEntry = 14;
// Longer names are taken for damage: no 68000 toolchain writes them, and a
// cap keeps many entries naming one huge string from multiplying it.
const size_t kSymMaxName = 512;

uint32_t symBe16(const uint8_t *p)
{
    return (uint32_t)p[0] << 8 | p[1];
}

uint32_t symBe32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Up to max characters, ending at the first NUL.
std::string symFixedName(const uint8_t *p, size_t max)
{
    size_t n = 0;
    while (n < max && p[n])
        ++n;
    return std::string(reinterpret_cast<const char *>(p), n);
}

bool symPrintableName(const std::string &name)
{
    if (name.empty() || name.size() > kSymMaxName)
        return false;
    for (char c : name)
        if ((unsigned char)c < 0x20 || (unsigned char)c > 0x7E)
            return false;
    return true;
}

void symNotExecutable(SymbolFileResult &r, const std::string &name)
{
    r.status = name + " is not a COFF (.cof) or DRI (.abs) executable";
}

void symNoTable(SymbolFileResult &r, const std::string &name)
{
    r.status = name + " has no symbol table";
}

void symStripped(SymbolFileResult &r, const std::string &name)
{
    r.status = name + " has no symbol table (built without symbols)";
}

void symTableOutside(SymbolFileResult &r, const std::string &name, uint32_t entries, uint64_t offset, size_t size)
{
    r.entriesNamed = entries;
    r.status = text::printed("%s names %u symbol entries at offset %" PRIu64 " but holds only %zu bytes",
                             name.c_str(), (unsigned)entries, offset, size);
}

void symFinish(SymbolFileResult &r, const std::string &name)
{
    r.ok = true;
    r.status = text::printed("%zu symbols from %s", r.symbols.size(), name.c_str());
    if (r.damaged)
        r.status += text::printed("; %zu damaged entries skipped", r.damaged);
    if (r.cutShort)
        r.status += text::printed("; table cut short after %zu of %u entries", r.entriesRead, (unsigned)r.entriesNamed);
}

// A name in the string table [table, table + length); offsets below 4 are
// the table's own size field.
bool symStringTableName(const uint8_t *table, uint64_t length, uint32_t offset, std::string &name)
{
    if (offset < 4 || offset >= length)
        return false;
    const uint64_t end = std::min<uint64_t>(length, (uint64_t)offset + kSymMaxName + 1);
    for (uint64_t at = offset; at < end; ++at)
        if (table[at] == 0) {
            name.assign(reinterpret_cast<const char *>(table + offset), (size_t)(at - offset));
            return true;
        }
    return false;
}

void symReadCoff(const uint8_t *bytes, size_t size, const std::string &name, SymbolFileResult &r)
{
    r.format = SymbolFileResult::Coff;
    if (size < kSymCoffHeader)
        return symNotExecutable(r, name);
    const uint32_t start = symBe32(bytes + 8);
    const uint32_t count = symBe32(bytes + 12);
    if (start == 0 || count == 0)
        return symNoTable(r, name);
    // Linkers that strip a program leave the pointer at the end of the
    // file and the count as it was: nothing follows, so there is no table.
    if (start == size)
        return symStripped(r, name);
    const uint64_t fit = start <= size ? (size - (uint64_t)start) / kSymCoffEntry : 0;
    if (fit == 0)
        return symTableOutside(r, name, count, start, size);
    const size_t whole = (size_t)std::min<uint64_t>(count, fit);
    r.entriesNamed = count;
    r.entriesRead = whole;
    r.cutShort = whole < count;

    // The string table follows the last entry: its size (these four bytes
    // included), then the names. A table longer than the file keeps what
    // the file holds.
    const uint8_t *strings = nullptr;
    uint64_t stringsLength = 0;
    const uint64_t stringsAt = (uint64_t)start + (uint64_t)count * kSymCoffEntry;
    if (!r.cutShort && stringsAt + 4 <= size) {
        strings = bytes + stringsAt;
        stringsLength = std::min<uint64_t>(symBe32(strings), size - stringsAt);
    }

    r.symbols.reserve(std::min<size_t>(whole, 4096));
    for (size_t i = 0; i < whole;) {
        const uint8_t *e = bytes + start + (uint64_t)i * kSymCoffEntry;
        const int16_t section = (int16_t)symBe16(e + 12);
        const uint8_t storage = e[16];
        const uint8_t aux = e[17];
        i += 1 + (size_t)aux;
        // Static entries with auxiliary entries are section names (".text").
        const bool kept = (storage == 2 || storage == 3 || storage == 6) && (section >= 1 || section == -1) &&
                          !(storage == 3 && aux > 0);
        if (!kept)
            continue;
        std::string symbolName;
        bool readable = true;
        if (symBe32(e) == 0)
            readable = strings && symStringTableName(strings, stringsLength, symBe32(e + 4), symbolName);
        else
            symbolName = symFixedName(e, 8);
        if (!readable || !symPrintableName(symbolName)) {
            ++r.damaged;
            continue;
        }
        r.symbols.push_back(Symbol{std::move(symbolName), symBe32(e + 8), section == -1});
    }
    symFinish(r, name);
}

void symReadDri(const uint8_t *bytes, size_t size, const std::string &name, SymbolFileResult &r)
{
    r.format = SymbolFileResult::Dri;
    if (size < kSymDriHeader)
        return symNotExecutable(r, name);
    const uint64_t text = symBe32(bytes + 2), data = symBe32(bytes + 6);
    const uint32_t tableSize = symBe32(bytes + 14);
    if (tableSize == 0)
        return symNoTable(r, name);
    const uint64_t start = kSymDriHeader + text + data;
    // A partial entry at the table's end counts as one entry, a damaged one.
    const uint32_t named = (uint32_t)(((uint64_t)tableSize + kSymDriEntry - 1) / kSymDriEntry);
    const uint32_t complete = tableSize / kSymDriEntry;
    const uint64_t fit = start <= size ? (size - start) / kSymDriEntry : 0;
    if (fit == 0 && complete > 0)
        return symTableOutside(r, name, named, start, size);
    const size_t whole = (size_t)std::min<uint64_t>(complete, fit);
    r.entriesNamed = named;
    r.entriesRead = whole;
    r.cutShort = whole < complete;
    if (!r.cutShort && complete < named)
        ++r.damaged;

    r.symbols.reserve(std::min<size_t>(whole, 4096));
    for (size_t i = 0; i < whole;) {
        const uint8_t *e = bytes + start + (uint64_t)i * kSymDriEntry;
        const uint32_t type = symBe16(e + 8);
        const bool kept = (type & 0x8000) && !(type & 0x0800) && !(type & 0x1000);
        std::string symbolName = symFixedName(e, 8);
        bool readable = true;
        ++i;
        if ((type & 0x0048) == 0x0048) {
            // Characters 9 to 22 are the next entry's 14 bytes.
            if (i < whole) {
                if (symbolName.size() == 8)
                    symbolName += symFixedName(bytes + start + (uint64_t)i * kSymDriEntry, kSymDriEntry);
                ++i;
            } else {
                readable = false;
            }
        }
        if (!kept)
            continue;
        if (!readable || !symPrintableName(symbolName)) {
            ++r.damaged;
            continue;
        }
        r.symbols.push_back(Symbol{std::move(symbolName), symBe32(e + 10), (type & 0x0700) == 0});
    }
    symFinish(r, name);
}

}  // namespace

std::string symbolFileName(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

SymbolFileResult readSymbolFile(const uint8_t *bytes, size_t size, const std::string &name)
{
    SymbolFileResult r;
    const std::string shown = symbolFileName(name);
    if (!bytes)
        size = 0;
    if (size >= 2 && bytes[0] == 0x01 && bytes[1] == 0x50)
        symReadCoff(bytes, size, shown, r);
    else if (size >= 2 && bytes[0] == 0x60 && bytes[1] == 0x1B)
        symReadDri(bytes, size, shown, r);
    else
        symNotExecutable(r, shown);
    return r;
}

}  // namespace cx
