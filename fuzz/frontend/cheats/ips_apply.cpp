// The IPS patcher over arbitrary patches: the first byte sizes the base
// image (1 to 256 bytes of a known pattern), the rest is the patch. Every
// call must end in a result of 1 byte to 16 MiB, or in one of the patcher's
// texts with the output left alone.
#include "cheats/ips.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::set<std::string> texts = {
        "Invalid IPS header or patch size", "Missing IPS EOF", "Truncated IPS record length",
        "Truncated IPS record data", "Truncated IPS RLE record", "Empty IPS RLE record",
        "IPS record exceeds the 16 MiB cartridge limit", "Invalid IPS final size", "Unexpected data after IPS EOF",
    };
    if (size == 0)
        return 0;
    std::vector<uint8_t> base((size_t)data[0] + 1);
    for (size_t i = 0; i < base.size(); i++)
        base[i] = (uint8_t)(i * 7 + 1);
    const std::vector<uint8_t> patch(data + 1, data + size);
    const std::vector<uint8_t> sentinel = {0xA5};
    std::vector<uint8_t> out = sentinel;
    std::string error;
    if (cx::ips::apply(base, patch, out, error)) {
        if (!error.empty() || out.empty() || out.size() > cx::ips::kMaxImage)
            abort();
    } else if (!texts.count(error) || out != sentinel) {
        abort();
    }
    return 0;
}
