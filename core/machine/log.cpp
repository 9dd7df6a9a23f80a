/*
 * Formats the message once, then passes that line to the callback through %s so it is not read as
 * a format a second time.
 */
#include "machine/log.h"

#include <stdarg.h>
#include <stdio.h>

retro_log_printf_t cx_log_cb = nullptr;

void cx_log(enum retro_log_level level, const char *fmt, ...)
{
    char line[2048];
    va_list ap;
    va_start(ap, fmt);
    // Text past 2047 characters is cut off.
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (cx_log_cb)
        cx_log_cb(level, "%s", line);
    else
        fputs(line, stderr);
}

void cx_log_stderr(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
}
