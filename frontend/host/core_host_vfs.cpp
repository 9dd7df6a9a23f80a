// The file-system interface handed to the core: every operation forwards to
// the core's own implementation with the same arguments and result.
#include "host/core_host.h"

#include "common/vfs_implementation.h"

namespace cx {

namespace {

// Each wrapper has the exact signature of its slot in retro_vfs_interface. It passes its arguments
// unchanged to the matching retro_vfs_*_impl function and returns that function's result as is,
// error values included.
const char *vfsGetPath(retro_vfs_file_handle *stream) { return retro_vfs_file_get_path_impl(stream); }
retro_vfs_file_handle *vfsOpen(const char *path, unsigned mode, unsigned hints)
{
    return retro_vfs_file_open_impl(path, mode, hints);
}
// Closing hands the handle back to the implementation, so the core must not use the stream after
// this call.
int vfsClose(retro_vfs_file_handle *stream) { return retro_vfs_file_close_impl(stream); }
int64_t vfsSize(retro_vfs_file_handle *stream) { return retro_vfs_file_size_impl(stream); }
int64_t vfsTell(retro_vfs_file_handle *stream) { return retro_vfs_file_tell_impl(stream); }
// seekPosition is one of libretro's RETRO_VFS_SEEK_POSITION values (start, current, end) and is
// passed through without translation.
int64_t vfsSeek(retro_vfs_file_handle *stream, int64_t offset, int seekPosition)
{
    return retro_vfs_file_seek_impl(stream, offset, seekPosition);
}
int64_t vfsRead(retro_vfs_file_handle *stream, void *s, uint64_t len) { return retro_vfs_file_read_impl(stream, s, len); }
int64_t vfsWrite(retro_vfs_file_handle *stream, const void *s, uint64_t len)
{
    return retro_vfs_file_write_impl(stream, s, len);
}
int vfsFlush(retro_vfs_file_handle *stream) { return retro_vfs_file_flush_impl(stream); }
int vfsRemove(const char *path) { return retro_vfs_file_remove_impl(path); }
int vfsRename(const char *oldPath, const char *newPath) { return retro_vfs_file_rename_impl(oldPath, newPath); }
int64_t vfsTruncate(retro_vfs_file_handle *stream, int64_t length) { return retro_vfs_file_truncate_impl(stream, length); }
// The result and the size written through the pointer are exactly what retro_vfs_stat_impl
// produces.
int vfsStat(const char *path, int32_t *size) { return retro_vfs_stat_impl(path, size); }
int vfsMkdir(const char *dir) { return retro_vfs_mkdir_impl(dir); }
retro_vfs_dir_handle *vfsOpendir(const char *dir, bool includeHidden) { return retro_vfs_opendir_impl(dir, includeHidden); }
bool vfsReaddir(retro_vfs_dir_handle *dirstream) { return retro_vfs_readdir_impl(dirstream); }
const char *vfsDirentName(retro_vfs_dir_handle *dirstream) { return retro_vfs_dirent_get_name_impl(dirstream); }
bool vfsDirentIsDir(retro_vfs_dir_handle *dirstream) { return retro_vfs_dirent_is_dir_impl(dirstream); }
int vfsClosedir(retro_vfs_dir_handle *dirstream) { return retro_vfs_closedir_impl(dirstream); }

}  // namespace

// The initializer is positional, so it must follow retro_vfs_interface's member order: get path,
// open, close, size, tell, seek, read, write, flush, remove, rename, truncate, stat, mkdir,
// opendir, readdir, dirent name, dirent is-dir, closedir. Swapping two entries of the same type
// would still compile but route the core's calls to the wrong operation.
retro_vfs_interface g_vfs = {
    vfsGetPath, vfsOpen,     vfsClose,  vfsSize,  vfsTell,    vfsSeek,     vfsRead,
    vfsWrite,   vfsFlush,    vfsRemove, vfsRename, vfsTruncate, vfsStat,   vfsMkdir,
    vfsOpendir, vfsReaddir,  vfsDirentName, vfsDirentIsDir, vfsClosedir,
};

}  // namespace cx
