#include "fonts/fonts_truetype.h"

#include <climits>
#include <cstring>

// The program's one copy of stb_truetype, private to this file.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
// Its assertions fire on malformed data; a damaged font is an answer, never
// a reason to stop the program.
#define STBTT_assert(x) ((void)0)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace cx {
namespace fonts {

namespace {

// Zeros after the copied bytes. Past a checked offset stb_truetype reads at
// most about 512 KiB (16-bit counts times small record sizes), so a checked
// offset plus any such read stays inside the copy.
constexpr size_t kReadSlack = 1024 * 1024;
constexpr uint32_t kFaceMaxTables = 256;
// Composite glyphs: how deep components may nest and how many a glyph may
// expand to in all; stb_truetype itself follows them without limit.
constexpr int kMaxComponentDepth = 16;
constexpr int kMaxComponents = 1024;
// The length stb_truetype gives its view of a CFF table.
constexpr int kCffViewSize = 512 * 1024 * 1024;

uint16_t rd16(const uint8_t *p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}

uint32_t rd32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// 32-bit wrap-around as the library's int arithmetic has it.
int wrap32(int64_t v)
{
    return (int)(int32_t)(uint32_t)(uint64_t)v;
}

// The first table with the tag, as stb_truetype finds it (0 when absent).
uint32_t findTable(const uint8_t *data, uint32_t fontStart, const char *tag)
{
    const uint32_t count = rd16(data + fontStart + 4);
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *record = data + fontStart + 12 + 16 * i;
        if (memcmp(record, tag, 4) == 0)
            return rd32(record + 8);
    }
    return 0;
}

// A view into a CFF table as stb_truetype keeps one: where it starts in the
// font, its length and a read position.
struct CffView {
    int64_t at = 0;
    int size = 0;
    int cursor = 0;
};

// Walks a CFF table along the same reads that stb_truetype makes, without
// its trust in the offsets: `bad` is set as soon as a read would fall outside
// the font's bytes.
class CffWalk
{
public:
    CffWalk(const uint8_t *data, size_t size) : data(data), size((int64_t)size) {}

    bool bad = false;

    uint8_t get8(CffView &b)
    {
        if (b.cursor >= b.size)
            return 0;
        const int64_t at = b.at + b.cursor++;
        if (at < 0 || at >= size) {
            bad = true;
            return 0;
        }
        return data[at];
    }

    uint8_t peek8(CffView &b)
    {
        CffView copy = b;
        return get8(copy);
    }

    static void seek(CffView &b, int o) { b.cursor = (o > b.size || o < 0) ? b.size : o; }
    void skip(CffView &b, int64_t o) { seek(b, checked((int64_t)b.cursor + o)); }

    // A sum the library forms in int must fit one.
    int checked(int64_t v)
    {
        if (v < INT_MIN || v > INT_MAX) {
            bad = true;
            return INT_MAX;
        }
        return (int)v;
    }

    uint32_t get(CffView &b, int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n && !bad; i++)
            v = v << 8 | get8(b);
        return v;
    }

    static CffView range(const CffView &b, int o, int s)
    {
        if (o < 0 || s < 0 || o > b.size || s > b.size - o)
            return {};
        return {b.at + o, s, 0};
    }

    CffView index(CffView &b)
    {
        const int start = b.cursor;
        const int count = (int)get(b, 2);
        if (count) {
            const int offsize = get8(b);
            skip(b, offsize * count);
            skip(b, (int)(uint32_t)(get(b, offsize) - 1u));
        }
        return range(b, start, b.cursor - start);
    }

    CffView indexEntry(CffView b, int i)
    {
        seek(b, 0);
        const int count = (int)get(b, 2);
        const int offsize = get8(b);
        skip(b, (int64_t)i * offsize);
        const int start = (int)get(b, offsize);
        const int end = (int)get(b, offsize);
        return range(b, checked(2 + (int64_t)(count + 1) * offsize + start), checked((int64_t)end - start));
    }

    uint32_t integer(CffView &b)
    {
        const int b0 = get8(b);
        if (b0 >= 32 && b0 <= 246)
            return (uint32_t)(b0 - 139);
        if (b0 >= 247 && b0 <= 250)
            return (uint32_t)((b0 - 247) * 256 + get8(b) + 108);
        if (b0 >= 251 && b0 <= 254)
            return (uint32_t)(-(b0 - 251) * 256 - get8(b) - 108);
        if (b0 == 28)
            return get(b, 2);
        if (b0 == 29)
            return get(b, 4);
        return 0;
    }

    void skipOperand(CffView &b)
    {
        if (peek8(b) == 30) {
            skip(b, 1);
            while (b.cursor < b.size && !bad) {
                const int v = get8(b);
                if ((v & 0xF) == 0xF || (v >> 4) == 0xF)
                    break;
            }
        } else {
            integer(b);
        }
    }

    CffView dictEntry(CffView &b, int key)
    {
        seek(b, 0);
        while (b.cursor < b.size && !bad) {
            const int start = b.cursor;
            while (peek8(b) >= 28 && !bad)
                skipOperand(b);
            const int end = b.cursor;
            int op = get8(b);
            if (op == 12)
                op = get8(b) | 0x100;
            if (op == key)
                return range(b, start, end - start);
        }
        return range(b, 0, 0);
    }

    void dictInts(CffView &b, int key, int count, uint32_t *out)
    {
        CffView operands = dictEntry(b, key);
        for (int i = 0; i < count && operands.cursor < operands.size && !bad; i++)
            out[i] = integer(operands);
    }

    CffView subrs(CffView cff, CffView fontDict)
    {
        uint32_t privateLoc[2] = {0, 0};
        dictInts(fontDict, 18, 2, privateLoc);
        if (!privateLoc[1] || !privateLoc[0])
            return {};
        CffView privateDict = range(cff, (int)privateLoc[1], (int)privateLoc[0]);
        uint32_t subrsOffset = 0;
        dictInts(privateDict, 19, 1, &subrsOffset);
        if (!subrsOffset)
            return {};
        seek(cff, (int)(privateLoc[1] + subrsOffset));
        return index(cff);
    }

    // Every byte of the view lies in the font.
    bool inside(const CffView &b) const { return b.size == 0 || (b.at >= 0 && b.at + b.size <= size); }

    // Every offset of an index lies within the index, so the library's
    // arithmetic on any entry stays small.
    bool offsetsInside(CffView b)
    {
        seek(b, 0);
        const uint32_t count = get(b, 2);
        if (count == 0)
            return true;
        const int offsize = get8(b);
        for (uint32_t i = 0; i <= count && !bad; i++)
            if (get(b, offsize) > (uint32_t)b.size)
                return false;
        return !bad;
    }

    uint32_t count(CffView b)
    {
        seek(b, 0);
        return get(b, 2);
    }

private:
    const uint8_t *data;
    int64_t size;
};

}  // namespace

int fontFaceOffset(const uint8_t *data, size_t size, int face)
{
    if (!data || size < 4 || face < 0)
        return -1;
    if (memcmp(data, "ttcf", 4) == 0) {
        // The library reads the count and the face's entry without looking
        // at the data's length.
        if (size < 12)
            return -1;
        const uint32_t version = rd32(data + 4);
        if (version == 0x00010000 || version == 0x00020000) {
            if (face >= (int32_t)rd32(data + 8) || 12 + 4 * (uint64_t)face + 4 > size)
                return -1;
        }
    }
    return stbtt_GetFontOffsetForIndex(data, face);
}

DirectoryCheck checkTableDirectory(const uint8_t *data, size_t size, uint32_t offset, FontTables &tables)
{
    if ((uint64_t)offset + 12 > size)
        return DirectoryCheck::Truncated;
    const uint32_t count = rd16(data + offset + 4);
    if (count < 1 || count > kFaceMaxTables || (uint64_t)offset + 12 + 16 * (uint64_t)count > size)
        return DirectoryCheck::Damaged;
    FontTables found;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *record = data + offset + 12 + 16 * i;
        const uint32_t start = rd32(record + 8), length = rd32(record + 12);
        if (start > size || length > size - start)
            return DirectoryCheck::TablePastEnd;
        if (memcmp(record, "cmap", 4) == 0)
            found.cmap = true;
        else if (memcmp(record, "head", 4) == 0)
            found.head = true;
        else if (memcmp(record, "glyf", 4) == 0)
            found.glyf = true;
        else if (memcmp(record, "loca", 4) == 0)
            found.loca = true;
        else if (memcmp(record, "CFF ", 4) == 0)
            found.cff = true;
    }
    tables = found;
    return DirectoryCheck::Ok;
}

struct TrueTypeFace::Impl {
    std::vector<uint8_t> bytes; // the font, then kReadSlack zeros
    size_t size = 0;            // the font's own length
    stbtt_fontinfo info{};
    // A CFF face: the views its glyphs are read through.
    bool cff = false;
    int glyphCount = 0;
    CffView cffRoot, fdSelect, fontDicts;

    bool cmapSafe(uint32_t fontStart) const;
    bool cffSafe(uint32_t cffStart);
    bool cffGlyphSafe(int glyph) const;
    bool glyphSafe(int glyph, int depth, int &budget, std::vector<int> &chain) const;
};

TrueTypeFace::TrueTypeFace() = default;
TrueTypeFace::~TrueTypeFace() = default;

// The mapping subtable that stb_truetype settles on (the last Unicode one)
// must start inside the font, and a format 12 or 13 subtable must hold its
// groups: their count is the one number of the lookup that is not small.
bool TrueTypeFace::Impl::cmapSafe(uint32_t fontStart) const
{
    const uint8_t *d = bytes.data();
    const uint32_t cmap = findTable(d, fontStart, "cmap");
    if (!cmap)
        return true;
    const uint32_t count = rd16(d + cmap + 2);
    uint32_t indexMap = 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *record = d + cmap + 4 + 8 * i;
        const uint16_t platform = rd16(record), encoding = rd16(record + 2);
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
            indexMap = cmap + rd32(record + 4);
    }
    if (indexMap == 0)
        return true;
    if ((uint64_t)indexMap + 4 > size)
        return false;
    const uint16_t format = rd16(d + indexMap);
    if (format == 12 || format == 13) {
        if ((uint64_t)indexMap + 16 > size)
            return false;
        return (uint64_t)indexMap + 16 + 12 * (uint64_t)rd32(d + indexMap + 12) <= size;
    }
    return true;
}

// The CFF reads of the library's set-up: the header, the name, top dict,
// string and global subroutine indexes, the private dict with its
// subroutines, the font dicts of a CID font and the charstrings must all lie
// in the font, and every index the charstring interpreter reads later too.
bool TrueTypeFace::Impl::cffSafe(uint32_t cffStart)
{
    CffWalk walk(bytes.data(), size);
    CffView b{cffStart, kCffViewSize, 0};
    walk.skip(b, 2);
    CffWalk::seek(b, walk.get8(b));
    walk.index(b);
    const CffView topDicts = walk.index(b);
    CffView topDict = walk.indexEntry(topDicts, 0);
    walk.index(b);
    const CffView globalSubrs = walk.index(b);
    uint32_t charStrings = 0, charStringType = 2, fdArray = 0, fdSelectAt = 0;
    walk.dictInts(topDict, 17, 1, &charStrings);
    walk.dictInts(topDict, 0x100 | 6, 1, &charStringType);
    walk.dictInts(topDict, 0x100 | 36, 1, &fdArray);
    walk.dictInts(topDict, 0x100 | 37, 1, &fdSelectAt);
    const CffView subrs = walk.subrs(b, topDict);
    if (charStringType != 2 || charStrings == 0)
        return !walk.bad; // the library refuses the face here
    CffView dicts, select;
    if (fdArray) {
        if (!fdSelectAt)
            return !walk.bad;
        CffWalk::seek(b, (int)fdArray);
        dicts = walk.index(b);
        // The library subtracts the unsigned offset from the view's length.
        select = CffWalk::range(b, (int)fdSelectAt, (int)((uint32_t)b.size - fdSelectAt));
    }
    CffWalk::seek(b, (int)charStrings);
    const CffView glyphs = walk.index(b);
    for (const CffView &index : {topDicts, globalSubrs, subrs, dicts, glyphs})
        if (!walk.inside(index) || !walk.offsetsInside(index))
            return false;
    if (walk.bad)
        return false;
    glyphCount = (int)walk.count(glyphs);
    cffRoot = {cffStart, kCffViewSize, 0};
    fdSelect = select;
    fontDicts = dicts;
    return true;
}

// A CID font picks the subroutines of a glyph through its FD select table,
// which the library reads with no end but the view's.
bool TrueTypeFace::Impl::cffGlyphSafe(int glyph) const
{
    if (fdSelect.size == 0)
        return true;
    CffWalk walk(bytes.data(), size);
    CffView select = fdSelect;
    CffWalk::seek(select, 0);
    const int format = walk.get8(select);
    int selector = -1;
    if (format == 0) {
        walk.skip(select, glyph);
        selector = walk.get8(select);
    } else if (format == 3) {
        const int ranges = (int)walk.get(select, 2);
        int start = (int)walk.get(select, 2);
        for (int i = 0; i < ranges && !walk.bad; i++) {
            const int v = walk.get8(select);
            const int end = (int)walk.get(select, 2);
            if (glyph >= start && glyph < end) {
                selector = v;
                break;
            }
            start = end;
        }
    }
    const CffView subrs = walk.subrs(cffRoot, walk.indexEntry(fontDicts, selector));
    return walk.inside(subrs) && walk.offsetsInside(subrs) && !walk.bad;
}

// A TrueType glyph: its start must lie in the font, a simple glyph must not
// make the library read one point past its own list (a last contour of a
// single off-curve point), and a composite glyph's components must not refer
// back to themselves, nest too deeply or be too many.
bool TrueTypeFace::Impl::glyphSafe(int glyph, int depth, int &budget, std::vector<int> &chain) const
{
    const uint8_t *d = bytes.data();
    if (glyph < 0)
        return false;
    if (glyph >= info.numGlyphs || info.indexToLocFormat >= 2)
        return true;
    int g1, g2;
    if (info.indexToLocFormat == 0) {
        g1 = info.glyf + rd16(d + info.loca + glyph * 2) * 2;
        g2 = info.glyf + rd16(d + info.loca + glyph * 2 + 2) * 2;
    } else {
        g1 = wrap32((int64_t)(uint32_t)info.glyf + rd32(d + info.loca + glyph * 4));
        g2 = wrap32((int64_t)(uint32_t)info.glyf + rd32(d + info.loca + glyph * 4 + 4));
    }
    if (g1 == g2 || g1 < 0)
        return true;
    if ((uint64_t)g1 > size)
        return false;
    const int contours = (int16_t)rd16(d + g1);
    if (contours > 0) {
        const uint8_t *ends = d + g1 + 10;
        const uint32_t instructions = rd16(d + g1 + 10 + contours * 2);
        const uint8_t *points = d + g1 + 10 + contours * 2 + 2 + instructions;
        const int n = 1 + rd16(ends + contours * 2 - 2);
        std::vector<uint8_t> flags((size_t)n);
        uint8_t flag = 0, repeat = 0;
        for (int i = 0; i < n; i++) {
            if (repeat == 0) {
                flag = *points++;
                if (flag & 8)
                    repeat = *points++;
            } else {
                --repeat;
            }
            flags[(size_t)i] = flag;
        }
        int nextMove = 0, j = 0;
        for (int i = 0; i < n; i++) {
            if (nextMove != i)
                continue;
            if (!(flags[(size_t)i] & 1)) {
                if (i + 1 >= n)
                    return false;
                if (flags[(size_t)i + 1] & 1)
                    ++i;
            }
            nextMove = 1 + rd16(ends + j * 2);
            ++j;
        }
        return true;
    }
    if (contours == 0)
        return true;
    if (depth >= kMaxComponentDepth)
        return false;
    for (int g : chain)
        if (g == glyph)
            return false;
    chain.push_back(glyph);
    size_t at = (size_t)g1 + 10;
    bool more = true;
    while (more) {
        if (--budget < 0 || at > size)
            return false;
        const uint16_t flags = rd16(d + at), component = rd16(d + at + 2);
        at += 4;
        if (flags & 2)
            at += (flags & 1) ? 4 : 2;
        if (flags & 8)
            at += 2;
        else if (flags & 0x40)
            at += 4;
        else if (flags & 0x80)
            at += 8;
        if (!glyphSafe(component, depth + 1, budget, chain))
            return false;
        more = (flags & 0x20) != 0;
    }
    chain.pop_back();
    return true;
}

bool TrueTypeFace::open(const uint8_t *data, size_t size, int offset)
{
    impl.reset();
    if (!data || size > kMaxFontBytes || offset < 0)
        return false;
    FontTables tables;
    if (checkTableDirectory(data, size, (uint32_t)offset, tables) != DirectoryCheck::Ok)
        return false;
    auto face = std::make_unique<Impl>();
    face->size = size;
    face->bytes.reserve(size + kReadSlack);
    face->bytes.assign(data, data + size);
    face->bytes.resize(size + kReadSlack, 0);
    if (!face->cmapSafe((uint32_t)offset))
        return false;
    const uint8_t *d = face->bytes.data();
    // Without a glyf table the library reads the face as CFF.
    if (!findTable(d, (uint32_t)offset, "glyf")) {
        const uint32_t cff = findTable(d, (uint32_t)offset, "CFF ");
        if (cff && !face->cffSafe(cff))
            return false;
        face->cff = true;
    }
    if (!stbtt_InitFont(&face->info, face->bytes.data(), offset))
        return false;
    impl = std::move(face);
    return true;
}

int TrueTypeFace::glyphIndex(uint32_t codepoint) const
{
    if (!impl || codepoint > (uint32_t)INT_MAX)
        return 0;
    return stbtt_FindGlyphIndex(&impl->info, (int)codepoint);
}

int TrueTypeFace::outlineVertices(int glyph) const
{
    if (!impl)
        return -1;
    if (impl->cff) {
        if (glyph < 0)
            return -1;
        // The library does not check the number against the charstrings
        // and would take an entry from whatever follows their offsets.
        if (glyph >= impl->glyphCount)
            return 0;
        if (!impl->cffGlyphSafe(glyph))
            return -1;
    } else {
        int budget = kMaxComponents;
        std::vector<int> chain;
        if (!impl->glyphSafe(glyph, 0, budget, chain))
            return -1;
    }
    stbtt_vertex *vertices = nullptr;
    const int count = stbtt_GetGlyphShape(&impl->info, glyph, &vertices);
    stbtt_FreeShape(&impl->info, vertices);
    return count;
}

}  // namespace fonts
}  // namespace cx
