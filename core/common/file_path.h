// Path helpers over caller-owned, NUL-terminated buffers. '/' and '\' both
// separate when parsing (files made on Windows use '\'); helpers that add a
// separator of their own write '/'. "name.zip#member" names a member of an
// archive (extensions zip, apk, zst, 7z).
#pragma once

#include "libretro/libretro.h"

#include <stddef.h>
#include <stdint.h>

#define PATH_MAX_LENGTH 4096

// Last '/' or '\', or NULL.
const char *find_last_slash(const char *str);
// The '#' that follows an archive extension, or NULL.
const char *path_get_archive_delim(const char *path);
// The archive member when there is one, else the part after the last
// separator, else the whole path.
const char *path_basename(const char *path);
// Text after the last '.' of the base name; "" when there is none or the
// dot is last.
const char *path_get_extension(const char *path);

// Cuts the path after its last separator; without one it becomes "./".
// An empty or one-character path is left as it is. Returns the length.
size_t path_basedir(char *path);
// Removes a trailing separator (a root such as "/" or "C:\" stays), then
// cuts like path_basedir. Returns the length.
size_t path_parent_dir(char *path, size_t len);

// Appends a separator unless the path ends with one: the kind last used in
// the path, else '/'. Returns the length produced or needed.
size_t fill_pathname_slash(char *path, size_t size);
// dir + separator (when dir is non-empty and lacks one) + name.
size_t fill_pathname_join(char *out_path, const char *dir, const char *path, size_t size);
// Copies a folder that names will be appended to, leaving room for `reserve`
// more characters. Null or empty gives "" and true; a folder that does not
// fit whole gives "" and false, since a shortened path can name another one.
bool path_copy_base(char *out, size_t size, size_t reserve, const char *path);
// The directory part of in_path, as path_basedir.
size_t fill_pathname_basedir(char *out_dir, const char *in_path, size_t size);

// Heap copy of the first size bytes of a name (stopping at a NUL) without
// the characters " * / : < > ? \ and |. NULL for an empty name.
char *sanitize_path_part(const char *path_part, size_t size);
// Every separator becomes '/'.
void pathname_make_slashes_portable(char *path);
// Every separator becomes the host's, '/'.
void pathname_conform_slashes_to_os(char *path);

// File queries through the VFS stat and mkdir functions: the front-end's
// when it offers version 3 or later, else the core's own.
void path_vfs_init(const struct retro_vfs_interface_info *vfs_info);
// RETRO_VFS_STAT_* flags, 0 when missing.
int path_stat(const char *path);
bool path_is_valid(const char *path);
bool path_is_directory(const char *path);
bool path_is_character_special(const char *path);
// The size, or -1 when the path does not exist.
int32_t path_get_size(const char *path);
// Creates a directory and its missing parents. True when the directory
// exists afterwards; false for an empty path, or when a parent is a file or
// cannot be derived.
bool path_mkdir(const char *dir);
