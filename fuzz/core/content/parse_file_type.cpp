// Content classification of arbitrary bytes.
#include "content/file.h"

#include <stddef.h>
#include <stdint.h>

// Each check runs over the same bytes and its answer is dropped, so a run fails only by crashing
// or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every check below takes the length as a 32-bit count.
    const uint32_t len = (uint32_t)size;
    (void)DetectPrependedHeaderSize(data, len);
    (void)ParseFileType(data, len);
    (void)JaguarIsHeaderlessCartridge(data, len);
    (void)JaguarCartNeedsBIOS(data, len);
    uint32_t addr;
    (void)InferRawBinaryLoadAddress(data, len, &addr);
    return 0;
}
