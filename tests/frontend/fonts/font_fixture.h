// Tiny synthetic font files for the face reader: an offset table, a table
// directory and the tables the reader looks at (name, OS/2, post), plus
// placeholder cmap/glyf/loca/CFF tables (the reader never reads glyphs).
// Also where the installed DejaVu fonts are, for the tests that read one.
#pragma once

#include "fonts/fonts.h"
#include "host/paths.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fontfix {

inline void Put16(std::string &out, uint32_t v)
{
    out += (char)(v >> 8 & 0xFF);
    out += (char)(v & 0xFF);
}

inline void Put32(std::string &out, uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

inline void Set16(std::string &data, size_t at, uint32_t v)
{
    data[at] = (char)(v >> 8 & 0xFF);
    data[at + 1] = (char)(v & 0xFF);
}

inline void Set32(std::string &data, size_t at, uint32_t v)
{
    Set16(data, at, v >> 16);
    Set16(data, at + 2, v & 0xFFFF);
}

// ASCII text as UTF-16BE code units.
inline std::string Utf16(const std::string &ascii)
{
    std::string out;
    for (unsigned char c : ascii)
        Put16(out, c);
    return out;
}

struct NameRecord {
    uint16_t platform;
    uint16_t encoding;
    uint16_t language;
    uint16_t nameId;
    std::string bytes; // already encoded
};

// Windows, Unicode BMP, US English.
inline NameRecord WinName(uint16_t nameId, const std::string &ascii)
{
    return {3, 1, 0x0409, nameId, Utf16(ascii)};
}

// Macintosh, Roman, English.
inline NameRecord MacName(uint16_t nameId, const std::string &bytes)
{
    return {1, 0, 0, nameId, bytes};
}

inline std::string NameTable(const std::vector<NameRecord> &records)
{
    std::string head, storage;
    Put16(head, 0);
    Put16(head, (uint32_t)records.size());
    Put16(head, (uint32_t)(6 + 12 * records.size()));
    for (const NameRecord &r : records) {
        Put16(head, r.platform);
        Put16(head, r.encoding);
        Put16(head, r.language);
        Put16(head, r.nameId);
        Put16(head, (uint32_t)r.bytes.size());
        Put16(head, (uint32_t)storage.size());
        storage += r.bytes;
    }
    return head + storage;
}

// An OS/2 table of the given length with the weight class at byte 4 and the
// selection flags at byte 62 (when the table reaches that far).
inline std::string Os2Table(uint32_t weight, uint32_t selection, size_t length = 96)
{
    std::string t(std::max<size_t>(length, 64), '\0');
    Set16(t, 4, weight);
    Set16(t, 62, selection);
    t.resize(length);
    return t;
}

inline std::string PostTable(bool fixedPitch)
{
    std::string t(32, '\0');
    Set32(t, 0, 0x00030000);
    Set32(t, 12, fixedPitch ? 1 : 0);
    return t;
}

struct Table {
    std::string tag;
    std::string data;
};

// name, cmap, glyf, loca, OS/2 and post of a face with the given names.
inline std::vector<Table> FaceTables(const std::vector<NameRecord> &names, uint32_t weight = 400,
                                     uint32_t selection = 0, bool fixedPitch = false)
{
    return {
        {"cmap", std::string(8, '\0')},
        {"glyf", std::string(4, '\0')},
        {"loca", std::string(4, '\0')},
        {"name", NameTable(names)},
        {"OS/2", Os2Table(weight, selection)},
        {"post", PostTable(fixedPitch)},
    };
}

inline std::vector<Table> FamilyTables(const std::string &family, const std::string &style = "Regular")
{
    return FaceTables({WinName(1, family), WinName(2, style)});
}

// One face's offset table, directory and table data, to sit at `base` in
// its file (table offsets count from the start of the file).
inline std::string Sfnt(const std::vector<Table> &tables, uint32_t base = 0, uint32_t version = 0x00010000)
{
    std::string head;
    Put32(head, version);
    Put16(head, (uint32_t)tables.size());
    Put16(head, 0);
    Put16(head, 0);
    Put16(head, 0);
    uint32_t offset = base + 12 + 16 * (uint32_t)tables.size();
    std::string data;
    for (const Table &t : tables) {
        head += t.tag.substr(0, 4);
        Put32(head, 0);
        Put32(head, offset);
        Put32(head, (uint32_t)t.data.size());
        data += t.data;
        offset += (uint32_t)t.data.size();
    }
    return head + data;
}

// A single font file of at least 256 bytes: a filler table at the end makes
// up the size, so every byte belongs to a table and any shorter copy leaves
// some table outside the file.
inline std::string SingleFont(std::vector<Table> tables)
{
    const size_t bare = Sfnt(tables).size() + 16;
    tables.push_back({"zpad", std::string(bare < 300 ? 300 - bare : 4, '\0')});
    return Sfnt(tables);
}

// A collection of the given faces.
inline std::string Collection(const std::vector<std::vector<Table>> &faces)
{
    std::string head = "ttcf";
    Put32(head, 0x00010000);
    Put32(head, (uint32_t)faces.size());
    uint32_t offset = 12 + 4 * (uint32_t)faces.size();
    std::string body;
    for (const std::vector<Table> &face : faces) {
        Put32(head, offset);
        const std::string sfnt = Sfnt(face, offset);
        body += sfnt;
        offset += (uint32_t)sfnt.size();
    }
    std::string file = head + body;
    if (file.size() < 300)
        file.resize(300, '\0');
    return file;
}

// The first existing copy of an installed font file among the folders the
// Linux candidate lists search; empty when it is not installed.
inline std::string InstalledFont(cx::fonts::Role role, const std::string &name)
{
    cx::fonts::Probe probe; // no matcher: only the fixed folders
    for (const cx::fonts::FontFile &file : cx::fonts::candidates(role, cx::fonts::Os::Linux, probe))
        if (cx::pathStem(file.path) + ".ttf" == name && cx::fileExists(file.path))
            return file.path;
    return {};
}

}  // namespace fontfix
