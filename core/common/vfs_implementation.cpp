/*
 * Implements the file and directory side of a libretro-style VFS on POSIX. An open file handle
 * holds either a buffered C stream or, with RFILE_HINT_UNBUFFERED, a raw descriptor, and each file
 * function branches on which one is set. The handle records the last transfer direction, so that a
 * stream opened for update gets a positioning call between reads and writes. It also caches a
 * size: open measures it by seeking to the end, and writes and truncation then raise or set it.
 * Directory handles keep the opened path, so entries without a usable type can be checked with
 * stat.
 */
#include "common/vfs_implementation.h"

#include "common/fopen_utf8.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Direction of the last C-stream transfer, kept in last_op.
enum
{
    kOpNone = 0,
    kOpRead = 1,
    kOpWrite = 2,
};

// Translates VFS seek positions to whence values for fseeko and lseek. Any other value returns
// false, which makes the caller return -1.
bool ToWhence(int seek_position, int *whence)
{
    switch (seek_position)
    {
    case RETRO_VFS_SEEK_POSITION_START:
        *whence = SEEK_SET;
        return true;
    case RETRO_VFS_SEEK_POSITION_CURRENT:
        *whence = SEEK_CUR;
        return true;
    case RETRO_VFS_SEEK_POSITION_END:
        *whence = SEEK_END;
        return true;
    }
    return false;
}

// C streams opened for update must see a positioning call between reading
// and writing.
void SwitchDirection(libretro_vfs_implementation_file *stream, int op)
{
    // Only a change of direction costs a seek. A zero-offset SEEK_CUR moves nothing but satisfies
    // the C rule; kOpNone, set after an explicit seek, skips it.
    if (stream->last_op != kOpNone && stream->last_op != op)
        fseeko(stream->fp, 0, SEEK_CUR);
    stream->last_op = op;
}

// Releases whatever the handle holds. A partly built handle is fine here, because calloc left
// unset pointers null and open sets fd to -1 before anything can fail.
void FreeHandle(libretro_vfs_implementation_file *stream)
{
    if (stream->fp)
        fclose(stream->fp);
    if (stream->fd >= 0)
        close(stream->fd);
    free(stream->buf);
    free(stream->orig_path);
    free(stream);
}

} // namespace

libretro_vfs_implementation_file *retro_vfs_file_open_impl(const char *path, unsigned mode, unsigned hints)
{
    const char *mode_str;
    int flags;
    switch (mode)
    {
    // Only these five mode values open anything. READ_WRITE alone truncates; either mode with
    // UPDATE_EXISTING opens "r+b" and O_RDWR without O_CREAT, so the file must already exist.
    case RETRO_VFS_FILE_ACCESS_READ:
        mode_str = "rb";
        flags = O_RDONLY;
        break;
    case RETRO_VFS_FILE_ACCESS_WRITE:
        mode_str = "wb";
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case RETRO_VFS_FILE_ACCESS_READ_WRITE:
        mode_str = "w+b";
        flags = O_RDWR | O_CREAT | O_TRUNC;
        break;
    case RETRO_VFS_FILE_ACCESS_WRITE | RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING:
    case RETRO_VFS_FILE_ACCESS_READ_WRITE | RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING:
        mode_str = "r+b";
        flags = O_RDWR;
        break;
    default:
        return nullptr;
    }
    // The mode is checked before the path, so both failures return null before anything is
    // allocated.
    if (!path || !*path)
        return nullptr;

    libretro_vfs_implementation_file *stream =
        (libretro_vfs_implementation_file *)calloc(1, sizeof(libretro_vfs_implementation_file));
    if (!stream)
        return nullptr;
    // Set before any failure path, so FreeHandle never closes descriptor 0 of a handle that had no
    // descriptor.
    stream->fd = -1;
    // Only the frequent-access bit is dropped; RFILE_HINT_UNBUFFERED and any other hints remain.
    stream->hints = hints & ~(unsigned)RETRO_VFS_FILE_ACCESS_HINT_FREQUENT_ACCESS;
    stream->orig_path = strdup(path);
    if (!stream->orig_path)
    {
        FreeHandle(stream);
        return nullptr;
    }

    int fd;
    if (stream->hints & RFILE_HINT_UNBUFFERED)
    {
        // O_CLOEXEC keeps the descriptor out of exec'd children. When O_CREAT creates the file,
        // 0666 is narrowed by the umask.
        stream->fd = open(path, flags | O_CLOEXEC, 0666);
        fd = stream->fd;
    }
    else
    {
        stream->fp = fopen_utf8(path, mode_str);
        fd = stream->fp ? fileno(stream->fp) : -1;
    }
    // A directory opens for reading on POSIX; it is no file here.
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        FreeHandle(stream);
        return nullptr;
    }

    // Streams that cannot seek (pipes) report size 0.
    int64_t size = -1;
    // The size comes from seeking to the end and telling. On success a C stream's seek returns 0
    // and a descriptor's returns the end offset, both non-negative. The rewind runs even when
    // measuring failed, and a failed or empty measurement stores 0.
    if (retro_vfs_file_seek_impl(stream, 0, RETRO_VFS_SEEK_POSITION_END) >= 0)
        size = retro_vfs_file_tell_impl(stream);
    retro_vfs_file_seek_impl(stream, 0, RETRO_VFS_SEEK_POSITION_START);
    stream->size = size > 0 ? size : 0;
    return stream;
}

int retro_vfs_file_close_impl(libretro_vfs_implementation_file *stream)
{
    if (!stream)
        return -1;
    FreeHandle(stream);
    return 0;
}

int retro_vfs_file_error_impl(libretro_vfs_implementation_file *stream)
{
    // Only C streams keep an error flag; a descriptor handle reports -1.
    if (!stream || !stream->fp)
        return -1;
    return ferror(stream->fp);
}

int64_t retro_vfs_file_size_impl(libretro_vfs_implementation_file *stream)
{
    // Returns the cached size, not a fresh stat, so changes made through other handles are not
    // seen.
    return stream ? stream->size : 0;
}

int64_t retro_vfs_file_truncate_impl(libretro_vfs_implementation_file *stream, int64_t length)
{
    if (!stream || !stream->fp || length < 0)
        return -1;
    // Buffered bytes written later would extend the file again.
    if (fflush(stream->fp) != 0 || ftruncate(fileno(stream->fp), (off_t)length) != 0)
        return -1;
    stream->size = length;
    return 0;
}

int64_t retro_vfs_file_tell_impl(libretro_vfs_implementation_file *stream)
{
    if (!stream)
        return -1;
    if (stream->fp)
        return (int64_t)ftello(stream->fp);
    return (int64_t)lseek(stream->fd, 0, SEEK_CUR);
}

int64_t retro_vfs_file_seek_impl(libretro_vfs_implementation_file *stream, int64_t offset, int seek_position)
{
    int whence;
    if (!stream || !ToWhence(seek_position, &whence))
        return -1;
    if (stream->fp)
    {
        // An explicit seek already separates reading from writing, so the direction record is
        // cleared and the next transfer needs no extra seek.
        stream->last_op = kOpNone;
        return fseeko(stream->fp, (off_t)offset, whence);
    }
    return (int64_t)lseek(stream->fd, (off_t)offset, whence);
}

int64_t retro_vfs_file_read_impl(libretro_vfs_implementation_file *stream, void *s, uint64_t len)
{
    if (!stream || !s)
        return -1;
    if (stream->fp)
    {
        SwitchDirection(stream, kOpRead);
        // fread may return a short count at end of file or on error; the two are told apart only
        // through error_impl.
        return (int64_t)fread(s, 1, (size_t)len, stream->fp);
    }
    ssize_t n = read(stream->fd, s, (size_t)len);
    return n < 0 ? -1 : (int64_t)n;
}

int64_t retro_vfs_file_write_impl(libretro_vfs_implementation_file *stream, const void *s, uint64_t len)
{
    if (!stream || !s)
        return -1;
    // The position is taken before writing so the size can grow to pos + n. For example, writing
    // 10 bytes at offset 95 of a 100-byte file raises the size to 105. If tell fails, the size is
    // left unchanged.
    int64_t pos = retro_vfs_file_tell_impl(stream);
    int64_t n;
    if (stream->fp)
    {
        SwitchDirection(stream, kOpWrite);
        n = (int64_t)fwrite(s, 1, (size_t)len, stream->fp);
    }
    else
    {
        ssize_t w = write(stream->fd, s, (size_t)len);
        if (w < 0)
            return -1;
        n = (int64_t)w;
    }
    if (pos >= 0 && pos + n > stream->size)
        stream->size = pos + n;
    return n;
}

int retro_vfs_file_flush_impl(libretro_vfs_implementation_file *stream)
{
    if (!stream || !stream->fp)
        return -1;
    return fflush(stream->fp) == 0 ? 0 : -1;
}

int retro_vfs_file_remove_impl(const char *path)
{
    if (!path || !*path)
        return -1;
    struct stat st;
    // Directories go to rmdir, which succeeds only when they are empty. Anything else, including a
    // path that stat cannot reach, goes to unlink.
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return rmdir(path) == 0 ? 0 : -1;
    return unlink(path) == 0 ? 0 : -1;
}

int retro_vfs_file_rename_impl(const char *old_path, const char *new_path)
{
    if (!old_path || !*old_path || !new_path || !*new_path)
        return -1;
    return rename(old_path, new_path) == 0 ? 0 : -1;
}

const char *retro_vfs_file_get_path_impl(libretro_vfs_implementation_file *stream)
{
    return stream ? stream->orig_path : nullptr;
}

int retro_vfs_stat_impl(const char *path, int32_t *size)
{
    if (!path || !*path)
        return 0;
    char buf[2048];
    size_t len = strlen(path);
    // A path of 2048 bytes or more is used as given, trailing separators included.
    if (len < sizeof buf)
    {
        memcpy(buf, path, len + 1);
        while (len > 1 && (buf[len - 1] == '/' || buf[len - 1] == '\\'))
            buf[--len] = '\0';
        path = buf;
    }
    struct stat st;
    if (stat(path, &st) != 0)
        return 0;
    if (size)
        *size = st.st_size > INT32_MAX ? INT32_MAX : (int32_t)st.st_size;
    int flags = RETRO_VFS_STAT_IS_VALID;
    if (S_ISDIR(st.st_mode))
        flags |= RETRO_VFS_STAT_IS_DIRECTORY;
    if (S_ISCHR(st.st_mode))
        flags |= RETRO_VFS_STAT_IS_CHARACTER_SPECIAL;
    return flags;
}

int retro_vfs_mkdir_impl(const char *dir)
{
    if (!dir || !*dir)
        return -1;
    if (mkdir(dir, 0755) == 0)
        return 0;
    return errno == EEXIST ? -2 : -1;
}

libretro_vfs_implementation_dir *retro_vfs_opendir_impl(const char *dir, bool include_hidden)
{
    if (!dir || !*dir)
        return nullptr;
    libretro_vfs_implementation_dir *d =
        (libretro_vfs_implementation_dir *)calloc(1, sizeof(libretro_vfs_implementation_dir));
    if (!d)
        return nullptr;
    d->orig_path = strdup(dir);
    // opendir is skipped when strdup failed, and both failures free the partly built handle.
    d->directory = d->orig_path ? opendir(dir) : nullptr;
    if (!d->directory)
    {
        free(d->orig_path);
        free(d);
        return nullptr;
    }
    return d;
}

bool retro_vfs_readdir_impl(libretro_vfs_implementation_dir *dirstream)
{
    if (!dirstream)
        return false;
    // The entry points into storage owned by the DIR stream, and the next readdir may replace it,
    // so names must be copied before reading on.
    dirstream->entry = readdir(dirstream->directory);
    return dirstream->entry != nullptr;
}

const char *retro_vfs_dirent_get_name_impl(libretro_vfs_implementation_dir *dirstream)
{
    if (!dirstream || !dirstream->entry)
        return nullptr;
    return dirstream->entry->d_name;
}

bool retro_vfs_dirent_is_dir_impl(libretro_vfs_implementation_dir *dirstream)
{
    if (!dirstream || !dirstream->entry)
        return false;
    unsigned char type = dirstream->entry->d_type;
    if (type == DT_DIR)
        return true;
    // Any definite type other than directory or link answers no without a stat call.
    if (type != DT_UNKNOWN && type != DT_LNK)
        return false;
    // The file system gave no type, or a link: ask for the target.
    size_t dlen = strlen(dirstream->orig_path);
    size_t nlen = strlen(dirstream->entry->d_name);
    // Room for the directory path, the separator, the name and its terminator: "/tmp" and "a" need
    // 4 + 1 + 1 + 1 = 7 bytes.
    char *full = (char *)malloc(dlen + nlen + 2);
    if (!full)
        return false;
    memcpy(full, dirstream->orig_path, dlen);
    full[dlen] = '/';
    memcpy(full + dlen + 1, dirstream->entry->d_name, nlen + 1);
    struct stat st;
    // stat follows the link, so a link to a directory counts as a directory and a dangling link
    // does not.
    bool is_dir = stat(full, &st) == 0 && S_ISDIR(st.st_mode);
    free(full);
    return is_dir;
}

int retro_vfs_closedir_impl(libretro_vfs_implementation_dir *dirstream)
{
    if (!dirstream)
        return -1;
    closedir(dirstream->directory);
    free(dirstream->orig_path);
    free(dirstream);
    return 0;
}
