/*
 * Routes file queries and directory creation through a stat and a mkdir function held at module
 * scope. These start as the core's own and are replaced by path_vfs_init. Every query goes through
 * path_stat, and path_mkdir creates missing parents before it creates the directory itself.
 */
#include "common/file_path.h"

#include "common/vfs_implementation.h"

#include <stdlib.h>
#include <string.h>

namespace {

retro_vfs_stat_t path_stat_cb = retro_vfs_stat_impl;
retro_vfs_mkdir_t path_mkdir_cb = retro_vfs_mkdir_impl;

} // namespace

void path_vfs_init(const struct retro_vfs_interface_info *vfs_info)
{
    // The built-in pair is restored first, so a later call with an unusable interface falls back
    // to it.
    path_stat_cb = retro_vfs_stat_impl;
    path_mkdir_cb = retro_vfs_mkdir_impl;
    if (!vfs_info || vfs_info->required_interface_version < 3 || !vfs_info->iface)
        return;
    // The two are replaced only together, so stat and mkdir never come from different sides.
    if (vfs_info->iface->stat && vfs_info->iface->mkdir)
    {
        path_stat_cb = vfs_info->iface->stat;
        path_mkdir_cb = vfs_info->iface->mkdir;
    }
}

int path_stat(const char *path)
{
    if (!path || !*path)
        return 0;
    return path_stat_cb(path, nullptr);
}

bool path_is_valid(const char *path)
{
    return (path_stat(path) & RETRO_VFS_STAT_IS_VALID) != 0;
}

bool path_is_directory(const char *path)
{
    return (path_stat(path) & RETRO_VFS_STAT_IS_DIRECTORY) != 0;
}

bool path_is_character_special(const char *path)
{
    return (path_stat(path) & RETRO_VFS_STAT_IS_CHARACTER_SPECIAL) != 0;
}

int32_t path_get_size(const char *path)
{
    int32_t size = 0;
    // The size comes back through the out pointer. A flag result of 0 means the path is missing,
    // which gives -1.
    if (!path || !*path || !path_stat_cb(path, &size))
        return -1;
    return size;
}

bool path_mkdir(const char *dir)
{
    if (!dir || !*dir)
        return false;
    if (path_is_directory(dir))
        return true;
    // A name without a separator lives in the current directory.
    if (find_last_slash(dir))
    {
        char *parent = strdup(dir);
        if (!parent)
            return false;
        // For example, "a/b/c" gives "a/b/", which is created first.
        path_parent_dir(parent, strlen(parent));
        // The parent is a prefix of dir, so the recursion ends.
        bool ok = *parent && strcmp(parent, dir) != 0 && path_mkdir(parent);
        free(parent);
        if (!ok)
            return false;
    }
    // A non-zero mkdir result still counts as success when the directory exists afterwards.
    return path_mkdir_cb(dir) == 0 || path_is_directory(dir);
}
