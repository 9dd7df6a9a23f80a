// Engine comparison harness (a developer tool; nothing in the product turns
// it on): each launch runs through the fast engine and then, from the same
// start, the accurate engine, whose result stays. Differences in main RAM and
// the pointer registers are logged, with a histogram of the commands that
// produced them.
//
// Both passes start from the same machine state: all of main RAM and the
// blitter state block are rewound between them, the fast pass runs without
// the blit memo and shadow-plane hooks, and a launch whose fast pass would
// write outside main RAM (which could not be rewound) is skipped.
#include "blitter/blitter.h"

#include "blitter/blitter_addr.h"
#include "blitter/blitter_fast.h"
#include "chips/shadowfb.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "machine/log.h"
#include "machine/settings.h"

#include <stdlib.h>
#include <string.h>

// Slots in the histogram of differing commands. A seventeenth distinct command still counts in
// blit_cmp_diffs but gets no slot.
#define BLIT_CMP_HIST 16
// Holds one saved blitter state block between the two passes; the assert keeps the block within
// it.
#define BLIT_CMP_STATE_BUF 2048
static_assert(BLITTER_STATE_SIZE <= BLIT_CMP_STATE_BUF, "the state block fits its buffer");

// Used for both main-RAM copies. A null result leaves that copy missing, and every launch is then
// skipped.
void *(*blitCmpAlloc)(size_t size) = malloc;

static int32_t blit_cmp_enabled = 0;
static uint32_t blit_cmp_frame = 0;
// Inclusive frame window compared against blit_cmp_frame; the defaults take every frame.
static uint32_t blit_cmp_frame_first = 0, blit_cmp_frame_last = 0xFFFFFFFF;
// With a zero mask every command passes; otherwise only commands whose masked bits equal the value
// are compared.
static uint32_t blit_cmp_filter_mask = 0, blit_cmp_filter_value = 0;
static int32_t blit_cmp_verbose = 0;
static uint8_t *blit_cmp_saved_region = nullptr;  // main RAM before the blit
static uint8_t *blit_cmp_fast_region = nullptr;   // main RAM as the fast engine left it
static uint8_t blit_cmp_state_buf[BLIT_CMP_STATE_BUF];
// blit_cmp_logged counts the detailed difference reports and sets how much each one prints.
static uint32_t blit_cmp_total = 0, blit_cmp_diffs = 0, blit_cmp_skipped = 0, blit_cmp_logged = 0;
static uint32_t blit_cmp_diff_cmds[BLIT_CMP_HIST], blit_cmp_diff_cmd_counts[BLIT_CMP_HIST];
static uint32_t blit_cmp_diff_cmd_count = 0;

static void bc_reset_stats(void)
{
    blit_cmp_total = blit_cmp_diffs = blit_cmp_skipped = blit_cmp_logged = 0;
    blit_cmp_diff_cmd_count = 0;
    memset(blit_cmp_diff_cmds, 0, sizeof blit_cmp_diff_cmds);
    memset(blit_cmp_diff_cmd_counts, 0, sizeof blit_cmp_diff_cmd_counts);
}

// Each call clears the statistics. Turning on allocates only the copies still missing, so repeated
// calls keep existing buffers. Turning off frees both and nulls them, which makes later launches
// skip.
void BlitterCompareEnable(int on)
{
    bc_reset_stats();
    blit_cmp_enabled = on;
    if (on) {
        if (!blit_cmp_saved_region)
            blit_cmp_saved_region = (uint8_t *)blitCmpAlloc(JAG_RAM_SIZE);
        if (!blit_cmp_fast_region)
            blit_cmp_fast_region = (uint8_t *)blitCmpAlloc(JAG_RAM_SIZE);
    } else {
        free(blit_cmp_saved_region);
        free(blit_cmp_fast_region);
        blit_cmp_saved_region = blit_cmp_fast_region = nullptr;
    }
}

int BlitterCompareIsEnabled(void) { return blit_cmp_enabled; }
// The caller must keep this current. It feeds the frame-window filter and the verbose log line.
void BlitterCompareSetFrame(uint32_t frame) { blit_cmp_frame = frame; }

void BlitterCompareSetFrameWindow(uint32_t first, uint32_t last)
{
    blit_cmp_frame_first = first;
    blit_cmp_frame_last = last;
}

void BlitterCompareSetCmdMask(uint32_t mask, uint32_t value)
{
    blit_cmp_filter_mask = mask;
    blit_cmp_filter_value = value;
}

void BlitterCompareSetVerbose(int on) { blit_cmp_verbose = on ? 1 : 0; }

// Any out pointer may be null; that count is then not returned.
void BlitterCompareGetStats(uint32_t *total, uint32_t *differing, uint32_t *skipped)
{
    if (total)
        *total = blit_cmp_total;
    if (differing)
        *differing = blit_cmp_diffs;
    if (skipped)
        *skipped = blit_cmp_skipped;
}

// The empty string lets the format's %s slots drop flags that are not set.
static const char *bc_flag(uint32_t cmd, uint32_t bit, const char *word) { return (cmd & bit) ? word : ""; }

void BlitterCompareDumpCmdStats(void)
{
    cx_log(RETRO_LOG_INFO, "[BLIT CMP] Command distribution of differing blits (%d unique patterns):\n",
           (int)blit_cmp_diff_cmd_count);
    for (uint32_t i = 0; i < blit_cmp_diff_cmd_count; i++) {
        const uint32_t c = blit_cmp_diff_cmds[i];
        cx_log(RETRO_LOG_INFO, "  cmd=%08X count=%u%s%s%s%s%s%s%s%s\n", c, blit_cmp_diff_cmd_counts[i],
               bc_flag(c, BLIT_SRCEN, " SRCEN"), bc_flag(c, BLIT_DSTEN, " DSTEN"), bc_flag(c, BLIT_BCOMPEN, " BCOMPEN"),
               bc_flag(c, BLIT_DCOMPEN, " DCOMPEN"), bc_flag(c, BLIT_PATDSEL, " PATDSEL"),
               bc_flag(c, BLIT_GOURD, " GOURD"), bc_flag(c, BLIT_GOURZ, " GOURZ"), bc_flag(c, BLIT_SRCSHADE, " SRCSHADE"));
    }
}

// ---------------------------------------------------------------------------
// One launch

static inline uint32_t bc_reg(const uint8_t *regs, uint32_t offset) { return GetBE32(regs + offset); }
// Reads the k-th 16-bit word in stored order, from offset + 2k, not in the data path's lane order.
static inline uint32_t bc_lane(const uint8_t *regs, uint32_t offset, uint32_t k) { return GetBE16(regs + offset + 2 * k); }

// A data register as its 8 stored bytes, read big-endian.
static inline unsigned long long bc_stored64(const uint8_t *regs, uint32_t offset)
{
    // Prints the stored bytes as they lie, so for a data register the program's two longs appear
    // exchanged.
    return (unsigned long long)GetBE32(regs + offset) << 32 | GetBE32(regs + offset + 4);
}

// Runs whichever engine the setting selects, so a launch that is not compared still completes as
// usual.
static void bc_run_selected(uint32_t cmd)
{
    if (cxs.fastBlitter)
        blitter_blit(cmd);
    else
        BlitterMidsummer2();
}

// A skipped launch is still counted in blit_cmp_total by the caller and runs once, normally.
static void bc_skip(uint32_t cmd)
{
    blit_cmp_skipped++;
    bc_run_selected(cmd);
}

// The fast pass, kept rewindable: no memo or shadow-plane hooks, and writes
// outside main RAM dropped. Returns 0 when it tried to write there.
static int bc_fast_pass(uint32_t cmd)
{
    const int32_t memoMode = blitMemoMode, memoRec = blitMemoRecording;
    const int32_t fbActive = shadowFBActive, fbPrecision = shadowFBPrecision, hires = shadowHiresActive;
    blitMemoMode = blitMemoRecording = 0;
    shadowFBActive = shadowFBPrecision = shadowHiresActive = 0;
    blitFastDryBus = 1;
    blitFastBusWrites = 0;
    blitter_blit(cmd);
    blitFastDryBus = 0;
    blitMemoMode = memoMode;
    blitMemoRecording = memoRec;
    shadowFBActive = fbActive;
    shadowFBPrecision = fbPrecision;
    shadowHiresActive = hires;
    return blitFastBusWrites == 0;
}

// Addresses wrap by the RAM size mask, so a range past the end continues at the start. out needs
// 3n + 1 bytes: n = 16 gives 48 characters and a terminator.
static void bc_hex_bytes(char *out, const uint8_t *ram, uint32_t from, uint32_t n)
{
    static const char hex[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t b = ram[(from + i) & (JAG_RAM_SIZE - 1)];
        out[3 * i] = hex[b >> 4];
        out[3 * i + 1] = hex[b & 15];
        out[3 * i + 2] = ' ';
    }
    out[3 * n] = 0;
}

static void bc_log_verbose(uint32_t cmd, const uint8_t *pre, const uint8_t *fastRegs, bool dsta2, uint32_t base,
                           uint32_t first, uint32_t last, uint32_t width)
{
    const char *dst = dsta2 ? "A2" : "A1";
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V] cmd=%08X dst=%s base=%06X frame=%u\n", cmd, dst, base, blit_cmp_frame);
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   PRE  A1 BASE=%08X FLAGS=%08X PIXEL=%08X STEP=%08X FSTEP=%08X\n",
           bc_reg(pre, BLIT_A1_BASE), bc_reg(pre, BLIT_A1_FLAGS), bc_reg(pre, BLIT_A1_PIXEL), bc_reg(pre, BLIT_A1_STEP),
           bc_reg(pre, BLIT_A1_FSTEP));
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   PRE  A1 CLIP=%08X FPIXEL=%08X INC=%08X FINC=%08X xaddctl=%u\n",
           bc_reg(pre, BLIT_A1_CLIP), bc_reg(pre, BLIT_A1_FPIXEL), bc_reg(pre, BLIT_A1_INC), bc_reg(pre, BLIT_A1_FINC),
           (bc_reg(pre, BLIT_A1_FLAGS) >> 16) & 3);
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   PRE  A2 BASE=%08X FLAGS=%08X PIXEL=%08X STEP=%08X\n",
           bc_reg(pre, BLIT_A2_BASE), bc_reg(pre, BLIT_A2_FLAGS), bc_reg(pre, BLIT_A2_PIXEL), bc_reg(pre, BLIT_A2_STEP));
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   PRE  CNT=%04X_%04X PATD=%016llX SRCD=%016llX DSTD=%016llX\n",
           GetBE16(pre + BLIT_B_COUNT), GetBE16(pre + BLIT_B_COUNT + 2), bc_stored64(pre, BLIT_B_PATD),
           bc_stored64(pre, BLIT_B_SRCD), bc_stored64(pre, BLIT_B_DSTD));
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   PRE  DSTZ=%016llX SRCZ1=%016llX SRCZ2=%016llX\n",
           bc_stored64(pre, BLIT_B_DSTZ), bc_stored64(pre, BLIT_B_SRCZ1), bc_stored64(pre, BLIT_B_SRCZ2));
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   PRE  IINC=%08X ZINC=%08X\n", bc_reg(pre, BLIT_B_IINC),
           bc_reg(pre, BLIT_B_ZINC));
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   FAST POST A1pix=%08X A1fp=%08X A2pix=%08X PATD=%016llX\n",
           bc_reg(fastRegs, BLIT_A1_PIXEL), bc_reg(fastRegs, BLIT_A1_FPIXEL), bc_reg(fastRegs, BLIT_A2_PIXEL),
           bc_stored64(fastRegs, BLIT_B_PATD));
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   ACC  POST A1pix=%08X A1fp=%08X A2pix=%08X PATD=%016llX\n",
           bc_reg(blitter_ram, BLIT_A1_PIXEL), bc_reg(blitter_ram, BLIT_A1_FPIXEL), bc_reg(blitter_ram, BLIT_A2_PIXEL),
           bc_stored64(blitter_ram, BLIT_B_PATD));

    char bytes[3 * 32 + 1];
    // The source is whichever pointer is not the destination, aligned to its phrase as the engines
    // take the base.
    const uint32_t srcBase = (bc_reg(pre, dsta2 ? BLIT_A1_BASE : BLIT_A2_BASE) & ~7u) & (JAG_RAM_SIZE - 1);
    bc_hex_bytes(bytes, blit_cmp_saved_region, srcBase, 16);
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   SRC @%06X (%s base): %s\n", srcBase, dsta2 ? "A1" : "A2", bytes);
    // At most 32 bytes, which fits the 97-byte buffer: 3 * 32 + 1.
    const uint32_t n = last - first + 1 < 32 ? last - first + 1 : 32;
    bc_hex_bytes(bytes, blit_cmp_fast_region, first, n);
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   DST @%06X fast: %s\n", first, bytes);
    bc_hex_bytes(bytes, jaguarMainRAM, first, n);
    cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   DST @%06X acc:  %s\n", first, bytes);

    // Code 4 is 16 bits per pixel, the only size whose words map one to one onto pixel positions
    // here.
    if (((bc_reg(pre, dsta2 ? BLIT_A2_FLAGS : BLIT_A1_FLAGS) >> 3) & 7) != 4)
        return;  // pixel lines for 16-bit destinations only
    uint32_t shown = 0;
    // Shows up to 48 differing words. Each word's offset from the base, halved, is split by the
    // window width into (x, y). For example, base $1000, word at $1010 and width 320 give index 8,
    // shown as (8, 0).
    for (uint32_t a = first & ~1u; a <= last && shown < 48; a += 2) {
        const uint16_t f = GetBE16(blit_cmp_fast_region + a), c = GetBE16(jaguarMainRAM + a);
        if (f == c)
            continue;
        const uint32_t index = ((a - base) & (JAG_RAM_SIZE - 1)) / 2;
        cx_log(RETRO_LOG_WARN, "[BLIT CMP V]   PX (%3u,%3u) fast=%04X acc=%04X\n", index % width, index / width, f,
               c);
        shown++;
    }
}

// Every launch counts in blit_cmp_total. Launches outside the frame window, filtered out by the
// command mask, or without both RAM copies run once through the selected engine instead.
void BlitterRunComparison(void)
{
    const uint32_t cmd = GetBE32(blitter_ram + BLIT_B_CMD);
    blit_cmp_total++;
    if (blit_cmp_frame < blit_cmp_frame_first || blit_cmp_frame > blit_cmp_frame_last ||
        (blit_cmp_filter_mask && (cmd & blit_cmp_filter_mask) != blit_cmp_filter_value) || !blit_cmp_saved_region ||
        !blit_cmp_fast_region) {
        bc_skip(cmd);
        return;
    }

    // Register file before either pass, kept for the logs after the accurate pass has overwritten
    // it.
    uint8_t pre[BLITTER_RAM_SIZE];
    memcpy(pre, blitter_ram, sizeof pre);
    // The Gouraud inputs are logged only while fewer than five detailed reports have been made.
    if ((cmd & BLIT_GOURD) && blit_cmp_logged <= 4)
        cx_log(RETRO_LOG_WARN,
               "[BLIT CMP] INPUT cmd=%08X A1pix=%08X(pixAddr=%u) cnt=%04X_%04X PATD=%04X_%04X_%04X_%04X IINC=%08X\n",
               cmd, bc_reg(pre, BLIT_A1_PIXEL), (GetBE16(pre + BLIT_A1_PIXEL + 2) & 3) * 2,
               GetBE16(pre + BLIT_B_COUNT), GetBE16(pre + BLIT_B_COUNT + 2), bc_lane(pre, BLIT_B_PATD, 0),
               bc_lane(pre, BLIT_B_PATD, 1), bc_lane(pre, BLIT_B_PATD, 2), bc_lane(pre, BLIT_B_PATD, 3),
               bc_reg(pre, BLIT_B_IINC));

    // Snapshot taken before the fast pass. It is the start that the accurate pass is rewound to.
    memcpy(blit_cmp_saved_region, jaguarMainRAM, JAG_RAM_SIZE);
    BlitterStateSave(blit_cmp_state_buf);

    // Main RAM and the registers are captured right after the fast pass and before the rewind,
    // which overwrites both.
    const int contained = bc_fast_pass(cmd);
    memcpy(blit_cmp_fast_region, jaguarMainRAM, JAG_RAM_SIZE);
    uint8_t fastRegs[BLITTER_RAM_SIZE];
    memcpy(fastRegs, blitter_ram, sizeof fastRegs);

    memcpy(jaguarMainRAM, blit_cmp_saved_region, JAG_RAM_SIZE);
    BlitterStateLoad(blit_cmp_state_buf);
    // State has already been rewound, so bc_skip runs the selected engine from the original start.
    if (!contained) {
        bc_skip(cmd);
        return;
    }
    // The accurate pass runs last, so its RAM and registers are what the machine keeps.
    BlitterMidsummer2();

    // Register and pattern differences are reported only during the first ten detailed reports.
    if (blit_cmp_logged <= 9) {
        const uint32_t regs[3] = {BLIT_A1_PIXEL, BLIT_A1_FPIXEL, BLIT_A2_PIXEL};
        bool differ = false;
        for (uint32_t r : regs)
            differ |= bc_reg(fastRegs, r) != bc_reg(blitter_ram, r);
        if (differ)
            cx_log(RETRO_LOG_WARN, "[BLIT CMP] REG DIFF A1pix fast=%08X acc=%08X A2pix fast=%08X acc=%08X\n",
                   bc_reg(fastRegs, BLIT_A1_PIXEL), bc_reg(blitter_ram, BLIT_A1_PIXEL), bc_reg(fastRegs, BLIT_A2_PIXEL),
                   bc_reg(blitter_ram, BLIT_A2_PIXEL));
        // The stored PATD bytes are compared directly; the log splits them into stored-order
        // words.
        if (memcmp(fastRegs + BLIT_B_PATD, blitter_ram + BLIT_B_PATD, 8) != 0)
            cx_log(RETRO_LOG_WARN, "[BLIT CMP] PATD DIFF fast=%04X_%04X_%04X_%04X acc=%04X_%04X_%04X_%04X IINC=%08X\n",
                   bc_lane(fastRegs, BLIT_B_PATD, 0), bc_lane(fastRegs, BLIT_B_PATD, 1),
                   bc_lane(fastRegs, BLIT_B_PATD, 2), bc_lane(fastRegs, BLIT_B_PATD, 3),
                   bc_lane(blitter_ram, BLIT_B_PATD, 0), bc_lane(blitter_ram, BLIT_B_PATD, 1),
                   bc_lane(blitter_ram, BLIT_B_PATD, 2), bc_lane(blitter_ram, BLIT_B_PATD, 3),
                   bc_reg(blitter_ram, BLIT_B_IINC));
    }

    // Main RAM, 8 bytes at a time until a difference.
    uint32_t ndiff = 0, first = 0, last = 0;
    const uint8_t *fast = blit_cmp_fast_region, *acc = jaguarMainRAM;
    // Whole 8-byte blocks are compared first and equal ones skipped. first and last bound the
    // differing bytes, but equal bytes between them are not counted in ndiff.
    for (uint32_t a = 0; a < JAG_RAM_SIZE; a += 8) {
        if (memcmp(fast + a, acc + a, 8) == 0)
            continue;
        for (uint32_t i = a; i < a + 8; i++) {
            if (fast[i] == acc[i])
                continue;
            if (!ndiff)
                first = i;
            last = i;
            ndiff++;
        }
    }
    // Identical RAM ends the check silently even when registers differed.
    if (!ndiff)
        return;

    blit_cmp_diffs++;
    // Linear search of the histogram. A command already present gains a count; a new one takes a
    // slot only while slots remain.
    uint32_t h = 0;
    while (h < blit_cmp_diff_cmd_count && blit_cmp_diff_cmds[h] != cmd)
        h++;
    if (h < blit_cmp_diff_cmd_count) {
        blit_cmp_diff_cmd_counts[h]++;
    } else if (blit_cmp_diff_cmd_count < BLIT_CMP_HIST) {
        blit_cmp_diff_cmds[blit_cmp_diff_cmd_count] = cmd;
        blit_cmp_diff_cmd_counts[blit_cmp_diff_cmd_count++] = 1;
    }

    // At most 50 detailed reports are made; later differences are only counted.
    if (blit_cmp_logged > 49)
        return;
    blit_cmp_logged++;
    const bool dsta2 = cmd & BLIT_DSTA2;
    const uint32_t dstFlags = bc_reg(pre, dsta2 ? BLIT_A2_FLAGS : BLIT_A1_FLAGS);
    const uint32_t base = (bc_reg(pre, dsta2 ? BLIT_A2_BASE : BLIT_A1_BASE) & ~7u) & (JAG_RAM_SIZE - 1);
    // Taken from the raw size code, so code 4 gives 16; codes 6 and 7 are not clamped here as
    // BlitPixelSize does.
    const uint32_t bpp = 1u << ((dstFlags >> 3) & 7);
    // pix is printed as the inner count by the outer count from the B_COUNT halves.
    cx_log(RETRO_LOG_WARN,
           "[BLIT CMP] #%u DIFF cmd=%08X dst=%s base=%06X pix=%ux%u sz=%ubpp%s%s%s%s%s%s%s diff=%d bytes [%06X-%06X]\n",
           blit_cmp_total, cmd, dsta2 ? "A2" : "A1", base, (uint32_t)GetBE16(pre + BLIT_B_COUNT + 2),
           (uint32_t)GetBE16(pre + BLIT_B_COUNT), bpp, bc_flag(cmd, BLIT_SRCEN, " SRCEN"),
           bc_flag(cmd, BLIT_DSTEN, " DSTEN"), bc_flag(cmd, BLIT_BCOMPEN, " BCOMPEN"),
           bc_flag(cmd, BLIT_DCOMPEN, " DCOMPEN"), bc_flag(cmd, BLIT_PATDSEL, " PATDSEL"),
           bc_flag(cmd, BLIT_GOURD, " GOURD"), ((dstFlags >> 16) & 3) == 0 ? " PHRASE" : "", (int)ndiff, first, last);

    // During the first ten reports of a 16-bit destination, up to four differing words are listed
    // with their addresses.
    if (bpp == 16 && blit_cmp_logged <= 10) {
        uint32_t shown = 0;
        for (uint32_t a = first & ~1u; a <= last && shown < 4; a += 2) {
            const uint16_t f = GetBE16(fast + a), c = GetBE16(acc + a);
            if (f == c)
                continue;
            cx_log(RETRO_LOG_WARN, "  @%06X fast=%04X acc=%04X\n", a, f, c);
            shown++;
        }
    }
    // The width passed on is the destination window's from its flags, used to turn offsets into
    // (x, y).
    if (blit_cmp_verbose)
        bc_log_verbose(cmd, pre, fastRegs, dsta2, base, first, last, BlitWidthPixels(dstFlags));
}
