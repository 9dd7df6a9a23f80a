/*
 * Captures the source rectangle of each blitter operation that reads source pixels, hashes its raw
 * bytes together with its shape, and records each tile the session has not seen before in a
 * per-title folder. TexDumpLaunch drives the path: Describe decodes the blitter registers into a
 * TexDesc, Serialize copies the addressed bytes into the scratch buffer, HashKey and SetInsert
 * decide novelty, and td_first_sight appends a manifest row and writes PNG previews. Tiles of 8
 * bits per pixel or fewer are also keyed together with a CRC of the CLUT, so a known tile drawn
 * with a new palette gets its own short manifest row. All state lives in file statics:
 * TexDumpSetEnabled must allocate the set and scratch buffer before Launch does anything, and the
 * folder and manifest are opened lazily on the first new tile. TexDumpShutdown closes the manifest
 * and resets every static, the base path included.
 */
#include "chips/texdump.h"

#include "blitter/blitter.h"
#include "chips/tom.h"
#include "chips/tom_colour.h"
#include "common/byteorder.h"
#include "common/file_path.h"
#include "common/file_stream_transforms.h"
#include "common/png.h"
#include "machine/crc32.h"
#include "content/file.h"
#include "cartridges/jaggd.h"
#include "machine/jaguar.h"
#include "machine/log.h"
#include "content/titledb.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Open-addressed hash set of 2^17 slots, filled to at most three quarters (TD_SET_CAP), so linear
// probing always reaches an empty slot.
#define TD_SET_SLOTS 0x20000u
#define TD_SET_CAP 0x18000u
#define TD_FNV_BASIS 0x7042DF824B08D078ull
#define TD_FNV_PRIME 0x100000001B3ull
// Size limit of a source rectangle, counted in bits: 0x800000 bits is 1 MiB.
#define TD_SOURCE_BITS_MAX 0x800000ull
// Room the dump's own names need after the system folder.
#define TD_PATH_TAIL 64u

int32_t texDumpEnabled = 0;

static uint64_t *td_set = nullptr;
static uint32_t td_entries = 0;
static uint8_t *td_scratch = nullptr;
// Preview mode for 16-bit tiles: 1 renders them as RGB16, 2 writes both a CRY and an RGB preview,
// and any other value renders them as CRY.
static int td_mode16 = 0;
static char td_base[PATH_MAX_LENGTH];
static char td_dir[PATH_MAX_LENGTH];
static int td_dir_ready = 0;  // 0 not tried, 1 ready, -1 failed
static RFILE *td_manifest = nullptr;
// Frame counter stamped into manifest rows; TexDumpFrame advances it.
static uint32_t td_frame = 0;
static uint32_t td_stat_unique = 0, td_stat_sightings = 0, td_stat_captures = 0, td_stat_skipped = 0;
// Each warning flag limits its message to once per session; td_alloc_failed also stops further
// allocation attempts until shutdown.
static bool td_alloc_failed = false, td_overflow_warned = false, td_write_warned = false, td_png_warned = false;
static bool td_path_warned = false;

// Maps the two-bit pitch field to pitch minus one: fields 0 to 3 give pitches 1, 2, 4 and 3.
static const uint32_t pitch_lut[4] = {0, 1, 3, 2};

static uint32_t bl_reg(uint32_t offset) { return GetBE32(blitter_ram + offset); }

// ---------------------------------------------------------------------------
// Description, reading and hashing

int TexDumpDescribeChannel(TexDesc *desc, int useA1, uint32_t width, uint32_t height)
{
    const uint32_t flags = bl_reg(useA1 ? BLIT_A1_FLAGS : BLIT_A2_FLAGS);
    const uint32_t pixel = bl_reg(useA1 ? BLIT_A1_PIXEL : BLIT_A2_PIXEL);
    const uint32_t depth = (flags >> 3) & 7;
    // Depths 6 and 7 have no pixel size and are refused.
    if (depth > 5)
        return 0;
    // The base is aligned down to an 8-byte phrase; every pixel offset counts from it.
    desc->base = bl_reg(useA1 ? BLIT_A1_BASE : BLIT_A2_BASE) & ~7u;
    desc->flags = flags;
    desc->depth = depth;
    desc->bpp = 1u << depth;
    desc->pitch = pitch_lut[flags & 3] + 1;
    // Width is a 2-bit mantissa with an implied leading one, shifted by a 4-bit exponent: mantissa
    // 1 and exponent 8 give (5 << 8) >> 2 = 320.
    desc->swidth = ((4u | ((flags >> 9) & 3)) << ((flags >> 11) & 0xF)) >> 2;
    desc->x0 = pixel & 0xFFFF;
    desc->y0 = pixel >> 16;
    desc->width = width;
    desc->height = height;
    // The address of the rectangle's first pixel, reported in the manifest.
    desc->start = (desc->base + TexDumpPixelByteOffset(desc, 0, 0)) & 0xFFFFFF;
    return 1;
}

int TexDumpDescribe(TexDesc *desc, uint32_t *command)
{
    const uint32_t cmd = bl_reg(BLIT_B_CMD);
    const uint32_t count = bl_reg(BLIT_B_COUNT);
    if (command)
        *command = cmd;
    const uint32_t width = count & 0xFFFF, height = count >> 16;
    if (!(cmd & BLIT_SRCEN) || width == 0 || height == 0)
        return 0;
    // The source is read through A1 when the destination is A2, and through A2 otherwise.
    if (!TexDumpDescribeChannel(desc, (cmd & BLIT_DSTA2) != 0, width, height))
        return 0;
    // Computed in 64 bits because 65535 x 65535 x 32 exceeds 32 bits; a rectangle over 1 MiB
    // returns -1, which the launcher counts as skipped.
    if ((uint64_t)width * height * desc->bpp + 7 > TD_SOURCE_BITS_MAX + 7)
        return -1;
    return 1;
}

// Sums wrap at 32 bits; every user masks the address to 24 bits.
uint32_t TexDumpPixelByteOffset(const TexDesc *desc, uint32_t i, uint32_t j)
{
    // Pixels sit in 8-byte phrases: the low part indexes within a phrase and P scales the phrase
    // offsets. At 8 bpp with P 1 and W 320, pixel (10, 2) lies at 2 + 8 + 640 = 650; at 16 bpp,
    // (5, 1) lies at (1 + 4 + 320) x 2 = 650.
    const uint32_t x = (desc->x0 + i) & 0xFFFF, y = (desc->y0 + j) & 0xFFFF;
    const uint32_t W = desc->swidth, P = desc->pitch;
    switch (desc->depth) {
    case 0: return ((x >> 3) & 7) + P * (((x >> 3) & ~7u) + ((W * y) >> 3));
    case 1: return ((x >> 2) & 7) + P * (((x >> 2) & ~7u) + ((W * y) >> 2));
    case 2: return ((x >> 1) & 7) + P * (((x >> 1) & ~7u) + (W >> 1) * y);
    case 3: return (x & 7) + P * ((x & ~7u) + W * y);
    case 4: return ((x & 3) + P * ((x & ~3u) + W * y)) * 2;
    default: return ((x & 1) + P * ((x & ~1u) + W * y)) * 4;
    }
}

uint8_t TexDumpRead8(uint32_t address)
{
    address &= 0xFFFFFF;
    // Main RAM lies below 0x800000 and repeats every 2 MiB.
    if (address < 0x800000)
        return jaguarMainRAM[address & 0x1FFFFF];
    if (address <= 0xDFFEFF) {
        const uint32_t offset = address - 0x800000;
        // With a JGD image the cartridge window is translated through JGDImageOffset, and reads as
        // 0xFF when no image is loaded.
        if (jgdActive)
            return jgdROM ? jgdROM[JGDImageOffset(offset)] : 0xFF;
        return jaguarMainROM[offset];
    }
    // The flat image ends before the top of the 24-bit space.
    return address < JAG_MEMSPACE_SIZE ? jagMemSpace[address] : 0xFF;
}

int TexDumpAddrOK(uint32_t address)
{
    // Only the cartridge window, everything below it and the boot ROM window may be read; any
    // other address makes serialization give up.
    return address <= 0xDFFEFF || (address >= JAG_BOOTROM_OFFSET && address < JAG_BOOTROM_OFFSET + JAG_BOOTROM_SIZE);
}

uint32_t TexDumpSerialize(const TexDesc *desc, uint8_t *buffer, uint32_t capacity)
{
    const uint32_t bytesPerPixel = desc->bpp >= 8 ? desc->bpp / 8 : 1;
    uint32_t n = 0;
    for (uint32_t j = 0; j < desc->height; j++) {
        // prev restarts on each row. At 4 bpp from x0 0 the offsets run 0, 0, 1, 1, 2, 2 and yield
        // three bytes; a byte shared with a pixel outside the rectangle is still copied whole.
        uint32_t prev = 0;
        for (uint32_t i = 0; i < desc->width; i++) {
            const uint32_t off = TexDumpPixelByteOffset(desc, i, j);
            // Narrow pixels sharing a byte with the previous one add nothing.
            if (desc->bpp < 8 && i > 0 && off == prev)
                continue;
            prev = off;
            // Written as a subtraction so that n + bytesPerPixel cannot overflow; a full buffer
            // returns 0, which the caller counts as skipped.
            if (bytesPerPixel > capacity - n)
                return 0;
            for (uint32_t k = 0; k < bytesPerPixel; k++) {
                const uint32_t a = (desc->base + off + k) & 0xFFFFFF;
                if (!TexDumpAddrOK(a))
                    return 0;
                buffer[n++] = TexDumpRead8(a);
            }
        }
    }
    return n;
}

static uint64_t td_fnv(uint64_t h, const uint8_t *bytes, uint32_t length)
{
    // FNV-1a order: xor in the byte, then multiply by the 64-bit FNV prime.
    for (uint32_t i = 0; i < length; i++)
        h = (h ^ bytes[i]) * TD_FNV_PRIME;
    return h;
}

uint64_t TexDumpHashKey(const TexDesc *desc, const uint8_t *bytes, uint32_t length)
{
    // Hashing the shape first keeps a 16x8 tile and an 8x16 tile with identical bytes apart.
    const uint8_t shape[5] = {(uint8_t)desc->bpp, (uint8_t)desc->width, (uint8_t)(desc->width >> 8),
                              (uint8_t)desc->height, (uint8_t)(desc->height >> 8)};
    return td_fnv(td_fnv(TD_FNV_BASIS, shape, 5), bytes, length);
}

// ---------------------------------------------------------------------------
// Dedupe set

int TexDumpSetInsert(uint64_t key)
{
    if (!td_set)
        return 0;
    // 0 marks an empty slot, so a real key of 0 is stored as TEXDUMP_ZERO_KEY.
    if (key == 0)
        key = TEXDUMP_ZERO_KEY;
    uint32_t slot = (uint32_t)key & (TD_SET_SLOTS - 1);
    // Linear probing from the key's low 17 bits; a key already present returns 0 before the
    // capacity check, so duplicates are still recognised once the set is full.
    while (td_set[slot]) {
        if (td_set[slot] == key)
            return 0;
        slot = (slot + 1) & (TD_SET_SLOTS - 1);
    }
    // Past the cap every unseen key also returns 0, so it is treated as already seen.
    if (td_entries >= TD_SET_CAP) {
        if (!td_overflow_warned) {
            td_overflow_warned = true;
            cx_log(RETRO_LOG_INFO,
                   "[TEXDUMP] dedupe set full (%u entries); no further new tiles will be recorded this session\n",
                   td_entries);
        }
        return 0;
    }
    td_set[slot] = key;
    td_entries++;
    return 1;
}

// ---------------------------------------------------------------------------
// Output

static void td_write_row(const char *row, size_t length)
{
    // Flushes after each complete row so rows reach the file before shutdown; a short write skips
    // the flush.
    if (td_manifest && rfwrite(row, 1, length, td_manifest) == (int64_t)length)
        rfflush(td_manifest);
}

static bool td_ensure_output(void)
{
    const uint32_t crc = TitleDBContentCRC();
    char sub[32];
    // Each title gets its own folder, named by its content CRC in eight hex digits.
    snprintf(sub, sizeof sub, "cx_texdump/%08x", crc);
    fill_pathname_join(td_dir, td_base, sub, sizeof td_dir);
    if (!path_mkdir(td_dir)) {
        if (!td_write_warned) {
            td_write_warned = true;
            cx_log(RETRO_LOG_INFO, "[TEXDUMP] cannot create %s -- dumping disabled\n", td_dir);
        }
        // -1 is kept until shutdown, so later tiles do not retry creating the folder.
        td_dir_ready = -1;
        return false;
    }
    char path[PATH_MAX_LENGTH];
    fill_pathname_join(path, td_dir, "manifest.tsv", sizeof path);
    // Append to the title's manifest; create it only when there is none, so a
    // manifest that merely cannot be opened is never truncated.
    RFILE *f = rfopen(path, "ab");
    if (!f && !path_is_valid(path))
        f = rfopen(path, "wb");
    if (!f) {
        cx_log(RETRO_LOG_INFO, "[TEXDUMP] cannot open %s -- dumping disabled\n", path);
        td_dir_ready = -1;
        return false;
    }
    td_manifest = f;
    td_dir_ready = 1;
    // The header goes only into an empty manifest, so sessions appending to one file leave a
    // single header.
    if (rfseek(f, 0, SEEK_END) >= 0 && rftell(f) == 0) {
        // One row per line: no tab or line break may come from the title.
        const char *name = TitleDBTitleName();
        char title[256];
        snprintf(title, sizeof title, "%s", name && *name ? name : "unknown");
        for (char *c = title; *c; c++)
            if (*c == '\t' || *c == '\r' || *c == '\n')
                *c = ' ';
        char header[320];
        // The title is capped at 255 characters, so the header fits its 320-byte buffer.
        int n = snprintf(header, sizeof header, "# texdump v1\tcrc=%08x\ttitle=%s\n", crc, title);
        td_write_row(header, (size_t)n);
    }
    return true;
}

// The output is open or was given up on (false).
static bool td_open_output(void)
{
    if (td_manifest)
        return true;
    // Nothing is opened without a base path or after an earlier failure.
    if (td_dir_ready == -1 || !td_base[0])
        return false;
    return td_ensure_output();
}

static void td_write_png(const char *path, const uint8_t *pixels, uint32_t width, uint32_t height)
{
    size_t size = 0;
    uint8_t *png = PngEncode(pixels, width, height, 3, &size);
    if (!png) {
        if (!td_png_warned) {
            td_png_warned = true;
            cx_log(RETRO_LOG_INFO,
                   "[TEXDUMP] PNG encode failed (%ux%u) -- manifest rows continue without previews for such tiles\n",
                   width, height);
        }
        return;
    }
    RFILE *f = rfopen(path, "wb");
    if (!f) {
        if (!td_write_warned) {
            td_write_warned = true;
            cx_log(RETRO_LOG_INFO, "[TEXDUMP] cannot write %s\n", path);
        }
    } else {
        rfwrite(png, 1, size, f);
        rfclose(f);
    }
    free(png);
}

static uint32_t td_clut_colour(uint16_t entry)
{
    // VMODE's MODE field 3 shows RGB16; the others colour the CLUT as CRY.
    const bool rgb = ((GetBE16(tomRam8 + TOM_VMODE) >> 1) & 3) == 3;
    return rgb ? RGB16ToRGB32[entry] : CRY16ToRGB32[entry];
}

// The tile as width x height RGB bytes, or null.
static uint8_t *td_render(const TexDesc *d, bool rgb16, const uint16_t *clut)
{
    uint8_t *img = (uint8_t *)malloc((size_t)d->width * d->height * 3);
    if (!img)
        return nullptr;
    TOMFillLookupTables();
    uint8_t *out = img;
    for (uint32_t j = 0; j < d->height; j++) {
        for (uint32_t i = 0; i < d->width; i++) {
            const uint32_t a = (d->base + TexDumpPixelByteOffset(d, i, j)) & 0xFFFFFF;
            const uint32_t x = (d->x0 + i) & 0xFFFF;
            const uint8_t b = TexDumpRead8(a);
            uint32_t rgb;
            switch (d->depth) {
            // Narrow depths take the leftmost pixel from the high bits: at 1 bpp, x&7 of 0 reads
            // bit 7, and at 4 bpp an even x reads the high nibble. clut is indexed only for depths
            // 0 to 3, so wider tiles may pass null.
            case 0: rgb = td_clut_colour(clut[(b >> (7 - (x & 7))) & 1]); break;
            case 1: rgb = td_clut_colour(clut[(b >> ((3 - (x & 3)) * 2)) & 3]); break;
            case 2: rgb = td_clut_colour(clut[(x & 1) ? (b & 0xF) : (b >> 4)]); break;
            case 3: rgb = td_clut_colour(clut[b]); break;
            case 4: {
                const uint16_t w = (uint16_t)(b << 8 | TexDumpRead8(a + 1));
                rgb = rgb16 ? RGB16ToRGB32[w] : CRY16ToRGB32[w];
                break;
            }
            default: {
                const uint8_t b1 = TexDumpRead8(a + 1), b3 = TexDumpRead8(a + 3);
                // 32-bit pixels take red from byte 1, green from byte 0 and blue from byte 3; byte
                // 2 is not used.
                rgb = (uint32_t)b1 << 16 | (uint32_t)b << 8 | b3;
                break;
            }
            }
            *out++ = (uint8_t)(rgb >> 16);
            *out++ = (uint8_t)(rgb >> 8);
            *out++ = (uint8_t)rgb;
        }
    }
    return img;
}

static void td_preview(const TexDesc *d, uint64_t hash, const char *suffix, bool rgb16, const uint16_t *clut)
{
    char name[48];
    // Files are named by the 16-hex-digit key plus an optional suffix.
    snprintf(name, sizeof name, "%08x%08x%s.png", (uint32_t)(hash >> 32), (uint32_t)hash, suffix);
    char path[PATH_MAX_LENGTH];
    fill_pathname_join(path, td_dir, name, sizeof path);
    uint8_t *img = td_render(d, rgb16, clut);
    if (img)
        td_write_png(path, img, d->width, d->height);
    free(img);
}

static void td_first_sight(const TexDesc *d, uint32_t cmd, uint64_t hash, const uint32_t *clutCrc,
                           const uint16_t *clut)
{
    const bool b = (cmd & BLIT_BCOMPEN) != 0, dc = (cmd & BLIT_DCOMPEN) != 0;
    const char *flags = b && dc ? "bcompen,dcompen" : b ? "bcompen" : dc ? "dcompen" : "-";
    char clutText[16];
    if (clutCrc)
        snprintf(clutText, sizeof clutText, "%08x", *clutCrc);
    else
        strcpy(clutText, "-");
    char row[160];
    int n = snprintf(row, sizeof row, "%08x%08x\t%ux%u\t%u\tframe=%u\tsrc=%06x\tclut=%s\tflags=%s\n",
                     (uint32_t)(hash >> 32), (uint32_t)hash, d->width, d->height, d->bpp, td_frame, d->start,
                     clutText, flags);
    td_write_row(row, (size_t)n);

    // Mode 2 writes both a CRY and an RGB preview of each 16-bit tile; otherwise one preview is
    // written, and rgb16 matters only at 16 bpp.
    if (d->bpp == 16 && td_mode16 == 2) {
        td_preview(d, hash, "-cry", false, clut);
        td_preview(d, hash, "-rgb", true, clut);
    } else {
        td_preview(d, hash, "", td_mode16 == 1, clut);
    }
}

// ---------------------------------------------------------------------------
// Launch step

void TexDumpLaunch(void)
{
    // Gated only on the set: disabling keeps it, so re-enabling resumes with the same seen keys.
    if (!td_set)
        return;
    TexDesc d;
    uint32_t cmd = 0;
    const int r = TexDumpDescribe(&d, &cmd);
    // 0 means no source rectangle and is not counted; -1 (too large) and a failed copy both count
    // as skipped.
    if (r == 0)
        return;
    const uint32_t length = r == 1 ? TexDumpSerialize(&d, td_scratch, TEXDUMP_SCRATCH_SIZE) : 0;
    if (length == 0) {
        td_stat_skipped++;
        return;
    }
    td_stat_captures++;
    const uint64_t hash = TexDumpHashKey(&d, td_scratch, length);
    const bool newTile = TexDumpSetInsert(hash) != 0;

    // Wider tiles carry their own colours, so only the tile key is recorded.
    if (d.bpp > 8) {
        if (newTile) {
            td_stat_unique++;
            if (td_open_output())
                td_first_sight(&d, cmd, hash, nullptr, nullptr);
        }
        return;
    }

    const uint8_t *clutRam = tomRam8 + TOM_CLUT;
    // CRC over all 256 big-endian CLUT entries, 512 bytes.
    const uint32_t crc = crc32_calcCheckSum(clutRam, 512);
    uint16_t clut[256];
    for (int i = 0; i < 256; i++)
        clut[i] = GetBE16(clutRam + i * 2);
    const uint8_t crcBytes[4] = {(uint8_t)crc, (uint8_t)(crc >> 8), (uint8_t)(crc >> 16), (uint8_t)(crc >> 24)};
    // The pair key continues the tile hash over the CRC's bytes, least significant first. It is
    // inserted for new tiles as well, so their first palette is never reported again as a
    // sighting.
    const bool newPair = TexDumpSetInsert(td_fnv(hash, crcBytes, 4)) != 0;
    if (newTile) {
        td_stat_unique++;
        if (td_open_output())
            td_first_sight(&d, cmd, hash, &crc, clut);
    } else if (newPair) {
        if (td_open_output()) {
            char row[64];
            int n = snprintf(row, sizeof row, "%08x%08x\tclut=%08x\tframe=%u\n", (uint32_t)(hash >> 32),
                             (uint32_t)hash, crc, td_frame);
            td_write_row(row, (size_t)n);
        }
        td_stat_sightings++;
    }
}

// ---------------------------------------------------------------------------
// Lifecycle

void TexDumpSetEnabled(int enabled)
{
    // Allocation is tried at most once per session; a failure stays in force until
    // TexDumpShutdown.
    if (enabled && !td_set && !td_alloc_failed) {
        td_set = (uint64_t *)calloc(TD_SET_SLOTS, sizeof(uint64_t));
        td_scratch = (uint8_t *)malloc(TEXDUMP_SCRATCH_SIZE);
        if (td_set && td_scratch) {
            cx_log(RETRO_LOG_INFO, "[TEXDUMP] enabled -- dumping to %s/cx_texdump/\n",
                   td_base[0] ? td_base : "<system dir unset>");
        } else {
            free(td_set);
            free(td_scratch);
            td_set = nullptr;
            td_scratch = nullptr;
            td_alloc_failed = true;
            cx_log(RETRO_LOG_INFO, "[TEXDUMP] allocation failed -- texture dump unavailable\n");
        }
    }
    // The flag is 1 only while the set exists.
    texDumpEnabled = enabled && td_set ? 1 : 0;
}

void TexDumpSet16bppMode(int mode) { td_mode16 = mode; }

void TexDumpSetBasePath(const char *path)
{
    // Reserves TD_PATH_TAIL characters for the dump's own folder and file names.
    if (!path_copy_base(td_base, sizeof td_base, TD_PATH_TAIL, path) && !td_path_warned) {
        td_path_warned = true;
        cx_log(RETRO_LOG_INFO, "[TEXDUMP] system folder path too long (%zu characters) -- nothing will be written\n",
               strlen(path));
    }
}

void TexDumpFrame(void) { td_frame++; }

TexDumpStats TexDumpGetStats(void)
{
    return {td_stat_unique, td_stat_sightings, td_stat_captures, td_stat_skipped, td_entries};
}

void TexDumpShutdown(void)
{
    // The summary is logged only when something was hashed or dumped.
    if (td_stat_captures || td_stat_unique)
        cx_log(RETRO_LOG_INFO,
               "[TEXDUMP] session summary: %u unique tiles dumped, %u palette sightings, %u source blits hashed, %u "
               "skipped\n",
               td_stat_unique, td_stat_sightings, td_stat_captures, td_stat_skipped);
    if (td_manifest)
        rfclose(td_manifest);
    td_manifest = nullptr;
    free(td_set);
    free(td_scratch);
    td_set = nullptr;
    td_scratch = nullptr;
    // The base path is cleared too, so TexDumpSetBasePath must run again before the next session
    // can write.
    td_base[0] = 0;
    td_dir[0] = 0;
    td_entries = 0;
    td_dir_ready = 0;
    td_mode16 = 0;
    td_frame = 0;
    td_stat_unique = td_stat_sightings = td_stat_captures = td_stat_skipped = 0;
    td_alloc_failed = td_overflow_warned = td_write_warned = td_png_warned = td_path_warned = false;
    texDumpEnabled = 0;
}
