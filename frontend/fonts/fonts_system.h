// Installed font faces: the record of one face, the reader that fills it
// from a TrueType or OpenType file or collection (header, table directory,
// naming table and a few bytes of OS/2 and post; never glyph data), and the
// face id "path|face" under which a face is kept in the settings.
#pragma once

#include "fonts/fonts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace fonts {

struct SystemFont {
    std::string path;      // the font file, UTF-8
    int32_t face = 0;      // 0 for a single font, 0 to 63 in a collection
    std::string family;    // typographic family, else family
    std::string style;     // typographic subfamily, else subfamily; "" for Regular
    std::string fullName;  // full name, else "family style", else family
    uint32_t weight = 400; // 1 to 1000
    bool italic = false;   // italic or oblique
    bool mono = false;     // declares a fixed pitch

    std::string id() const;
};

// Reads face `face` of the file into out; false (out untouched) for a file or
// face it cannot use. faceCount, when given, receives the file's number of
// faces as soon as that is known, also when the face is then refused.
bool readFaceInfo(const std::string &path, int face, SystemFont &out, int *faceCount);

// "path|face"; a negative face is written as 0.
std::string makeFontId(const std::string &path, int face);
// Splits an id at its last "|" into a non-empty path and a face 0 to 1023;
// false (file untouched) for anything else.
bool parseFontId(const std::string &id, FontFile &file);
// The record the id names, or null.
const SystemFont *findSystemFont(const std::vector<SystemFont> &fonts, const std::string &id);

// The order of the installed-font list: family ignoring ASCII case, upright
// before italic, lighter before heavier, then full name ignoring case.
bool systemFontBefore(const SystemFont &a, const SystemFont &b);

}  // namespace fonts
}  // namespace cx
