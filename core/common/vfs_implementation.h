// The core's own virtual file system on POSIX: files as C streams (or, with
// RFILE_HINT_UNBUFFERED, as descriptors), stat, mkdir and directory
// listings. The functions match the libretro VFS table, so a front-end can
// offer them back to the core unchanged.
#pragma once

#include "libretro/libretro.h"

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>

// Open hint: use a plain descriptor instead of a buffered C stream.
#define RFILE_HINT_UNBUFFERED (1 << 8)

struct retro_vfs_file_handle
{
    int64_t size; // at open, raised by writes past the end, set by truncation
    FILE *fp;     // C stream, or NULL with a descriptor
    int fd;       // descriptor, -1 with a C stream
    unsigned hints; // open hints without RETRO_VFS_FILE_ACCESS_HINT_FREQUENT_ACCESS
    char *orig_path;
    char *buf;
    int last_op; // 0 none, 1 read, 2 write: a C stream needs a seek between the two
};

struct retro_vfs_dir_handle
{
    char *orig_path;
    DIR *directory;
    const struct dirent *entry; // current entry, NULL before the first read
};

typedef struct retro_vfs_file_handle libretro_vfs_implementation_file;
typedef struct retro_vfs_dir_handle libretro_vfs_implementation_dir;

// Modes are the RETRO_VFS_FILE_ACCESS_* values 1, 2, 3, 6 and 7; any other
// mode, an empty path or a directory fails.
libretro_vfs_implementation_file *retro_vfs_file_open_impl(const char *path, unsigned mode, unsigned hints);
int retro_vfs_file_close_impl(libretro_vfs_implementation_file *stream);
int retro_vfs_file_error_impl(libretro_vfs_implementation_file *stream);
int64_t retro_vfs_file_size_impl(libretro_vfs_implementation_file *stream);
int64_t retro_vfs_file_truncate_impl(libretro_vfs_implementation_file *stream, int64_t length);
int64_t retro_vfs_file_tell_impl(libretro_vfs_implementation_file *stream);
// Origins 0-2 only. A C stream returns 0 on success, a descriptor the new
// position; -1 on failure.
int64_t retro_vfs_file_seek_impl(libretro_vfs_implementation_file *stream, int64_t offset, int seek_position);
int64_t retro_vfs_file_read_impl(libretro_vfs_implementation_file *stream, void *s, uint64_t len);
int64_t retro_vfs_file_write_impl(libretro_vfs_implementation_file *stream, const void *s, uint64_t len);
int retro_vfs_file_flush_impl(libretro_vfs_implementation_file *stream);
int retro_vfs_file_remove_impl(const char *path);
int retro_vfs_file_rename_impl(const char *old_path, const char *new_path);
const char *retro_vfs_file_get_path_impl(libretro_vfs_implementation_file *stream);

// RETRO_VFS_STAT_* flags, 0 when the path is empty or missing. Trailing
// separators are ignored ("/" stays "/").
int retro_vfs_stat_impl(const char *path, int32_t *size);
// 0 created, -2 already there (directory or not), -1 other failure.
int retro_vfs_mkdir_impl(const char *dir);

// Entries include "." and ".." and hidden names, whatever include_hidden.
libretro_vfs_implementation_dir *retro_vfs_opendir_impl(const char *dir, bool include_hidden);
bool retro_vfs_readdir_impl(libretro_vfs_implementation_dir *dirstream);
const char *retro_vfs_dirent_get_name_impl(libretro_vfs_implementation_dir *dirstream);
bool retro_vfs_dirent_is_dir_impl(libretro_vfs_implementation_dir *dirstream);
int retro_vfs_closedir_impl(libretro_vfs_implementation_dir *dirstream);
