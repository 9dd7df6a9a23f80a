// GameDrive SD card: the card folder check, path resolution inside it, short
// names and the FAT-style file-information records.
//
// Host names are case-sensitive on Linux while the game's are not: each
// component is looked up by listing its directory and comparing names
// without regard to ASCII case; the first match in listing order wins.
#include "cartridges/jaggd_fs_internal.h"

#include "common/byteorder.h"
#include "common/file_path.h"
#include "common/vfs_implementation.h"
#include "machine/log.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

bool jgdfs_root_ready(void)
{
    if (fs_access == 0 || !fs_root[0])
        return false;
    // The folder is created only with access 2, then checked again. With read-only access a
    // missing folder means no card, and a path naming a file also fails.
    int st = path_stat(fs_root);
    if (!st && fs_access == 2) {
        path_mkdir(fs_root);
        st = path_stat(fs_root);
    }
    return (st & RETRO_VFS_STAT_IS_VALID) && (st & RETRO_VFS_STAT_IS_DIRECTORY);
}

// Only A to Z are folded; other bytes, UTF-8 included, must match exactly. "Save.DAT" equals
// "save.dat".
static bool AsciiEqualNoCase(const char *a, const char *b)
{
    for (;; a++, b++) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

static bool ValidComponent(const char *c, size_t len)
{
    // Components over 255 bytes, control bytes and the characters "*:<>?| are refused. Slashes
    // never get here because they split components, and bytes from 0x80 up pass.
    if (len > JGDFS_NAME_MAX)
        return false;
    for (size_t i = 0; i < len; i++) {
        const unsigned char ch = (unsigned char)c[i];
        if (ch < 0x20 || strchr("\"*:<>?|", ch))
            return false;
    }
    return true;
}

// The host's spelling of name in directory dir, into out; false when absent.
static bool FindEntry(const char *dir, const char *name, char *out, size_t size)
{
    // A matching host name too long for out is passed over and the search continues. The directory
    // is closed whether or not a match is found.
    libretro_vfs_implementation_dir *d = retro_vfs_opendir_impl(dir, true);
    if (!d)
        return false;
    bool found = false;
    while (!found && retro_vfs_readdir_impl(d)) {
        const char *entry = retro_vfs_dirent_get_name_impl(d);
        if (!entry || !strcmp(entry, ".") || !strcmp(entry, ".."))
            continue;
        if (AsciiEqualNoCase(entry, name) && strlen(entry) < size) {
            strcpy(out, entry);
            found = true;
        }
    }
    retro_vfs_closedir_impl(d);
    return found;
}

static bool Inside(const char *real, const char *realRoot)
{
    // The prefix must end at a path boundary. Root "/cards/sd" accepts "/cards/sd" and
    // "/cards/sd/x" but not "/cards/sdx". A root ending in '/' accepts anything with that prefix.
    const size_t n = strlen(realRoot);
    if (strncmp(real, realRoot, n))
        return false;
    return real[n] == 0 || real[n] == '/' || (n > 0 && realRoot[n - 1] == '/');
}

bool jgdfs_inside_root(const char *full, bool missing)
{
    char realRoot[PATH_MAX], real[PATH_MAX], dir[JGDFS_ROOT_SIZE];
    if (!realpath(fs_root, realRoot))
        return false;
    const char *target = full;
    // realpath fails on a name that does not exist, so for a missing last component the directory
    // that would hold it is checked instead.
    if (missing) {
        snprintf(dir, sizeof dir, "%s", full);
        char *slash = strrchr(dir, '/');
        if (!slash)
            return false;
        *slash = 0;
        target = dir;
    }
    return realpath(target, real) && Inside(real, realRoot);
}

static JGDFSResolved Resolve(const char *path, JGDFSPath *out);

// A game's path that names nothing on the card (a parent step, a character
// no card name holds, a name past a file, or a place outside the folder) is
// refused, and the log says so for the first 16 since the card folder was
// set: a game may retry every field.
JGDFSResolved jgdfs_resolve(const char *path, JGDFSPath *out)
{
    const JGDFSResolved kind = Resolve(path, out);
    // Refusals are counted only when a path was given and a root is set.
    if (kind == JGDFS_INVALID && path && fs_root[0]) {
        const uint32_t refused = ++jgdfs_refused_paths;
        if (refused <= 16) {
            // At most 80 characters of the game's path are shown.
            char shown[81];  // the game's bytes, printable
            size_t n = 0;
            for (; path[n] && n + 1 < sizeof shown; n++)
                shown[n] = path[n] >= 0x20 && path[n] <= 0x7E ? path[n] : '?';
            shown[n] = 0;
            cx_log(RETRO_LOG_WARN, "[JGD] SD card: path \"%s\" refused -- not a name inside the card folder\n", shown);
        }
        // After the 16th refusal this notice appears once; later refusals are only counted.
        if (refused == 16)
            cx_log(RETRO_LOG_WARN, "[JGD] SD card: further refused paths are not logged\n");
    }
    return kind;
}

// Trace: "0:\Saves\game.sav", where the card holds a folder "SAVES" without game.sav. The drive
// prefix is dropped, "SAVES" is found as a directory, and "game.sav" is missing. Result: rel
// "SAVES/game.sav", name "game.sav", JGDFS_MISSING. An empty path, or one made only of separators,
// gives the root: JGDFS_DIR with rel "".
static JGDFSResolved Resolve(const char *path, JGDFSPath *out)
{
    out->rel[0] = 0;
    out->name = out->rel;
    if (!path || !fs_root[0])
        return JGDFS_INVALID;
    size_t relLen = 0, fullLen = strlen(fs_root);
    if (fullLen >= sizeof out->full)
        return JGDFS_INVALID;
    memcpy(out->full, fs_root, fullLen + 1);

    const char *p = path;
    // A single digit and a colon, such as "0:", are skipped as a drive prefix.
    if (p[0] >= '0' && p[0] <= '9' && p[1] == ':')
        p += 2;
    JGDFSResolved kind = JGDFS_DIR;
    for (;;) {
        while (*p == '/' || *p == '\\')
            p++;
        if (!*p)
            break;
        const char *start = p;
        while (*p && *p != '/' && *p != '\\')
            p++;
        const size_t len = (size_t)(p - start);
        if (!ValidComponent(start, len))
            return JGDFS_INVALID;
        // "." is dropped, so "a/./b" resolves like "a/b".
        if (len == 1 && start[0] == '.')
            continue;
        if (len == 2 && start[0] == '.' && start[1] == '.')
            return JGDFS_INVALID;
        // Nothing may follow a file or a missing entry.
        if (kind != JGDFS_DIR)
            return JGDFS_INVALID;

        char name[JGDFS_NAME_MAX + 1];
        memcpy(name, start, len);
        name[len] = 0;
        char host[JGDFS_NAME_MAX + 1];
        const bool found = FindEntry(out->full, name, host, sizeof host);
        // A missing name keeps the game's spelling; that is the name a created file will get.
        const char *use = found ? host : name;
        const size_t useLen = strlen(use);
        const size_t sep = relLen ? 1 : 0;
        // rel must fit 256 bytes and full 1400, each with its NUL.
        if (relLen + sep + useLen >= JGDFS_REL_SIZE || fullLen + 1 + useLen >= JGDFS_ROOT_SIZE)
            return JGDFS_INVALID;
        if (sep)
            out->rel[relLen++] = '/';
        out->name = out->rel + relLen;
        memcpy(out->rel + relLen, use, useLen + 1);
        relLen += useLen;
        out->full[fullLen++] = '/';
        memcpy(out->full + fullLen, use, useLen + 1);
        fullLen += useLen;

        if (!found) {
            kind = JGDFS_MISSING;
            continue;
        }
        const int st = path_stat(out->full);
        // A listed entry that cannot be queried is refused rather than guessed.
        if (!(st & RETRO_VFS_STAT_IS_VALID))
            return JGDFS_INVALID;
        kind = (st & RETRO_VFS_STAT_IS_DIRECTORY) ? JGDFS_DIR : JGDFS_FILE;
    }
    // This last check follows links anywhere along the path, so a link inside the card that points
    // outside it is refused.
    if (!jgdfs_inside_root(out->full, kind == JGDFS_MISSING))
        return JGDFS_INVALID;
    return kind;
}

void jgdfs_host_info(const char *full, uint32_t *size, bool *isDir)
{
    *size = 0;
    *isDir = false;
    if (!jgdfs_inside_root(full, false))
        return;
    const int st = path_stat(full);
    if (!(st & RETRO_VFS_STAT_IS_VALID))
        return;
    *isDir = (st & RETRO_VFS_STAT_IS_DIRECTORY) != 0;
    if (!*isDir) {
        // A negative size from the host is reported as 0. Directories keep size 0.
        const int32_t n = path_get_size(full);
        *size = n > 0 ? (uint32_t)n : 0;
    }
}

static char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// "My Long Name.text" gives "MYLONG~1.TEX". ".profile" has no extension, because its only dot
// leads, and gives "PROFIL~1". A short name like "a.b" gives "A.B". Output is at most 8+1+3
// characters.
void JGDFSShortName(const char *name, char out[13])
{
    const char *dot = strrchr(name, '.');
    if (dot == name)
        dot = nullptr;  // a leading dot starts no extension
    const char *baseEnd = dot ? dot : name + strlen(name);

    char base[9];
    size_t n = 0;
    bool shortened = false;
    for (const char *c = name; c < baseEnd; c++) {
        // Spaces and dots in the base are dropped and force the "~1" form.
        if (*c == ' ' || *c == '.') {
            shortened = true;
        } else if (n < 8) {
            base[n++] = Upper(*c);
        } else {
            shortened = true;
        }
    }
    char ext[4];
    size_t e = 0;
    if (dot)
        for (const char *c = dot + 1; *c; c++) {
            if (e < 3)
                ext[e++] = Upper(*c);
            else
                shortened = true;
        }
    // The suffix is always "~1". The base is cut to 6 so the base part stays within 8 characters.
    if (shortened) {
        if (n == 0)
            base[n++] = '_';
        if (n > 6)
            n = 6;
        base[n++] = '~';
        base[n++] = '1';
    }
    memcpy(out, base, n);
    if (e) {
        out[n++] = '.';
        memcpy(out + n, ext, e);
        n += e;
    }
    out[n] = 0;
}

void jgdfs_fill_info(uint8_t *record, int longForm, const char *name, uint32_t size, bool isDir)
{
    // Record layout: big-endian size at 0 (0 for directories), date at 4, zero time at 6 and 7,
    // attributes at 8, short name from 9, and in the long form the host name from 22.
    memset(record, 0, longForm ? JGDFS_INFO_LONG : JGDFS_INFO_SHORT);
    SetBE32(record, isDir ? 0 : size);
    SetBE16(record + 4, 0x0021);  // 1 January 1980
    // FAT attribute bits: 0x10 directory, 0x20 archive, and 0x01 read-only whenever access is not
    // read-write.
    record[8] = (uint8_t)((isDir ? 0x10 : 0x20) | (fs_access != 2 ? 0x01 : 0));
    char shortName[13];
    JGDFSShortName(name, shortName);
    // At most 12 characters fill bytes 9 to 20, so byte 21 stays 0.
    memcpy(record + 9, shortName, strlen(shortName));
    if (longForm) {
        size_t len = strlen(name);
        if (len > JGDFS_NAME_MAX)
            len = JGDFS_NAME_MAX;
        // At most 255 bytes from 22, so the last byte, 277, stays 0.
        memcpy(record + 22, name, len);
    }
}
