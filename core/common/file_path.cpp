/*
 * Finds and edits parts of paths held in caller-owned buffers, treating '/' and '\' alike through
 * find_last_slash and IsSeparator. path_basename checks for an archive '#' first, so a member name
 * wins over the last separator, and path_get_extension searches only that base name. path_basedir
 * does the cutting that path_parent_dir and fill_pathname_basedir end in, and fill_pathname_join
 * builds on fill_pathname_slash. The bounded copies return the length produced or needed, as
 * strlcpy and strlcat do.
 */
#include "common/file_path.h"

#include "common/compat_strl.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

} // namespace

const char *find_last_slash(const char *str)
{
    if (!str)
        return nullptr;
    const char *slash = strrchr(str, '/');
    const char *backslash = strrchr(str, '\\');
    // The later of the two wins: for "a\b/c" both exist and the '/' at index 3 is returned. With
    // no '/' the backslash result is returned, and it may itself be NULL.
    if (!slash || (backslash && backslash > slash))
        return backslash;
    return slash;
}

const char *path_get_archive_delim(const char *path)
{
    static const char *const kArchiveExtensions[] = {"zip", "apk", "zst", "7z"};
    if (!path)
        return nullptr;
    // Each '#' is tried in turn, so "x#y.zip#m" passes over the first '#' and returns the second.
    for (const char *delim = strchr(path, '#'); delim; delim = strchr(delim + 1, '#'))
    {
        size_t pos = (size_t)(delim - path);
        for (const char *ext : kArchiveExtensions)
        {
            // For "a.zip#m", pos is 5 and n is 3: 5 >= 5, path[1] is '.', and "zip" matches
            // regardless of case, so the '#' at index 5 is returned.
            size_t n = strlen(ext);
            // At least one character before the dot.
            if (pos >= n + 2 && path[pos - n - 1] == '.' && !strncasecmp(path + pos - n, ext, n))
                return delim;
        }
    }
    return nullptr;
}

const char *path_basename(const char *path)
{
    if (!path)
        return nullptr;
    const char *delim = path_get_archive_delim(path);
    if (delim)
        return delim + 1;
    const char *last = find_last_slash(path);
    return last ? last + 1 : path;
}

const char *path_get_extension(const char *path)
{
    if (!path || !*path)
        return "";
    // Searching only the base name means "dir.d/file" gives "" and "a.zip#b.txt" gives "txt".
    const char *dot = strrchr(path_basename(path), '.');
    if (!dot || !dot[1])
        return "";
    return dot + 1;
}

size_t path_basedir(char *path)
{
    if (!path)
        return 0;
    if (!path[0] || !path[1])
        return strlen(path);
    char *last = (char *)find_last_slash(path);
    if (last)
    {
        // The NUL goes after the separator, so the separator stays: "foo/bar" becomes "foo/" and 4
        // is returned.
        last[1] = '\0';
        return (size_t)(last + 1 - path);
    }
    // Two or more bytes are there, so "./" fits.
    return strlcpy_retro__(path, "./", 3);
}

size_t path_parent_dir(char *path, size_t len)
{
    if (!path)
        return 0;
    size_t actual = strlen(path);
    // Clamping to the text length keeps the trailing check inside the string when len is too
    // large.
    if (len > actual)
        len = actual;
    // "/a/b/" with len 5 loses its last '/', and path_basedir then gives "/a/" and 3. "C:\" has
    // length 3 and keeps its separator, so it comes back unchanged.
    if (len > 1 && IsSeparator(path[len - 1]))
    {
        bool drive_root = len == 3 && path[1] == ':';
        bool unc_root = len == 2 && path[0] == '\\' && path[1] == '\\';
        if (!drive_root && !unc_root)
            path[len - 1] = '\0';
    }
    return path_basedir(path);
}

size_t fill_pathname_slash(char *path, size_t size)
{
    if (!path)
        return 0;
    size_t len = strlen(path);
    if (len && IsSeparator(path[len - 1]))
        return len;
    const char *last = find_last_slash(path);
    // A path that already uses '\', such as "C:\dir", gets another '\'. A path with no separator
    // gets '/'.
    const char sep[2] = {last ? *last : '/', '\0'};
    return strlcat_retro__(path, sep, size);
}

bool path_copy_base(char *out, size_t size, size_t reserve, const char *path)
{
    // out is emptied first, so a null path and a folder that does not fit both leave "" behind.
    out[0] = 0;
    if (!path || !*path)
        return true;
    const size_t len = strlen(path);
    // With size 10 and reserve 2, at most 7 characters are accepted, so the 7 characters, the 2
    // reserved ones and the NUL fit.
    if (len + reserve >= size)
        return false;
    memcpy(out, path, len + 1);
    return true;
}

size_t fill_pathname_join(char *out_path, const char *dir, const char *path, size_t size)
{
    if (!out_path || !size)
        return 0;
    if (!path)
        path = "";
    // The name may live in the output buffer.
    char *name_copy = nullptr;
    // The name's address is compared against the output's bytes because copying dir into out_path
    // would overwrite a name stored there.
    if (path >= out_path && path < out_path + size)
    {
        name_copy = strdup(path);
        if (!name_copy)
        {
            out_path[0] = '\0';
            return 0;
        }
        path = name_copy;
    }
    // When dir is out_path itself, its text is already in place and the name is appended to it.
    if (out_path != dir)
        strlcpy_retro__(out_path, dir ? dir : "", size);
    // An empty dir gets no separator, so joining "" with "x" gives "x".
    if (*out_path)
        fill_pathname_slash(out_path, size);
    size_t len = strlcat_retro__(out_path, path, size);
    free(name_copy);
    return len;
}

size_t fill_pathname_basedir(char *out_dir, const char *in_path, size_t size)
{
    if (!out_dir || !size)
        return 0;
    if (out_dir != in_path)
        strlcpy_retro__(out_dir, in_path ? in_path : "", size);
    return path_basedir(out_dir);
}

char *sanitize_path_part(const char *path_part, size_t size)
{
    if (!path_part || !size || !*path_part)
        return nullptr;
    // strnlen keeps the scan within size bytes when no NUL comes first. For example, "a:b?c"
    // becomes "abc".
    size_t len = strnlen(path_part, size);
    char *out = (char *)malloc(len + 1);
    if (!out)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < len; i++)
    {
        if (!strchr("\"*/:<>?\\|", path_part[i]))
            out[n++] = path_part[i];
    }
    out[n] = '\0';
    return out;
}

void pathname_make_slashes_portable(char *path)
{
    if (!path)
        return;
    for (; *path; path++)
        if (*path == '\\')
            *path = '/';
}

void pathname_conform_slashes_to_os(char *path)
{
    // The host separator is '/', so conforming to the host is the same as the portable conversion.
    pathname_make_slashes_portable(path);
}
