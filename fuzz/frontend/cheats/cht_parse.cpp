// Cheat files and codes over arbitrary text: the whole text as a cheat file
// (with its guard line), then as one code. Whatever comes out must hold
// together: supported cheats carry a valid code and its write count, the
// others a reason, and every adjustable value accepts its own default.
#include "cheats/cheats.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

static void CheckCheat(const cx::ChtCheat &c)
{
    if (c.key.size() != 8 || c.parts == 0 || c.desc.empty())
        abort();
    uint32_t count = 0;
    if (c.supported) {
        if (!c.reason.empty() || !cx::validateCode(c.code, &count) || count != c.writes)
            abort();
    } else if (c.reason.empty() || !c.code.empty() || c.writes != 0) {
        abort();
    }
    if (c.value.width != 0) {
        if (!c.supported || c.parts != 1 || !c.value.accepts(c.value.defaultValue) ||
            c.value.code(c.value.defaultValue).empty())
            abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::string text((const char *)data, size);
    cx::ChtSet set;
    const bool any = cx::loadChtText(text, "fuzz/input.cht", set);
    if (any != !set.cheats.empty() || set.name != "input" || (!set.error.empty() && !set.hasGuard))
        abort();
    for (const cx::ChtCheat &c : set.cheats)
        CheckCheat(c);

    uint32_t count = 0;
    std::string message;
    if (cx::validateCode(text, &count, &message)) {
        if (count == 0 || !message.empty())
            abort();
        uint32_t writes = 0;
        const bool wrote = cx::writeCheatOnce(text, [&](uint32_t address, uint32_t, uint8_t width) {
            if (address + width > 0x200000 || (width != 1 && width != 2 && width != 4))
                abort();
            writes++;
        });
        if (wrote != cx::canApplyCheatOnce(text) || (wrote && writes != count) || (!wrote && writes != 0))
            abort();
    } else if (message.empty()) {
        abort();
    }
    return 0;
}
