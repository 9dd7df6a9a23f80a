// The community store's index over arbitrary text: read as a manifest, as a
// sidecar, and as a pack checked against an entry made from its own size and
// hash. Every accepted entry must keep the entry rules (the path rule above
// all, since its file goes into a URL), read back from its own raw text, and
// a pack that passes must be bound to the cartridge it was checked for.
#include "cheats/cheat_store.h"
#include "cheats/sha256.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

static bool Hex(const std::string &s, size_t n, bool upper)
{
    if (s.size() != n)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f'))))
            return false;
    return true;
}

static void CheckEntry(const cx::PackMeta &m)
{
    if (!Hex(m.crc32, 8, true) || !Hex(m.sha256, 64, false) || m.bytes < 1 || m.bytes > 65536 || m.title.empty())
        abort();
    if (m.file.empty() || m.file.size() > 128 || m.file[0] == '/' || m.file.find("..") != std::string::npos)
        abort();
    for (char c : m.file)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '/' || c == '_'))
            abort();
    if (m.messages.size() > 8)
        abort();
    for (const std::string &text : m.messages)
        if (text.empty() || text.size() > 200)
            abort();
    cx::PackMeta again;
    if (!cx::parsePackMeta(m.raw, again) || again.crc32 != m.crc32 || again.raw != m.raw)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::string text((const char *)data, size);

    std::vector<cx::PackMeta> packs;
    std::string error;
    if (cx::parseManifest(text, packs, error)) {
        if (!error.empty())
            abort();
        std::set<std::string> crcs;
        for (const cx::PackMeta &m : packs) {
            CheckEntry(m);
            if (!crcs.insert(m.crc32).second)
                abort();
        }
    } else if (error.rfind("Store manifest not understood", 0) != 0 || !packs.empty()) {
        abort();
    }

    cx::PackMeta sidecar;
    if (cx::parsePackMeta(text, sidecar))
        CheckEntry(sidecar);

    if (size >= 1 && size <= 65536) {
        cx::PackMeta own;
        own.bytes = (uint32_t)size;
        own.sha256 = cx::sha256Hex(data, size);
        const uint32_t crc = 0x1234ABCD;
        std::string why;
        if (cx::verifyPack(own, crc, text, why)) {
            cx::ChtSet set;
            if (!why.empty() || !cx::loadChtText(text, "1234ABCD.cht", set) || !set.hasGuard || set.guardCrc != crc ||
                set.cheats.empty())
                abort();
        } else if (why.empty()) {
            abort();
        }
    }
    return 0;
}
