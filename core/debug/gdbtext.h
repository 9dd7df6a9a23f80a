// Text formatted into a caller's fixed buffer: always terminated, never past
// it; what does not fit is cut.
#pragma once

#include <stdarg.h>
#include <stdio.h>

struct GDBTextOut
{
    char *out;
    int capacity;
    int len;

    void add(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (len >= capacity - 1)
            return;
        va_list ap;
        va_start(ap, fmt);
        const int n = vsnprintf(out + len, (size_t)(capacity - len), fmt, ap);
        va_end(ap);
        if (n > 0)
            len += n < capacity - len ? n : capacity - len - 1;
    }
};
