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
        if (!updates::parseVersion(text, version))
            return 0;
        // Three runs of digits between two dots, each the number it gave.
        std::array<uint64_t, 3> runs{};
        std::array<bool, 3> digits{};
        size_t run = 0;
        for (const char c : text) {
            if (c == '.' && run < 2) {
                run++;
            } else if (c >= '0' && c <= '9' && runs[run] <= 0xFFFFFFFFu) {
                runs[run] = runs[run] * 10 + (uint64_t)(c - '0');
                digits[run] = true;
            } else {
                abort();
            }
        }
        for (size_t i = 0; i < 3; i++)
            if (!digits[i] || runs[i] != version[i])
                abort();
        return 0;
    }
    const std::string message = updates::messageForRelease(text);
    if (message.empty())
        abort();
    return 0;
}
