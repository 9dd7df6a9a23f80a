// File streams over a VFS handle: the front-end's file functions when it
// offers a VFS of version 2 or later, else the core's own implementation.
// Failures are result values (-1 or NULL) and set the stream's error flag.
#pragma once

#include "libretro/libretro.h"
#include "common/vfs_implementation.h"

#include <stdarg.h>
#include <stdint.h>

struct RFILE
{
    struct retro_vfs_file_handle *hfile;
    bool error_flag;
};

// Clears the front-end hooks, then takes the front-end's file functions when
// it reports version 2 or later and gave a table with all of them. NULL
// clears only.
void filestream_vfs_init(const struct retro_vfs_interface_info *vfs_info);

// mode: RETRO_VFS_FILE_ACCESS_* (1, 2, 3, 6, 7); hints: RETRO_VFS_FILE_ACCESS_HINT_*
// and RFILE_HINT_UNBUFFERED. NULL on failure.
RFILE *filestream_open(const char *path, unsigned mode, unsigned hints);
// 0 frees the stream; on failure the stream stays open and usable.
int filestream_close(RFILE *stream);

int64_t filestream_read(RFILE *stream, void *data, int64_t len);
int64_t filestream_write(RFILE *stream, const void *data, int64_t len);
int64_t filestream_seek(RFILE *stream, int64_t offset, int seek_position);
int64_t filestream_tell(RFILE *stream);
int64_t filestream_get_size(RFILE *stream);
int64_t filestream_truncate(RFILE *stream, int64_t length);
int filestream_flush(RFILE *stream);
// -1 when the position equals the size, else 0.
int filestream_eof(RFILE *stream);
void filestream_rewind(RFILE *stream);
int filestream_error(RFILE *stream);

int filestream_getc(RFILE *stream);
int filestream_putc(RFILE *stream, int c);
// Up to len - 1 bytes or through a line feed (kept), NUL-terminated. NULL
// when nothing was read; len 1 gives "" at once, len 0 gives NULL.
char *filestream_gets(RFILE *stream, char *s, size_t len);
// Next line without its line feed, malloc'ed (free it); NULL at the end.
char *filestream_getline(RFILE *stream);

int filestream_printf(RFILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
int filestream_vprintf(RFILE *stream, const char *format, va_list args);
// Scans at most 4095 bytes from the current position, leaving the stream
// just after what was consumed. Assignments made, or -1 when nothing could
// be read.
int filestream_scanf(RFILE *stream, const char *format, ...) __attribute__((format(scanf, 2, 3)));
int filestream_vscanf(RFILE *stream, const char *format, va_list args);

const char *filestream_get_path(RFILE *stream);
struct retro_vfs_file_handle *filestream_get_vfs_handle(RFILE *stream);

// 1 when the path opens for reading.
int filestream_exists(const char *path);
int filestream_delete(const char *path);
int filestream_rename(const char *old_path, const char *new_path);

// 1 with *buf a malloc'ed copy of the file plus a NUL and *len its length;
// 0 and *buf NULL otherwise (*len -1 when the file opened but a read failed).
int64_t filestream_read_file(const char *path, void **buf, int64_t *len);
// Writes the whole file; true when every byte was written.
bool filestream_write_file(const char *path, const void *data, int64_t size);
// Copies src to dst, creating dst's directory when missing. 0 or -1.
int filestream_copy(const char *src, const char *dst);
// 0 when both files hold the same bytes; -1 when either cannot be opened or
// the sizes differ; else the memcmp result of the first differing chunk.
int filestream_cmp(const char *src, const char *dst);
