/*
 * Wraps a VFS file handle and an error flag in RFILE. Each operation calls the front-end function
 * installed by filestream_vfs_init, or the core's own *_impl function when none is installed. The
 * hooks are read on every call, so a stream opened before a change of hooks would have its handle
 * passed to the other side; filestream_vfs_init therefore belongs before any open. Flag records -1
 * results in the stream, and only filestream_rewind clears the flag. Character, line, formatted
 * and whole-file helpers are built on read, write, seek and tell. Formatted writes share one
 * static buffer.
 */
#include "common/file_stream.h"

#include "common/file_path.h"

#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Front-end file functions; NULL means the built-in implementation.
retro_vfs_get_path_t filestream_get_path_cb;
retro_vfs_open_t filestream_open_cb;
retro_vfs_close_t filestream_close_cb;
retro_vfs_size_t filestream_size_cb;
retro_vfs_truncate_t filestream_truncate_cb;
retro_vfs_tell_t filestream_tell_cb;
retro_vfs_seek_t filestream_seek_cb;
retro_vfs_read_t filestream_read_cb;
retro_vfs_write_t filestream_write_cb;
retro_vfs_flush_t filestream_flush_cb;
retro_vfs_remove_t filestream_remove_cb;
retro_vfs_rename_t filestream_rename_cb;

// Shared by all formatted writes: they all run on the emulation thread.
char printf_buffer[8192];

// This is the size of the stack buffers that filestream_copy and filestream_cmp move data through.
constexpr size_t kChunk = 256;

// Exactly five mode values pass. UPDATE_EXISTING on its own, or combined with READ alone, is
// refused.
bool ValidMode(unsigned mode)
{
    switch (mode)
    {
    case RETRO_VFS_FILE_ACCESS_READ:
    case RETRO_VFS_FILE_ACCESS_WRITE:
    case RETRO_VFS_FILE_ACCESS_READ_WRITE:
    case RETRO_VFS_FILE_ACCESS_WRITE | RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING:
    case RETRO_VFS_FILE_ACCESS_READ_WRITE | RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING:
        return true;
    }
    return false;
}

// Only exactly -1 sets the flag, and the flag is never cleared here. Other results pass through
// unchanged.
int64_t Flag(RFILE *stream, int64_t result)
{
    if (result == -1)
        stream->error_flag = true;
    return result;
}

// Stores the count of consumed input for a %n conversion with its length
// modifier.
void StoreCount(const char *mod, void *dst, ptrdiff_t count)
{
    // Any other modifier falls through to int. That includes "" and modifiers of four or more
    // letters, which the caller leaves empty.
    if (!strcmp(mod, "hh"))
        *(signed char *)dst = (signed char)count;
    else if (!strcmp(mod, "h"))
        *(short *)dst = (short)count;
    else if (!strcmp(mod, "l"))
        *(long *)dst = (long)count;
    else if (!strcmp(mod, "ll") || !strcmp(mod, "q"))
        *(long long *)dst = (long long)count;
    else if (!strcmp(mod, "j"))
        *(intmax_t *)dst = (intmax_t)count;
    else if (!strcmp(mod, "z"))
        *(size_t *)dst = (size_t)count;
    else if (!strcmp(mod, "t"))
        *(ptrdiff_t *)dst = count;
    else
        *(int *)dst = (int)count;
}

} // namespace

void filestream_vfs_init(const struct retro_vfs_interface_info *vfs_info)
{
    // All hooks are cleared first, so a call with missing or incomplete information returns every
    // operation to the built-in functions.
    filestream_get_path_cb = nullptr;
    filestream_open_cb = nullptr;
    filestream_close_cb = nullptr;
    filestream_size_cb = nullptr;
    filestream_truncate_cb = nullptr;
    filestream_tell_cb = nullptr;
    filestream_seek_cb = nullptr;
    filestream_read_cb = nullptr;
    filestream_write_cb = nullptr;
    filestream_flush_cb = nullptr;
    filestream_remove_cb = nullptr;
    filestream_rename_cb = nullptr;

    // A version below 2 or a missing table keeps the built-in functions.
    if (!vfs_info || vfs_info->required_interface_version < 2 || !vfs_info->iface)
        return;
    const struct retro_vfs_interface *vfs = vfs_info->iface;
    // A handle from one side must never reach the other side's functions,
    // so a table with gaps is not used at all.
    if (!vfs->get_path || !vfs->open || !vfs->close || !vfs->size || !vfs->truncate || !vfs->tell || !vfs->seek ||
        !vfs->read || !vfs->write || !vfs->flush || !vfs->remove || !vfs->rename)
        return;
    filestream_get_path_cb = vfs->get_path;
    filestream_open_cb = vfs->open;
    filestream_close_cb = vfs->close;
    filestream_size_cb = vfs->size;
    filestream_truncate_cb = vfs->truncate;
    filestream_tell_cb = vfs->tell;
    filestream_seek_cb = vfs->seek;
    filestream_read_cb = vfs->read;
    filestream_write_cb = vfs->write;
    filestream_flush_cb = vfs->flush;
    filestream_remove_cb = vfs->remove;
    filestream_rename_cb = vfs->rename;
}

RFILE *filestream_open(const char *path, unsigned mode, unsigned hints)
{
    // An invalid mode is refused before either implementation sees it.
    if (!path || !*path || !ValidMode(mode))
        return nullptr;
    struct retro_vfs_file_handle *fp = filestream_open_cb ? filestream_open_cb(path, mode, hints)
                                                          : retro_vfs_file_open_impl(path, mode, hints);
    if (!fp)
        return nullptr;
    RFILE *stream = (RFILE *)malloc(sizeof(RFILE));
    if (!stream)
    {
        // The handle is closed by the same side that opened it.
        if (filestream_close_cb)
            filestream_close_cb(fp);
        else
            retro_vfs_file_close_impl(fp);
        return nullptr;
    }
    stream->hfile = fp;
    stream->error_flag = false;
    return stream;
}

int filestream_close(RFILE *stream)
{
    if (!stream)
        return -1;
    // The handle pointer is left in the RFILE. After a failed close, another close passes the same
    // handle again.
    int result = filestream_close_cb ? filestream_close_cb(stream->hfile) : retro_vfs_file_close_impl(stream->hfile);
    if (result == 0)
        free(stream);
    return result;
}

int64_t filestream_read(RFILE *stream, void *data, int64_t len)
{
    if (!stream)
        return -1;
    int64_t result = -1;
    // A negative length is refused and flagged as an error without calling the VFS. The same holds
    // for writes.
    if (len >= 0)
        result = filestream_read_cb ? filestream_read_cb(stream->hfile, data, (uint64_t)len)
                                    : retro_vfs_file_read_impl(stream->hfile, data, (uint64_t)len);
    return Flag(stream, result);
}

int64_t filestream_write(RFILE *stream, const void *data, int64_t len)
{
    if (!stream)
        return -1;
    int64_t result = -1;
    if (len >= 0)
        result = filestream_write_cb ? filestream_write_cb(stream->hfile, data, (uint64_t)len)
                                     : retro_vfs_file_write_impl(stream->hfile, data, (uint64_t)len);
    return Flag(stream, result);
}

int64_t filestream_seek(RFILE *stream, int64_t offset, int seek_position)
{
    if (!stream)
        return -1;
    int64_t result = -1;
    // A seek position outside the START to END range gives -1 and sets the flag without calling
    // the VFS.
    if (seek_position >= RETRO_VFS_SEEK_POSITION_START && seek_position <= RETRO_VFS_SEEK_POSITION_END)
        result = filestream_seek_cb ? filestream_seek_cb(stream->hfile, offset, seek_position)
                                    : retro_vfs_file_seek_impl(stream->hfile, offset, seek_position);
    return Flag(stream, result);
}

int64_t filestream_tell(RFILE *stream)
{
    if (!stream)
        return -1;
    return Flag(stream, filestream_tell_cb ? filestream_tell_cb(stream->hfile) : retro_vfs_file_tell_impl(stream->hfile));
}

int64_t filestream_get_size(RFILE *stream)
{
    if (!stream)
        return -1;
    return Flag(stream, filestream_size_cb ? filestream_size_cb(stream->hfile) : retro_vfs_file_size_impl(stream->hfile));
}

int64_t filestream_truncate(RFILE *stream, int64_t length)
{
    if (!stream)
        return -1;
    return Flag(stream, filestream_truncate_cb ? filestream_truncate_cb(stream->hfile, length)
                                               : retro_vfs_file_truncate_impl(stream->hfile, length));
}

int filestream_flush(RFILE *stream)
{
    if (!stream)
        return -1;
    return (int)Flag(stream, filestream_flush_cb ? filestream_flush_cb(stream->hfile)
                                                 : retro_vfs_file_flush_impl(stream->hfile));
}

int filestream_eof(RFILE *stream)
{
    // A missing stream has position and size -1: it is at its end.
    return filestream_tell(stream) == filestream_get_size(stream) ? EOF : 0;
}

void filestream_rewind(RFILE *stream)
{
    if (!stream)
        return;
    // A failed seek sets the flag through Flag, but the flag is cleared afterwards in every case.
    filestream_seek(stream, 0, RETRO_VFS_SEEK_POSITION_START);
    stream->error_flag = false;
}

int filestream_error(RFILE *stream)
{
    return stream && stream->error_flag ? 1 : 0;
}

int filestream_getc(RFILE *stream)
{
    unsigned char c;
    // Both end of file (0) and failure (-1) give EOF. Reading into an unsigned char makes a 0xFF
    // byte come back as 255, not as EOF.
    if (filestream_read(stream, &c, 1) == 1)
        return c;
    return EOF;
}

int filestream_putc(RFILE *stream, int c)
{
    unsigned char byte = (unsigned char)c;
    // The return value is masked like the written byte, so putc(-1) writes 0xFF and returns 255.
    if (filestream_write(stream, &byte, 1) == 1)
        return c & 0xFF;
    return EOF;
}

char *filestream_gets(RFILE *stream, char *s, size_t len)
{
    if (!stream || !s || len == 0)
        return nullptr;
    size_t n = 0;
    // One byte is always kept for the NUL. With len 4 and input "abcdef", s becomes "abc" and
    // "def" stays unread.
    while (n + 1 < len)
    {
        int c = filestream_getc(stream);
        if (c == EOF)
            break;
        s[n++] = (char)c;
        if (c == '\n')
            break;
    }
    s[n] = '\0';
    // Returning NULL for n == 0 lets callers loop until the end of the input. With len 1 the loop
    // never runs, so "" is returned.
    if (n == 0 && len > 1)
        return nullptr;
    return s;
}

char *filestream_getline(RFILE *stream)
{
    if (!stream)
        return nullptr;
    // The first byte is read before allocating, so an exhausted stream returns NULL without
    // calling malloc. A bare "\n" gives "", not NULL.
    int c = filestream_getc(stream);
    if (c == EOF)
        return nullptr;
    size_t cap = 256;
    size_t n = 0;
    char *line = (char *)malloc(cap);
    if (!line)
        return nullptr;
    while (c != EOF && c != '\n')
    {
        // The buffer grows before a byte is stored, so one byte always stays free for the NUL.
        // With cap 256, the 256th character doubles it to 512.
        if (n + 1 >= cap)
        {
            char *grown = (char *)realloc(line, cap * 2);
            if (!grown)
            {
                free(line);
                return nullptr;
            }
            line = grown;
            cap *= 2;
        }
        line[n++] = (char)c;
        c = filestream_getc(stream);
    }
    // The line feed is consumed but not stored. End of file also ends a line, so a last line
    // without '\n' is still returned.
    line[n] = '\0';
    return line;
}

int filestream_vprintf(RFILE *stream, const char *format, va_list args)
{
    if (!stream || !format)
        return -1;
    // The first vsnprintf uses up args, so a fresh copy is kept in case a second pass on the heap
    // is needed.
    va_list again;
    va_copy(again, args);
    // vsnprintf returns the full length even when it truncates, so n >= 8192 means the text did
    // not fit. For 9000 characters, the heap buffer is 9001 bytes.
    int n = vsnprintf(printf_buffer, sizeof printf_buffer, format, args);
    const char *text = printf_buffer;
    char *large = nullptr;
    if (n > 0 && (size_t)n >= sizeof printf_buffer)
    {
        // Longer than the shared buffer: format again on the heap rather
        // than write a truncated line.
        large = (char *)malloc((size_t)n + 1);
        if (large)
            vsnprintf(large, (size_t)n + 1, format, again);
        text = large;
    }
    va_end(again);
    // A formatting error, or a failed heap allocation for a long text, gives -1. An empty result
    // writes nothing and gives 0.
    if (n < 0 || (n > 0 && !text))
        return -1;
    if (n == 0)
        return 0;
    // Only the n characters are written, not the NUL. The write's own failure sets the error flag.
    int64_t written = filestream_write(stream, text, n);
    free(large);
    return written < 0 ? -1 : (int)written;
}

int filestream_printf(RFILE *stream, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int result = filestream_vprintf(stream, format, ap);
    va_end(ap);
    return result;
}

int filestream_vscanf(RFILE *stream, const char *format, va_list args)
{
    if (!stream || !format)
        return -1;
    // At most 4095 bytes are read, so the NUL at buf[got] always fits.
    char buf[4096];
    // The start position is remembered so that the stream can be set just past the consumed bytes
    // at the end.
    int64_t start = filestream_tell(stream);
    int64_t got = filestream_read(stream, buf, sizeof buf - 1);
    if (got <= 0)
        return EOF;
    buf[got] = '\0';

    // One conversion at a time, each followed by %n to learn how much
    // input it took.
    const char *in = buf;
    int assigned = 0;
    va_list ap;
    va_copy(ap, args);
    while (*format)
    {
        // A whitespace character in the format skips any amount of input whitespace, including
        // none.
        if (isspace((unsigned char)*format))
        {
            while (isspace((unsigned char)*in))
                in++;
            format++;
            continue;
        }
        // A literal character must match the input exactly, or the scan stops there.
        if (*format != '%')
        {
            if (*in != *format)
                break;
            in++;
            format++;
            continue;
        }
        // "%%" skips leading input whitespace, then needs a literal '%'.
        if (format[1] == '%')
        {
            while (isspace((unsigned char)*in))
                in++;
            if (*in != '%')
                break;
            in++;
            format += 2;
            continue;
        }

        // sub holds one conversion specification followed by "%n", for example "%5d%n".
        char sub[256];
        size_t len = 0;
        const char *spec = format++;
        bool suppress = *format == '*';
        if (suppress)
            format++;
        // The width digits are skipped here but stay in the copied specification, so sscanf still
        // applies them.
        while (isdigit((unsigned char)*format))
            format++;
        // Modifier letters are collected only for %n. A run of four or more leaves the modifier
        // empty.
        const char *mod = format;
        while (*format && strchr("hljztLq", *format))
            format++;
        char modifier[4] = {};
        if (format - mod < (ptrdiff_t)sizeof modifier)
            memcpy(modifier, mod, (size_t)(format - mod));
        char conv = *format;
        if (!conv)
            break;
        // A ']' right after '[' or "[^" belongs to the set, so "%[]x]" ends at its second ']'. An
        // unclosed set stops the scan.
        if (conv == '[')
        {
            format++;
            if (*format == '^')
                format++;
            if (*format == ']')
                format++;
            while (*format && *format != ']')
                format++;
            if (!*format)
                break;
        }
        format++;
        // %n is answered locally. in - buf is the count of bytes consumed since this call began,
        // and it does not count as an assignment.
        if (conv == 'n')
        {
            if (!suppress)
                StoreCount(modifier, va_arg(ap, void *), in - buf);
            continue;
        }
        // The specification runs from '%' through the conversion character. For "%5d" len is 3,
        // and 3 more bytes are needed for "%n" and the NUL.
        len = (size_t)(format - spec);
        if (len + 3 > sizeof sub)
            break;
        memcpy(sub, spec, len);
        memcpy(sub + len, "%n", 3);

        // consumed stays -1 when sscanf stops before reaching %n, which marks a failed match.
        int consumed = -1;
        // A suppressed conversion takes no argument, so only &consumed is passed and nothing is
        // counted.
        if (suppress)
            sscanf(in, sub, &consumed);
        else if (sscanf(in, sub, va_arg(ap, void *), &consumed) == 1 && consumed >= 0)
            assigned++;
        else
            break;
        if (consumed < 0)
            break;
        in += consumed;
    }
    va_end(ap);
    // Bytes read but not consumed go back to the stream. For example, start 100 and 7 consumed
    // bytes leave the position at 107.
    filestream_seek(stream, start + (in - buf), RETRO_VFS_SEEK_POSITION_START);
    return assigned;
}

int filestream_scanf(RFILE *stream, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int result = filestream_vscanf(stream, format, ap);
    va_end(ap);
    return result;
}

const char *filestream_get_path(RFILE *stream)
{
    if (!stream)
        return nullptr;
    return filestream_get_path_cb ? filestream_get_path_cb(stream->hfile) : retro_vfs_file_get_path_impl(stream->hfile);
}

struct retro_vfs_file_handle *filestream_get_vfs_handle(RFILE *stream)
{
    return stream ? stream->hfile : nullptr;
}

int filestream_exists(const char *path)
{
    if (!path || !*path)
        return 0;
    // Existence is tested by opening for reading. A file that is present but cannot be opened for
    // reading gives 0.
    RFILE *f = filestream_open(path, RETRO_VFS_FILE_ACCESS_READ, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    if (!f)
        return 0;
    filestream_close(f);
    return 1;
}

int filestream_delete(const char *path)
{
    if (!path || !*path)
        return -1;
    return filestream_remove_cb ? filestream_remove_cb(path) : retro_vfs_file_remove_impl(path);
}

int filestream_rename(const char *old_path, const char *new_path)
{
    if (!old_path || !*old_path || !new_path || !*new_path)
        return -1;
    return filestream_rename_cb ? filestream_rename_cb(old_path, new_path)
                                : retro_vfs_file_rename_impl(old_path, new_path);
}

int64_t filestream_read_file(const char *path, void **buf, int64_t *len)
{
    // *len is set to 0 first, so every early return leaves it defined.
    if (len)
        *len = 0;
    if (!buf)
        return 0;
    *buf = nullptr;
    RFILE *f = filestream_open(path, RETRO_VFS_FILE_ACCESS_READ, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    if (!f)
        return 0;
    int64_t size = filestream_get_size(f);
    // One extra byte holds a NUL, so text files can be used as C strings. A 10-byte file gets an
    // 11-byte buffer.
    char *content = size >= 0 ? (char *)malloc((size_t)size + 1) : nullptr;
    int64_t got = content ? filestream_read(f, content, size) : -1;
    filestream_close(f);
    if (got < 0)
    {
        free(content);
        if (len)
            *len = -1;
        return 0;
    }
    // The NUL goes after the bytes actually read, which may be fewer than the reported size.
    content[got] = '\0';
    *buf = content;
    if (len)
        *len = got;
    return 1;
}

bool filestream_write_file(const char *path, const void *data, int64_t size)
{
    // A size of 0 accepts a NULL data pointer and leaves an empty file.
    if (size < 0 || (size > 0 && !data))
        return false;
    RFILE *f = filestream_open(path, RETRO_VFS_FILE_ACCESS_WRITE, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    if (!f)
        return false;
    int64_t written = size > 0 ? filestream_write(f, data, size) : 0;
    // The close result is checked as well, so a failed close fails the call even when every byte
    // was written.
    bool closed = filestream_close(f) == 0;
    return written == size && closed;
}

int filestream_copy(const char *src, const char *dst)
{
    RFILE *in = filestream_open(src, RETRO_VFS_FILE_ACCESS_READ, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    if (!in)
        return -1;
    // The destination's directory is created first. Its failure is not checked here; the open
    // below fails instead.
    if (dst && *dst)
    {
        char *dir = strdup(dst);
        if (dir)
        {
            path_basedir(dir);
            if (*dir && !path_is_directory(dir))
                path_mkdir(dir);
            free(dir);
        }
    }
    RFILE *out = filestream_open(dst, RETRO_VFS_FILE_ACCESS_WRITE, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    if (!out)
    {
        filestream_close(in);
        return -1;
    }
    int result = 0;
    char chunk[kChunk];
    // The file is copied in 256-byte chunks until a read returns 0. A read error or a short write
    // stops the copy with -1.
    for (;;)
    {
        int64_t n = filestream_read(in, chunk, sizeof chunk);
        if (n < 0)
        {
            result = -1;
            break;
        }
        if (n == 0)
            break;
        if (filestream_write(out, chunk, n) != n)
        {
            result = -1;
            break;
        }
    }
    filestream_close(in);
    // Only the destination's close result is counted; the source's close result is ignored.
    if (filestream_close(out) != 0)
        result = -1;
    return result;
}

int filestream_cmp(const char *src, const char *dst)
{
    RFILE *a = filestream_open(src, RETRO_VFS_FILE_ACCESS_READ, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    RFILE *b = filestream_open(dst, RETRO_VFS_FILE_ACCESS_READ, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    int result = 0;
    // Different sizes give -1 before any byte is read.
    if (!a || !b || filestream_get_size(a) != filestream_get_size(b))
        result = -1;
    else
    {
        char ca[kChunk], cb[kChunk];
        for (;;)
        {
            int64_t na = filestream_read(a, ca, sizeof ca);
            int64_t nb = filestream_read(b, cb, sizeof cb);
            // Chunks of unequal length, or a read error on either side, give -1.
            if (na < 0 || nb < 0 || na != nb)
            {
                result = -1;
                break;
            }
            if (na == 0)
                break;
            // The sign of memcmp for the first differing chunk is returned as it stands.
            result = memcmp(ca, cb, (size_t)na);
            if (result)
                break;
        }
    }
    // Whichever file opened is closed, including when only one of them did.
    if (a)
        filestream_close(a);
    if (b)
        filestream_close(b);
    return result;
}
