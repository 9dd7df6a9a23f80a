// The first-track checksums of CHD and CDI images over arbitrary bytes, as
// the library's scan takes them: the first byte picks the format. A refusal
// says which kind it was.
#include "library/disc_hash.h"
#include "fuzz/fuzz_util.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool chd = data[0] & 1;
    const std::string path = fuzzutil::ScratchDir() + (chd ? "/disc.chd" : "/disc.cdi");
    fuzzutil::WriteFile(path, data + 1, size - 1);
    uint32_t crc = 0;
    cx::lib::DiscHashFailure failure = cx::lib::DiscHashFailure::None;
    const bool ok = chd ? cx::lib::crcOfChdTrack1(path, crc, nullptr, &failure)
                        : cx::lib::crcOfCdiTrack1(path, crc, nullptr, &failure);
    if (ok != (failure == cx::lib::DiscHashFailure::None))
        abort();
    return 0;
}
