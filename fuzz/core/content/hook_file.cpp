// The user hook file (cx_hooks.txt) over arbitrary text, and the hooks it
// yields applied to a small cartridge image. The first four bytes pick the
// CRC whose section is read, so sections both match and do not.
#include "content/hookfile.h"
#include "content/titlehook.h"
#include "fuzz/fuzz_util.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzzutil::ScratchDir() + "/cx_hooks.txt";
    if (size < 4 || size > 64 * 1024)
        return 0;
    const uint32_t crc = (uint32_t)data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3];
    fuzzutil::WriteFile(path, data + 4, size - 4);

    HookFileSet set;
    const int n = HookFileLoad(path.c_str(), crc, &set);
    if (n < 0 || n > HOOKFILE_MAX_HOOKS || n != set.count)
        abort();
    for (int i = 0; i < n; i++)
        if (set.hooks[i].len < 1 || set.hooks[i].len > TITLEHOOK_MAX_LEN || strlen(set.names[i]) > HOOKFILE_NAME_MAX)
            abort();

    // Applying them: all or nothing, and never outside the image.
    static uint8_t image[0x2000];
    memset(image, 0xA5, sizeof image);
    for (int i = 0; i < n; i++)
        if (set.hooks[i].offset < sizeof image && set.hooks[i].len <= sizeof image - set.hooks[i].offset)
            memcpy(image + set.hooks[i].offset, set.hooks[i].expect, set.hooks[i].len);
    (void)TitleHookApplyToBuffer(image, sizeof image, set.hooks, n, "fuzz", 0);
    (void)TitleHookApplyToBuffer(image, (uint32_t)(size % sizeof image), set.hooks, n, nullptr, 1);
    return 0;
}
