// The read entry of the CD BIOS call table ("CD_read"): takes the disc
// position and RAM window from the 68000's registers, works out where in
// the disc's byte stream the data really starts (redirection to the game
// track, the start phase, the marker search) and arms the stream.
#include "cd/jagcd_hle_internal.h"

#include "cd/cdintf.h"
#include "cd/cdintf_internal.h"
#include "cd/cdrom.h"
#include "chips/gpu.h"
#include "common/byteorder.h"
#include "machine/crc32.h"
#include "machine/jaguar.h"
#include "machine/log.h"
#include "m68k/m68kinterface.h"
#include "machine/settings.h"

#include <string.h>

#include <chrono>

#define DEFAULT_READ_LENGTH 0x5BC00u
#define ALIGN_SCAN_SECTORS 600u
#define MARKER_CHECK_SECTORS 16u
#define MARKER_CANDIDATES 16u
#define MARKER_SEARCH_SECTORS 2000u
#define MARKER_CACHE_ENTRIES 8u
#define SLOW_SEARCH_MS 200

HLEStream hleStream;
uint8_t hle_read_pending = 0;
uint32_t hle_read_dest = 0, hle_read_end_addr = 0, hle_read_progress = 0;
uint32_t hle_post_read_lba = HLE_NO_LBA;
uint32_t hle_align_phase = 0, hle_align_phase_track = 0;
uint32_t hle_stream_arm_count = 0;
uint32_t hleMarkerSearches = 0;

static inline uint32_t Reg(int index) { return m68k_get_reg(nullptr, index); }
static inline bool InRam(uint32_t a) { return a >= 1 && a < HLE_RAM_END; }
static inline bool Printable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

void HLEResetReadState(bool stream)
{
    hle_read_pending = 0;
    hle_read_dest = hle_read_end_addr = hle_read_progress = 0;
    hle_post_read_lba = HLE_NO_LBA;
    hle_align_phase = hle_align_phase_track = 0;
    if (stream) {
        hle_stream_arm_count = 0;
        memset(&hleStream, 0, sizeof hleStream);
    }
}

bool HLEReadSectorSwapped(uint32_t lba, uint8_t *out)
{
    uint8_t raw[HLE_SECTOR];
    const bool ok = CDIntfReadBlock(lba, raw) != 0;
    if (!ok)
        memset(raw, 0, sizeof raw);
    CDIntfSwapWords(raw, out, HLE_SECTOR);
    return ok;
}

static uint32_t TrackOf(uint32_t lba)
{
    uint32_t track = 0;
    CDIntfGetQPosition(lba, &track, nullptr, nullptr, nullptr);
    return track;
}

namespace {

// Bytes of consecutive sectors in the console's order, read as needed. Two
// slots, so a group that straddles two sectors reads each once.
struct SectorCursor
{
    uint32_t sector[2] = {HLE_NO_LBA, HLE_NO_LBA};
    bool ok[2] = {false, false};
    uint8_t bytes[2][HLE_SECTOR];
    uint32_t reads = 0;

    // Sector lba, or null when it cannot be read.
    const uint8_t *Get(uint32_t lba)
    {
        const int slot = lba & 1;
        if (sector[slot] != lba) {
            sector[slot] = lba;
            ok[slot] = HLEReadSectorSwapped(lba, bytes[slot]);
            reads++;
        }
        return ok[slot] ? bytes[slot] : nullptr;
    }

    // Whether the four bytes at byte `at` from the start of sector lba are
    // `pat`; reaches into the following sectors as needed.
    bool Match(uint32_t lba, uint64_t at, const uint8_t pat[4])
    {
        for (int i = 0; i < 4; i++) {
            const uint64_t b = at + (uint64_t)i;
            const uint8_t *s = Get(lba + (uint32_t)(b / HLE_SECTOR));
            if (!s || s[b % HLE_SECTOR] != pat[i])
                return false;
        }
        return true;
    }

    // Copies of pat in a row from byte `at` of sector lba, stopping at most.
    uint32_t Run(uint32_t lba, uint64_t at, const uint8_t pat[4], uint32_t most)
    {
        uint32_t n = 0;
        while (n < most && Match(lba, at + 4ull * n, pat))
            n++;
        return n;
    }
};

struct MarkerHit
{
    bool found;
    uint32_t sector, byte;
};

struct MarkerCacheEntry
{
    bool valid;
    uint32_t disc, lba, marker;
    MarkerHit hit;
};

MarkerCacheEntry markerCache[MARKER_CACHE_ENTRIES];
uint32_t markerCacheNext = 0;

void MarkerBytes(uint32_t marker, uint8_t out[4]) { SetBE32(out, marker); }

uint32_t DiscKey(void)
{
    const uint32_t len = (uint32_t)strnlen(disc.imagePath, sizeof disc.imagePath);
    return crc32_calcCheckSum((const uint8_t *)disc.imagePath, len) ^ CDIntfGetDiscTotalSectors() ^
           (CDIntfGetNumTracks() << 24);
}

// At least `copies` copies of pat in a row in the first `sectors` sectors
// from lba, at any byte position.
bool HasRun(SectorCursor &cur, uint32_t lba, uint32_t sectors, const uint8_t pat[4], uint32_t copies)
{
    for (uint32_t s = lba; s - lba < sectors; s++) {
        const uint8_t *b = cur.Get(s);
        if (!b)
            continue;
        for (uint32_t p = 0; p + 4 <= HLE_SECTOR; p++)
            if (b[p] == pat[0] && cur.Run(s, p, pat, copies) >= copies)
                return true;
    }
    return false;
}

// The first run of three or more markers in the candidate tracks; the data
// starts right after the run.
MarkerHit SearchMarker(uint32_t lba, uint32_t marker, bool text)
{
    uint32_t candidates[MARKER_CANDIDATES];
    uint32_t count = 0;
    candidates[count++] = lba;
    if (text) {
        const uint32_t tracks = CDIntfGetSession2TrackCount();
        for (uint32_t n = 0; n < tracks && count < MARKER_CANDIDATES; n++) {
            const uint32_t t = CDIntfGetSession2TrackLBA(n);
            bool listed = t == 0;
            for (uint32_t i = 0; i < count && !listed; i++)
                listed = candidates[i] == t;
            if (!listed)
                candidates[count++] = t;
        }
    }

    uint8_t pat[4];
    MarkerBytes(marker, pat);
    hleMarkerSearches++;
    SectorCursor cur;
    MarkerHit hit = {false, 0, 0};
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t c = 0; c < count && !hit.found; c++) {
        for (uint32_t s = candidates[c]; s - candidates[c] < MARKER_SEARCH_SECTORS && !hit.found; s++) {
            const uint8_t *b = cur.Get(s);
            if (!b)
                continue;
            for (uint32_t p = 0; p + 4 <= HLE_SECTOR; p++) {
                if (b[p] != pat[0] || cur.Run(s, p, pat, 3) < 3)
                    continue;
                const uint64_t end = p + 4ull * cur.Run(s, p, pat, UINT32_MAX);
                hit = {true, s + (uint32_t)(end / HLE_SECTOR), (uint32_t)(end % HLE_SECTOR)};
                break;
            }
        }
    }
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (ms > SLOW_SEARCH_MS)
        cx_log(RETRO_LOG_INFO, "[CD-HLE] Marker search from LBA %u over %u candidate(s) took %lld ms (%u sectors read)\n",
               lba, count, ms, cur.reads);
    return hit;
}

// The same search, once per disc, sector and marker.
MarkerHit FindMarker(uint32_t lba, uint32_t marker, bool text)
{
    const uint32_t key = DiscKey();
    for (const MarkerCacheEntry &e : markerCache)
        if (e.valid && e.disc == key && e.lba == lba && e.marker == marker)
            return e.hit;
    MarkerCacheEntry &e = markerCache[markerCacheNext];
    markerCacheNext = (markerCacheNext + 1) % MARKER_CACHE_ENTRIES;
    e = {true, key, lba, marker, SearchMarker(lba, marker, text)};
    return e.hit;
}

uint32_t Remember(uint32_t k, uint32_t track, uint32_t where)
{
    hle_align_phase = k % 4;
    hle_align_phase_track = track;
    return where % 4 == 2 ? 2 : 0;
}

// A printable group of four bytes repeated at least 16 times from b + k
// inside the sector; four equal bytes only after a different byte, never
// the form ABAB.
bool PhaseGroupAt(const uint8_t *b, uint32_t k)
{
    const uint8_t *g = b + k;
    if (k + 64 > HLE_SECTOR || !Printable(g[0]) || !Printable(g[1]) || !Printable(g[2]) || !Printable(g[3]))
        return false;
    const bool same = g[0] == g[1] && g[1] == g[2] && g[2] == g[3];
    if (same ? b[k - 1] == g[0] : (g[0] == g[2] && g[1] == g[3]))
        return false;
    for (uint32_t n = 1; n < 16; n++)
        if (memcmp(g, g + 4 * n, 4) != 0)
            return false;
    return true;
}

}  // namespace

void HLEMarkerCacheClear(void)
{
    memset(markerCache, 0, sizeof markerCache);
    markerCacheNext = 0;
}

uint32_t HLERawStreamAlignOffset(uint32_t lba, uint32_t dest, uint32_t marker, bool useMarker)
{
    static const uint8_t kAtri[4] = {'A', 'T', 'R', 'I'};
    uint8_t pat[4];
    MarkerBytes(marker, pat);
    SectorCursor cur;

    // Recognisable data in the sectors ahead gives the phase directly.
    for (uint32_t s = lba; s - lba < ALIGN_SCAN_SECTORS; s++) {
        const uint8_t *b = cur.Get(s);
        if (!b)
            continue;
        for (uint32_t k = 0; k <= HLE_SECTOR - 4; k++) {
            if ((useMarker && b[k] == pat[0] && cur.Run(s, k, pat, 8) >= 8) ||
                (b[k] == 'A' && cur.Run(s, k, kAtri, 3) >= 3))
                return Remember(k, TrackOf(s), dest + k);
        }
    }

    // Else a run of text a few sectors in.
    static const int32_t nearby[5] = {0, -1, 1, -2, 2};
    uint8_t probe[HLE_SECTOR];
    for (int32_t d : nearby) {
        const uint32_t s = lba + (uint32_t)(8 + d);
        if (!HLEReadSectorSwapped(s, probe))
            continue;
        const uint32_t track = TrackOf(s);
        for (uint32_t k = 1; k <= HLE_SECTOR - 4; k++) {
            if (!PhaseGroupAt(probe, k))
                continue;
            const uint32_t h = dest + (uint32_t)(8 + d) * HLE_SECTOR + k;
            if (h & 1)
                continue;
            if (hle_align_phase_track == 0 || k % 4 == hle_align_phase || track != hle_align_phase_track)
                return Remember(k, track, h);
        }
    }

    // Else the phase remembered for this track.
    if (hle_align_phase_track == 0 || TrackOf(lba) != hle_align_phase_track)
        return 0;
    return (dest + hle_align_phase) % 4 == 2 ? 2 : 0;
}

// Arms the stream at sector lba, byte pos.
static void ArmStream(uint32_t lba, uint32_t pos, uint32_t d0, uint32_t d1, uint32_t a0Given, uint32_t a1, uint32_t dest,
                      uint32_t length)
{
    HLEStream &s = hleStream;
    uint32_t origin;
    if (s.active && s.delivered < s.total) {
        cx_log(RETRO_LOG_WARN,
               "[CD-HLE] CD_read armed over in-flight stream: %u/%u bytes delivered (%u requested), dest $%06X -- tail "
               "discarded\n",
               s.delivered, s.total, s.requested, s.dest);
        origin = s.lba;
    } else {
        origin = hle_post_read_lba == HLE_NO_LBA ? 0 : hle_post_read_lba;
    }
    s.active = 1;
    s.lba = lba;
    s.pos = pos;
    s.bufferValid = 0;
    s.dest = dest;
    s.requested = length;
    s.total = (length + 3) & ~3u;
    s.delivered = s.fraction = 0;
    s.marker = d1;
    s.gpuProgressAddr = hle_gpu_data_base;
    s.reqD0 = d0;
    s.reqD1 = d1;
    s.reqA0 = a0Given;
    s.reqA1 = a1;
    s.rate = cxs.cdReadSpeed;
    s.startDelay = s.rate == 0 ? 0 : CDROMSeekDistanceTicks(origin, lba);
    hle_stream_arm_count++;
    hle_read_dest = dest;
    hle_read_end_addr = dest + length;
    hle_read_progress = 0;
    hle_read_pending = 0;
}

void HLEHandleCDRead(void)
{
    const uint32_t d0 = Reg(HLE_D0), d1 = Reg(HLE_D1), a0Given = Reg(HLE_A0), a1 = Reg(HLE_A1);
    uint32_t lba = ((d0 >> 16) & 0x7F) * 4500 + ((d0 >> 8) & 0xFF) * 75 + (d0 & 0xFF);
    if (lba >= 150)
        lba -= 150;

    if (d0 & 0x80000000u) {
        hle_post_read_lba = lba;
        CDROMHLEStartAudio(lba);
        hle_read_pending = 0;
        return;
    }

    // The caller gets A0 - 4 back; the window itself is A0 to A1 as given.
    const uint32_t a0 = a0Given;
    if (InRam(a0))
        m68k_set_reg(HLE_A0, a0 - 4);
    if (InRam(a1) && a0 < HLE_RAM_END && a0 >= a1) {
        hle_post_read_lba = lba;  // a seek without data
        hle_read_pending = 0;
        return;
    }
    const HLEStream &s = hleStream;
    if (s.active && s.reqD0 == d0 && s.reqD1 == d1 && s.reqA0 == a0Given && s.reqA1 == a1)
        return;

    const uint32_t length = (a0 < a1 && a1 < HLE_RAM_END) ? a1 - a0 : DEFAULT_READ_LENGTH;
    CDTraceHLERead(lba, length > 0xFFFF ? 0xFFFF : (uint16_t)length);
    if (!InRam(a0)) {
        hle_read_pending = 0;
        return;
    }

    CDROMHLEDataReadBegin();
    uint8_t pat[4];
    MarkerBytes(d1, pat);
    const bool text = Printable(pat[0]) && Printable(pat[1]) && Printable(pat[2]) && Printable(pat[3]);
    const bool markerGiven = d1 >= 0x10000;

    // Reads below the game's session land in its longest track unless the
    // marker is right there.
    const uint32_t first = CDIntfGetSession2FirstTrackLBA(), sectors = CDIntfGetDiscTotalSectors();
    bool redirect = false;
    if (lba < first) {
        SectorCursor cur;
        redirect = !markerGiven || !HasRun(cur, lba, MARKER_CHECK_SECTORS, pat, 8);
    } else if (first != 0 && lba + 1 > sectors) {
        redirect = true;
    }
    bool redirected = false;
    if (redirect) {
        const uint32_t game = CDIntfGetSession2GameDataLBA();
        if (game) {
            lba = game;
            redirected = true;
        }
    }

    uint32_t startLba = lba, pos;
    const bool phaseByMarker = (jaguarMainRAM[0x3072] & 0x80) != 0;
    if (!phaseByMarker) {
        pos = HLERawStreamAlignOffset(lba, a0, d1, markerGiven && d1 != a1);
    } else if (d1 == a1) {
        pos = HLERawStreamAlignOffset(lba, a0, d1, false);
    } else if (!markerGiven) {
        pos = 0;
    } else {
        const MarkerHit hit = FindMarker(lba, d1, text);
        if (hit.found) {
            startLba = hit.sector;
            pos = hit.byte;
        } else if (redirected) {
            // The data is not on this disc: the window reads as zeros.
            const uint32_t total = (length + 3) & ~3u;
            const uint32_t end = total < HLE_RAM_END - a0 ? a0 + total : HLE_RAM_END;
            memset(jaguarMainRAM + a0, 0, end - a0);
            ArmStream(lba, 0, d0, d1, a0Given, a1, a0, length);
            hleStream.startDelay = 0;
            hleStream.delivered = hleStream.total;
            HLEStreamFinish();
            return;
        } else {
            pos = HLERawStreamAlignOffset(lba, a0, d1, true);
        }
    }

    ArmStream(startLba, pos, d0, d1, a0Given, a1, a0, length);
    if (hleStream.gpuProgressAddr) {
        GPUWriteLong(hleStream.gpuProgressAddr, a0 - 4, WHO_M68K);
        GPUWriteLong(hleStream.gpuProgressAddr + 4, a0 + length, WHO_M68K);
        GPUWriteLong(hleStream.gpuProgressAddr + 8, 0, WHO_M68K);
    }
}
