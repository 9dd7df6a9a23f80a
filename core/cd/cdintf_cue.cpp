// CUE sheets with their BIN files: FILE, REM SESSION, TRACK and INDEX lines;
// single-file sheets (pregaps not modelled) and multi-file sheets (one track
// per file, 11400 sectors of lead-out and lead-in between the sessions).
#include "cd/cdintf_internal.h"

#include "common/file_path.h"
#include "common/file_stream_transforms.h"
#include "common/vfs_implementation.h"
#include "machine/log.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

// Added once to the running disc position at the first track whose session is higher than the
// previous track's, in sheets with several FILE lines. Session 2 therefore starts this many
// sectors after the end of session 1's last file.
#define SESSION_GAP_SECTORS 11400

// The track file open for reads and its path.
static RFILE *track_file = nullptr;
// Always holds the path that track_file was opened from. CDIntfReadBlockCue reopens a file only
// when a read moves to a track whose path differs. It is cleared together with the handle.
static char track_file_path[CDINTF_PATH_MAX];

// Closes the cached track file and clears its path, so the next read of a track with a path opens
// its file again. CDIntfReadBlockCue also calls this after a failed read.
void CDIntfCloseCue(void)
{
    if (track_file)
        rfclose(track_file);
    track_file = nullptr;
    track_file_path[0] = 0;
}

static void Copy(char *dst, const char *src, size_t size)
{
    // snprintf truncates to size - 1 bytes and terminates the result, so an overlong source is cut
    // short rather than overrunning dst.
    snprintf(dst, size, "%s", src);
}

static const char *SkipSpace(const char *s)
{
    // Stops at the terminator, so an all-blank string yields a pointer to its end.
    while (*s && isspace((unsigned char)*s))
        s++;
    return s;
}

// A run of decimal digits; false when there is none or it is too long.
static bool ParseDecimal(const char **s, uint32_t *value)
{
    const char *p = *s;
    uint32_t v = 0;
    int digits = 0;
    while (isdigit((unsigned char)*p)) {
        // Nine digits at most keep v below 1,000,000,000, inside uint32_t. A tenth digit rejects
        // the whole number.
        if (++digits > 9)
            return false;
        v = v * 10 + (uint32_t)(*p++ - '0');
    }
    // On failure neither *s nor *value is touched, so callers may retry from the same place.
    if (!digits)
        return false;
    *s = p;
    *value = v;
    return true;
}

// When `want` is missing, the first entry of its folder whose name matches
// without regard to case (and that exists) replaces it: sheets written on
// case-insensitive systems often name their files in another case.
static void ResolveFileCase(char *want, size_t size)
{
    // An existing path is left exactly as written.
    if (path_is_valid(want))
        return;
    const char *slash = find_last_slash(want);
    char dir[CDINTF_PATH_MAX];
    const char *name;
    if (slash) {
        size_t len = (size_t)(slash - want);
        snprintf(dir, sizeof dir, "%.*s", (int)len, want);
        // For a path like "/x.bin" the prefix before the slash is empty, so the root folder is
        // searched.
        if (!dir[0])
            Copy(dir, "/", sizeof dir);
        name = slash + 1;
    } else {
        // Without a slash the name is looked up in the current folder.
        Copy(dir, ".", sizeof dir);
        name = want;
    }
    libretro_vfs_implementation_dir *d = retro_vfs_opendir_impl(dir, true);
    if (!d)
        return;
    char found[CDINTF_PATH_MAX] = "";
    while (retro_vfs_readdir_impl(d)) {
        const char *entry = retro_vfs_dirent_get_name_impl(d);
        // Entries are skipped if their name differs in more than letter case, or if they match
        // exactly (that spelling was already found missing).
        if (!entry || strcasecmp(entry, name) != 0 || strcmp(entry, name) == 0)
            continue;
        char candidate[CDINTF_PATH_MAX];
        // The folder prefix, including its slash, is kept as written and only the name is swapped.
        // For example, "disc/Track.BIN" with an entry "track.bin" becomes "disc/track.bin".
        int n = slash ? snprintf(candidate, sizeof candidate, "%.*s%s", (int)(name - want), want, entry)
                      : snprintf(candidate, sizeof candidate, "%s", entry);
        // Truncated candidates are skipped, as are candidates that fail the validity check, and
        // the search continues.
        if (n < 0 || (size_t)n >= sizeof candidate || !path_is_valid(candidate))
            continue;
        Copy(found, candidate, sizeof found);
        break;
    }
    retro_vfs_closedir_impl(d);
    // When nothing matches, want keeps its original spelling.
    if (found[0])
        Copy(want, found, size);
}

// The FILE path: the sheet's folder and the quoted name. Names written on
// Windows separate folders with '\'; a name that does not exist as written
// is tried with portable separators, then by case.
static bool CueFilePath(const char *line, const char *dir, char *out, size_t size)
{
    // The name lies between the first two double quotes. A FILE line with no closing quote is
    // rejected.
    const char *q1 = strchr(line, '"');
    const char *q2 = q1 ? strchr(q1 + 1, '"') : nullptr;
    if (!q2)
        return false;
    size_t nameLen = (size_t)(q2 - q1 - 1);
    if (nameLen > CDINTF_PATH_MAX - 1)
        nameLen = CDINTF_PATH_MAX - 1;
    // dir is either empty or ends in the sheet's folder separator, so the name is appended
    // directly. A truncated result rejects the line.
    int n = snprintf(out, size, "%s%.*s", dir, (int)nameLen, q1 + 1);
    if (n < 0 || (size_t)n >= size)
        return false;
    // Only the part after dir is converted, and only when the path as written is missing and holds
    // a backslash.
    if (!path_is_valid(out) && strchr(out + strlen(dir), '\\')) {
        char portable[CDINTF_PATH_MAX];
        Copy(portable, out, sizeof portable);
        pathname_make_slashes_portable(portable + strlen(dir));
        Copy(out, portable, size);
    }
    // The case lookup runs after separator conversion, so a name needing both fixes is still
    // found.
    ResolveFileCase(out, size);
    return true;
}

// "MODE1/2048" and the like: the type and the sector size.
static void ParseTrackType(const char *word, uint32_t number, CDIntfTrack &t)
{
    // Defaults are audio (type 0) with raw sectors. Any unrecognised word keeps them.
    t.type = 0;
    t.sectorSize = CDINTF_SECTOR_BYTES;
    if (strcasecmp(word, "AUDIO") == 0)
        return;
    if (strncasecmp(word, "MODE", 4) != 0 || (word[4] != '1' && word[4] != '2'))
        return;
    // The digit after MODE becomes the type: 1 or 2.
    t.type = (uint32_t)(word[4] - '0');
    const char *slash = strchr(word, '/');
    // "MODE1" or "MODE2/" without a size keeps raw sectors.
    if (!slash || !slash[1])
        return;
    const char *p = slash + 1;
    uint32_t size = 0;
    // Everything after the slash must be digits. "MODE1/2048" gives 2048, while "MODE1/2048x"
    // falls through to the warning.
    if (ParseDecimal(&p, &size) && !*p && (size == 2048 || size == 2336 || size == 2352)) {
        t.sectorSize = size;
        return;
    }
    // Any other size would misplace every sector of the track.
    cx_log(RETRO_LOG_WARN, "[CD] CUE TRACK %02u %s: unsupported sector size, reading 2352-byte sectors\n", number, word);
}

static bool ParseTimeMsf(const char *s, uint32_t *lba)
{
    uint32_t mm, ss, ff;
    if (!ParseDecimal(&s, &mm) || *s++ != ':' || !ParseDecimal(&s, &ss) || *s++ != ':' || !ParseDecimal(&s, &ff))
        return false;
    *lba = ((mm & 0xFF) * 60 + (ss & 0xFF)) * 75 + (ff & 0xFF);
    return true;
}

static int64_t FileSize(const char *path)
{
    // Returns -1 when the file will not open, otherwise the stream size, which may itself be -1.
    RFILE *f = rfopen(path, "rb");
    if (!f)
        return -1;
    int64_t size = CDIntfStreamSize(f);
    rfclose(f);
    return size;
}

// Returns 0 only when the sheet cannot be opened. Otherwise it returns 1 and marks the disc
// loaded, even when no TRACK line was usable.
int ParseCueSheet(const char *path)
{
    char dir[CDINTF_PATH_MAX] = "";
    if (const char *slash = find_last_slash(path)) {
        // The folder part keeps its trailing slash, so FILE names can be appended directly. A
        // sheet path without a slash leaves dir empty.
        size_t len = (size_t)(slash - path + 1);
        if (len > CDINTF_PATH_MAX - 1)
            len = CDINTF_PATH_MAX - 1;
        memcpy(dir, path, len);
        dir[len] = 0;
    }

    RFILE *sheet = rfopen(path, "rb");
    if (!sheet)
        return 0;

    uint32_t session = 1, trackCount = 0, fileCount = 0;
    int current = -1;
    // Holds the path of the latest accepted FILE line. Each TRACK copies it, so TRACK lines before
    // any FILE line get an empty path and read from disc.imageFile.
    static char filePath[CDINTF_PATH_MAX];
    filePath[0] = 0;
    char line[1024];
    while (rfgets(line, sizeof line, sheet)) {
        char *end = line + strlen(line);
        // Trailing whitespace, including CR and LF, is stripped so a final word or time parses
        // cleanly.
        while (end > line && isspace((unsigned char)end[-1]))
            *--end = 0;
        const char *s = SkipSpace(line);
        if (!*s || *s == ';')
            continue;

        // Keywords are matched case-insensitively by prefix only.
        if (strncasecmp(s, "FILE", 4) == 0) {
            if (!CueFilePath(s, dir, filePath, sizeof filePath))
                continue;
            // The first accepted FILE becomes disc.imagePath. Its size gives the last track's
            // length when the sheet has only one file.
            if (fileCount++ == 0)
                Copy(disc.imagePath, filePath, sizeof disc.imagePath);
        } else if (strncasecmp(s, "REM", 3) == 0) {
            const char *p = s + 3;
            if (!isspace((unsigned char)*p))
                continue;
            p = SkipSpace(p);
            if (strncasecmp(p, "SESSION", 7) != 0 || !isspace((unsigned char)p[7]))
                continue;
            p = SkipSpace(p + 7);
            uint32_t n;
            if (ParseDecimal(&p, &n))
                session = n < 1 ? 1 : n > 2 ? 2 : n;
        } else if (strncasecmp(s, "TRACK", 5) == 0) {
            const char *p = SkipSpace(s + 5);
            uint32_t number;
            // A rejected TRACK leaves current unchanged, so following INDEX lines still update the
            // previous track.
            if (!ParseDecimal(&p, &number) || number < 1 || number > CDINTF_MAX_TRACKS)
                continue;
            char word[64] = "";
            p = SkipSpace(p);
            size_t w = 0;
            // The type word is cut at 63 characters.
            while (p[w] && !isspace((unsigned char)p[w]) && w < sizeof word - 1) {
                word[w] = p[w];
                w++;
            }
            word[w] = 0;
            // Entries are indexed by track number, not by line order, and each is zeroed before
            // refilling.
            CDIntfTrack &t = disc.tracks[number - 1];
            memset(&t, 0, sizeof t);
            t.number = number;
            t.session = session;
            Copy(t.path, filePath, sizeof t.path);
            ParseTrackType(word, number, t);
            // The table holds 99 entries; a repeated TRACK line reuses its entry.
            if (trackCount < CDINTF_MAX_TRACKS)
                trackCount++;
            current = (int)number - 1;
        } else if (strncasecmp(s, "INDEX", 5) == 0) {
            // INDEX lines before the first usable TRACK are ignored.
            if (current < 0)
                continue;
            const char *p = SkipSpace(s + 5);
            uint32_t index, lba;
            if (!ParseDecimal(&p, &index) || !isspace((unsigned char)*p))
                continue;
            if (!ParseTimeMsf(SkipSpace(p), &lba))
                continue;
            CDIntfTrack &t = disc.tracks[current];
            // Only INDEX 01 is used, plus INDEX 00 of track 1. For track 1 the later of the two
            // lines wins.
            if (index != 1 && !(index == 0 && t.number == 1))
                continue;
            t.startLBA = lba;
            // The offset is computed with the track's own sector size, already set by its TRACK
            // line.
            t.fileOffset = (uint64_t)lba * t.sectorSize;
        }
    }
    rfclose(sheet);

    disc.numTracks = trackCount;
    // With one FILE (or none), every track lies in the same image. Each track runs up to the next
    // entry's start, and the last track runs to the end of the file.
    if (fileCount < 2) {
        int64_t size = disc.numTracks ? FileSize(disc.imagePath) : -1;
        for (uint32_t i = 0; i < disc.numTracks; i++) {
            CDIntfTrack &t = disc.tracks[i];
            t.index1LBA = t.startLBA;
            if (i + 1 < disc.numTracks) {
                uint32_t next = disc.tracks[i + 1].startLBA;
                // If the next entry starts at or before this one, the length is 0.
                t.length = next > t.startLBA ? next - t.startLBA : 0;
            } else if (size > 0) {
                uint32_t sectorSize = t.sectorSize ? t.sectorSize : CDINTF_SECTOR_BYTES;
                int64_t sectors = size / sectorSize;
                // With 2352-byte sectors, a file of 2352*1000 bytes and a last track starting at
                // 900 gives a length of 100. An unknown or empty file leaves the length at 0.
                t.length = sectors > t.startLBA ? (uint32_t)(sectors - t.startLBA) : 0;
            }
        }
    } else {
        // p is the running disc position. Each track starts where the previous file's sectors end.
        uint32_t p = 0;
        for (uint32_t i = 0; i < disc.numTracks; i++) {
            CDIntfTrack &t = disc.tracks[i];
            if (i > 0 && t.session > disc.tracks[i - 1].session)
                p += SESSION_GAP_SECTORS;
            // In a multi-file sheet, INDEX times are relative to the track's own file.
            uint32_t indexTime = t.startLBA;
            uint32_t sectorSize = t.sectorSize ? t.sectorSize : CDINTF_SECTOR_BYTES;
            int64_t size = t.path[0] ? FileSize(t.path) : -1;
            t.startLBA = p;
            // For example, if track 1's file holds 1000 sectors and track 2 has INDEX 01 00:02:00,
            // then track 2 gets startLBA 1000 and index1LBA 1150. If track 2 is in session 2,
            // these become 12400 and 12550 instead.
            t.index1LBA = p + indexTime;
            // Reads count from startLBA, which is byte 0 of the track's file, so the INDEX offset
            // must not be added again.
            t.fileOffset = 0;
            t.length = size > 0 ? (uint32_t)(size / sectorSize) : 0;
            p += t.length;
        }
    }

    // This must run after positions and lengths are final, because the session table reads
    // startLBA and length.
    CDIntfFinalizeSessions();
    disc.loaded = 1;
    return 1;
}

int CDIntfReadBlockCue(const CDIntfTrack &t, uint32_t lba, uint8_t *buf)
{
    RFILE *f;
    if (t.path[0]) {
        // Only one track file is held open. Crossing to a track of another file closes the current
        // one first.
        if (!track_file || strcmp(track_file_path, t.path) != 0) {
            CDIntfCloseCue();
            track_file = rfopen(t.path, "rb");
            if (!track_file) {
                memset(buf, 0, CDINTF_SECTOR_BYTES);
                return 0;
            }
            Copy(track_file_path, t.path, sizeof track_file_path);
        }
        f = track_file;
    } else {
        // Tracks without a path read from disc.imageFile.
        f = disc.imageFile;
    }
    if (!f) {
        memset(buf, 0, CDINTF_SECTOR_BYTES);
        return 0;
    }

    uint32_t sectorSize = t.sectorSize ? t.sectorSize : CDINTF_SECTOR_BYTES;
    // For example, on a MODE1/2048 track with startLBA 0 and fileOffset 0, lba 10 is read from
    // byte 20480.
    int64_t offset = (int64_t)sectorSize * (lba - t.startLBA) + (int64_t)t.fileOffset;
    int64_t got = CDIntfReadAt(f, offset, buf, CDINTF_SECTOR_BYTES);
    if (got <= 0) {
        memset(buf, 0, CDINTF_SECTOR_BYTES);
        // A failed read closes the track file, so the next read reopens it.
        if (f == track_file)
            CDIntfCloseCue();
        return 0;
    }
    // A short read near the end of the file is padded with zeros.
    if (got < CDINTF_SECTOR_BYTES)
        memset(buf + got, 0, CDINTF_SECTOR_BYTES - (size_t)got);
    return 1;
}
