/*
 * Maps stdio-style calls onto the filestream functions. rfopen turns a mode string into VFS access
 * flags. rfseek turns SEEK_* origins into VFS seek positions. rfread and rfwrite turn element
 * counts into byte counts and back. The remaining functions guard against a null stream and pass
 * the call through unchanged, except rferror and rfeof, which pass even a null stream on.
 */
#include "common/file_stream_transforms.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

RFILE *rfopen(const char *path, const char *mode)
{
    // A null mode behaves like an empty one: no letter matches, so the file opens for reading.
    if (!mode)
        mode = "";
    unsigned access = RETRO_VFS_FILE_ACCESS_READ;
    bool at_end = false;
    bool plus = strchr(mode, '+') != nullptr;
    // Letters are tested in the order r, w, a, so a string such as "wr" is taken as "r". With "+",
    // "r" keeps the existing contents (UPDATE_EXISTING), while "w+" asks for plain READ_WRITE.
    if (strchr(mode, 'r'))
        access = plus ? RETRO_VFS_FILE_ACCESS_READ_WRITE | RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING
                      : RETRO_VFS_FILE_ACCESS_READ;
    else if (strchr(mode, 'w'))
        access = plus ? RETRO_VFS_FILE_ACCESS_READ_WRITE : RETRO_VFS_FILE_ACCESS_WRITE;
    else if (strchr(mode, 'a'))
    {
        // Append opens an existing file for update and seeks to its end once, after the open
        // succeeds; later seeks move the write position freely.
        access = plus ? RETRO_VFS_FILE_ACCESS_READ_WRITE | RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING
                      : RETRO_VFS_FILE_ACCESS_WRITE | RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING;
        at_end = true;
    }
    RFILE *stream = filestream_open(path, access, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    if (stream && at_end)
        filestream_seek(stream, 0, RETRO_VFS_SEEK_POSITION_END);
    return stream;
}

int rfclose(RFILE *stream)
{
    if (!stream)
        return EOF;
    return filestream_close(stream);
}

int64_t rftell(RFILE *stream)
{
    if (!stream)
        return -1;
    return filestream_tell(stream);
}

int64_t rfseek(RFILE *stream, int64_t offset, int origin)
{
    if (!stream)
        return -1;
    int position;
    switch (origin)
    {
    case SEEK_SET:
        position = RETRO_VFS_SEEK_POSITION_START;
        break;
    case SEEK_CUR:
        position = RETRO_VFS_SEEK_POSITION_CURRENT;
        break;
    case SEEK_END:
        position = RETRO_VFS_SEEK_POSITION_END;
        break;
    default:
        position = -1; // fails below and marks the stream
        break;
    }
    return filestream_seek(stream, offset, position);
}

int64_t rfread(void *buffer, size_t elem_size, size_t elem_count, RFILE *stream)
{
    // The bound keeps elem_size * elem_count within int64_t; for elem_size 4 the count may be at
    // most INT64_MAX / 4. A zero size or count returns 0 without touching the stream.
    if (!stream || !elem_size || !elem_count || elem_count > (size_t)INT64_MAX / elem_size)
        return 0;
    // Dividing the byte result back counts whole elements only: 10 bytes of 4-byte elements give
    // 2. A -1 failure stays -1 only when elem_size is 1; for larger sizes -1 / elem_size is 0.
    return filestream_read(stream, buffer, (int64_t)(elem_size * elem_count)) / (int64_t)elem_size;
}

int64_t rfwrite(const void *buffer, size_t elem_size, size_t elem_count, RFILE *stream)
{
    if (!stream || !elem_size || !elem_count || elem_count > (size_t)INT64_MAX / elem_size)
        return 0;
    return filestream_write(stream, buffer, (int64_t)(elem_size * elem_count)) / (int64_t)elem_size;
}

char *rfgets(char *buffer, int maxCount, RFILE *stream)
{
    // A negative maxCount is refused before the cast to size_t, where it would become a huge
    // length.
    if (!stream || maxCount < 0)
        return nullptr;
    return filestream_gets(stream, buffer, (size_t)maxCount);
}

int rfgetc(RFILE *stream)
{
    if (!stream)
        return EOF;
    return filestream_getc(stream);
}

int rfputc(int character, RFILE *stream)
{
    if (!stream)
        return EOF;
    return filestream_putc(stream, character);
}

int64_t rfflush(RFILE *stream)
{
    if (!stream)
        return EOF;
    return filestream_flush(stream);
}

int rfprintf(RFILE *stream, const char *format, ...)
{
    if (!stream)
        return -1;
    va_list ap;
    va_start(ap, format);
    int result = filestream_vprintf(stream, format, ap);
    va_end(ap);
    return result;
}

// There is no null check here; a null stream goes straight to filestream_error.
int rferror(RFILE *stream)
{
    return filestream_error(stream);
}

int rfeof(RFILE *stream)
{
    return filestream_eof(stream);
}

int rfscanf(RFILE *stream, const char *format, ...)
{
    // A null stream gives 0 conversions, not EOF.
    if (!stream)
        return 0;
    va_list ap;
    va_start(ap, format);
    int result = filestream_vscanf(stream, format, ap);
    va_end(ap);
    return result;
}
