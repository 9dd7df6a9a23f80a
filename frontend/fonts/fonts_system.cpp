/*
 * Reads font metadata without touching glyphs. readFaceInfo opens a file through FontStream and
 * finds the face's offset table, either directly or through a ttcf collection header. It then
 * checks the table directory, takes names from the naming table through pickNames and the
 * decoders, weight and italic from OS/2, and fixed pitch from post. Each read names its offset,
 * and table offsets are checked against the file size first. The file also writes and parses
 * "path|face" ids, looks up a record by id and defines the list order.
 */
#include "fonts/fonts_system.h"
#include "host/text_util.h"

#include <SDL3/SDL_iostream.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cx {
namespace fonts {

namespace {

// Files outside this size are not fonts the interface would use.
constexpr int64_t kMinFileSize = 256;
// Files outside 256 bytes to 48 MiB are refused before any header is read. A failed size query
// returns a negative value and is refused too.
constexpr int64_t kMaxFileSize = 48 * 1024 * 1024;
// These caps bound what a count read from the file can make the reader allocate or loop over:
// faces in a collection, tables in a directory (64 tables make a 1024-byte directory) and the name
// table size.
constexpr uint32_t kMaxFaces = 64;
constexpr uint32_t kSystemFontMaxTables = 64;
constexpr uint32_t kMinNameTable = 6;
constexpr uint32_t kMaxNameTable = 1024 * 1024;
// The highest face number parseFontId accepts.
constexpr int kMaxFaceId = 1023;

// Big-endian, like every sfnt field: bytes 01 02 give 0x0102.
uint16_t be16(const uint8_t *p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}

uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

bool tagIs(const uint8_t *p, const char *tag)
{
    return memcmp(p, tag, 4) == 0;
}

// A read-only file that closes itself; every read names its offset, and a
// failed seek or a short read is a failed read.
class FontStream
{
public:
    // A file that fails to open leaves io null, so callers check open() before any other call.
    explicit FontStream(const std::string &path) : io(SDL_IOFromFile(path.c_str(), "rb")) {}
    ~FontStream()
    {
        if (io)
            SDL_CloseIO(io);
    }
    FontStream(const FontStream &) = delete;
    FontStream &operator=(const FontStream &) = delete;

    bool open() const { return io != nullptr; }
    int64_t size() const { return SDL_GetIOSize(io); }

    bool readAt(uint64_t offset, void *buffer, size_t count)
    {
        // Seeking on every read lets callers read tables in any order without tracking the
        // position.
        if (SDL_SeekIO(io, (Sint64)offset, SDL_IO_SEEK_SET) != (Sint64)offset)
            return false;
        return SDL_ReadIO(io, buffer, count) == count;
    }

private:
    SDL_IOStream *io;
};

struct TableRef {
    bool present = false;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Name IDs the reader keeps.
enum NameSlot { kFamily, kSubfamily, kFullName, kTypoFamily, kTypoSubfamily, kSlotCount };

// Maps the kept name IDs to slots: 1 family, 2 subfamily, 4 full name, 16 and 17 typographic
// family and subfamily. -1 drops the record.
int slotOf(uint16_t nameId)
{
    switch (nameId) {
    case 1:
        return kFamily;
    case 2:
        return kSubfamily;
    case 4:
        return kFullName;
    case 16:
        return kTypoFamily;
    case 17:
        return kTypoSubfamily;
    }
    return -1;
}

// Printable ASCII only: the other single-byte encodings are not worth a
// table for a font's name.
std::string decodeSingleBytes(const uint8_t *p, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; i++)
        if (p[i] >= 0x20 && p[i] <= 0x7E)
            out += (char)p[i];
    return out;
}

// Control characters dropped; an unpaired surrogate is written as its own
// three bytes rather than refusing the name.
std::string decodeUtf16be(const uint8_t *p, size_t n)
{
    std::string out;
    size_t i = 0;
    // A trailing odd byte is ignored.
    while (i + 2 <= n) {
        const uint32_t unit = be16(p + i);
        i += 2;
        if (unit < 0x20)
            continue;
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 <= n) {
            const uint32_t low = be16(p + i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                text::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        text::appendUtf8(out, unit);
    }
    return out;
}

struct NamePick {
    std::string text[kSlotCount];
    // A rank of 0 means no record has been chosen yet; pickNames assigns ranks 1 to 4.
    int rank[kSlotCount] = {};
};

// The best record of each kept name ID: Windows US English, then Mac Roman
// English, then other Unicode records, then anything; the first of a rank
// wins. Records and strings are taken only where they lie inside the table.
void pickNames(const std::vector<uint8_t> &table, NamePick &pick)
{
    // The caller guarantees at least 6 bytes. The record count is at offset 2 and the string
    // storage offset at offset 4, and 12-byte records follow from offset 6.
    const size_t size = table.size();
    const uint8_t *t = table.data();
    const uint32_t count = be16(t + 2);
    const uint32_t storage = be16(t + 4);
    for (uint32_t i = 0; i < count; i++) {
        const size_t record = 6 + (size_t)i * 12;
        if (record + 12 > size)
            break;
        const uint8_t *r = t + record;
        const uint16_t platform = be16(r), language = be16(r + 4), nameId = be16(r + 6);
        // Each record holds the platform at 0, language at 4, name ID at 6, string length at 8 and
        // offset into storage at 10.
        const uint32_t length = be16(r + 8), offset = be16(r + 10);
        const int slot = slotOf(nameId);
        if (slot < 0)
            continue;
        const size_t start = (size_t)storage + offset;
        if (start + length > size)
            continue;
        int rank;
        bool wide;
        if (platform == 3 && language == 0x0409) {
            rank = 4, wide = true;
        } else if (platform == 1 && language == 0) {
            rank = 3, wide = false;
        } else if (platform == 0 || platform == 3) {
            rank = 2, wide = true;
        } else {
            rank = 1, wide = false;
        }
        // Only a strictly higher rank replaces a slot, so among equal ranks the first record
        // stays.
        if (rank <= pick.rank[slot])
            continue;
        std::string text = wide ? decodeUtf16be(t + start, length) : decodeSingleBytes(t + start, length);
        // A record that decodes to nothing, such as one made only of control characters, leaves
        // the slot open for a later lower-ranked record.
        if (text.empty())
            continue;
        pick.text[slot] = std::move(text);
        pick.rank[slot] = rank;
    }
}

}  // namespace

std::string foldAscii(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

std::string SystemFont::id() const
{
    return makeFontId(path, face);
}

bool readFaceInfo(const std::string &path, int face, SystemFont &out, int *faceCount)
{
    FontStream file(path);
    if (!file.open())
        return false;
    const int64_t size = file.size();
    if (size < kMinFileSize || size > kMaxFileSize)
        return false;
    const uint64_t fileSize = (uint64_t)size;

    uint8_t header[12];
    if (!file.readAt(0, header, sizeof header))
        return false;
    uint64_t faceOffset = 0;
    uint8_t offsetTable[12];
    int count = 1;
    // A collection header holds its face count at offset 8 and one 4-byte offset per face from
    // offset 12. The chosen face's own offset table is read from there.
    if (tagIs(header, "ttcf")) {
        const uint32_t faces = be32(header + 8);
        if (faces < 1 || faces > kMaxFaces || face < 0 || (uint32_t)face >= faces)
            return false;
        uint8_t entry[4];
        if (!file.readAt(12 + 4 * (uint64_t)face, entry, sizeof entry))
            return false;
        faceOffset = be32(entry);
        // faceOffset is a 32-bit value held in 64 bits, so adding 12 cannot wrap.
        if (faceOffset + 12 > fileSize || !file.readAt(faceOffset, offsetTable, sizeof offsetTable))
            return false;
        count = (int)faces;
    } else {
        if (face != 0)
            return false;
        // A single font's first 12 bytes are its offset table.
        memcpy(offsetTable, header, sizeof offsetTable);
    }
    if (faceCount)
        *faceCount = count;

    // 0x00010000 marks TrueType outlines, "OTTO" marks CFF outlines, and "true" is the older
    // TrueType tag.
    const bool sfnt = be32(offsetTable) == 0x00010000 || tagIs(offsetTable, "OTTO") || tagIs(offsetTable, "true");
    const uint32_t tables = be16(offsetTable + 4);
    if (!sfnt || tables < 1 || tables > kSystemFontMaxTables)
        return false;

    // Each directory entry is 16 bytes: the tag, a checksum, the offset at 8 and the length at 12.
    std::vector<uint8_t> directory(tables * 16);
    if (!file.readAt(faceOffset + 12, directory.data(), directory.size()))
        return false;
    bool cmap = false, glyf = false, loca = false, cff = false;
    TableRef name, os2, post;
    for (uint32_t i = 0; i < tables; i++) {
        const uint8_t *e = directory.data() + i * 16;
        const uint32_t offset = be32(e + 8), length = be32(e + 12);
        // The check is written as length > fileSize - offset so it cannot overflow. One table
        // lying outside the file refuses the whole face.
        if (offset > fileSize || length > fileSize - offset)
            return false;
        const TableRef ref{true, offset, length};
        if (tagIs(e, "cmap"))
            cmap = true;
        else if (tagIs(e, "glyf"))
            glyf = true;
        else if (tagIs(e, "loca"))
            loca = true;
        else if (tagIs(e, "CFF "))
            cff = true;
        else if (tagIs(e, "name"))
            name = ref;
        else if (tagIs(e, "OS/2"))
            os2 = ref;
        else if (tagIs(e, "post"))
            post = ref;
    }
    // A face needs names, a character map and outlines in one of two forms: glyf with loca, or
    // CFF.
    if (!name.present || !cmap || !((glyf && loca) || cff))
        return false;
    if (name.length < kMinNameTable || name.length > kMaxNameTable)
        return false;

    std::vector<uint8_t> names(name.length);
    if (!file.readAt(name.offset, names.data(), names.size()))
        return false;
    NamePick pick;
    pickNames(names, pick);

    SystemFont info;
    info.path = path;
    info.face = face;
    // The typographic names (IDs 16 and 17) win over the plain family and subfamily. For example,
    // family "X Light" with typographic family "X" yields family "X".
    info.family = !pick.text[kTypoFamily].empty() ? pick.text[kTypoFamily] : pick.text[kFamily];
    info.style = !pick.text[kTypoSubfamily].empty() ? pick.text[kTypoSubfamily] : pick.text[kSubfamily];
    // A family beginning with "." is the system's own hidden face.
    if (info.family.empty() || info.family[0] == '.')
        return false;
    // Only the exact string "Regular" is cleared; "regular" or "Book" stay as they are.
    if (info.style == "Regular")
        info.style.clear();
    if (!pick.text[kFullName].empty())
        info.fullName = pick.text[kFullName];
    else if (!info.style.empty())
        info.fullName = info.family + " " + info.style;
    else
        info.fullName = info.family;

    // usWeightClass sits at offset 4 of OS/2, and fsSelection at 62, whose bit 0 marks italic. The
    // buffer starts zeroed and takes at most 64 bytes, so a table shorter than 64 bytes gives a
    // weight but no italic bit.
    if (os2.present && os2.length >= 6) {
        uint8_t buffer[64] = {};
        const uint32_t take = std::min<uint32_t>(os2.length, sizeof buffer);
        if (file.readAt(os2.offset, buffer, take)) {
            info.weight = be16(buffer + 4);
            if (os2.length >= 64)
                info.italic = (be16(buffer + 62) & 1) != 0;
        }
    }
    // A weight read as 0 or above 1000 falls back to 400.
    if (info.weight < 1 || info.weight > 1000)
        info.weight = 400;
    // Without the fsSelection bit, "Italic" or "Oblique" in the style, matched case-sensitively,
    // marks the face italic.
    if (!info.italic)
        info.italic = info.style.find("Italic") != std::string::npos || info.style.find("Oblique") != std::string::npos;

    // isFixedPitch is the 32-bit field at offset 12 of post; any non-zero value marks the face
    // mono.
    if (post.present && post.length >= 16) {
        uint8_t buffer[16];
        if (file.readAt(post.offset, buffer, sizeof buffer))
            info.mono = be32(buffer + 12) != 0;
    }

    // out is written only here, after every check has passed.
    out = std::move(info);
    return true;
}

std::string makeFontId(const std::string &path, int face)
{
    // For example, ("/f.ttc", 2) gives "/f.ttc|2", and face -1 gives "/f.ttc|0".
    return path + "|" + std::to_string(std::max(face, 0));
}

bool parseFontId(const std::string &id, FontFile &file)
{
    // The last bar is used, so a path containing "|" still parses: "a|b|3" gives path "a|b" and
    // face 3. "|3" has an empty path and is refused.
    const size_t bar = id.rfind('|');
    if (bar == std::string::npos || bar == 0)
        return false;
    const char *digits = id.c_str() + bar + 1;
    const char *end = id.c_str() + id.size();
    char *stop = nullptr;
    errno = 0;
    const long value = strtol(digits, &stop, 10);
    // No digit read, anything after the number (an embedded NUL included), or
    // out of range.
    if (stop == digits || stop != end || errno == ERANGE || value < 0 || value > kMaxFaceId)
        return false;
    file.path = id.substr(0, bar);
    file.face = (int32_t)value;
    return true;
}

const SystemFont *findSystemFont(const std::vector<SystemFont> &fonts, const std::string &id)
{
    FontFile file;
    if (fonts.empty() || !parseFontId(id, file))
        return nullptr;
    // A linear search. The returned pointer stays valid only while the vector is unchanged.
    for (const SystemFont &font : fonts)
        if (font.face == file.face && font.path == file.path)
            return &font;
    return nullptr;
}

bool systemFontBefore(const SystemFont &a, const SystemFont &b)
{
    // Families are compared after folding ASCII case, so "arial" and "Arial" tie and fall through
    // to italic, weight and then full name.
    const int family = foldAscii(a.family).compare(foldAscii(b.family));
    if (family != 0)
        return family < 0;
    if (a.italic != b.italic)
        return !a.italic;
    if (a.weight != b.weight)
        return a.weight < b.weight;
    return foldAscii(a.fullName) < foldAscii(b.fullName);
}

}  // namespace fonts
}  // namespace cx
