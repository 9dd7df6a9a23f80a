// The texture-pack PNG reader over arbitrary bytes.
#include "common/png.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PngImage img;
    if (!PngDecode(data, size, &img))
        PngImageFree(&img);
    return 0;
}
