// The library's cartridge header test against the core's: the library files
// a headered image's second checksum exactly when the core would skip the
// same 512 bytes on loading it.
#include "library/library.h"

#include "content/file.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

namespace {

TEST(LibraryHeaderRealCore, TheLibraryAndTheCoreAgreeOnCopierHeaders)
{
    constexpr uint32_t kMiB = 1048576;
    struct Case {
        uint32_t size;
        int markers; // bit 0: 04 04 04 04 at 0x400, bit 1: at 0x600
        int header;  // what both must say
    };
    const Case cases[] = {
        {2 * kMiB + 512, 2, 512}, {2 * kMiB, 2, 0},        {2 * kMiB, 1, 0},         {kMiB + 512, 3, 512},
        {kMiB + 511, 2, 512},     {kMiB + 511, 3, 0},      {kMiB + 512 + 1, 2, 0},   {1540, 2, 512},
        {1539, 2, 0},             {2 * kMiB + 512, 1, 0},  {4096, 0, 0},             {128 * 1024, 2, 512},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> image(c.size, 0x5A);
        for (int i = 0; i < 4; ++i) {
            if (c.markers & 1)
                image[0x400 + i] = 4;
            if ((c.markers & 2) && 0x600u + 4 <= c.size)
                image[0x600 + i] = 4;
        }
        EXPECT_EQ(cx::lib::cartHeaderSize(image.data(), image.size()), c.header) << c.size << " " << c.markers;
        EXPECT_EQ((int)DetectPrependedHeaderSize(image.data(), (uint32_t)image.size()), c.header)
            << c.size << " " << c.markers;
    }
}

}  // namespace
