/*
 * Checks a font's bytes before the app uses them. readFontFile does the file-system checks, then
 * validateFontData checks the header, the table directory, the outline tables and two Latin
 * glyphs; each failure leaves one fixed message in error. importCustomFont runs both on a single
 * read and writes the checked bytes under a name from safeFileName. The coverage helpers open the
 * same face and report which code points have no glyph.
 */
#include "fonts/fonts.h"

#include "fonts/fonts_truetype.h"
#include "host/paths.h"

#include <SDL3/SDL_filesystem.h>

#include <cstring>

namespace cx {
namespace fonts {

namespace {

// Below this size, validation and coverage refuse the data outright.
constexpr size_t kMinFontBytes = 256;
// Names are cut to this many bytes; a cut that loses the extension gets ".ttf" added again on
// import.
constexpr size_t kMaxStoredName = 120;

const char *const kNoFile = "No file chosen.";
const char *const kNoSuchFile = "That file does not exist.";
const char *const kTooLarge = "The file is larger than 48 MB.";
const char *const kUnreadable = "The file cannot be read.";
const char *const kTooSmall = "The file is too small to be a font.";
const char *const kWebFont = "Web fonts (.woff / .woff2) are not supported; use a .ttf or .otf file.";
const char *const kNoSuchFace = "That font collection does not have such a face.";
const char *const kNotAFont = "This is not a TrueType / OpenType font file.";
const char *const kTruncated = "The font file is truncated.";
const char *const kDamaged = "The font file is damaged.";
const char *const kTruncatedOrDamaged = "The font file is truncated or damaged.";
const char *const kNoUsableOutlines = "The font has no usable outlines (a bitmap or colour-only font?).";
const char *const kUnsupported = "The font file is damaged or uses an unsupported format.";
const char *const kNoLatin = "The font has no Latin letters, so the interface could not be drawn with it.";
const char *const kNoOutlines = "The font has no outlines (a bitmap font?).";
const char *const kCopyFailed = "Could not copy the font into the app's data folder.";

// The checks on a file before its bytes: a regular file, at most 48 MB,
// read whole. The size comes from the file system, so an oversized file is
// never loaded.
bool readFontFile(const std::string &path, std::vector<uint8_t> &bytes, std::string &error)
{
    if (path.empty()) {
        error = kNoFile;
        return false;
    }
    SDL_PathInfo info;
    // A failed lookup and a path that is a directory or any other non-file both report that the
    // file does not exist.
    if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE) {
        error = kNoSuchFile;
        return false;
    }
    // The size comes from the file system, so this test runs before any byte is read.
    if (info.size > kMaxFontBytes) {
        error = kTooLarge;
        return false;
    }
    if (!readFile(path, bytes)) {
        error = kUnreadable;
        return false;
    }
    return true;
}

bool isNameByte(unsigned char c)
{
    // Every other byte becomes '_' in safeFileName, including each byte of a multi-byte UTF-8
    // letter; "é" turns into "__".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr(" ()-._", c) != nullptr;
}

}  // namespace

bool validateFontData(const uint8_t *data, size_t size, int face, std::string &error)
{
    if (!data || size < kMinFontBytes) {
        error = kTooSmall;
        return false;
    }
    if (size > kMaxFontBytes) {
        error = kTooLarge;
        return false;
    }
    // Safe to read four bytes here because the size is at least kMinFontBytes.
    if (memcmp(data, "wOFF", 4) == 0 || memcmp(data, "wOF2", 4) == 0) {
        error = kWebFont;
        return false;
    }
    const int offset = fontFaceOffset(data, size, face);
    if (offset < 0) {
        // For face 0 the data is not a font; for a nonzero index the collection has no such face,
        // or the data is not a font at all.
        error = face != 0 ? kNoSuchFace : kNotAFont;
        return false;
    }
    FontTables tables;
    switch (checkTableDirectory(data, size, (uint32_t)offset, tables)) {
    case DirectoryCheck::Ok:
        break;
    case DirectoryCheck::Truncated:
        error = kTruncated;
        return false;
    case DirectoryCheck::Damaged:
        error = kDamaged;
        return false;
    case DirectoryCheck::TablePastEnd:
        error = kTruncatedOrDamaged;
        return false;
    }
    // Needs cmap and head, plus outlines as either CFF or glyf with loca.
    if (!tables.cmap || !tables.head || !(tables.cff || (tables.glyf && tables.loca))) {
        error = kNoUsableOutlines;
        return false;
    }
    TrueTypeFace font;
    if (!font.open(data, size, offset)) {
        error = kUnsupported;
        return false;
    }
    const int glyphA = font.glyphIndex('A');
    // Glyph index 0 is the missing glyph; both 'A' and 'e' must map to a real glyph.
    if (glyphA == 0 || font.glyphIndex('e') == 0) {
        error = kNoLatin;
        return false;
    }
    const int vertices = font.outlineVertices(glyphA);
    if (vertices < 0) {
        // The letter's outline points outside the font or loops.
        error = kUnsupported;
        return false;
    }
    // Zero vertices means 'A' exists but is drawn with no outline.
    if (vertices < 1) {
        error = kNoOutlines;
        return false;
    }
    return true;
}

bool validateFontFile(const std::string &path, int face, std::string &error)
{
    std::vector<uint8_t> bytes;
    if (!readFontFile(path, bytes, error))
        return false;
    return validateFontData(bytes.data(), bytes.size(), face, error);
}

std::string safeFileName(const std::string &name)
{
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) {
        const char kept = isNameByte(c) ? (char)c : '_';
        // Two dots in a row would make a name that customPath refuses.
        if (kept == '.' && !out.empty() && out.back() == '.')
            continue;
        out += kept;
    }
    // Leading dots and spaces are removed: "..x.ttf" becomes "x.ttf". A name made only of dots
    // ends up empty and falls back to "font.ttf".
    const size_t start = out.find_first_not_of(". ");
    out.erase(0, start == std::string::npos ? out.size() : start);
    if (out.size() > kMaxStoredName)
        out.resize(kMaxStoredName);
    if (out.empty())
        out = "font.ttf";
    return out;
}

bool importCustomFont(const std::string &source, const std::string &folder, std::string &name, std::string &error)
{
    // One read: the bytes stored are the bytes that were checked.
    std::vector<uint8_t> bytes;
    // Only face 0 is checked, so importing a collection validates just its first face.
    if (!readFontFile(source, bytes, error) || !validateFontData(bytes.data(), bytes.size(), 0, error))
        return false;
    // Both '/' and '\' count as separators, whatever the platform.
    const size_t slash = source.find_last_of("/\\");
    std::string stored = safeFileName(slash == std::string::npos ? source : source.substr(slash + 1));
    if (!hasFontExtension(stored))
        stored += ".ttf";
    // The result is ignored; a folder that cannot be made shows up as a failed write. folder must
    // end with a separator, because the name is appended directly.
    SDL_CreateDirectory(folder.c_str());
    if (!writeFileAtomic(folder + stored, bytes.data(), bytes.size())) {
        error = kCopyFailed;
        return false;
    }
    name = stored;
    return true;
}

const std::vector<std::pair<uint32_t, uint32_t>> &requiredRanges()
{
    // Inclusive (first, last) code point pairs.
    static const std::vector<std::pair<uint32_t, uint32_t>> ranges = {
        {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x0100, 0x017F}, {0x2010, 0x2027}, {0x2030, 0x203A},
        {0x2190, 0x2193}, {0x2605, 0x2606}, {0x2713, 0x2713}, {0x25B6, 0x25B6},
    };
    return ranges;
}

bool inRequiredRanges(uint32_t codepoint)
{
    for (const auto &range : requiredRanges())
        if (codepoint >= range.first && codepoint <= range.second)
            return true;
    return false;
}

std::vector<uint32_t> nonAsciiCodepoints(const std::string &text)
{
    std::vector<uint32_t> out;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = (unsigned char)text[i];
        size_t length = 0;
        uint32_t cp = 0;
        // ASCII bytes are skipped without output. A byte that is neither ASCII nor a valid lead
        // byte, such as a stray continuation byte, is skipped one at a time.
        if (lead < 0x80) {
            i++;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, cp = lead & 0x07;
        } else {
            i++;
            continue;
        }
        // A sequence cut off by the end of the text ends the scan.
        if (length > n - i)
            break;
        bool whole = true;
        for (size_t k = 1; k < length && whole; k++) {
            const unsigned char next = (unsigned char)text[i + k];
            whole = (next & 0xC0) == 0x80;
            // Example: 0xC3 0xA9 gives (0xC3 & 0x1F) << 6 | (0xA9 & 0x3F) = 0x03 << 6 | 0x29 =
            // 0xE9.
            cp = cp << 6 | (next & 0x3F);
        }
        if (!whole) {
            // Only the lead byte is skipped; the bytes after it are read again as leads.
            i++;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

bool dataCoversText(const uint8_t *data, size_t size, int face, const std::string &text)
{
    if (!data || size < kMinFontBytes)
        return false;
    const int offset = fontFaceOffset(data, size, face);
    TrueTypeFace font;
    if (offset < 0 || !font.open(data, size, offset))
        return false;
    // Only printable ASCII other than space is checked; space and control bytes need no glyph.
    for (unsigned char c : text)
        if (c >= 0x21 && c <= 0x7E && font.glyphIndex(c) == 0)
            return false;
    for (uint32_t cp : nonAsciiCodepoints(text))
        if (font.glyphIndex(cp) == 0)
            return false;
    return true;
}

std::vector<uint32_t> missingGlyphs(const std::string &path, int face, const std::vector<uint32_t> &codepoints)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // A file that cannot be read or opened reports every requested code point as missing.
    if (!readFontFile(path, bytes, error))
        return codepoints;
    const int offset = fontFaceOffset(bytes.data(), bytes.size(), face);
    TrueTypeFace font;
    if (offset < 0 || !font.open(bytes.data(), bytes.size(), offset))
        return codepoints;
    std::vector<uint32_t> missing;
    for (uint32_t cp : codepoints)
        if (font.glyphIndex(cp) == 0)
            missing.push_back(cp);
    return missing;
}

}  // namespace fonts
}  // namespace cx
