// Core logging: lines go to the front-end's log callback when one is set,
// else to standard error without a level.
#pragma once

#include "libretro/libretro.h"

extern retro_log_printf_t cx_log_cb;

void cx_log(enum retro_log_level level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void cx_log_stderr(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
