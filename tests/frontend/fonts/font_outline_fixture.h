// Small synthetic fonts with real outlines for the validation and coverage
// tests: a TrueType face (cmap, glyf, head, hhea, hmtx, loca, maxp, name)
// whose glyphs are triangles, and the same as a CFF face. Tests take the
// table list apart to make the damaged variants.
#pragma once

#include "tests/frontend/fonts/font_fixture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fontfix {

// One closed triangle as a simple glyph: one contour of three on-curve
// points with 16-bit coordinate deltas.
inline std::string TriangleGlyph()
{
    std::string g;
    Put16(g, 1); // contours
    Put16(g, 0), Put16(g, 0), Put16(g, 100), Put16(g, 100); // bounds
    Put16(g, 2); // last point of the contour
    Put16(g, 0); // no instructions
    g += std::string(3, '\x01'); // on-curve, 16-bit deltas
    Put16(g, 0), Put16(g, 100), Put16(g, 0xFFCE); // x: 0, +100, -50
    Put16(g, 0), Put16(g, 0), Put16(g, 100); // y: 0, 0, +100
    return g;
}

// A simple glyph of two one-point contours, the last one off-curve: the
// library would look at a point after the last one.
inline std::string LoneOffCurveGlyph()
{
    std::string g;
    Put16(g, 2);
    Put16(g, 0), Put16(g, 0), Put16(g, 100), Put16(g, 100);
    Put16(g, 0); // contour 1: point 0
    Put16(g, 1); // contour 2: point 1
    Put16(g, 0);
    g += '\x01'; // on-curve
    g += '\x00'; // off-curve
    Put16(g, 0), Put16(g, 10);
    Put16(g, 0), Put16(g, 10);
    return g;
}

// A composite glyph of the given components, each placed with byte offsets.
inline std::string CompositeGlyph(const std::vector<uint16_t> &components)
{
    std::string g;
    Put16(g, 0xFFFF); // -1 contours: composite
    Put16(g, 0), Put16(g, 0), Put16(g, 100), Put16(g, 100);
    for (size_t i = 0; i < components.size(); i++) {
        const bool more = i + 1 < components.size();
        Put16(g, 0x0002 | (more ? 0x0020 : 0)); // x/y values, byte arguments
        Put16(g, components[i]);
        g += '\0';
        g += '\0';
    }
    return g;
}

// cmap with one Windows Unicode subtable: format 4 (one segment per code
// point, then the closing 0xFFFF segment) or format 12 (one group each).
// Code point i maps to glyph i + 1.
inline std::string CmapTable(const std::vector<uint32_t> &unsorted, bool format12 = false)
{
    // (code point, glyph) in code point order, as both formats need.
    std::vector<std::pair<uint32_t, uint32_t>> map;
    for (size_t i = 0; i < unsorted.size(); i++)
        map.push_back({unsorted[i], (uint32_t)i + 1});
    std::sort(map.begin(), map.end());
    std::string sub;
    if (format12) {
        Put16(sub, 12);
        Put16(sub, 0);
        Put32(sub, 16 + 12 * (uint32_t)map.size());
        Put32(sub, 0);
        Put32(sub, (uint32_t)map.size());
        for (const auto &m : map) {
            Put32(sub, m.first);
            Put32(sub, m.first);
            Put32(sub, m.second);
        }
    } else {
        const uint32_t segs = (uint32_t)map.size() + 1;
        uint32_t power = 1, log = 0;
        while (power * 2 <= segs)
            power *= 2, log++;
        Put16(sub, 4);
        Put16(sub, 16 + 8 * segs);
        Put16(sub, 0);
        Put16(sub, 2 * segs);
        Put16(sub, 2 * power);
        Put16(sub, log);
        Put16(sub, 2 * segs - 2 * power);
        for (const auto &m : map)
            Put16(sub, m.first);
        Put16(sub, 0xFFFF);
        Put16(sub, 0); // reserved
        for (const auto &m : map)
            Put16(sub, m.first);
        Put16(sub, 0xFFFF);
        for (const auto &m : map)
            Put16(sub, (m.second - m.first) & 0xFFFF);
        Put16(sub, 1);
        for (uint32_t i = 0; i < segs; i++)
            Put16(sub, 0);
    }
    std::string t;
    Put16(t, 0);
    Put16(t, 1);
    Put16(t, 3);
    Put16(t, format12 ? 10 : 1);
    Put32(t, 12);
    return t + sub;
}

inline std::string HeadTable()
{
    std::string t(54, '\0');
    Set32(t, 0, 0x00010000);
    Set32(t, 12, 0x5F0F3CF5);
    Set16(t, 18, 1000); // units per em
    Set16(t, 50, 1);    // long loca offsets
    return t;
}

inline std::string HheaTable(uint32_t glyphs)
{
    std::string t(36, '\0');
    Set32(t, 0, 0x00010000);
    Set16(t, 4, 800);
    Set16(t, 6, 0xFF38);
    Set16(t, 34, glyphs);
    return t;
}

inline std::string MaxpTable(uint32_t glyphs)
{
    std::string t;
    Put32(t, 0x00005000);
    Put16(t, glyphs);
    return t;
}

// The TrueType tables of a face mapping each code point to its own glyph:
// a triangle, or the given glyph data (an empty text is an empty glyph).
inline std::vector<Table> OutlineTables(const std::vector<uint32_t> &codepoints,
                                        const std::vector<std::string> &glyphData = {}, bool format12 = false)
{
    const uint32_t glyphs = (uint32_t)codepoints.size() + 1;
    std::string glyf, loca;
    Put32(loca, 0); // .notdef: empty
    for (size_t i = 0; i < codepoints.size(); i++) {
        Put32(loca, (uint32_t)glyf.size());
        glyf += i < glyphData.size() ? glyphData[i] : TriangleGlyph();
        while (glyf.size() % 4)
            glyf += '\0';
    }
    Put32(loca, (uint32_t)glyf.size());
    std::string hmtx;
    for (uint32_t i = 0; i < glyphs; i++)
        Put16(hmtx, 500), Put16(hmtx, 0);
    return {
        {"cmap", CmapTable(codepoints, format12)},
        {"glyf", glyf},
        {"head", HeadTable()},
        {"hhea", HheaTable(glyphs)},
        {"hmtx", hmtx},
        {"loca", loca},
        {"maxp", MaxpTable(glyphs)},
        {"name", NameTable({WinName(1, "Outline Test"), WinName(2, "Regular")})},
    };
}

// A font with the Latin letters A and e and the given extra code points.
inline std::string LatinFont(const std::vector<uint32_t> &extra = {})
{
    std::vector<uint32_t> cps = {'A', 'e'};
    cps.insert(cps.end(), extra.begin(), extra.end());
    return SingleFont(OutlineTables(cps));
}

// The table with the tag, for tests that damage it.
inline Table *FindTable(std::vector<Table> &tables, const std::string &tag)
{
    for (Table &t : tables)
        if (t.tag == tag)
            return &t;
    return nullptr;
}

inline void DropTable(std::vector<Table> &tables, const std::string &tag)
{
    for (size_t i = 0; i < tables.size(); i++)
        if (tables[i].tag == tag) {
            tables.erase(tables.begin() + (long)i);
            return;
        }
}

// A CFF table in small pieces: header, name, top dict, strings, global
// subroutines and charstrings (glyph 0 empty, then one triangle per glyph).
// `charStringsAt` overrides the charstrings offset the top dict gives.
inline std::string CffTable(uint32_t glyphs, int64_t charStringsAt = -1)
{
    std::string t = std::string("\x01\x00\x04\x01", 4);
    // Name index: one name "X".
    Put16(t, 1);
    t += '\x01', t += '\x01', t += '\x02', t += 'X';
    // Top dict index: one dict, the charstrings offset as a 5-byte integer.
    const uint32_t headerAndNames = 4 + 6;
    const uint32_t topIndex = 2 + 1 + 2 + 6;
    const uint32_t charStrings = headerAndNames + topIndex + 2 + 2;
    Put16(t, 1);
    t += '\x01', t += '\x01', t += '\x07';
    t += '\x1d';
    Put32(t, charStringsAt >= 0 ? (uint32_t)charStringsAt : charStrings);
    t += '\x11';
    Put16(t, 0); // strings
    Put16(t, 0); // global subroutines
    // Charstrings: .notdef "endchar", then "0 0 rmoveto 100 0 rlineto -50 100 rlineto endchar".
    const std::string triangle = "\x8b\x8b\x15\xef\x8b\x05\x59\xef\x05\x0e";
    Put16(t, glyphs);
    t += '\x02'; // 2-byte offsets
    uint32_t offset = 1;
    Put16(t, offset);
    offset += 1;
    Put16(t, offset);
    for (uint32_t i = 1; i < glyphs; i++) {
        offset += (uint32_t)triangle.size();
        Put16(t, offset);
    }
    t += '\x0e';
    for (uint32_t i = 1; i < glyphs; i++)
        t += triangle;
    return t;
}

// A CFF dict operand as a 5-byte integer, so offsets can be laid out
// before they are known.
inline void CffInt(std::string &out, uint32_t v)
{
    out += '\x1d';
    Put32(out, v);
}

// A CFF index of the given entries with 2-byte offsets.
inline std::string CffIndex(const std::vector<std::string> &entries)
{
    std::string t;
    Put16(t, (uint32_t)entries.size());
    if (entries.empty())
        return t;
    t += '\x02';
    uint32_t offset = 1;
    Put16(t, offset);
    for (const std::string &e : entries)
        Put16(t, offset += (uint32_t)e.size());
    for (const std::string &e : entries)
        t += e;
    return t;
}

// A CID-keyed CFF table: one font dict whose private dict holds one local
// subroutine ("100 0 rlineto return"), an FD select table of format 3, and
// triangles drawn through that subroutine. `fdSelectAt` overrides where the
// top dict says the FD select table is.
inline std::string CidCffTable(uint32_t glyphs, int64_t fdSelectAt = -1)
{
    const std::string head = std::string("\x01\x00\x04\x01", 4) + CffIndex({"X"});
    // Top dict: charstrings (17), FD array (12 36), FD select (12 37).
    const size_t topDictSize = 5 + 1 + 5 + 2 + 5 + 2;
    const uint32_t charStringsAt = (uint32_t)(head.size() + 2 + 1 + 4 + topDictSize + 2 + 2);
    // "0 0 rmoveto", subroutine 0 (pushed as -107), "-50 100 rlineto endchar".
    const std::string triangle = "\x8b\x8b\x15\x20\x0a\x59\xef\x05\x0e";
    std::vector<std::string> charStrings = {"\x0e"};
    for (uint32_t i = 1; i < glyphs; i++)
        charStrings.push_back(triangle);
    const std::string charStringIndex = CffIndex(charStrings);
    const uint32_t selectAt = charStringsAt + (uint32_t)charStringIndex.size();
    std::string select = "\x03";
    Put16(select, 1);
    Put16(select, 0);
    select += '\0';
    Put16(select, glyphs);
    const uint32_t arrayAt = selectAt + (uint32_t)select.size();
    const size_t fontDictSize = 5 + 5 + 1;
    const uint32_t privateAt = arrayAt + (uint32_t)(2 + 1 + 4 + fontDictSize);
    std::string privateDict;
    CffInt(privateDict, 6); // the subroutines follow the 6-byte dict
    privateDict += '\x13';
    std::string fontDict;
    CffInt(fontDict, (uint32_t)privateDict.size());
    CffInt(fontDict, privateAt);
    fontDict += '\x12';
    std::string topDict;
    CffInt(topDict, charStringsAt);
    topDict += '\x11';
    CffInt(topDict, arrayAt);
    topDict += "\x0c\x24";
    CffInt(topDict, fdSelectAt >= 0 ? (uint32_t)fdSelectAt : selectAt);
    topDict += "\x0c\x25";
    return head + CffIndex({topDict}) + CffIndex({}) + CffIndex({}) + charStringIndex + select +
           CffIndex({fontDict}) + privateDict + CffIndex({"\xef\x8b\x05\x0b"});
}

// The tables of a CFF face for the code points (no glyf and loca), with the
// given CFF table or a plain one.
inline std::vector<Table> CffTables(const std::vector<uint32_t> &codepoints, int64_t charStringsAt = -1,
                                    const std::string &cff = {})
{
    const uint32_t glyphs = (uint32_t)codepoints.size() + 1;
    std::string hmtx;
    for (uint32_t i = 0; i < glyphs; i++)
        Put16(hmtx, 500), Put16(hmtx, 0);
    return {
        {"CFF ", cff.empty() ? CffTable(glyphs, charStringsAt) : cff},
        {"cmap", CmapTable(codepoints)},
        {"head", HeadTable()},
        {"hhea", HheaTable(glyphs)},
        {"hmtx", hmtx},
        {"maxp", MaxpTable(glyphs)},
        {"name", NameTable({WinName(1, "Cff Test"), WinName(2, "Regular")})},
    };
}

// A single font of the tables with the "OTTO" signature of a CFF font.
inline std::string SingleCffFont(std::vector<Table> tables)
{
    const size_t bare = Sfnt(tables).size() + 16;
    tables.push_back({"zpad", std::string(bare < 300 ? 300 - bare : 4, '\0')});
    return Sfnt(tables, 0, 0x4F54544F);
}

}  // namespace fontfix
