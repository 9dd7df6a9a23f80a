#include "common/compat_strl.h"

#include <string.h>

size_t strlcpy_retro__(char *dest, const char *source, size_t size)
{
    size_t src_size = strlen(source);
    if (size)
    {
        size_t n = src_size < size - 1 ? src_size : size - 1;
        memcpy(dest, source, n);
        dest[n] = '\0';
    }
    return src_size;
}

size_t strlcat_retro__(char *dest, const char *source, size_t size)
{
    // Never look past size bytes for dest's terminator: an unterminated
    // destination counts as full.
    size_t len = strnlen(dest, size);
    if (len + 1 >= size)
        return len + strlen(source);
    return len + strlcpy_retro__(dest + len, source, size - len);
}
