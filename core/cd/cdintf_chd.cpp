// CHD images through libchdr: the track list from the "CHT2"/"CHTR" items,
// the sessions from "CHSE" items, a one-hunk cache, audio swapped to BIN
// order, and virtual pregaps read as silence.
#include "cd/cdintf_internal.h"

#include "common/file_stream_transforms.h"
#include "machine/log.h"

#include <libchdr/chd.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define CHD_FRAME_BYTES 2448 // 2352 bytes of sector, 96 of sub-code
#define CHD_TRACK_PADDING 4  // tracks start on a multiple of 4 frames
// At most this many hunk read failures are logged per open image; closing resets the count.
#define CHD_MAX_READ_ERRORS 8
#define CHSE_METADATA_TAG CHD_MAKE_TAG('C', 'H', 'S', 'E')
// A CD image carries a few hundred metadata items at most; a longer chain is
// damaged or loops back on itself, and libchdr would follow it forever.
#define CHD_MAX_METADATA_ITEMS 512

// State of the one open CHD: the handle, a stream used only when libchdr cannot open the path
// itself, and the one cached hunk, with -1 when none is held.
static chd_file *chd = nullptr;
static RFILE *chd_rfile = nullptr;
static uint8_t *chd_hunk = nullptr;
static uint32_t chd_hunkbytes = 0;
static int64_t chd_hunknum = -1;
// Each track's first frame in the CHD's own numbering, which pads tracks to multiples of 4 frames
// and so drifts from the LBA, and whether its pregap is virtual.
static uint32_t chd_frame0[CDINTF_MAX_TRACKS];
static uint8_t chd_virtual_pregap[CDINTF_MAX_TRACKS];
static uint32_t chd_read_err_logged = 0;
// The last track whose sync repair was logged, so repeated reads of one track log it once.
static uint32_t chd_atri_repair_logged = 0;

// libchdr's file callbacks over the core's file streams.
static uint64_t chd_vfs_fsize(void *file)
{
    // A failed size query reaches libchdr as the all-ones value.
    int64_t size = CDIntfStreamSize((RFILE *)file);
    return size < 0 ? (uint64_t)-1 : (uint64_t)size;
}

static size_t chd_vfs_fread(void *buf, size_t size, size_t count, void *file)
{
    if (!size || !count)
        return 0;
    int64_t got = rfread(buf, size, count, (RFILE *)file);
    return got < 0 ? 0 : (size_t)got;
}

// The stream belongs to this module, which closes it after the handle.
static int chd_vfs_fclose(void *file) { return 0; }

static int chd_vfs_fseek(void *file, int64_t offset, int whence)
{
    // Only whence 0 to 2 is passed on; a failed seek returns -1.
    if (whence < 0 || whence > 2)
        return -1;
    return rfseek((RFILE *)file, offset, whence) < 0 ? -1 : 0;
}

static const core_file_callbacks chd_vfs_cb = {chd_vfs_fsize, chd_vfs_fread, chd_vfs_fclose, chd_vfs_fseek};

int CDIntfCHDOpen(void) { return chd != nullptr; }

// Resets all module state, so it is harmless on a closed module and runs before every open.
void CDIntfCloseCHD(void)
{
    if (chd)
        chd_close(chd);
    chd = nullptr;
    if (chd_rfile)
        rfclose(chd_rfile);
    chd_rfile = nullptr;
    free(chd_hunk);
    chd_hunk = nullptr;
    chd_hunkbytes = 0;
    chd_hunknum = -1;
    chd_read_err_logged = 0;
    chd_atri_repair_logged = 0;
    memset(chd_frame0, 0, sizeof chd_frame0);
    memset(chd_virtual_pregap, 0, sizeof chd_virtual_pregap);
}

static bool GetMetadata(uint32_t tag, uint32_t index, char *text, size_t size, uint32_t *resultTag)
{
    uint32_t len = 0, rtag = 0;
    uint8_t flags = 0;
    // Asks for at most size - 1 bytes and terminates at the returned length, clamped, so text is
    // always a C string.
    if (chd_get_metadata(chd, tag, index, text, (uint32_t)size - 1, &len, &rtag, &flags) != CHDERR_NONE)
        return false;
    text[len < size - 1 ? len : size - 1] = 0;
    if (resultTag)
        *resultTag = rtag;
    return true;
}

// Every failure after opening leaves both the CHD state and the disc record cleared.
static int Fail(void)
{
    CDIntfCloseCHD();
    memset(&disc, 0, sizeof disc);
    return 0;
}

int ParseCHD(const char *path)
{
    CDIntfCloseCHD();
    // The path goes to libchdr directly first; failing that it is opened as a core stream and
    // handed over through the callbacks above.
    chd_error err = chd_open(path, CHD_OPEN_READ, nullptr, &chd);
    if (err != CHDERR_NONE) {
        chd = nullptr;
        chd_rfile = rfopen(path, "rb");
        if (!chd_rfile) {
            cx_log(RETRO_LOG_ERROR, "[CD-CHD] cannot open '%s' (%s)\n", path, chd_error_string(err));
            return Fail();
        }
        err = chd_open_core_file_callbacks(&chd_vfs_cb, chd_rfile, CHD_OPEN_READ, nullptr, &chd);
        if (err != CHDERR_NONE) {
            chd = nullptr;
            cx_log(RETRO_LOG_ERROR, "[CD-CHD] chd_open failed: %s\n", chd_error_string(err));
            return Fail();
        }
    }

    const chd_header *header = chd_get_header(chd);
    uint32_t hunkbytes = header ? header->hunkbytes : 0;
    // A hunk that is not a whole number of 2448-byte frames marks a CHD that is not a CD.
    if (hunkbytes == 0 || hunkbytes % CHD_FRAME_BYTES != 0) {
        cx_log(RETRO_LOG_ERROR, "[CD-CHD] not a CD CHD (hunk size %u)\n", hunkbytes);
        return Fail();
    }
    chd_hunk = (uint8_t *)malloc(hunkbytes);
    if (!chd_hunk)
        return Fail();
    chd_hunkbytes = hunkbytes;
    chd_hunknum = -1;

    // Sessions: each "CHSE" item applies to the track items after it.
    char text[257];
    uint32_t trackSession[CDINTF_MAX_TRACKS];
    uint32_t session = 1, seen = 0;
    bool haveSessions = false;
    // First pass over all items in order: each session item sets the session of the track items
    // after it, so tracks before any such item stay in session 1; only 99 are recorded.
    for (uint32_t i = 0;; i++) {
        uint32_t tag = 0;
        if (!GetMetadata(CHDMETATAG_WILDCARD, i, text, sizeof text, &tag))
            break;
        // Checked after a successful fetch, so a 513th item fails the whole open.
        if (i == CHD_MAX_METADATA_ITEMS) {
            cx_log(RETRO_LOG_ERROR, "[CD-CHD] more than %u metadata items in '%s': the metadata chain is damaged\n",
                   CHD_MAX_METADATA_ITEMS, path);
            return Fail();
        }
        int value;
        if (tag == CHSE_METADATA_TAG && sscanf(text, "SESSION:%d", &value) == 1 && value >= 1) {
            session = (uint32_t)value;
            haveSessions = true;
        } else if ((tag == CDROM_TRACK_METADATA2_TAG || tag == CDROM_TRACK_METADATA_TAG) && seen < CDINTF_MAX_TRACKS) {
            trackSession[seen++] = session;
        }
    }

    uint32_t count = 0, frame = 0, p = 0;
    bool allAudio = true, anyVirtual = false;
    // Second pass by index, the newer track item preferred; a missing or malformed item ends the
    // list there, dropping any tracks after it.
    for (uint32_t k = 0; k < CDINTF_MAX_TRACKS; k++) {
        int number = 0, frames = 0, pregap = 0, postgap = 0;
        char type[32] = "", subtype[32] = "", pgtype[32] = "", pgsub[32] = "";
        if (GetMetadata(CDROM_TRACK_METADATA2_TAG, k, text, sizeof text, nullptr)) {
            if (sscanf(text, "TRACK:%d TYPE:%31s SUBTYPE:%31s FRAMES:%d PREGAP:%d PGTYPE:%31s PGSUB:%31s POSTGAP:%d", &number,
                       type, subtype, &frames, &pregap, pgtype, pgsub, &postgap) != 8)
                break;
        } else if (GetMetadata(CDROM_TRACK_METADATA_TAG, k, text, sizeof text, nullptr)) {
            if (sscanf(text, "TRACK:%d TYPE:%31s SUBTYPE:%31s FRAMES:%d", &number, type, subtype, &frames) != 4)
                break;
        } else {
            break;
        }
        // Numbers must run 1, 2, 3 in item order; a mismatch rejects the image.
        if (number != (int)k + 1 || frames < 0 || pregap < 0) {
            cx_log(RETRO_LOG_ERROR, "[CD-CHD] bad track metadata at index %d\n", (int)k);
            return Fail();
        }

        CDIntfTrack &t = disc.tracks[k];
        memset(&t, 0, sizeof t);
        t.number = k + 1;
        t.session = k < seen ? trackSession[k] : 1;
        t.sectorSize = CDINTF_SECTOR_BYTES;
        snprintf(t.path, sizeof t.path, "%s", path);
        // Only AUDIO is audio and a MODE1 prefix is mode 1; every other type counts as mode 2.
        t.type = strcmp(type, "AUDIO") == 0 ? 0 : strncmp(type, "MODE1", 5) == 0 ? 1 : 2;
        allAudio = allAudio && t.type == 0;
        chd_virtual_pregap[k] = pgtype[0] == 'V';
        anyVirtual = anyVirtual || chd_virtual_pregap[k];
        chd_frame0[k] = frame;
        // When the session number rises, 11400 sectors are inserted before the track unless its
        // pregap is 10000 or more: session 1 ending at LBA 20000 puts session 2 at 31400.
        if (k > 0 && disc.tracks[k - 1].session != 0 && t.session > disc.tracks[k - 1].session && pregap < 10000)
            p += 11400;
        t.startLBA = p;
        t.index1LBA = p + (uint32_t)pregap;
        t.length = (uint32_t)frames;
        // Frames advance rounded up to 4 while the LBA does not: a 1001-frame track moves the next
        // first frame by 1004 but the LBA by 1001.
        frame += ((uint32_t)frames + CHD_TRACK_PADDING - 1) / CHD_TRACK_PADDING * CHD_TRACK_PADDING;
        p += (uint32_t)frames;
        count++;
    }

    if (count == 0) {
        cx_log(RETRO_LOG_ERROR, "[CD-CHD] no tracks in '%s'\n", path);
        return Fail();
    }
    if (!haveSessions && allAudio && count > 1) {
        cx_log(RETRO_LOG_ERROR,
               "[CD-CHD] this CHD has no session metadata (CHSE): its two sessions were flattened when it was made. "
               "Make the CHD again from the original CUE/BIN with session information, or load a CDI or CUE/BIN "
               "directly.\n");
        return Fail();
    }
    if (anyVirtual)
        cx_log(RETRO_LOG_WARN,
               "[CD-CHD] one or more tracks use virtual (silent) pregaps: the HLE boot is not affected, but the real "
               "CD BIOS may not boot this image (CDI dumps keep the pregap audio)\n");

    disc.numTracks = count;
    CDIntfFinalizeSessions();
    snprintf(disc.imagePath, sizeof disc.imagePath, "%s", path);
    disc.loaded = 1;
    cx_log(RETRO_LOG_INFO, "[CD-CHD] loaded %u track(s), %u session(s) from %s\n", disc.numTracks, disc.numSessions, path);
    return 1;
}

// The frame as stored, audio swapped to BIN order.
static int ReadFrame(const CDIntfTrack &t, int i, uint32_t lba, uint8_t *buf)
{
    // With 8 frames per hunk, frame 21 is hunk 2, slot 5; only a different hunk triggers chd_read.
    uint32_t framesPerHunk = chd_hunkbytes / CHD_FRAME_BYTES;
    uint64_t frame = (uint64_t)chd_frame0[i] + (lba - t.startLBA);
    uint64_t hunk = frame / framesPerHunk;
    if ((int64_t)hunk != chd_hunknum) {
        chd_error err = hunk > 0xFFFFFFFFu ? CHDERR_HUNK_OUT_OF_RANGE : chd_read(chd, (uint32_t)hunk, chd_hunk);
        if (err != CHDERR_NONE) {
            // The buffer may hold part of the failed hunk: nothing is cached.
            chd_hunknum = -1;
            memset(buf, 0, CDINTF_SECTOR_BYTES);
            if (chd_read_err_logged < CHD_MAX_READ_ERRORS) {
                chd_read_err_logged++;
                cx_log(RETRO_LOG_ERROR, "[CD-CHD] chd_read hunk %u failed: %s\n", (uint32_t)hunk, chd_error_string(err));
            }
            return 0;
        }
        chd_hunknum = (int64_t)hunk;
    }
    // Only the first 2352 bytes of each 2448-byte slot are kept, dropping the sub-code.
    const uint8_t *src = chd_hunk + (frame % framesPerHunk) * CHD_FRAME_BYTES;
    if (t.type == 0)
        CDIntfSwapWords(src, buf, CDINTF_SECTOR_BYTES);
    else
        memcpy(buf, src, CDINTF_SECTOR_BYTES);
    return 1;
}

// A virtual pregap loses the start of a sync run that began inside it: when
// the index-1 sector opens with part of the "ATRI" run, the missing bytes are
// written to the end of the last pregap sector (buf, zeros on entry).
static void CHDRepairAtriPregap(const CDIntfTrack &t, int i, uint8_t *buf)
{
    static const char sync[] = "ATRI";
    static const char magic[] = "ATARI APPROVED DATA HEADER";
    uint8_t raw[CDINTF_SECTOR_BYTES], sector[CDINTF_SECTOR_BYTES];
    if (!ReadFrame(t, i, t.index1LBA, raw))
        return;
    CDIntfSwapWords(raw, sector, sizeof sector);

    int h = -1;
    // Accepts 0 to 3 trailing bytes of ATRI, then whole ATRI words up to 64 bytes, then requires
    // the magic text; h is where that text starts.
    for (int tail = 0; tail < 4 && h < 0; tail++) {
        if (memcmp(sector, sync + 4 - tail, (size_t)tail) != 0)
            continue;
        int j = tail;
        while (j < 64 && memcmp(sector + j, sync, 4) == 0)
            j += 4;
        if (memcmp(sector + j, magic, sizeof magic - 1) == 0)
            h = j;
    }
    // h of 64 or more would mean the whole run is already present.
    if (h < 0 || h >= 64)
        return;

    // A sector opening with RI and ten ATRI words has h = 42, so 22 bytes, ATRI five times and AT,
    // end this sector and join the RI.
    uint32_t missing = (uint32_t)(64 - h);
    uint8_t pregap[CDINTF_SECTOR_BYTES] = {};
    for (uint32_t b = 0; b < missing; b++)
        pregap[CDINTF_SECTOR_BYTES - missing + b] = (uint8_t)sync[b % 4];
    // Built in console order, then swapped to BIN order like every other read.
    CDIntfSwapWords(pregap, buf, CDINTF_SECTOR_BYTES);
    if (chd_atri_repair_logged != t.number) {
        chd_atri_repair_logged = t.number;
        cx_log(RETRO_LOG_INFO, "[CD-CHD] track %u: rebuilt %u byte(s) of the 'ATRI' sync run lost in its virtual pregap\n",
               t.number, missing);
    }
}

int CDIntfReadBlockCHD(uint32_t lba, uint8_t *buf)
{
    int i = CDIntfFindTrack(lba);
    if (i < 0) {
        CDIntfReadSilence(lba, buf);
        return 1;
    }
    const CDIntfTrack &t = disc.tracks[i];
    // Virtual pregap sectors are not stored: they read as zeros and record their LBA, and only the
    // last may receive the rebuilt sync tail.
    if (chd_virtual_pregap[i] && lba < t.index1LBA) {
        memset(buf, 0, CDINTF_SECTOR_BYTES);
        if (lba == t.index1LBA - 1)
            CHDRepairAtriPregap(t, i, buf);
        lastReadVirtualPregap = 1;
        lastVirtualPregapLBA = lba;
        return 1;
    }
    // Cleared before a stored frame is read, so it tells only whether this latest read hit a
    // virtual pregap.
    lastReadVirtualPregap = 0;
    return ReadFrame(t, i, lba, buf);
}
