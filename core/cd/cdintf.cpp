// The open disc: opening by extension, closing, and the sector read that
// dispatches to the reader of the image kind.
#include "cd/cdintf_internal.h"

#include "common/file_stream_transforms.h"
#include "machine/log.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

CDIntfDisc disc;

// Two zero bytes, "ATRI" x 16 and "ATARI APPROVED DATA HEADER ATRI ", each
// 16-bit word swapped.
const uint8_t cdi_canon_prefix[98] = {
    0x00, 0x00,
    'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R',
    'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R',
    'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R',
    'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R', 'T', 'A', 'I', 'R',
    'T', 'A', 'R', 'A', ' ', 'I', 'P', 'A', 'R', 'P', 'V', 'O', 'D', 'E', 'D', ' ',
    'T', 'A', ' ', 'A', 'E', 'H', 'D', 'A', 'R', 'E', 'A', ' ', 'R', 'T', ' ', 'I',
};
// Skips the two zero bytes and the 64 bytes of repeated swapped words, leaving the 32 bytes of
// swapped header text.
const uint8_t *const cdi_needle = cdi_canon_prefix + 66;

// Set by CDIntfReadSilence and cleared by any read that falls inside a track.
uint8_t lastReadVirtualPregap = 0;
uint32_t lastVirtualPregapLBA = 0;

extern uint32_t bootStubEndLBA;

// Each reader closes its own state, then disc is zeroed, which clears loaded, numTracks and
// imageFile.
static void CloseAll(void)
{
    CDIntfCloseCHD();
    CDIntfCloseCDI();
    CDIntfCloseCue();
    if (disc.imageFile)
        rfclose(disc.imageFile);
    bootStubEndLBA = 0;
    memset(&disc, 0, sizeof disc);
}

int CDIntfInit(void) { return CDIntfIsImageLoaded(); }

int CDIntfIsImageLoaded(void)
{
    if (!disc.loaded)
        return 0;
    return CDIntfCHDOpen() || CDIntfCDIOpen() || disc.tracks[0].path[0] || disc.imageFile;
}

void CDIntfDone(void) { CloseAll(); }
void CDIntfCloseImage(void) { CloseAll(); }

// Chooses by extension, ignoring case. Any other extension, or none, is parsed as a cue sheet.
// Every failure path leaves the disc closed.
int CDIntfOpenImage(const char *path)
{
    CloseAll();
    if (!path)
        return 0;

    const char *dot = strrchr(path, '.');
    const char *ext = dot ? dot + 1 : "";
    if (strcasecmp(ext, "cdi") == 0)
        return ParseCDI(path);
    if (strcasecmp(ext, "chd") == 0)
        return ParseCHD(path);
    if (strcasecmp(ext, "iso") == 0) {
        cx_log(RETRO_LOG_ERROR, "[CD-ISO] bare .iso images cannot represent a Jaguar CD (no session/track layout) "
                                "-- use CUE/BIN, CDI, or a CHSE-tagged CHD\n");
        return 0;
    }

    if (!ParseCueSheet(path)) {
        CloseAll();
        return 0;
    }
    // Tracks without a file of their own, and single-file sheets, read
    // through the image file.
    if (!disc.tracks[0].path[0] || disc.numTracks <= 1 || strcmp(disc.tracks[0].path, disc.tracks[1].path) == 0) {
        disc.imageFile = rfopen(disc.imagePath, "rb");
        if (!disc.imageFile) {
            CloseAll();
            return 0;
        }
    }
    return 1;
}

// Searches from the last track backward, so where ranges overlap the later track wins. The end is
// computed in 64 bits so start + length cannot wrap.
int CDIntfFindTrack(uint32_t lba)
{
    for (int i = (int)disc.numTracks - 1; i >= 0; i--) {
        const CDIntfTrack &t = disc.tracks[i];
        if (lba >= t.startLBA && (uint64_t)lba < (uint64_t)t.startLBA + t.length)
            return i;
    }
    return -1;
}

void CDIntfReadSilence(uint32_t lba, uint8_t *buf)
{
    memset(buf, 0, CDINTF_SECTOR_BYTES);
    lastReadVirtualPregap = 1;
    lastVirtualPregapLBA = lba;
}

// A trailing odd byte is copied unchanged. For example, length 5 swaps bytes 0-1 and 2-3, then
// copies byte 4.
void CDIntfSwapWords(const uint8_t *src, uint8_t *dst, uint64_t len)
{
    uint64_t i = 0;
    for (; i + 1 < len; i += 2) {
        uint8_t a = src[i], b = src[i + 1];
        dst[i] = b;
        dst[i + 1] = a;
    }
    if (i < len)
        dst[i] = src[i];
}

// Returns the bytes read, or 0 for no file, a negative offset, or a failed seek.
int64_t CDIntfReadAt(RFILE *f, int64_t offset, uint8_t *buf, int64_t len)
{
    if (!f || offset < 0 || rfseek(f, offset, SEEK_SET) < 0)
        return 0;
    int64_t got = rfread(buf, 1, (size_t)len, f);
    return got < 0 ? 0 : got;
}

int64_t CDIntfStreamSize(RFILE *f)
{
    if (!f || rfseek(f, 0, SEEK_END) < 0)
        return -1;
    return rftell(f);
}

// Returns 0 only for a null buffer or no loaded disc, the latter after zeroing the buffer. A CHD
// serves every LBA itself. Outside every track the read returns silence and counts as success.
int CDIntfReadBlock(uint32_t lba, uint8_t *buf)
{
    if (!buf)
        return 0;
    if (disc.loaded != 1) {
        memset(buf, 0, CDINTF_SECTOR_BYTES);
        return 0;
    }
    if (CDIntfCHDOpen())
        return CDIntfReadBlockCHD(lba, buf);

    int i = CDIntfFindTrack(lba);
    if (i < 0) {
        CDIntfReadSilence(lba, buf);
        return 1;
    }
    lastReadVirtualPregap = 0;
    if (CDIntfCDIOpen())
        return CDIntfReadBlockCDI(disc.tracks[i], lba, buf);
    return CDIntfReadBlockCue(disc.tracks[i], lba, buf);
}

int CDIntfLastReadWasVirtualPregap(void) { return lastReadVirtualPregap; }
void CDIntfClearLastReadVirtualPregap(void) { lastReadVirtualPregap = 0; }
uint32_t CDIntfLastVirtualPregapLBA(void) { return lastVirtualPregapLBA; }

// Only one drive exists, so the selection is ignored.
void CDIntfSelectDrive(uint32_t drive) {}
uint32_t CDIntfGetCurrentDrive(void) { return 0; }
const char *CDIntfGetDriveName(uint32_t drive) { return disc.loaded ? "CD Image" : "NONE"; }
