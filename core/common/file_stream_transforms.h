// stdio-style wrappers over the file streams. A missing stream gives the
// failure value of each function.
#pragma once

#include "common/file_stream.h"

#include <stddef.h>
#include <stdint.h>

// "r..." reads (with "+" also writes) an existing file; "w..." creates or
// truncates; "a..." writes an existing file from its end. Anything else
// reads.
RFILE *rfopen(const char *path, const char *mode);
int rfclose(RFILE *stream);
int64_t rftell(RFILE *stream);
// Origins SEEK_SET, SEEK_CUR and SEEK_END (0, 1, 2) only.
int64_t rfseek(RFILE *stream, int64_t offset, int origin);
// Whole elements transferred; 0 when a size, the count or the stream is
// missing.
int64_t rfread(void *buffer, size_t elem_size, size_t elem_count, RFILE *stream);
int64_t rfwrite(const void *buffer, size_t elem_size, size_t elem_count, RFILE *stream);
char *rfgets(char *buffer, int maxCount, RFILE *stream);
int rfgetc(RFILE *stream);
int rfputc(int character, RFILE *stream);
int64_t rfflush(RFILE *stream);
int rfprintf(RFILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
int rferror(RFILE *stream);
int rfeof(RFILE *stream);
int rfscanf(RFILE *stream, const char *format, ...) __attribute__((format(scanf, 2, 3)));
