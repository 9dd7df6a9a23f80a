// A slang preset over arbitrary bytes: up to three files, "a.slangp",
// "b.slangp" and "c.slangp", split at zero bytes, so "#reference" lines can
// reach each other; the preset check reads "a.slangp". Whatever it accepts
// names 1 to 64 passes and files that exist.
#include "video/present_util.h"
#include "fuzz/fuzz_util.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &dir = fuzzutil::ScratchDir();
    static bool madeShader = false;
    if (!madeShader) {
        // A shader and a texture file the presets may name.
        fuzzutil::WriteFile(dir + "/s.slang", reinterpret_cast<const uint8_t *>("#version 450\n"), 13);
        fuzzutil::WriteFile(dir + "/t.png", reinterpret_cast<const uint8_t *>("png"), 3);
        madeShader = true;
    }
    const char *names[3] = {"/a.slangp", "/b.slangp", "/c.slangp"};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t end = start;
        while (end < size && data[end] != 0)
            ++end;
        if (start <= size)
            fuzzutil::WriteFile(dir + names[i], data + start, end - start);
        else
            unlink((dir + names[i]).c_str());
        start = end + 1;
    }
    const cx::PresetInfo info = cx::inspectPreset(dir + "/a.slangp");
    if (info.ok != info.error.empty() || (info.ok && (info.shaders.empty() || info.shaders.size() > 64)))
        abort();
    return 0;
}
