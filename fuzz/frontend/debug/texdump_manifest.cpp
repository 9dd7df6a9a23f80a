// The Textures window's reader of a texture dump's manifest, and the pack
// file-name rule, over arbitrary bytes. Whatever the bytes, every tile has
// a size, a depth the core writes and a hash that names a pack file which
// reads back to the same hash; one tile per hash; the counts add up; and a
// name the rule accepts holds no folder part.
#include "debug/texture_pack.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text((const char *)data, size);
    const cx::texpack::Manifest m = cx::texpack::readManifest(text);
    std::set<uint64_t> seen;
    size_t sixteen = 0, palettes = 0;
    for (const cx::texpack::Tile &t : m.tiles) {
        if (t.width == 0 || t.height == 0 || t.width > 65535 || t.height > 65535)
            abort();
        if (t.bits != 1 && t.bits != 2 && t.bits != 4 && t.bits != 8 && t.bits != 16 && t.bits != 32)
            abort();
        if (!seen.insert(t.hash).second || m.index.at(t.hash) >= m.tiles.size())
            abort();
        uint64_t back = 0;
        const std::string name = cx::texpack::hashText(t.hash) + ".png";
        if (!cx::texpack::packFileHash(name, back) || back != t.hash)
            abort();
        sixteen += t.bits == 16;
        palettes += t.palettes;
    }
    if (sixteen != m.sixteenBit || palettes > m.paletteRows || m.index.size() != m.tiles.size())
        abort();
    if (cx::texpack::sixteenBitTiles(m).size() != sixteen)
        abort();

    // The first line as a pack file name.
    const std::string name = text.substr(0, text.find('\n'));
    uint64_t hash = 0;
    if (cx::texpack::packFileHash(name, hash)) {
        if (name.size() != 20 || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
            abort();
        uint64_t again = 0;
        cx::texpack::parseHash(name.substr(0, 16), again);
        if (again != hash)
            abort();
    }
    return 0;
}
