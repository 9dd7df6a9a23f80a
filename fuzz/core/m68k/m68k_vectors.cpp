// The 68000 test-vector reader of the test suite over arbitrary bytes.
#include "tests/core/m68k/vectors.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    (void)vectors::parse(data, size, error);
    return 0;
}
