// A colour theme file's text over arbitrary bytes, read as the Themes page
// imports it (the file read in front only bounds the size): whatever loads must write back to a text that loads again and writes
// the same text (numbers are written rounded, so the first write may round).
#include "desktop/theme_custom.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cx::theme::Custom theme;
    std::string error;
    if (!cx::theme::parseTheme(std::string(reinterpret_cast<const char *>(data), size), theme, error)) {
        if (error.empty())
            abort();
        return 0;
    }
    const std::string text = cx::theme::serializeTheme(theme);
    cx::theme::Custom again;
    if (!cx::theme::parseTheme(text, again, error) || cx::theme::serializeTheme(again) != text)
        abort();
    (void)cx::theme::contrastWarnings(theme);
    return 0;
}
