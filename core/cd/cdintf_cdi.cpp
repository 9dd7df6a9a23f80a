// DiscJuggler CDI images, versions 2, 3 and 3.5: the session and track
// descriptors at the end of the file, and the repairs of boot tracks that
// were ripped displaced or with their first bytes lost.
#include "cd/cdintf_internal.h"

#include "common/byteorder.h"
#include "common/file_stream_transforms.h"
#include "machine/log.h"

#include <stdlib.h>
#include <string.h>

// Version tags from the footer's first word; any other value refuses the image.
#define CDI_V2 0x80000004u
#define CDI_V3 0x80000005u
#define CDI_V35 0x80000006u

// Repairs read a 128 KiB window beginning up to 64 KiB before the boot track's index-1 position,
// so headers displaced either way fall inside it.
#define REPAIR_WINDOW 131072
#define REPAIR_BACK 65536

// Stays open while the image is loaded, since every CDI sector read goes through it.
static RFILE *cdi_file = nullptr;

static const uint8_t cdi_track_start_marker[20] = {
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
};

int CDIntfCDIOpen(void) { return cdi_file != nullptr; }

void CDIntfCloseCDI(void)
{
    if (cdi_file)
        rfclose(cdi_file);
    cdi_file = nullptr;
}

// A short read counts as failure, so every parse step fails on a truncated file.
static bool ReadBytes(void *buf, size_t len)
{
    return rfread(buf, 1, len, cdi_file) == (int64_t)len;
}

// Skips by reading through a scratch buffer rather than seeking, so skipping past the end fails
// like a short read.
static bool Skip(size_t len)
{
    uint8_t scratch[256];
    while (len) {
        size_t n = len < sizeof scratch ? len : sizeof scratch;
        if (!ReadBytes(scratch, n))
            return false;
        len -= n;
    }
    return true;
}

static bool Read16(uint32_t *v)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    *v = GetLE16(b);
    return true;
}

static bool Read32(uint32_t *v)
{
    uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    *v = GetLE32(b);
    return true;
}

// One track descriptor into the next table entry.
static bool ParseTrack(uint32_t version, uint32_t number, uint32_t session, uint32_t *position, uint64_t *bytePos)
{
    uint32_t w;
    uint8_t marker[20], nameLen, block[87];
    // Fields are consumed strictly in order, and the conditional skips depend on the words just
    // read; one wrong length misplaces every later descriptor.
    if (!Read32(&w) || (w != 0 && !Skip(8)))
        return false;
    if (!ReadBytes(marker, sizeof marker) || memcmp(marker, cdi_track_start_marker, sizeof marker) != 0)
        return false;
    if (!Skip(4) || !ReadBytes(&nameLen, 1) || !Skip(nameLen) || !Skip(19))
        return false;
    if (!Read32(&w) || (w == 0x80000000u && !Skip(8)))
        return false;
    if (!Skip(2) || !ReadBytes(block, sizeof block))
        return false;
    if (version != CDI_V2) {
        if (!Skip(5) || !Read32(&w) || (w == 0xFFFFFFFFu && !Skip(78)))
            return false;
    }

    // The needed fields sit at fixed little-endian offsets inside the 87-byte block.
    uint32_t pregap = GetLE32(block + 0);
    uint32_t trackLength = GetLE32(block + 4);
    uint32_t mode = GetLE32(block + 14);
    uint32_t start = GetLE32(block + 30);
    uint32_t total = GetLE32(block + 34);
    uint32_t sizeCode = GetLE32(block + 54);

    CDIntfTrack &t = disc.tracks[number - 1];
    memset(&t, 0, sizeof t);
    t.number = number;
    t.session = session;
    // Mode 0 is audio and 1 is mode-1 data; any other value is taken as mode 2. Size code 0 means
    // 2048 bytes, code 1 means 2336 for mode 2 only, and audio is always 2352.
    t.type = mode == 0 ? 0 : mode == 1 ? 1 : 2;
    if (mode == 1)
        t.sectorSize = sizeCode == 0 ? 2048 : 2352;
    else if (mode == 2)
        t.sectorSize = sizeCode == 0 ? 2048 : sizeCode == 1 ? 2336 : 2352;
    else
        t.sectorSize = 2352;
    // A zero start or total falls back to the running position and to pregap plus length: after a
    // track ending at 300, pregap 150 and length 1000 give startLBA 300, index1LBA 450 and length
    // 1150.
    t.startLBA = start ? start : *position;
    t.index1LBA = t.startLBA + pregap;
    t.length = total ? total : pregap + trackLength;
    // Tracks are taken as packed back to back in the file, each starting where the previous one's
    // length × sectorSize ended; RepairV3 may later shift all these offsets together.
    t.fileOffset = *bytePos;
    *bytePos += (uint64_t)t.sectorSize * t.length;
    *position = t.startLBA + t.length;
    return true;
}

static bool ParseDescriptors(uint32_t version)
{
    uint32_t sessions;
    if (!Read16(&sessions) || sessions == 0)
        return false;
    uint32_t count = 0, position = 0;
    uint64_t bytePos = 0;
    for (uint32_t s = 1; s <= sessions; s++) {
        uint32_t tracks;
        if (!Read16(&tracks))
            return false;
        for (uint32_t i = 0; i < tracks; i++) {
            // Track numbers run on across sessions from 1; a 100th track rejects the image.
            if (++count > CDINTF_MAX_TRACKS)
                return false;
            if (!ParseTrack(version, count, s, &position, &bytePos))
                return false;
        }
        if (!Skip(version == CDI_V2 ? 12 : 13))
            return false;
    }
    if (count == 0)
        return false;
    disc.numTracks = count;
    CDIntfFinalizeSessions();
    // Sessions past the second keep their number in each track, but the disc reports at most 2.
    disc.numSessions = sessions > 2 ? 2 : sessions;
    return true;
}

static const CDIntfTrack *FirstSession2Track(void)
{
    for (uint32_t i = 0; i < disc.numTracks; i++)
        if (disc.tracks[i].session > 1)
            return &disc.tracks[i];
    return nullptr;
}

static bool IsBootHeaderAt(const uint8_t *buf, int64_t len, int64_t m)
{
    // A header is the magic preceded by the same 64-byte run as bytes 2..65 of the canonical
    // prefix, in file byte order; m must leave room for the two zero bytes before that run too.
    if (m < 66 || m + 32 > len || memcmp(buf + m, cdi_needle, 32) != 0)
        return false;
    return memcmp(buf + m - 64, cdi_canon_prefix + 2, 64) == 0;
}

static bool AllZero(const uint8_t *p, int64_t len)
{
    for (int64_t i = 0; i < len; i++)
        if (p[i])
            return false;
    return true;
}

// Nearest boot header in the window at `base`: its displacement from the
// index-1 position T. A later header counts only across zeros; an earlier
// one only within maxBack bytes (-1: any).
static bool FindDisplacement(const uint8_t *buf, int64_t len, int64_t base, int64_t T, int64_t maxBack, int64_t *best)
{
    bool found = false;
    // Only even offsets are tried, so odd displacements are never found.
    for (int64_t m = 66; m + 32 <= len; m += 2) {
        if (!IsBootHeaderAt(buf, len, m))
            continue;
        // L is where the header's zero bytes would start in the file and D its distance from T:
        // base 1000, T 2000 and m 1166 give L 2100 and D +100, kept only if the 100 bytes from T
        // are zero.
        int64_t L = base + m - 66, D = L - T;
        if (D < 0 && maxBack >= 0 && -D > maxBack)
            continue;
        if (D > 0 && !AllZero(buf + (T - base), D))
            continue;
        // The smallest absolute displacement wins; on a tie the lower m stays, since only a
        // strictly smaller one replaces it.
        if (!found || llabs(D) < llabs(*best)) {
            *best = D;
            found = true;
        }
    }
    return found;
}

// Version 2 rips can lose or gain bytes at the start of the boot track.
static void RepairV2(uint8_t *buf)
{
    const CDIntfTrack *ct = FirstSession2Track();
    if (!ct)
        return;
    CDIntfTrack &t = disc.tracks[ct - disc.tracks];
    // P is the pregap in file bytes and T the file position of index 1; the window never starts
    // before the track's own data.
    int64_t P = t.index1LBA > t.startLBA ? (int64_t)t.sectorSize * (t.index1LBA - t.startLBA) : 0;
    int64_t T = (int64_t)t.fileOffset + P;
    int64_t base = T - REPAIR_BACK > (int64_t)t.fileOffset ? T - REPAIR_BACK : (int64_t)t.fileOffset;
    int64_t len = CDIntfReadAt(cdi_file, base, buf, REPAIR_WINDOW);
    int64_t after = base + len - T;
    // Fewer than 98 bytes after T cannot hold a whole prefix, so nothing changes.
    if (after < 98)
        return;
    const uint8_t *atT = buf + (T - base);
    if (memcmp(atT + 66, cdi_needle, 32) == 0)
        return;

    int64_t D;
    // An earlier header counts only within the P pregap bytes.
    if (FindDisplacement(buf, len, base, T, P, &D)) {
        if (D != 0) {
            cx_log(RETRO_LOG_INFO, "[CD] CDI V2 repair: boot track %u content displaced %+lld byte(s); shifting its reads to match\n",
                   t.number, (long long)D);
            t.readShift = (int32_t)D;
        }
        return;
    }

    // Otherwise looks for T opening with a tail of the canonical prefix, longest first: 90
    // matching bytes mean k = 8 bytes lost, so reads move 8 bytes back into the pregap and index 1
    // gets the prefix rebuilt.
    for (int n = 97; n >= 6; n--) {
        if (after < n || memcmp(atT, cdi_canon_prefix + 98 - n, (size_t)n) != 0)
            continue;
        uint32_t k = (uint32_t)(98 - n);
        // The shift is taken only when the pregap holds at least k bytes; otherwise the search
        // ends at the longest match.
        if (k <= P) {
            cx_log(RETRO_LOG_INFO,
                   "[CD] CDI V2 repair: boot track %u lost its first %u byte(s) (constant header prefix); "
                   "shifting reads and synthesizing the lost bytes\n",
                   t.number, k);
            t.readShift = -(int32_t)k;
            t.synthPrefix = 1;
            return;
        }
        cx_log(RETRO_LOG_ERROR,
               "[CD] CDI V2 repair: boot track %u lost %u byte(s) but declares only %lld byte(s) of pregap; "
               "refusing to shift reads outside the track\n",
               t.number, k, (long long)P);
        break;
    }

    // Only chooses the error: more than 97 leading zeros versus a partly present header.
    int64_t zeros = 0;
    while (zeros < after && atT[zeros] == 0)
        zeros++;
    if (zeros > 97)
        cx_log(RETRO_LOG_ERROR,
               "[CD] CDI V2 repair: boot track %u data starts with %lld zero byte(s) and no recognizable boot header "
               "follows -- the rip lost or corrupted the boot sectors themselves (vidgrid-style damage); this image "
               "cannot boot\n",
               t.number, (long long)zeros);
    else
        cx_log(RETRO_LOG_ERROR,
               "[CD] CDI V2 repair: boot track %u lost more than the reconstructible %u-byte constant header prefix "
               "(load address/length are title-specific and absent from the file); this image cannot boot\n",
               t.number, 98u);
}

// Version 3 and 3.5 rips can have the whole data area shifted.
static void RepairV3(uint8_t *buf)
{
    const CDIntfTrack *t = FirstSession2Track();
    if (!t)
        return;
    int64_t P = t->index1LBA > t->startLBA ? (int64_t)t->sectorSize * (t->index1LBA - t->startLBA) : 0;
    int64_t T = (int64_t)t->fileOffset + P;
    // Unlike version 2, the window may reach before the track's data, down to offset 0, and
    // earlier headers count at any distance.
    int64_t base = T - REPAIR_BACK > 0 ? T - REPAIR_BACK : 0;
    int64_t len = CDIntfReadAt(cdi_file, base, buf, REPAIR_WINDOW);
    if (len < 32 || base + len < T)
        return;
    int64_t D;
    if (!FindDisplacement(buf, len, base, T, -1, &D) || D == 0 || llabs(D) > 65535)
        return;
    cx_log(RETRO_LOG_INFO, "[CD] CDI data offset: image data is shifted %+lld byte(s) from the descriptor layout; applying to all %u track(s)\n",
           (long long)D, disc.numTracks);
    // One displacement, measured on the boot track, moves every track's file offset, negative
    // results clamped to 0.
    for (uint32_t i = 0; i < disc.numTracks; i++) {
        CDIntfTrack &tr = disc.tracks[i];
        int64_t off = (int64_t)tr.fileOffset + D;
        if (off < 0) {
            cx_log(RETRO_LOG_WARN, "[CD] CDI data offset: track %u offset clamped to 0 (would be %lld)\n", tr.number, (long long)off);
            off = 0;
        }
        tr.fileOffset = (uint64_t)off;
    }
}

int ParseCDI(const char *path)
{
    cdi_file = rfopen(path, "rb");
    if (!cdi_file)
        return 0;
    int64_t size = CDIntfStreamSize(cdi_file);
    uint8_t footer[8];
    // The last 8 bytes hold the version and the descriptor position: absolute, except in version
    // 3.5, where it counts back from the end of the file.
    bool ok = size >= 8 && CDIntfReadAt(cdi_file, size - 8, footer, 8) == 8;
    uint32_t version = ok ? GetLE32(footer) : 0;
    uint32_t headerPos = ok ? GetLE32(footer + 4) : 0;
    ok = ok && (version == CDI_V2 || version == CDI_V3 || version == CDI_V35);
    int64_t header = version == CDI_V35 ? size - (int64_t)headerPos : (int64_t)headerPos;
    ok = ok && header >= 0 && header < size && rfseek(cdi_file, header, SEEK_SET) >= 0;
    snprintf(disc.imagePath, sizeof disc.imagePath, "%s", path);
    if (!ok || !ParseDescriptors(version)) {
        CDIntfCloseCDI();
        memset(&disc, 0, sizeof disc);
        return 0;
    }

    // Without the 128 KiB buffer the image still loads, just unrepaired.
    uint8_t *buf = (uint8_t *)malloc(REPAIR_WINDOW);
    if (buf) {
        if (version == CDI_V2)
            RepairV2(buf);
        else
            RepairV3(buf);
        free(buf);
    }
    disc.loaded = 1;
    return 1;
}

int CDIntfReadBlockCDI(const CDIntfTrack &t, uint32_t lba, uint8_t *buf)
{
    // The position is the distance from startLBA in file sectors plus fileOffset and readShift,
    // clamped at the file start.
    int64_t offset = (int64_t)t.sectorSize * (lba - t.startLBA) + (int64_t)t.fileOffset + t.readShift;
    if (offset < 0)
        offset = 0;
    int64_t got = CDIntfReadAt(cdi_file, offset, buf, CDINTF_SECTOR_BYTES);
    if (got <= 0) {
        memset(buf, 0, CDINTF_SECTOR_BYTES);
        return 0;
    }
    // A short read near the end is padded with zeros and still succeeds; only a read of nothing
    // fails.
    if (got < CDINTF_SECTOR_BYTES)
        memset(buf + got, 0, CDINTF_SECTOR_BYTES - (size_t)got);
    // Only the index-1 sector gets the prefix back; RepairV2's negative readShift made its read
    // start k bytes early.
    if (t.synthPrefix && lba == t.index1LBA)
        memcpy(buf, cdi_canon_prefix, sizeof cdi_canon_prefix);
    return 1;
}
