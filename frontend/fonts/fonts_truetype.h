// Font bytes opened through stb_truetype for glyph lookups. stb_truetype
// follows every offset in a font without checking it against the data, so
// each structure it will follow is checked here first and a face whose
// structures lead outside its bytes is refused instead of being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cx {
namespace fonts {

// The most bytes a font may have; larger files are refused unread.
constexpr size_t kMaxFontBytes = 50331648; // 48 MiB

// What the table directory of one face holds.
struct FontTables {
    bool cmap = false;
    bool head = false;
    bool glyf = false;
    bool loca = false;
    bool cff = false;
};

enum class DirectoryCheck {
    Ok,
    Truncated,   // the data ends inside the face's 12-byte header
    Damaged,     // no tables, more than 256, or records past the data
    TablePastEnd // a table's offset or length points past the data
};

// The offset of face `face` in the data: 0 for face 0 of a single font, the
// collection's entry for a face of a collection, -1 when the data is neither
// or has no such face (also for an entry that lies outside the data).
int fontFaceOffset(const uint8_t *data, size_t size, int face);

// The table directory of the face at `offset`: its header, its records and
// the extent of every table, noting the tags the interface needs.
DirectoryCheck checkTableDirectory(const uint8_t *data, size_t size, uint32_t offset, FontTables &tables);

// One face opened for glyph lookups. It keeps its own copy of the bytes,
// followed by zeros, so the bounded reads that stb_truetype makes past a
// checked offset stay inside memory the face owns.
class TrueTypeFace
{
public:
    TrueTypeFace();
    ~TrueTypeFace();
    TrueTypeFace(const TrueTypeFace &) = delete;
    TrueTypeFace &operator=(const TrueTypeFace &) = delete;

    // False when the face's directory or the structures stb_truetype starts
    // from lead outside the data, when the data is larger than
    // kMaxFontBytes, or when stb_truetype refuses the face.
    bool open(const uint8_t *data, size_t size, int offset);
    // The glyph of a code point; 0 when the face has none.
    int glyphIndex(uint32_t codepoint) const;
    // The number of outline vertices of a glyph (0 for an empty glyph), or
    // -1 when the glyph's data cannot be read safely (it points outside the
    // font, or its components refer to each other in a loop or too deeply).
    int outlineVertices(int glyph) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace fonts
}  // namespace cx
