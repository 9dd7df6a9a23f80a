/*
 * Loads the current title's pack of hash-named PNGs into an open-addressed table, at most once per
 * session. Around each blit it hashes the source tile as the dump does and looks that hash up. On
 * a hit, TexReplacePreBlit checks bit depth and art size, picks a scale and describes the
 * destination. TexReplacePostBlit then stores art colours in the shadow planes wherever a
 * destination word still equals its source word. Both share tr_desc, tr_dst, tr_scratch, tr_scale
 * and tr_hit, so PostBlit must follow the PreBlit that armed it, and Shutdown resets all of it.
 */
#include "chips/texreplace.h"

#include "blitter/blitter.h"
#include "chips/shadowfb.h"
#include "chips/texdump.h"
#include "common/byteorder.h"
#include "common/file_path.h"
#include "common/file_stream_transforms.h"
#include "common/png.h"
#include "common/vfs_implementation.h"
#include "machine/log.h"
#include "content/titledb.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// A power of two, so a key's low 14 bits pick the bucket. With at most TR_MAX_ENTRIES entries the
// table is never more than three quarters full, so every probe reaches an empty bucket.
#define TR_BUCKETS 0x4000u
#define TR_MAX_ENTRIES 0x3000u
// Room the pack's own names need after the system folder.
#define TR_PATH_TAIL 64u

// One pack PNG.
struct tr_entry
{
    // Parsed from the file name, not computed from the art.
    uint64_t hash;
    uint16_t width, height;
    uint8_t colorType, channels;
    // The entry owns rows and palette, taken from the PNG decoder, and tr_free_entry releases
    // them.
    uint8_t *rows;      // unfiltered samples
    uint8_t *palette;   // 768 bytes, or null
    uint32_t *pixels;   // RGB, bit 31 transparent; built on first use
};

// tr_update_enabled sets this only when replacement is wanted, the table and scratch exist and at
// least one entry is loaded.
int32_t texReplaceEnabled = 0;
// PostBlit stores through these hooks, passing the destination address, the word found there and a
// 24-bit RGB colour or a 2x2 block.
void (*texReplaceStoreRGB)(uint32_t, uint16_t, uint32_t) = ShadowFBStoreRGB;
void (*texReplaceStoreBlock)(uint32_t, uint16_t, const uint32_t *) = ShadowHiresStoreReplBlock;

static char tr_base[PATH_MAX_LENGTH];
static tr_entry **tr_tab = nullptr;
static uint32_t tr_count = 0;
static uint8_t *tr_scratch = nullptr;
// tr_want is the user's setting. tr_loaded limits the pack to one load between shutdowns.
// tr_alloc_failed stops further loads after an allocation failure. tr_pack_avail caches whether
// the pack folder exists.
static bool tr_want = false, tr_loaded = false, tr_alloc_failed = false, tr_pack_avail = false;
static bool tr_path_warned = false, tr_list_warned = false;
// Written by PreBlit and read by PostBlit: the armed blit's source and its destination channel.
static TexDesc tr_desc, tr_dst;
static uint32_t tr_cmd = 0;
// Set only by a successful PreBlit and cleared by PostBlit, so art is stored at most once per
// armed blit.
static tr_entry *tr_hit = nullptr;
// Art pixels per tile pixel on each axis for the armed entry: 1, or the internal-resolution
// factor.
static uint32_t tr_scale = 1;
static bool tr_dim_warned = false;
static uint32_t tr_stat_hits = 0, tr_stat_hi_hits = 0, tr_stat_stores = 0, tr_stat_hi_stores = 0;
static uint32_t tr_stat_skip_dims = 0, tr_stat_skip_tier = 0;

// ---------------------------------------------------------------------------
// Pack table

static void tr_free_entry(tr_entry *e)
{
    // Null is accepted so Shutdown can pass every bucket, empty or not.
    if (!e)
        return;
    free(e->rows);
    free(e->palette);
    free(e->pixels);
    free(e);
}

// Hash 0 is stored and looked up under TEXDUMP_ZERO_KEY; tr_insert and tr_find compare only these
// mapped keys.
static uint64_t tr_key(uint64_t hash) { return hash ? hash : TEXDUMP_ZERO_KEY; }

// The first file read for a hash wins; a full table takes nothing more.
static bool tr_insert(tr_entry *e)
{
    if (tr_count >= TR_MAX_ENTRIES)
        return false;
    const uint64_t key = tr_key(e->hash);
    // Linear probing: a key ending in 0x4005 starts at bucket 5, then tries 6, 7 and so on,
    // wrapping at TR_BUCKETS.
    uint32_t b = (uint32_t)key & (TR_BUCKETS - 1);
    while (tr_tab[b]) {
        // A repeated key returns false, so the caller frees the newer entry.
        if (tr_key(tr_tab[b]->hash) == key)
            return false;
        b = (b + 1) & (TR_BUCKETS - 1);
    }
    tr_tab[b] = e;
    tr_count++;
    return true;
}

static tr_entry *tr_find(uint64_t hash)
{
    const uint64_t key = tr_key(hash);
    // Stops at the first empty bucket. Entries are removed only by Shutdown, so no probe chain is
    // ever broken.
    for (uint32_t b = (uint32_t)key & (TR_BUCKETS - 1); tr_tab[b]; b = (b + 1) & (TR_BUCKETS - 1))
        if (tr_key(tr_tab[b]->hash) == key)
            return tr_tab[b];
    return nullptr;
}

// ---------------------------------------------------------------------------
// Loading

static void tr_pack_dir(char *out, size_t size)
{
    char sub[32];
    // Each content CRC, written as eight hex digits, gets its own folder below cx_texpacks.
    snprintf(sub, sizeof sub, "cx_texpacks/%08x", TitleDBContentCRC());
    fill_pathname_join(out, tr_base, sub, size);
}

// 16 hex digits and ".png", exactly.
static bool tr_pack_name(const char *name, uint64_t *hash)
{
    // Example: 0123456789abcdef.png yields hash 0x0123456789abcdef. Both letter cases are
    // accepted, so names differing only in case share a hash and the first one read wins.
    if (strlen(name) != 20 || strcmp(name + 16, ".png") != 0)
        return false;
    uint64_t h = 0;
    for (int i = 0; i < 16; i++) {
        const char c = name[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        h = h << 4 | (uint64_t)v;
    }
    *hash = h;
    return true;
}

// A whole pack file, or null (silently for unreadable files).
static uint8_t *tr_read_file(const char *path, const char *name, size_t *size)
{
    RFILE *f = rfopen(path, "rb");
    if (!f)
        return nullptr;
    // A failed seek or tell leaves len at -1, which skips the read without a log line; only empty
    // or oversized files are logged.
    int64_t len = rfseek(f, 0, SEEK_END) >= 0 ? rftell(f) : -1;
    uint8_t *data = nullptr;
    if (len == 0 || len > TEXREPLACE_FILE_MAX) {
        cx_log(RETRO_LOG_INFO, "[TEXREPLACE] %s: skipped (bad size %lld)\n", name, (long long)len);
    } else if (len > 0 && rfseek(f, 0, SEEK_SET) >= 0) {
        data = (uint8_t *)malloc((size_t)len);
        if (data && rfread(data, 1, (size_t)len, f) != len) {
            free(data);
            data = nullptr;
        }
    }
    rfclose(f);
    *size = (size_t)(len > 0 ? len : 0);
    return data;
}

static void tr_load_file(const char *dir, const char *name, uint64_t hash)
{
    char path[PATH_MAX_LENGTH];
    fill_pathname_join(path, dir, name, sizeof path);
    size_t size = 0;
    uint8_t *data = tr_read_file(path, name, &size);
    if (!data)
        return;
    PngImage img;
    // A non-null result is the decoder's reason for rejecting the file.
    const char *reason = PngDecode(data, size, &img);
    free(data);
    if (reason) {
        cx_log(RETRO_LOG_INFO, "[TEXREPLACE] %s: skipped (%s)\n", name, reason);
        return;
    }
    tr_entry *e = (tr_entry *)calloc(1, sizeof(tr_entry));
    if (!e) {
        PngImageFree(&img);
        return;
    }
    e->hash = hash;
    e->width = (uint16_t)img.width;
    e->height = (uint16_t)img.height;
    e->colorType = img.colorType;
    e->channels = img.channels;
    // The entry takes over the decoded rows and palette, so img is not freed on this path.
    e->rows = img.rows;
    e->palette = img.palette;
    // A duplicate hash or a full table drops the new entry together with its buffers.
    if (!tr_insert(e))
        tr_free_entry(e);
}

static void tr_load_pack(void)
{
    // Set first, so a failed or empty load is not retried until Shutdown clears it.
    tr_loaded = true;
    if (!tr_base[0])
        return;
    char dir[PATH_MAX_LENGTH];
    tr_pack_dir(dir, sizeof dir);
    libretro_vfs_implementation_dir *dh = retro_vfs_opendir_impl(dir, true);
    if (!dh) {
        // A folder that is there but cannot be listed is worth a word.
        if (path_is_directory(dir)) {
            if (!tr_list_warned) {
                tr_list_warned = true;
                cx_log(RETRO_LOG_INFO, "[TEXREPLACE] cannot open %s\n", dir);
            }
            cx_log(RETRO_LOG_INFO, "[TEXREPLACE] pack %s: %u/%u PNGs loaded\n", dir, 0u, 0u);
        }
        return;
    }
    // Allocated only once a pack folder opens. If either allocation fails, both are released and
    // tr_alloc_failed blocks loads from ContentLoaded and SetEnabled.
    if (!tr_tab)
        tr_tab = (tr_entry **)calloc(TR_BUCKETS, sizeof(tr_entry *));
    if (!tr_scratch)
        tr_scratch = (uint8_t *)malloc(TEXDUMP_SCRATCH_SIZE);
    if (!tr_tab || !tr_scratch) {
        free(tr_tab);
        free(tr_scratch);
        tr_tab = nullptr;
        tr_scratch = nullptr;
        tr_alloc_failed = true;
        retro_vfs_closedir_impl(dh);
        cx_log(RETRO_LOG_INFO, "[TEXREPLACE] allocation failed -- replacement unavailable\n");
        return;
    }
    uint32_t candidates = 0;
    while (retro_vfs_readdir_impl(dh)) {
        const char *name = retro_vfs_dirent_get_name_impl(dh);
        uint64_t hash;
        // Names that are not a hash are ignored and not counted as candidates.
        if (!name || !tr_pack_name(name, &hash))
            continue;
        candidates++;
        tr_load_file(dir, name, hash);
    }
    retro_vfs_closedir_impl(dh);
    // Candidates that failed to read, failed to decode or repeated a hash make the loaded count
    // lower than the candidate count.
    cx_log(RETRO_LOG_INFO, "[TEXREPLACE] pack %s: %u/%u PNGs loaded\n", dir, tr_count, candidates);
}

static bool tr_check_folder(void)
{
    if (!tr_base[0])
        return false;
    char dir[PATH_MAX_LENGTH];
    tr_pack_dir(dir, sizeof dir);
    return path_is_directory(dir);
}

static void tr_update_enabled(void) { texReplaceEnabled = tr_want && tr_tab && tr_scratch && tr_count > 0; }

// ---------------------------------------------------------------------------
// Art

// The entry's pixels as RGB with bit 31 for transparency; false without memory.
static bool tr_convert(tr_entry *e)
{
    if (e->pixels)
        return true;
    // One word per art pixel, row-major like rows: 32x16 art needs 512 words.
    const size_t n = (size_t)e->width * e->height;
    e->pixels = (uint32_t *)malloc(n * sizeof(uint32_t));
    if (!e->pixels)
        return false;
    const uint8_t *s = e->rows;
    for (size_t i = 0; i < n; i++, s += e->channels) {
        uint32_t px;
        // Grey is copied into all three bytes, so 0x40 becomes 0x404040. Only types 4 and the
        // default RGBA case can be transparent, when alpha is below 128.
        switch (e->colorType) {
        case 0: px = s[0] * 0x010101u; break;
        case 2: px = (uint32_t)s[0] << 16 | s[1] << 8 | s[2]; break;
        case 3: {
            // Indices past the PLTE entries land on the zero fill: black.
            const uint8_t *p = e->palette + s[0] * 3;
            px = (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
            break;
        }
        case 4: px = s[0] * 0x010101u | (s[1] < 128 ? 0x80000000u : 0); break;
        default: px = (uint32_t)s[0] << 16 | s[1] << 8 | s[2] | (s[3] < 128 ? 0x80000000u : 0); break;
        }
        e->pixels[i] = px;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Around a blit

int TexReplacePreBlit(void)
{
    // Cleared first, so a PostBlit after any early return stores nothing.
    tr_hit = nullptr;
    if (!tr_tab || !tr_scratch || tr_count == 0)
        return 0;
    if (TexDumpDescribe(&tr_desc, &tr_cmd) != 1)
        return 0;
    // The source bytes stay in tr_scratch because PostBlit compares them with the destination word
    // by word.
    const uint32_t length = TexDumpSerialize(&tr_desc, tr_scratch, TEXDUMP_SCRATCH_SIZE);
    if (length == 0)
        return 0;
    const uint64_t hash = TexDumpHashKey(&tr_desc, tr_scratch, length);
    tr_entry *e = tr_find(hash);
    if (!e)
        return 0;
    // Only 16-bit tiles are replaced; a hit at any other depth counts as a tier skip.
    if (tr_desc.bpp != 16) {
        tr_stat_skip_tier++;
        return 0;
    }
    const uint32_t w = tr_desc.width, h = tr_desc.height;
    // n is the internal-resolution factor, and 1 when the hires planes are off.
    const uint32_t n = shadowHiresActive && shadowHiresN > 1 ? (uint32_t)shadowHiresN : 1;
    // Example: a 16x8 tile with n = 2 accepts 16x8 art at scale 1 or 32x16 art at scale 2. 24x12
    // art is a mismatch, and only the first mismatch is logged.
    if (e->width == w && e->height == h) {
        tr_scale = 1;
    } else if (n > 1 && e->width == n * w && e->height == n * h) {
        tr_scale = n;
    } else {
        tr_stat_skip_dims++;
        if (!tr_dim_warned) {
            tr_dim_warned = true;
            if (n > 1)
                cx_log(RETRO_LOG_INFO,
                       "[TEXREPLACE] %016llx.png is %ux%u but the tile is %ux%u -- pack art must be exactly that, or "
                       "exactly %ux%u (%dx, matching Internal Resolution) (further mismatches not logged)\n",
                       (unsigned long long)hash, e->width, e->height, w, h, n * w, n * h, (int)n);
            else
                cx_log(RETRO_LOG_INFO,
                       "[TEXREPLACE] %016llx.png is %ux%u but the tile is %ux%u -- pack art must keep the dumped size; "
                       "larger art needs Internal Resolution at that same factor (further mismatches not logged)\n",
                       (unsigned long long)hash, e->width, e->height, w, h);
        }
        return 0;
    }
    if (!tr_convert(e))
        return 0;
    // The destination is A1 unless B_CMD's DSTA2 bit is set, and it is described with the source's
    // width and height.
    if (!TexDumpDescribeChannel(&tr_dst, (tr_cmd & BLIT_DSTA2) == 0, w, h))
        return 0;
    // Both ends must be 16-bit so destination words can be compared with source words.
    if (tr_dst.bpp != 16) {
        tr_stat_skip_tier++;
        return 0;
    }
    tr_stat_hits++;
    if (tr_scale > 1)
        tr_stat_hi_hits++;
    tr_hit = e;
    return 1;
}

void TexReplacePostBlit(void)
{
    tr_entry *e = tr_hit;
    tr_hit = nullptr;
    if (!e || !shadowFBActive)
        return;
    const bool hires = shadowHiresActive && shadowHiresN > 1;
    // Without hires only scale 1 art is stored; with hires, scale 1 or 2. A larger scale picked by
    // PreBlit stores nothing.
    if (!hires ? tr_scale > 1 : tr_scale > 2)
        return;
    // k is the step between art pixels within a 2x2 block: 1 for 2x art, and 0 for 1x art so all
    // four samples repeat one pixel.
    const uint32_t k = tr_scale > 1 ? 1 : 0;
    for (uint32_t r = 0; r < tr_desc.height; r++) {
        for (uint32_t c = 0; c < tr_desc.width; c++) {
            // Only pixels that received their source word unchanged show art.
            const uint16_t src = GetBE16(tr_scratch + ((size_t)r * tr_desc.width + c) * 2);
            const uint32_t a = (tr_dst.base + TexDumpPixelByteOffset(&tr_dst, c, r)) & 0xFFFFFF;
            if (a > 0x7FFFFD)
                continue;
            const uint16_t word = (uint16_t)(TexDumpRead8(a) << 8 | TexDumpRead8(a + 1));
            if (word != src)
                continue;
            // The top-left art pixel of this tile pixel's group: for 2x art 32 wide, r = 3 and c =
            // 5 give index 6*32 + 10 = 202.
            const uint32_t topLeft = e->pixels[(size_t)r * tr_scale * e->width + c * tr_scale];
            if (hires) {
                uint32_t block[4];
                bool any = false;
                for (uint32_t i = 0; i < 2; i++)
                    for (uint32_t j = 0; j < 2; j++) {
                        const uint32_t px = e->pixels[(size_t)(r * tr_scale + i * k) * e->width + c * tr_scale + j * k];
                        const bool opaque = !(px & 0x80000000u);
                        // Opaque samples carry bit 31 as a marker and transparent ones are 0, the
                        // reverse of the art's own bit 31.
                        block[i * 2 + j] = opaque ? (px & 0xFFFFFF) | 0x80000000u : 0;
                        any |= opaque;
                    }
                // A fully transparent block stores nothing, leaving the planes as they were.
                if (any) {
                    texReplaceStoreBlock(a, word, block);
                    tr_stat_hi_stores++;
                }
            }
            // The 1x colour as well, where the internal-resolution planes
            // cannot hold the art.
            if (!(topLeft & 0x80000000u)) {
                texReplaceStoreRGB(a, word, topLeft & 0xFFFFFF);
                tr_stat_stores++;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Lifecycle

void TexReplaceSetBasePath(const char *path)
{
    // The TR_PATH_TAIL argument reserves room for the pack's names. A false return is logged only
    // once until Shutdown.
    if (!path_copy_base(tr_base, sizeof tr_base, TR_PATH_TAIL, path) && !tr_path_warned) {
        tr_path_warned = true;
        cx_log(RETRO_LOG_INFO, "[TEXREPLACE] system folder path too long (%zu characters) -- no texture pack\n",
               strlen(path));
    }
}

int TexReplaceContentLoaded(void)
{
    // Rechecked at every content load because the folder name depends on the loaded content's CRC.
    tr_pack_avail = tr_check_folder();
    // The pack loads at most once between shutdowns, even if later content uses another folder.
    if (tr_want && !tr_loaded && !tr_alloc_failed && tr_pack_avail)
        tr_load_pack();
    tr_update_enabled();
    return texReplaceEnabled;
}

void TexReplaceSetEnabled(int enabled)
{
    tr_want = enabled != 0;
    // Turning off keeps the loaded table, so turning on again only recomputes the flag.
    if (!tr_want) {
        texReplaceEnabled = 0;
        return;
    }
    if (!tr_loaded && !tr_alloc_failed) {
        if (!tr_pack_avail)
            tr_pack_avail = tr_check_folder();
        if (tr_pack_avail)
            tr_load_pack();
    }
    tr_update_enabled();
}

int TexReplacePackAvailable(void) { return tr_pack_avail ? 1 : 0; }
int TexReplaceHasEntries(void) { return tr_count != 0; }

void TexReplaceReload(void)
{
    char base[PATH_MAX_LENGTH];
    // Shutdown clears the base path and the user's setting, so both are saved and restored around
    // it.
    strcpy(base, tr_base);
    const bool want = tr_want;
    TexReplaceShutdown();
    strcpy(tr_base, base);
    tr_want = want;
    tr_pack_avail = tr_check_folder();
    // Unlike SetEnabled, this needs no tr_loaded or tr_alloc_failed check, because Shutdown has
    // just cleared both.
    if (tr_want && tr_pack_avail)
        tr_load_pack();
    if (tr_want && tr_count > 0) {
        texReplaceEnabled = 1;
        // The shadow planes are switched on with replacement, since art is stored only into them.
        ShadowFBSetEnabled(1);
    } else {
        texReplaceEnabled = 0;
    }
}

TexReplaceStats TexReplaceGetStats(void)
{
    // Field order matches TexReplaceStats: hits, hiHits, stores, hiStores, skipDims, skipTier,
    // count, scale.
    return {tr_stat_hits,      tr_stat_hi_hits,   tr_stat_stores, tr_stat_hi_stores,
            tr_stat_skip_dims, tr_stat_skip_tier, tr_count,       tr_scale};
}

void TexReplaceShutdown(void)
{
    // Logged only when some blit reached the hit, dimension or depth checks.
    if (tr_stat_hits || tr_stat_skip_dims || tr_stat_skip_tier)
        cx_log(RETRO_LOG_INFO,
               "[TEXREPLACE] session summary: %u armed launches (%u at Nx art), %u pixels stored, %u Nx blocks stored, "
               "%u dimension mismatches, %u non-16bpp hits\n",
               tr_stat_hits, tr_stat_hi_hits, tr_stat_stores, tr_stat_hi_stores, tr_stat_skip_dims,
               tr_stat_skip_tier);
    if (tr_tab) {
        for (uint32_t b = 0; b < TR_BUCKETS; b++)
            tr_free_entry(tr_tab[b]);
        free(tr_tab);
        tr_tab = nullptr;
    }
    // No art may stay on screen once its pack is gone.
    if (tr_stat_stores)
        ShadowFBInvalidate();
    if (tr_stat_hi_stores)
        ShadowHiresInvalidate();
    free(tr_scratch);
    tr_scratch = nullptr;
    tr_base[0] = 0;
    memset(&tr_desc, 0, sizeof tr_desc);
    memset(&tr_dst, 0, sizeof tr_dst);
    tr_cmd = 0;
    tr_hit = nullptr;
    tr_count = 0;
    texReplaceEnabled = 0;
    // Warning flags are cleared as well, so the next session logs its first mismatch and path
    // error again.
    tr_want = tr_loaded = tr_pack_avail = tr_alloc_failed = tr_dim_warned = false;
    tr_path_warned = tr_list_warned = false;
    tr_stat_hits = tr_stat_hi_hits = tr_stat_stores = tr_stat_hi_stores = tr_stat_skip_dims = tr_stat_skip_tier = 0;
    tr_scale = 1;
}
