// The boot stub at the start of the first session-2 track: after two zero
// bytes, a 64-byte "ATRI" sync run and the magic, a big-endian load address,
// a big-endian length and the stub itself (console byte order).
#include "cd/cdintf_internal.h"

#include "common/byteorder.h"
#include "common/file_stream_transforms.h"
#include "machine/log.h"

#include <string.h>

// Only the first 16 sectors (37632 bytes) of the data read are scanned for the magic; the rest of
// the 256-sector buffer can still hold the stub that follows it.
#define SEARCH_BYTES (16 * CDINTF_SECTOR_BYTES)
#define MAGIC "ATARI APPROVED DATA HEADER ATRI "
#define MAGIC_BYTES 32

uint32_t bootStubEndLBA = 0;

static uint8_t raw[CDINTF_BOOT_BUFFER_BYTES];
static uint8_t swapped[CDINTF_BOOT_BUFFER_BYTES];

uint32_t CDIntfGetBootStubEndLBA(void) { return bootStubEndLBA; }

// Up to 256 sectors from index 1 through the CHD reader.
static int64_t ReadFromCHD(const CDIntfTrack &t)
{
    cx_log(RETRO_LOG_INFO, "[CD-BOOTSTUB] Reading session-2 track %u from CHD at LBA %u\n", t.number, t.index1LBA);
    uint32_t sectors = 0;
    // Stops at the first failed read, so the byte count covers only the sectors before it; a
    // failure at index 1 itself yields 0, which the caller rejects.
    for (; sectors < CDINTF_BOOT_BUFFER_BYTES / CDINTF_SECTOR_BYTES; sectors++) {
        if (!CDIntfReadBlock(t.index1LBA + sectors, raw + (size_t)sectors * CDINTF_SECTOR_BYTES)) {
            cx_log(RETRO_LOG_ERROR, "[CD-BOOTSTUB] CHD read failed at LBA %u after %u sector(s)\n", t.index1LBA + sectors, sectors);
            break;
        }
    }
    int64_t n = (int64_t)sectors * CDINTF_SECTOR_BYTES;
    cx_log(RETRO_LOG_INFO, "[CD-BOOTSTUB] Read %lld bytes from CHD TOC\n", (long long)n);
    return n;
}

// Up to the buffer's size of raw file bytes from index 1; -1 when the file
// does not open.
static int64_t ReadFromFile(const CDIntfTrack &t, const char *file)
{
    // The pregap is skipped in the file's own sector size: startLBA 1000, index1LBA 1150 and
    // 2352-byte sectors give 150 × 2352 = 352800 bytes past fileOffset, plus readShift, which can
    // be negative after a CDI repair.
    uint32_t pregap = t.index1LBA > t.startLBA ? t.index1LBA - t.startLBA : 0;
    int64_t offset = (int64_t)t.fileOffset + (int64_t)t.sectorSize * pregap + t.readShift;
    if (offset < 0)
        offset = 0;
    if (t.path[0])
        cx_log(RETRO_LOG_INFO, "[CD-BOOTSTUB] Opening track %u BIN: %s (+%u pregap sector(s) -> offset $%llX)\n", t.number, file,
               pregap, (unsigned long long)offset);
    else
        cx_log(RETRO_LOG_INFO,
               "[CD-BOOTSTUB] Opening track %u in single-file image: %s (region $%llX + %u pregap sector(s) -> offset $%llX)\n",
               t.number, file, (unsigned long long)t.fileOffset, pregap, (unsigned long long)offset);
    RFILE *f = rfopen(file, "rb");
    if (!f) {
        cx_log(RETRO_LOG_ERROR, "[CD-BOOTSTUB] rfopen failed for %s\n", file);
        return -1;
    }
    int64_t n = CDIntfReadAt(f, offset, raw, sizeof raw);
    rfclose(f);
    cx_log(RETRO_LOG_INFO, "[CD-BOOTSTUB] Read %lld bytes from track BIN\n", (long long)n);
    return n;
}

int CDIntfExtractBootStub(uint8_t *buf, uint32_t bufSize, uint32_t *loadAddr, uint32_t *length)
{
    // Cleared first so that a failed extraction never leaves the end LBA of an earlier one.
    bootStubEndLBA = 0;
    if (!disc.loaded || disc.numSessions < 2) {
        cx_log(RETRO_LOG_WARN, "[CD-BOOTSTUB] Early exit: loaded=%d numSessions=%u\n", disc.loaded, disc.numSessions);
        return 0;
    }
    const CDIntfTrack *found = nullptr;
    for (uint32_t i = 0; i < disc.numTracks && !found; i++)
        if (disc.tracks[i].session > 1)
            found = &disc.tracks[i];
    if (!found) {
        cx_log(RETRO_LOG_WARN, "[CD-BOOTSTUB] No session-2 track found (foundS2=%d, pathEmpty=%d)\n", 0, -1);
        return 0;
    }
    const CDIntfTrack &t = *found;

    // A track without its own file reads from the image file; an open CHD is read through its own
    // reader, and then file is only logged.
    const char *file = t.path[0] ? t.path : disc.imagePath;
    int64_t n;
    if (CDIntfCHDOpen()) {
        n = ReadFromCHD(t);
    } else {
        if (!file[0]) {
            cx_log(RETRO_LOG_WARN, "[CD-BOOTSTUB] No session-2 track found (foundS2=%d, pathEmpty=%d)\n", 1, 1);
            return 0;
        }
        n = ReadFromFile(t, file);
        if (n < 0)
            return 0;
    }

    if (n < 32) {
        cx_log(RETRO_LOG_ERROR, "[CD-BOOTSTUB] Too few bytes read (%lld < %d)\n", (long long)n, 32);
        return 0;
    }
    // A track whose constant prefix was lost gets the canonical 98 bytes back before swapping,
    // just as CDIntfReadBlockCDI does for its index-1 sector.
    if (t.synthPrefix && n >= (int64_t)sizeof cdi_canon_prefix)
        memcpy(raw, cdi_canon_prefix, sizeof cdi_canon_prefix);
    CDIntfSwapWords(raw, swapped, (uint64_t)n);

    int64_t limit = n < SEARCH_BYTES ? n : SEARCH_BYTES;
    int64_t j = -1;
    // With a rebuilt prefix the magic can only sit at 66 (two zero bytes plus the 64-byte run);
    // otherwise every offset is tried, with the first-byte test before the full compare.
    if (t.synthPrefix) {
        if (limit >= 66 + MAGIC_BYTES && memcmp(swapped + 66, MAGIC, MAGIC_BYTES) == 0)
            j = 66;
    } else {
        for (int64_t k = 0; k + MAGIC_BYTES <= limit; k++) {
            if (swapped[k] == 'A' && memcmp(swapped + k, MAGIC, MAGIC_BYTES) == 0) {
                j = k;
                break;
            }
        }
    }

    if (j >= 0) {
        // Load address and length follow the magic at j+32 and j+36, so magic at 66 puts the stub
        // at byte 106.
        uint32_t addr = j + 40 <= n ? GetBE32(swapped + j + 32) : 0;
        uint32_t len = j + 40 <= n ? GetBE32(swapped + j + 36) : 0;
        int64_t available = n - (j + 40);
        // The stub must be nonempty, fit the caller's buffer and lie wholly within the bytes read;
        // otherwise nothing is copied and the outputs stay untouched.
        if (len == 0 || len > bufSize || !buf || available < (int64_t)len) {
            cx_log(RETRO_LOG_ERROR, "[CD-BOOTSTUB] Bad length $%X (loadAddr=$%06X, bufSize=%u, available=%lld)\n", len, addr,
                   bufSize, (long long)available);
            return 0;
        }
        memcpy(buf, swapped + j + 40, len);
        if (loadAddr)
            *loadAddr = addr;
        if (length)
            *length = len;
        // Rounds the end of the stub up to whole sectors from index 1: magic at 66 and length
        // 0x1000 end at byte 4202, so (4202 + 2351) / 2352 = 2 and the result is index1LBA + 2.
        bootStubEndLBA = t.index1LBA + (uint32_t)((j + 40 + len + CDINTF_SECTOR_BYTES - 1) / CDINTF_SECTOR_BYTES);
        cx_log(RETRO_LOG_INFO, "[CD-BOOTSTUB] Extracted $%X bytes for load addr $%06X (track %u BIN: %s)\n", len, addr, t.number,
               file);
        return 1;
    }

    // Only chooses the log message: data that is present without a header versus a region that is
    // all zeros.
    bool nonZero = false;
    for (int64_t k = 0; k < limit && !nonZero; k++)
        nonZero = raw[k] != 0;
    if (nonZero)
        cx_log(RETRO_LOG_ERROR,
               "[CD-BOOTSTUB] ATARI boot header (sync run + magic) not found within the first %u byte(s) of session-2 "
               "track data\n",
               (uint32_t)limit);
    else
        cx_log(RETRO_LOG_ERROR,
               "[CD-BOOTSTUB] Boot header region is zero-filled in the first %u byte(s) of session-2 track data - this "
               "image is an incomplete / bad rip, not an unsupported format\n",
               (uint32_t)limit);
    return 0;
}
