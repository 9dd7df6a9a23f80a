// GameDrive SD card: access setting, the eight file and four directory slots,
// the file calls, and the open handles in save states.
#include "cartridges/jaggd_fs_internal.h"

#include "common/byteorder.h"
#include "common/file_stream.h"
#include "common/vfs_implementation.h"

#include <stdio.h>
#include <string.h>

// Access level read by every call here and by jgdfs_root_ready. At 0 no card is present and every
// call fails. At 1 reads work but writing and creating are refused. At 2 writing and creating are
// allowed, and the card folder is created when it is missing.
uint32_t fs_access = 0;
// Host folder of the card, empty when there is no card. JGDFSSetRoot only stores a path that fits
// here with its NUL.
char fs_root[JGDFS_ROOT_SIZE];
// Counted by jgdfs_resolve. It restarts at zero with each new root, so the first 16 refusals under
// each folder are logged.
uint32_t jgdfs_refused_paths = 0;

// One game file handle; its index in fs_files is the number the game holds. rel keeps the resolved
// host spelling, so a save state can reopen the same file by path.
struct FileSlot
{
    RFILE *stream;
    bool open, readable, writable;
    char rel[JGDFS_REL_SIZE];
};

// One open directory listing. returned counts only entries other than "." and "..", which lets a
// restored state reopen the folder and skip exactly that many to resume at the same entry.
struct DirSlot
{
    libretro_vfs_implementation_dir *dir;
    bool open;
    uint32_t returned;  // entries handed out so far
    char rel[JGDFS_REL_SIZE];
};

static FileSlot fs_files[JGDFS_FILES];
static DirSlot fs_dirs[JGDFS_DIRS];

void JGDFSSetRoot(const char *path)
{
    // Setting a root also restarts the refused-path log count; open handles are left as they are.
    jgdfs_refused_paths = 0;
    fs_root[0] = 0;
    if (path && strlen(path) < sizeof fs_root)
        strcpy(fs_root, path);
}

const char *JGDFSGetRoot(void) { return fs_root; }

void JGDFSSetAccess(uint32_t access)
{
    // Only turning access off closes handles. Dropping to 1 leaves writable handles open, which is
    // why JGDFSWrite checks the level again.
    fs_access = access <= 2 ? access : 0;
    if (fs_access == 0)
        JGDFSCloseAll();
}

uint32_t JGDFSGetAccess(void) { return fs_access; }

uint32_t JGDFSAccessFromOption(const char *value)
{
    // A null value falls through to 2, like any unknown string.
    if (value && !strcmp(value, "disabled"))
        return 0;
    if (value && !strcmp(value, "readonly"))
        return 1;
    return 2;
}

int JGDFSCardIn(void) { return jgdfs_root_ready() ? 1 : 0; }

static FileSlot *File(int slot)
{
    // Every slot call goes through this, so an out-of-range number or a closed slot gives null and
    // the caller returns -1.
    return slot >= 0 && slot < JGDFS_FILES && fs_files[slot].open ? &fs_files[slot] : nullptr;
}

static DirSlot *Dir(int slot) { return slot >= 0 && slot < JGDFS_DIRS && fs_dirs[slot].open ? &fs_dirs[slot] : nullptr; }

static void CloseFile(FileSlot *f)
{
    if (f->stream)
        filestream_close(f->stream);
    // Zeroing marks the slot free and clears stream, so closing the same slot again only zeroes it
    // again.
    memset(f, 0, sizeof *f);
}

static void CloseDir(DirSlot *d)
{
    if (d->dir)
        retro_vfs_closedir_impl(d->dir);
    memset(d, 0, sizeof *d);
}

// Creates or empties a file by opening it for writing once.
static bool Truncate(const char *full)
{
    RFILE *f = filestream_open(full, RETRO_VFS_FILE_ACCESS_WRITE, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    if (!f)
        return false;
    filestream_close(f);
    return true;
}

// The host stream for a resolved existing file: for update (never
// truncating, readable too with the read bit) with the write bit, else for
// reading.
static RFILE *OpenStream(const char *full, bool read, bool write)
{
    unsigned mode = RETRO_VFS_FILE_ACCESS_READ;
    if (write)
        mode = (read ? RETRO_VFS_FILE_ACCESS_READ_WRITE : RETRO_VFS_FILE_ACCESS_WRITE) |
               RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING;
    return filestream_open(full, mode, RETRO_VFS_FILE_ACCESS_HINT_NONE);
}

// Worked case: mode 0x32 (write with OPEN_APPEND) on an existing file needs access 2, opens for
// update without truncating, then seeks to the end. Mode 0x01 on a missing name fails. Create bit
// combinations other than the four listed, such as 0x0C or 0x20, fail in the default case.
int JGDFSOpen(const char *path, uint32_t mode)
{
    // 0x40 and above carry bits outside the six defined ones.
    if (mode >= 0x40 || !path || !jgdfs_root_ready())
        return -1;
    JGDFSPath p;
    const JGDFSResolved kind = jgdfs_resolve(path, &p);
    if (kind == JGDFS_INVALID || kind == JGDFS_DIR)  // the root resolves as a directory
        return -1;
    // The free slot is found first, so a full table fails before anything is created on the host.
    int slot = 0;
    while (slot < JGDFS_FILES && fs_files[slot].open)
        slot++;
    if (slot == JGDFS_FILES)
        return -1;

    // Bits 0x04 to 0x20. OPEN_APPEND (0x30) contains OPEN_ALWAYS's bit, so it is matched as its
    // own value.
    const uint32_t create = mode & 0x3C;
    const bool write = (mode & JGDFS_WRITE) != 0;
    // A create bit without the write bit still needs read-write access and may create the file,
    // but the stream is then opened for reading only.
    if (write || create) {
        if (fs_access != 2)
            return -1;
        const bool exists = kind == JGDFS_FILE;
        switch (create) {
        case 0:
            // Write mode with no create bits only opens a file that already exists.
            if (!exists)
                return -1;
            break;
        case JGDFS_CREATE_NEW:
            if (exists || !Truncate(p.full))
                return -1;
            break;
        case JGDFS_CREATE_ALWAYS:
            if (!Truncate(p.full))
                return -1;
            break;
        case JGDFS_OPEN_ALWAYS:
        case JGDFS_OPEN_APPEND:
            if (!exists && !Truncate(p.full))
                return -1;
            break;
        default:
            return -1;
        }
    } else if (kind != JGDFS_FILE) {
        // A read-only open of a missing name, or of anything else that is not a file, fails.
        return -1;
    }

    RFILE *stream = OpenStream(p.full, (mode & JGDFS_READ) != 0, write);
    if (!stream)
        return -1;
    // Append only positions the stream once, at open. Later seeks may move it away from the end.
    if (create == JGDFS_OPEN_APPEND && filestream_seek(stream, 0, RETRO_VFS_SEEK_POSITION_END) < 0) {
        filestream_close(stream);
        return -1;
    }
    FileSlot *f = &fs_files[slot];
    f->stream = stream;
    f->open = true;
    f->readable = (mode & JGDFS_READ) != 0;
    f->writable = write;
    // p.rel always fits, because Resolve refuses any relative path of 256 bytes or more.
    strcpy(f->rel, p.rel);
    return slot;
}

int JGDFSClose(int slot)
{
    FileSlot *f = File(slot);
    if (!f)
        return -1;
    CloseFile(f);
    return 0;
}

// whence 0 counts from the start, 1 from the current position, 2 from the size. For example, size
// 100 with whence 2 and offset -10 gives 90. A target below 0 or above 0x7FFFFFFF fails and leaves
// the position unchanged. A target past the end is accepted.
int JGDFSSeek(int slot, uint32_t whence, int32_t offset)
{
    FileSlot *f = File(slot);
    if (!f)
        return -1;
    int64_t base;
    switch (whence) {
    case 0:
        base = 0;
        break;
    case 1:
        base = filestream_tell(f->stream);
        break;
    case 2:
        base = filestream_get_size(f->stream);
        break;
    default:
        return -1;
    }
    if (base < 0)
        return -1;
    const int64_t target = base + offset;
    if (target < 0 || target > 0x7FFFFFFF)
        return -1;
    return filestream_seek(f->stream, target, RETRO_VFS_SEEK_POSITION_START) < 0 ? -1 : 0;
}

int JGDFSRead(int slot, uint8_t *buffer, uint32_t size, uint32_t *got)
{
    *got = 0;
    FileSlot *f = File(slot);
    if (!f || !f->readable)
        return -1;
    if (size == 0)
        return 0;
    // Returns fewer than size at the end of the file.
    const int64_t n = filestream_read(f->stream, buffer, size);
    if (n < 0)
        return -1;
    *got = (uint32_t)n;
    return 0;
}

int JGDFSWrite(int slot, const uint8_t *buffer, uint32_t length)
{
    FileSlot *f = File(slot);
    // Access is checked again because dropping to read-only keeps handles open.
    if (!f || !f->writable || fs_access != 2)
        return -1;
    if (length == 0)
        return 0;
    if (filestream_write(f->stream, buffer, length) != (int64_t)length)
        return -1;
    // Flushing after every write puts the data in the host file even if the game never closes the
    // handle.
    filestream_flush(f->stream);
    return 0;
}

// Negative host results become -1, and sizes or positions above 0x7FFFFFFF saturate there, so the
// game never sees a wrapped value.
static int32_t Clamp31(int64_t v) { return v < 0 ? -1 : v > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)v; }

int32_t JGDFSTell(int slot)
{
    FileSlot *f = File(slot);
    return f ? Clamp31(filestream_tell(f->stream)) : -1;
}

int32_t JGDFSSize(int slot)
{
    FileSlot *f = File(slot);
    return f ? Clamp31(filestream_get_size(f->stream)) : -1;
}

int JGDFSInfo(const char *path, uint8_t *record, int longForm)
{
    if (!path || !jgdfs_root_ready())
        return -1;
    JGDFSPath p;
    const JGDFSResolved kind = jgdfs_resolve(path, &p);
    // An empty rel means the path resolved to the root, which has no record of its own. The record
    // name is p.name, the host's spelling.
    if ((kind != JGDFS_FILE && kind != JGDFS_DIR) || !p.rel[0])
        return -1;
    uint32_t size;
    bool isDir;
    jgdfs_host_info(p.full, &size, &isDir);
    jgdfs_fill_info(record, longForm, p.name, size, isDir);
    return 0;
}

// Opens a resolved directory into slot d and skips `skip` entries.
static bool OpenDirSlot(DirSlot *d, const JGDFSPath &p, uint32_t skip);

int JGDFSDirOpen(const char *path)
{
    if (!path || !jgdfs_root_ready())
        return -1;
    JGDFSPath p;
    if (jgdfs_resolve(path, &p) != JGDFS_DIR)
        return -1;
    // Only the first free slot is tried. If the host open fails, that slot stays free, because
    // OpenDirSlot sets open only on success.
    for (int slot = 0; slot < JGDFS_DIRS; slot++)
        if (!fs_dirs[slot].open)
            return OpenDirSlot(&fs_dirs[slot], p, 0) ? slot : -1;
    return -1;
}

// The next entry other than "." and ".."; NULL at the end.
static const char *NextEntry(DirSlot *d)
{
    while (retro_vfs_readdir_impl(d->dir)) {
        const char *name = retro_vfs_dirent_get_name_impl(d->dir);
        if (name && strcmp(name, ".") && strcmp(name, ".."))
            return name;
    }
    return nullptr;
}

static bool OpenDirSlot(DirSlot *d, const JGDFSPath &p, uint32_t skip)
{
    d->dir = retro_vfs_opendir_impl(p.full, true);
    if (!d->dir)
        return false;
    d->open = true;
    d->returned = 0;
    strcpy(d->rel, p.rel);
    // If the folder now holds fewer entries, skipping stops early and returned is the count
    // actually skipped.
    while (d->returned < skip && NextEntry(d))
        d->returned++;
    return true;
}

int JGDFSDirRead(int slot, uint8_t *record, int longForm)
{
    DirSlot *d = Dir(slot);
    const char *name = d ? NextEntry(d) : nullptr;
    // The host path needs root, rel and name with two slashes and a NUL. For example, lengths 20,
    // 10 and 30 need 63 of the 1400 bytes. A name that would not fit is reported as the end of the
    // listing.
    if (!name || strlen(fs_root) + strlen(d->rel) + strlen(name) + 2 >= JGDFS_ROOT_SIZE) {
        memset(record, 0, longForm ? JGDFS_INFO_LONG : JGDFS_INFO_SHORT);
        return -1;
    }
    char full[JGDFS_ROOT_SIZE];
    // With an empty rel, the second format yields root + "/" + name, avoiding a doubled slash.
    snprintf(full, sizeof full, d->rel[0] ? "%s/%s/%s" : "%s/%s%s", fs_root, d->rel, name);
    uint32_t size;
    bool isDir;
    jgdfs_host_info(full, &size, &isDir);
    jgdfs_fill_info(record, longForm, name, size, isDir);
    // Counted only when a record is delivered, so returned matches what the game has seen.
    d->returned++;
    return 0;
}

int JGDFSDirClose(int slot)
{
    DirSlot *d = Dir(slot);
    if (!d)
        return -1;
    CloseDir(d);
    return 0;
}

void JGDFSCloseAll(void)
{
    // Every slot is zeroed whether or not it was open.
    for (FileSlot &f : fs_files)
        CloseFile(&f);
    for (DirSlot &d : fs_dirs)
        CloseDir(&d);
}

void JGDFSDone(void)
{
    JGDFSCloseAll();
    fs_root[0] = 0;
    fs_access = 0;
}

// ---------------------------------------------------------------------------
// Save states

#define FILE_REC 264
// State layout: a 4-byte magic, then 8 file records of 264 bytes from offset 4, then 4 directory
// records from 2116 (4 + 8*264); 2116 + 4*264 = 3172 bytes. In each record, byte 0 means open,
// bytes 1 and 2 are read and write (files only), offset 4 holds a little-endian position or entry
// count, and offset 8 holds 256 bytes of path.
#define DIRS_AT (4 + JGDFS_FILES * FILE_REC)

uint32_t JGDFSStateSize(void) { return JGDFS_STATE_SIZE; }

uint32_t JGDFSStateSave(uint8_t *buffer)
{
    // Zeroing first leaves closed records blank and ends every copied path with a NUL, since rel
    // is always shorter than 256 bytes.
    memset(buffer, 0, JGDFS_STATE_SIZE);
    PutLE32(buffer, JGDFS_STATE_MAGIC);
    for (int i = 0; i < JGDFS_FILES; i++) {
        const FileSlot &f = fs_files[i];
        uint8_t *r = buffer + 4 + FILE_REC * i;
        if (!f.open)
            continue;
        r[0] = 1;
        r[1] = f.readable;
        r[2] = f.writable;
        const int64_t pos = filestream_tell(f.stream);
        // A position the host cannot report, or one beyond 32 bits, is saved as 0.
        PutLE32(r + 4, pos >= 0 && pos <= 0xFFFFFFFF ? (uint32_t)pos : 0);
        memcpy(r + 8, f.rel, strlen(f.rel));
    }
    for (int j = 0; j < JGDFS_DIRS; j++) {
        const DirSlot &d = fs_dirs[j];
        uint8_t *r = buffer + DIRS_AT + FILE_REC * j;
        if (!d.open)
            continue;
        r[0] = 1;
        PutLE32(r + 4, d.returned);
        memcpy(r + 8, d.rel, strlen(d.rel));
    }
    return JGDFS_STATE_SIZE;
}

// The saved relative path, NUL-terminated within its 256 bytes; false when
// it is not.
static bool SavedPath(const uint8_t *r, char out[JGDFS_REL_SIZE])
{
    // The NUL must appear within the 256 bytes, or the record is treated as closed.
    if (!memchr(r, 0, JGDFS_REL_SIZE))
        return false;
    memcpy(out, r, JGDFS_REL_SIZE);
    return true;
}

// Saved paths come from a shareable file: they go through the same
// resolution as a live open, so they can only name entries inside the card.
static void RestoreFile(FileSlot *f, const uint8_t *r)
{
    char rel[JGDFS_REL_SIZE];
    const bool readable = r[1] != 0, writable = r[2] != 0;
    if (!r[0] || !SavedPath(r + 8, rel)) {
        CloseFile(f);
        return;
    }
    const uint32_t pos = GetLE32(r + 4);
    // A slot already open on the same path with the same flags keeps its stream and is only
    // repositioned. Anything else is closed and reopened by path; if reopening is refused, the
    // slot stays closed.
    if (!(f->open && f->readable == readable && f->writable == writable && !strcmp(f->rel, rel))) {
        CloseFile(f);
        JGDFSPath p;
        // A writable handle needs access 2 at load time, whatever the access was when the state
        // was saved.
        if ((writable && fs_access != 2) || !jgdfs_root_ready() || jgdfs_resolve(rel, &p) != JGDFS_FILE || !p.rel[0])
            return;
        f->stream = OpenStream(p.full, readable, writable);
        if (!f->stream)
            return;
        f->open = true;
        f->readable = readable;
        f->writable = writable;
        strcpy(f->rel, p.rel);
    }
    // A position past the end (the file shrank, or a crafted state) goes to
    // the end rather than growing the file.
    const int64_t size = filestream_get_size(f->stream);
    // For example, a saved position of 500 on a 300-byte file seeks to 300.
    const int64_t target = size >= 0 && (int64_t)pos > size ? size : (int64_t)pos;
    if (size < 0 || filestream_seek(f->stream, target, RETRO_VFS_SEEK_POSITION_START) < 0)
        CloseFile(f);
}

static void RestoreDir(DirSlot *d, const uint8_t *r)
{
    char rel[JGDFS_REL_SIZE];
    if (!r[0] || !SavedPath(r + 8, rel)) {
        CloseDir(d);
        return;
    }
    const uint32_t returned = GetLE32(r + 4);
    // The same path and count mean the listing already stands at the right entry.
    if (d->open && d->returned == returned && !strcmp(d->rel, rel))
        return;
    CloseDir(d);
    JGDFSPath p;
    // Reopening reads and discards returned entries. If the path no longer resolves to a
    // directory, the slot stays closed.
    if (jgdfs_root_ready() && jgdfs_resolve(rel, &p) == JGDFS_DIR && !OpenDirSlot(d, p, returned))
        CloseDir(d);
}

uint32_t JGDFSStateLoad(const uint8_t *buffer)
{
    // A block without the magic, such as an all-zero one, closes every handle. The size is still
    // returned so the caller steps past the block.
    if (GetLE32(buffer) != JGDFS_STATE_MAGIC) {
        JGDFSCloseAll();
        return JGDFS_STATE_SIZE;
    }
    // Slots are restored in place, so the slot numbers the game holds stay valid.
    for (int i = 0; i < JGDFS_FILES; i++)
        RestoreFile(&fs_files[i], buffer + 4 + FILE_REC * i);
    for (int j = 0; j < JGDFS_DIRS; j++)
        RestoreDir(&fs_dirs[j], buffer + DIRS_AT + FILE_REC * j);
    return JGDFS_STATE_SIZE;
}
