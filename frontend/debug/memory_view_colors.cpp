/*
 * Converts the console's 16-bit colour words to 0xRRGGBB and back. RGB16 works by shifting fields.
 * CRY looks a word up in a 65,536-entry table obtained from the core, and goes the other way by a
 * nearest-colour search. swatchColor and encodeSwatch pick the path by ColorMode.
 */
#include "debug/memory_view_colors.h"

#include "debug/debug_session.h"
#include "debug/debug_table.h"

namespace cx::memview {

uint32_t rgb16ToRgb888(uint16_t word)
{
    // Example: word $FFFF gives red 31, blue 31 and green 63, so $F8FCF8.
    const uint32_t red = word >> 11 & 0x1F;
    const uint32_t blue = word >> 6 & 0x1F;
    const uint32_t green = word & 0x3F;
    return red << 19 | green << 10 | blue << 3;
}

uint16_t rgb888ToRgb16(uint32_t rgb)
{
    // Keeps the top 5, 6 and 5 bits of each component and drops the rest, so both $F8FCF8 and
    // $FFFFFF map to $FFFF.
    const uint32_t red = rgb >> 19 & 0x1F;
    const uint32_t green = rgb >> 10 & 0x3F;
    const uint32_t blue = rgb >> 3 & 0x1F;
    return (uint16_t)(red << 11 | blue << 6 | green);
}

bool CryCodec::buildFrom(DebugSession &session)
{
    const uint64_t now = session.views.epoch();
    // For the same epoch the earlier result stands and no core call is made, even after a failure.
    if (now == epoch)
        return !failed && !table.empty();
    epoch = now;
    std::vector<uint32_t> fetched;
    // A table of any other size counts as a failure and leaves the table empty.
    if (session.buildCryTable(fetched) && fetched.size() == kWords) {
        table = std::move(fetched);
        failed = false;
        return true;
    }
    failed = true;
    table.clear();
    return false;
}

bool CryCodec::build(const cx_debug_iface *debugTable)
{
    const auto cryToRgb = debugTableSlot(debugTable, &cx_debug_iface::cry_to_rgb);
    if (!cryToRgb) {
        table.clear();
        source = nullptr;
        return false;
    }
    // Rebuilt only when the core table pointer changes or the table is empty.
    if (debugTable == source && !table.empty())
        return true;
    table.resize(kWords);
    for (uint32_t i = 0; i < kWords; ++i)
        table[i] = cryToRgb(i) & 0xFFFFFFu;
    source = debugTable;
    return true;
}

uint16_t CryCodec::encode(uint32_t rgb) const
{
    const int red = (int)(rgb >> 16 & 0xFF), green = (int)(rgb >> 8 & 0xFF), blue = (int)(rgb & 0xFF);
    uint16_t best = 0;
    int bestDistance = -1;
    for (size_t word = 0; word < table.size(); ++word) {
        const uint32_t c = table[word];
        const int dr = (int)(c >> 16 & 0xFF) - red, dg = (int)(c >> 8 & 0xFF) - green, db = (int)(c & 0xFF) - blue;
        const int distance = dr * dr + dg * dg + db * db;
        // The strict < keeps the lowest word among equal distances, and an exact match ends the
        // scan early. An empty table leaves 0.
        if (bestDistance < 0 || distance < bestDistance) {
            best = (uint16_t)word;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

uint32_t swatchColor(ColorMode mode, uint16_t word, const CryCodec &codec)
{
    if (mode == Rgb16)
        return rgb16ToRgb888(word);
    return word < codec.table.size() ? codec.table[word] : 0;
}

uint16_t encodeSwatch(ColorMode mode, uint32_t rgb, const CryCodec &codec)
{
    return mode == Rgb16 ? rgb888ToRgb16(rgb) : codec.encode(rgb);
}

}  // namespace cx::memview
