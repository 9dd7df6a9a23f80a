// A font file over arbitrary bytes through the checks in front of
// stb_truetype and FreeType: the first byte picks the face of a collection.
// A refusal always comes with its sentence for the user. The same bytes as a
// file go through the system-font scan's own reader of a face's names.
#include "fonts/fonts.h"
#include "fonts/fonts_system.h"
#include "fuzz/fuzz_util.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    std::string error;
    if (!cx::fonts::validateFontData(data + 1, size - 1, data[0] % 4, error) && error.empty())
        abort();
    const std::string path = fuzzutil::ScratchDir() + "/font.ttf";
    fuzzutil::WriteFile(path, data + 1, size - 1);
    cx::fonts::SystemFont font;
    int faces = -1;
    if (cx::fonts::readFaceInfo(path, data[0] % 4, font, &faces) &&
        (font.path != path || font.weight < 1 || font.weight > 1000 || faces < 1))
        abort();
    return 0;
}
