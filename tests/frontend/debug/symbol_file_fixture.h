// COFF and DRI executables written byte by byte for the symbol reader's
// tests, its fuzz seeds and its benchmark: headers the core can load (text
// at the address given, entry at its start), then the symbol table and, for
// COFF, the string table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace symfix {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes &b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)(v >> 8);
    b[at + 1] = (uint8_t)v;
}

inline void put32(Bytes &b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)(v >> 24);
    b[at + 1] = (uint8_t)(v >> 16);
    b[at + 2] = (uint8_t)(v >> 8);
    b[at + 3] = (uint8_t)v;
}

inline void append32(Bytes &b, uint32_t v)
{
    b.resize(b.size() + 4);
    put32(b, b.size() - 4, v);
}

// nop, then loop: bra.s loop.
inline Bytes loopProgram()
{
    return {0x4E, 0x71, 0x60, 0xFE};
}

// One COFF symbol entry; names over 8 characters go to the string table,
// unless stringOffset names an offset of its own. aux zeroed auxiliary
// entries follow it.
struct CoffEntry {
    std::string name;
    uint32_t value = 0;
    int16_t section = 1; // 1 .text, 0 undefined, -1 absolute, -2 debugging
    uint8_t storage = 2; // 2 external, 3 static, 6 label, 103 file name
    uint8_t aux = 0;
    int64_t stringOffset = -1;
};

// A COFF executable: a 20-byte file header, the 28-byte optional header and
// three section headers (text at 0xA8), the text, the symbol table and the
// string table (dropped with strings false). count overrides the entry
// count of the header when not 0.
inline Bytes coffFile(const Bytes &text, uint32_t textStart, const std::vector<CoffEntry> &entries,
                      bool strings = true, uint32_t count = 0)
{
    Bytes b(0xA8, 0);
    put16(b, 0, 0x0150);
    put16(b, 2, 3);
    put16(b, 16, 28);
    put16(b, 18, 0x0107);
    put16(b, 20, 0x0107);
    put32(b, 24, (uint32_t)text.size());
    put32(b, 36, textStart);
    put32(b, 40, textStart);
    put32(b, 44, textStart + (uint32_t)text.size());
    const char *sections[3] = {".text", ".data", ".bss"};
    for (int i = 0; i < 3; ++i) {
        const size_t at = 48 + 40 * (size_t)i;
        for (size_t c = 0; sections[i][c]; ++c)
            b[at + c] = (uint8_t)sections[i][c];
        put32(b, at + 8, textStart + (i ? (uint32_t)text.size() : 0));
        put32(b, at + 12, textStart + (i ? (uint32_t)text.size() : 0));
        put32(b, at + 16, i ? 0 : (uint32_t)text.size());
        put32(b, at + 20, i ? 0 : 0xA8);
    }
    b.insert(b.end(), text.begin(), text.end());
    put32(b, 8, (uint32_t)b.size());

    Bytes table;
    Bytes names = {0, 0, 0, 0};
    uint32_t written = 0;
    for (const CoffEntry &e : entries) {
        Bytes entry(18, 0);
        if (e.stringOffset >= 0) {
            put32(entry, 4, (uint32_t)e.stringOffset);
        } else if (e.name.size() > 8) {
            put32(entry, 4, (uint32_t)names.size());
            names.insert(names.end(), e.name.begin(), e.name.end());
            names.push_back(0);
        } else {
            for (size_t c = 0; c < e.name.size(); ++c)
                entry[c] = (uint8_t)e.name[c];
        }
        put32(entry, 8, e.value);
        put16(entry, 12, (uint16_t)e.section);
        entry[16] = e.storage;
        entry[17] = e.aux;
        table.insert(table.end(), entry.begin(), entry.end());
        table.resize(table.size() + 18 * (size_t)e.aux, 0);
        written += 1 + e.aux;
    }
    put32(b, 12, count ? count : written);
    b.insert(b.end(), table.begin(), table.end());
    if (strings) {
        put32(names, 0, (uint32_t)names.size());
        b.insert(b.end(), names.begin(), names.end());
    }
    return b;
}

// DRI symbol types.
const uint16_t kDriDefined = 0x8000, kDriEquated = 0x4000, kDriGlobal = 0x2000, kDriRegister = 0x1000,
               kDriExternal = 0x0800, kDriData = 0x0400, kDriText = 0x0200, kDriBss = 0x0100, kDriLong = 0x0048;

// One DRI entry; a name over 8 characters takes the next entry for its
// characters 9 to 22 and the flag that says so.
struct DriEntry {
    std::string name;
    uint16_t type = kDriDefined | kDriText | kDriGlobal;
    uint32_t value = 0;
};

inline Bytes driEntries(const std::vector<DriEntry> &entries)
{
    Bytes table;
    for (const DriEntry &e : entries) {
        Bytes entry(14, 0);
        for (size_t c = 0; c < e.name.size() && c < 8; ++c)
            entry[c] = (uint8_t)e.name[c];
        const bool longName = e.name.size() > 8;
        put16(entry, 8, e.type | (longName ? kDriLong : 0));
        put32(entry, 10, e.value);
        table.insert(table.end(), entry.begin(), entry.end());
        if (longName) {
            Bytes more(14, 0);
            for (size_t c = 8; c < e.name.size() && c < 22; ++c)
                more[c - 8] = (uint8_t)e.name[c];
            table.insert(table.end(), more.begin(), more.end());
        }
    }
    return table;
}

// A DRI executable: the 36-byte header, text and data, then the table
// bytes; tableSize overrides the header's symbol table size when not 0.
inline Bytes driFile(const Bytes &text, uint32_t textAddress, const Bytes &table, uint32_t tableSize = 0)
{
    Bytes b(36, 0);
    put16(b, 0, 0x601B);
    put32(b, 2, (uint32_t)text.size());
    put32(b, 14, tableSize ? tableSize : (uint32_t)table.size());
    put32(b, 22, textAddress);
    put16(b, 26, 0xFFFF);
    put32(b, 28, textAddress + (uint32_t)text.size());
    put32(b, 32, textAddress + (uint32_t)text.size());
    b.insert(b.end(), text.begin(), text.end());
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

// The two-symbol program of the debugger's tests: "start" at $4000 and
// "loop" at $4002.
inline Bytes loopCoff()
{
    return coffFile(loopProgram(), 0x4000, {{"start", 0x4000}, {"loop", 0x4002}});
}

inline Bytes loopAbs()
{
    return driFile(loopProgram(), 0x4000, driEntries({{"start", kDriDefined | kDriText | kDriGlobal, 0x4000},
                                                      {"loop", kDriDefined | kDriText | kDriGlobal, 0x4002}}));
}

}  // namespace symfix
