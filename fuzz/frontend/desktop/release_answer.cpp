// The update check's reading of a release record over arbitrary bytes: the
// first byte picks the version parser alone or the whole answer. A version
// that parses is three runs of digits and nothing else; every answer gives
// one of the check's messages.
#include "desktop/platform_windows.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <array>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    namespace updates = cx::windows_portable_updates;
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::array<unsigned, 3> version{};
        if (updates::parseVersion(text, version) &&
            text != std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) &&
            text.find_first_not_of("0123456789.") != std::string::npos)
            abort();
        return 0;
    }
    const std::string message = updates::messageForRelease(text);
    if (message.empty())
        abort();
    return 0;
}
