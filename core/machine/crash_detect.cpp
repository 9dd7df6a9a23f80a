// Crash watchdog. Fed by the GPU (start addresses), the blitter (each blit
// command before it runs) and the field loop (one tick per field with the
// picture); reports through the log and event kind 5 of the front-end
// extension, at most once per 600 fields and kind.
#include "machine/crash_detect.h"

#include "blitter/blitter.h"
#include "content/boot_config.h"
#include "cd/cdrom.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/shadowfb.h"
#include "libretro/cx_frontend_ext.h"
#include "machine/jaguar.h"
#include "machine/log.h"
#include "m68k/m68kinterface.h"

#include <stdarg.h>
#include <stdio.h>

// These counters and copies of the last arguments are updated before the initialized and mode
// checks, so they record calls even when detection is off.
uint32_t crashDetectGPUGoCalls = 0;
uint32_t crashDetectLastGPUGo = 0;
uint32_t crashDetectInitCalls = 0;
uint32_t crashDetectResetCalls = 0;
uint32_t crashDetectTickCalls = 0;
const uint32_t *crashDetectLastPicture = nullptr;
uint32_t crashDetectLastWidth = 0, crashDetectLastHeight = 0, crashDetectLastPitch = 0;
uint32_t crashDetectNoteBlitCalls = 0;
CrashDetectBlitNote crashDetectLastBlit;

namespace {

// Minimum fields between two reports of one kind; the wedge, stall and seek thresholds below also
// count fields.
const uint32_t kRateLimit = 600;
const uint32_t kGpuWedgeFields = 180, kDspWedgeFields = 600, kStallFields = 300, kSeekWedgeFields = 300;
const uint32_t kHeartbeatFields = 600;
const uint32_t kHashSeed = 0x9E3779B9u;

// Zero until CrashDetectInit runs; until then the note and tick calls only record their arguments.
int32_t cd_initialized = 0;
// 0 turns detection off, 1 turns it on, and 2 adds the periodic heartbeat log.
int32_t cd_mode = 1;
uint32_t frame_no = 0;
uint32_t gpu_zero_opcode_frames = 0, dsp_zero_opcode_frames = 0;
uint32_t last_gpu_opcount = 0, last_dsp_opcount = 0;
uint32_t fb_hash_prev = 0, fb_same_hash_frames = 0;
uint32_t last_cd_fifo_drains = 0, cd_seek_wedge_frames = 0, cd_seek_wedge_fires = 0;
uint32_t next_heartbeat_frame = kHeartbeatFields;
uint64_t hb_prev_hires_hits = 0, hb_prev_hires_miss_value = 0, hb_prev_hires_miss_epoch = 0,
         hb_prev_hires_miss_nopage = 0;
int32_t hb_hires_seeded = 0;
// The frame of the last report of each kind; 0 means never reported.
uint32_t last_log_gpu_escape = 0, last_log_dsp_escape = 0, last_log_gpu_wedge = 0, last_log_dsp_wedge = 0,
         last_log_fb_stall = 0, last_log_cd_seek_wedge = 0, last_log_gpu_runaway = 0, last_log_gpu_go_full = 0,
         last_log_inframe_blit = 0;
// Start addresses rounded down to 4 KiB, each opening a 64 KiB window of code the GPU may run.
uint32_t gpu_go_pages[CRASH_DETECT_MAX_GO_PAGES];
uint32_t gpu_go_page_count = 0;
// The GO window that held the last jump target: jumps inside it need no
// look-up. No address minus this value is below 0x10000 when none is held.
const uint32_t kNoJumpWindow = 0xFF000000u;
uint32_t gpu_jump_window = kNoJumpWindow;

// Leaves cd_mode, cd_initialized and the call counters as they are.
void ResetState(void)
{
    frame_no = 0;
    gpu_zero_opcode_frames = dsp_zero_opcode_frames = 0;
    last_gpu_opcount = last_dsp_opcount = 0;
    fb_hash_prev = fb_same_hash_frames = 0;
    last_cd_fifo_drains = cd_seek_wedge_frames = cd_seek_wedge_fires = 0;
    next_heartbeat_frame = kHeartbeatFields;
    hb_prev_hires_hits = hb_prev_hires_miss_value = hb_prev_hires_miss_epoch = hb_prev_hires_miss_nopage = 0;
    hb_hires_seeded = 0;
    last_log_gpu_escape = last_log_dsp_escape = last_log_gpu_wedge = last_log_dsp_wedge = 0;
    last_log_fb_stall = last_log_cd_seek_wedge = last_log_gpu_runaway = last_log_gpu_go_full = 0;
    last_log_inframe_blit = 0;
    gpu_go_page_count = 0;
    gpu_jump_window = kNoJumpWindow;
}

// Whether a finding of this kind may be reported now; marks it reported.
bool MayReport(uint32_t &last)
{
    // A report at frame 100 blocks that kind until frame 700. Frame 0 is stored as 1 so the value
    // 0 keeps meaning "never".
    if (last != 0 && (int64_t)frame_no - (int64_t)last < (int64_t)kRateLimit)
        return false;
    last = frame_no ? frame_no : 1;
    return true;
}

bool InGpuRam(uint32_t pc) { return pc >= 0xF03000 && pc <= 0xF03FFF; }
bool InDspRam(uint32_t pc) { return pc >= 0xF1B000 && pc <= 0xF1CFFF; }

}  // namespace

void CrashDetectInit(void)
{
    crashDetectInitCalls++;
    cd_initialized = 1;
    ResetState();
}

void CrashDetectReset(void)
{
    crashDetectResetCalls++;
    ResetState();
}

// Values of 3 and above fall back to mode 1.
void CrashDetectSetMode(uint32_t mode) { cd_mode = mode >= 3 ? 1 : (int32_t)mode; }
uint32_t CrashDetectMode(void) { return (uint32_t)cd_mode; }

namespace {

// Appends the page of p (not in local RAM) unless it is recorded already.
void RecordGoPage(uint32_t p)
{
    // Pages are 4 KiB-aligned and duplicates are ignored. Once the list is full, new pages are
    // dropped and the overflow is logged at the report rate.
    const uint32_t page = p & 0xFFF000;
    for (uint32_t i = 0; i < gpu_go_page_count; i++)
        if (gpu_go_pages[i] == page)
            return;
    if (gpu_go_page_count >= CRASH_DETECT_MAX_GO_PAGES) {
        if (MayReport(last_log_gpu_go_full))
            cx_log(RETRO_LOG_WARN, "[CRASH-DETECT] gpu_go_pages full (%u); later GO $%08X dropped\n",
                   (unsigned)CRASH_DETECT_MAX_GO_PAGES, p);
        return;
    }
    gpu_go_pages[gpu_go_page_count++] = page;
}

// The base of the GO window holding pc, or kNoJumpWindow.
uint32_t GoWindowOf(uint32_t pc)
{
    // A linear scan that returns the first match: page $012000 covers $012000-$021FFF.
    for (uint32_t i = 0; i < gpu_go_page_count; i++)
        if (pc >= gpu_go_pages[i] && pc < gpu_go_pages[i] + 0x10000)
            return gpu_go_pages[i];
    return kNoJumpWindow;
}

// The instruction word at a bus address of main RAM (and its mirrors), the
// cartridge window or the boot ROM, read without touching the bus.
uint32_t CodeWordAt(uint32_t p)
{
    // Addresses below $800000 are folded into main RAM with JAG_RAM_SIZE - 1; the two bytes are
    // read high byte first.
    const uint32_t a = p < 0x800000 ? (p & (JAG_RAM_SIZE - 1)) : p;
    return (uint32_t)jagMemSpace[a] << 8 | jagMemSpace[a + 1];
}

}  // namespace

void CrashDetectNoteGPUGo(uint32_t pc)
{
    crashDetectGPUGoCalls++;
    crashDetectLastGPUGo = pc;
    const uint32_t p = pc & 0xFFFFFF;
    // Starts in GPU local RAM are not recorded; the escape and runaway checks accept local RAM
    // directly.
    if (InGpuRam(p))
        return;
    RecordGoPage(p);
}

// A program may start the GPU in local RAM and carry on in code it placed in
// main RAM: a jump made by code the GPU may run trusts its target's page.
// Only a target holding a written word counts (main RAM starts zeroed), so
// a jump into memory nothing was put in still ends up reported.
void CrashDetectNoteGPUJump(uint32_t from, uint32_t target)
{
    const uint32_t t = target & 0xFFFFFF, f = from & 0xFFFFFF;
    // Unsigned subtraction tests for the held window in one compare. With kNoJumpWindow, any
    // 24-bit target wraps to at least $01000000, so the fast path is skipped.
    if (t > 0xE3FFFF || t - gpu_jump_window < 0x10000)
        return;
    const uint32_t window = GoWindowOf(t);
    // A target inside a known window only becomes the held window, so later jumps near it take the
    // fast path.
    if (window != kNoJumpWindow) {
        gpu_jump_window = window;
        return;
    }
    if ((!InGpuRam(f) && GoWindowOf(f) == kNoJumpWindow) || CodeWordAt(t) == 0)
        return;
    RecordGoPage(t);
}

uint32_t CrashDetectGOPageCount(void) { return gpu_go_page_count; }

int CrashDetectInGOPage(uint32_t pc) { return GoWindowOf(pc) != kNoJumpWindow; }

// Inner is the low half; outer is the high half, where 0 means 65536. The result is 1 exactly when
// inner * outer exceeds $1000000, tested by division so the product never overflows. Inner 0 is
// never absurd: $1000 with outer 0 is absurd, while $1000 with outer $100 is exactly $1000000 and
// is not.
int CrashDetectBlitIsAbsurd(uint32_t b_count)
{
    const uint32_t inner = b_count & 0xFFFF;
    const uint32_t outer = (b_count >> 16) ? (b_count >> 16) : 0x10000;
    return inner != 0 && 0x1000000u / inner < outer;
}

int CrashDetectBlitNeverEnds(uint32_t b_count, uint32_t dst_flags, uint32_t dst_x)
{
    return BlitterNeverEnds(b_count, dst_flags, dst_x);
}

void CrashDetectNoteBlit(uint32_t b_count, uint32_t b_cmd, uint32_t a1_base, uint32_t dst_flags, uint32_t dst_x)
{
    crashDetectNoteBlitCalls++;
    crashDetectLastBlit = {b_count, b_cmd, a1_base, dst_flags, dst_x};
    if (!cd_initialized || !cd_mode)
        return;
    const bool neverEnds = BlitterNeverEnds(b_count, dst_flags, dst_x) != 0;
    if (!neverEnds && !CrashDetectBlitIsAbsurd(b_count))
        return;
    if (!MayReport(last_log_inframe_blit))
        return;
    // Processor state is read only after a report is allowed, so ordinary blits cost just the two
    // tests.
    const uint32_t gpc = GPUGetPC() & 0xFFFFFF, dpc = DSPGetPC() & 0xFFFFFF;
    const uint32_t mpc = m68k_get_reg(nullptr, 16) & 0xFFFFFF;
    const int grun = GPUIsRunning() ? 1 : 0, drun = DSPIsRunning() ? 1 : 0;
    if (neverEnds) {
        // frame_no counts finished ticks, so the field in progress is frame_no + 1.
        cx_log(RETRO_LOG_ERROR,
               "[CRASH-DETECT] inframe_hang frame=%u where=blitter b_count=$%08X never_ends=1%s dst_flags=$%08X "
               "dst_x=%u b_cmd=$%08X a1_base=$%08X gpu_pc=$%08X gpu_run=%d dsp_pc=$%08X dsp_run=%d m68k_pc=$%06X "
               "(phrase-mode blit below 8bpp: the inner counter never decrements; the emulated blitter stays hung "
               "until reset)\n",
               frame_no + 1, b_count, BlitterNeverEndsApprox(b_cmd) ? " approx=1" : "", dst_flags,
               dst_x & 0xFFFF, b_cmd, a1_base, gpc, grun, dpc, drun, mpc);
    } else {
        // Doubles hold the pixel count exactly, even at 65535 x 65536, which would overflow 32
        // bits.
        const double inner = b_count & 0xFFFF, outer = (b_count >> 16) ? (b_count >> 16) : 0x10000;
        cx_log(RETRO_LOG_ERROR,
               "[CRASH-DETECT] inframe_hang frame=%u where=blitter b_count=$%08X pixels=%.0f b_cmd=$%08X "
               "a1_base=$%08X gpu_pc=$%08X gpu_run=%d dsp_pc=$%08X dsp_run=%d m68k_pc=$%06X (blit runs "
               "synchronously; the frame may never complete)\n",
               frame_no + 1, b_count, inner * outer, b_cmd, a1_base, gpc, grun, dpc, drun, mpc);
    }
    CXExtEmit(CX_EVENT_WATCHDOG, (int32_t)(frame_no + 1), b_count, 0, 0, "inframe_hang");
}

int CrashDetectCDSeekWedgeFrame(uint32_t seekStarts, uint32_t seekDones, uint32_t fifoDrains,
                                uint32_t prevFifoDrains, int32_t processorRuns, uint8_t butchIntCtrl, uint8_t i2sCtrl)
{
    // A field counts only when the FIFO drain count stood still, a seek was ever started, and the
    // GPU or DSP runs. Then an unfinished seek (3 starts, 2 done) marks it. With all seeks done,
    // it is marked only when Butch interrupt bits 0-1 and I2S control bit 2 are all set.
    if (fifoDrains != prevFifoDrains || seekStarts == 0 || !processorRuns)
        return 0;
    if (seekStarts != seekDones)
        return 1;
    return (butchIntCtrl & 3) == 3 && (i2sCtrl & 4) ? 1 : 0;
}

uint32_t CrashDetectCDSeekWedgeFires(void) { return cd_seek_wedge_fires; }
uint32_t CrashDetectCDSeekWedgeStreak(void) { return cd_seek_wedge_frames; }

uint32_t CrashDetectPictureHash(const uint32_t *picture, uint32_t width, uint32_t height)
{
    // Returns 0 for a null picture or a zero width or height.
    if (!picture || !width || !height)
        return 0;
    const uint32_t n = width * height;
    // About 256 evenly spaced pixels are sampled; 320x240 = 76800 gives a step of 300. Below 512
    // pixels every pixel is hashed, and only the low 24 bits of each count.
    const uint32_t step = n < 512 ? 1 : n >> 8;
    uint32_t h = kHashSeed;
    for (uint32_t i = 0; i < n; i += step)
        h ^= (h << 6) + (h >> 2) + kHashSeed + (picture[i] & 0xFFFFFF);
    return h;
}

namespace {

// The format attribute lets the compiler check each call's format against its arguments.
void Report(uint32_t &last, enum retro_log_level level, const char *name, uint32_t a, uint32_t b, const char *fmt,
            ...) __attribute__((format(printf, 6, 7)));

void Report(uint32_t &last, enum retro_log_level level, const char *name, uint32_t a, uint32_t b, const char *fmt,
            ...)
{
    // The rate limit is checked before formatting; lines longer than 511 characters are cut.
    if (!MayReport(last))
        return;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    cx_log(level, "%s", line);
    CXExtEmit(CX_EVENT_WATCHDOG, (int32_t)frame_no, a, b, 0, name);
}

void CheckCDSeekWedge(uint32_t gpc, int grun, uint32_t dpc, int drun)
{
    uint32_t starts = 0, dones = 0, drains = 0;
    CDROMDiagGetSeekWedgeState(&starts, &dones, &drains);
    const uint8_t butch = CDROMDiagGetButchIntCtrl(), i2s = CDROMDiagGetI2SCtrl();
    // Any field that is not wedged ends the streak.
    if (!CrashDetectCDSeekWedgeFrame(starts, dones, drains, last_cd_fifo_drains, grun || drun, butch, i2s)) {
        cd_seek_wedge_frames = 0;
    } else if (++cd_seek_wedge_frames == kSeekWedgeFields) {
        cd_seek_wedge_fires++;
        if (MayReport(last_log_cd_seek_wedge)) {
            cx_log(RETRO_LOG_WARN,
                   "[CRASH-DETECT] cd_seek_wedge frame=%u seek_starts=%u seek_dones=%u fifo_drains=%u unchanged for "
                   "%u frames butch_int=$%02X i2s_ctrl=$%02X gpu_pc=$%08X gpu_run=%d dsp_pc=$%08X dsp_run=%d\n",
                   frame_no, starts, dones, drains, kSeekWedgeFields, butch, i2s, gpc, grun, dpc, drun);
            CXExtEmit(CX_EVENT_WATCHDOG, (int32_t)frame_no, starts, dones, 0, "cd_seek_wedge");
            CDTraceDump();
        }
    }
    // Stored on every call, so each field compares its drains with the field before.
    last_cd_fifo_drains = drains;
}

// A running processor whose instruction count stands still wedges after
// `threshold` fields.
void CheckProgress(int running, uint32_t count, uint32_t &lastCount, uint32_t &zeroFrames, uint32_t threshold,
                   uint32_t &lastLog, const char *name, uint32_t pc)
{
    // Reports once when the streak reaches threshold (180 fields for the GPU, 600 for the DSP);
    // the streak keeps counting without further reports until progress resets it.
    if (running && count == lastCount) {
        if (++zeroFrames == threshold)
            Report(lastLog, RETRO_LOG_WARN, name, pc, 0,
                   "[CRASH-DETECT] %s frame=%u pc=$%08X running but 0 opcodes for %u frames\n", name, frame_no, pc,
                   threshold);
    } else {
        zeroFrames = 0;
    }
    lastCount = count;
}

double Percent(double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

// Logs the processor state and hash and, when the hi-res shadow is active, its resolve hit rate
// both overall and since the last heartbeat.
void Heartbeat(uint32_t gpc, int grun, uint32_t dpc, int drun, uint32_t h)
{
    cx_log(RETRO_LOG_INFO, "[CRASH-DETECT] heartbeat frame=%u gpu_pc=$%08X gpu_run=%d dsp_pc=$%08X dsp_run=%d "
                           "fb_hash=$%08X\n",
           frame_no, gpc, grun, dpc, drun, h);
    if (shadowHiresActive) {
        const uint64_t H = shadowHiresResolveHits, V = shadowHiresResolveMissValue,
                       E = shadowHiresResolveMissEpoch, P = shadowHiresResolveMissNoPage;
        const double misses = (double)V + (double)E + (double)P;
        const double rate = Percent((double)H, (double)H + misses);
        char window[32] = "n/a (first window)";
        // The window rate needs a previous sample, and no counter may have gone down since it; a
        // counter that went down would make the differences wrap, so "n/a" is shown instead.
        if (hb_hires_seeded && H >= hb_prev_hires_hits && V >= hb_prev_hires_miss_value &&
            E >= hb_prev_hires_miss_epoch && P >= hb_prev_hires_miss_nopage) {
            const double dH = (double)(H - hb_prev_hires_hits);
            const double dM = (double)(V - hb_prev_hires_miss_value) + (double)(E - hb_prev_hires_miss_epoch) +
                              (double)(P - hb_prev_hires_miss_nopage);
            snprintf(window, sizeof window, "%.1f%%", Percent(dH, dH + dM));
        }
        cx_log(RETRO_LOG_INFO,
               "[CRASH-DETECT] hires_resolve frame=%u N=%dx hits=%.0f misses=%.0f (epoch=%.0f value=%.0f nopage=%.0f) "
               "rate=%.1f%% window_rate=%s\n",
               frame_no, (int)shadowHiresN, (double)H, misses, (double)E, (double)V, (double)P, rate, window);
        hb_prev_hires_hits = H;
        hb_prev_hires_miss_value = V;
        hb_prev_hires_miss_epoch = E;
        hb_prev_hires_miss_nopage = P;
        hb_hires_seeded = 1;
    }
    // Scheduled from the current frame, so a late heartbeat does not bring the next one forward.
    next_heartbeat_frame = frame_no + kHeartbeatFields;
}

}  // namespace

void CrashDetectFrameTick(const uint32_t *picture, uint32_t width, uint32_t height, uint32_t pitch)
{
    crashDetectTickCalls++;
    crashDetectLastPicture = picture;
    crashDetectLastWidth = width;
    crashDetectLastHeight = height;
    crashDetectLastPitch = pitch;
    if (!cd_initialized || !cd_mode)
        return;

    // The DSP pc is also kept unmasked, so the escape test sees bits above 24 as well.
    const uint32_t gpc = GPUGetPC() & 0xFFFFFF, dpcWhole = DSPGetPC(), dpc = dpcWhole & 0xFFFFFF;
    const int grun = GPUIsRunning() ? 1 : 0, drun = DSPIsRunning() ? 1 : 0;
    const uint32_t gcount = gpu_exec_opcode_count, dcount = dsp_exec_opcode_count;

    // Incremented before the checks, so the first field reports as frame 1.
    frame_no++;
    const uint32_t h = CrashDetectPictureHash(picture, width, height);

    if (grun) {
        // An escape is a pc above the cartridge and ROM range that is not in GPU local RAM.
        if (gpc > 0xE3FFFF && !InGpuRam(gpc))
            Report(last_log_gpu_escape, RETRO_LOG_ERROR, "gpu_pc_escape", gpc, 0,
                   "[CRASH-DETECT] gpu_pc_escape frame=%u pc=$%08X (valid: $0-$E3FFFF or $F03000-$F03FFF)\n",
                   frame_no, gpc);
        // A runaway is a pc in the main range outside every GO window; it is rate-limited apart
        // from escapes.
        if (gpc <= 0xE3FFFF && !CrashDetectInGOPage(gpc))
            Report(last_log_gpu_runaway, RETRO_LOG_ERROR, "gpu_runaway", gpc, 0,
                   "[CRASH-DETECT] gpu_runaway frame=%u pc=$%08X (not local RAM, not a GPU-GO page)\n", frame_no,
                   gpc);
    }
    if (drun && dpcWhole > 0xE3FFFF && !InDspRam(dpcWhole))
        Report(last_log_dsp_escape, RETRO_LOG_ERROR, "dsp_pc_escape", dpcWhole, 0,
               "[CRASH-DETECT] dsp_pc_escape frame=%u pc=$%08X (valid: $0-$E3FFFF or $F1B000-$F1CFFF)\n", frame_no,
               dpcWhole);

    CheckProgress(grun, gcount, last_gpu_opcount, gpu_zero_opcode_frames, kGpuWedgeFields, last_log_gpu_wedge,
                  "gpu_wedge", gpc);
    CheckProgress(drun, dcount, last_dsp_opcount, dsp_zero_opcode_frames, kDspWedgeFields, last_log_dsp_wedge,
                  "dsp_wedge", dpc);

    // A still picture while every running processor makes progress in its
    // own code is a legitimate still, not a stall.
    const bool gpuBusy = grun && gpu_zero_opcode_frames == 0 && (InGpuRam(gpc) || CrashDetectInGOPage(gpc));
    const bool dspBusy = drun && dsp_zero_opcode_frames == 0 && InDspRam(dpc);
    // Stall counting is off when no processor runs, or when each running one executes code and
    // sits in its own local RAM or, for the GPU, in a GO window.
    if ((!grun && !drun) || ((!grun || gpuBusy) && (!drun || dspBusy))) {
        fb_same_hash_frames = 0;
    } else if (!picture || h != fb_hash_prev) {
        fb_same_hash_frames = 0;
    } else if (++fb_same_hash_frames == kStallFields) {
        Report(last_log_fb_stall, RETRO_LOG_WARN, "video_stall", h, 0,
               "[CRASH-DETECT] video_stall frame=%u fb_hash=$%08X unchanged for %u frames gpu_pc=$%08X gpu_run=%d "
               "dsp_pc=$%08X dsp_run=%d\n",
               frame_no, h, kStallFields, gpc, grun, dpc, drun);
    }

    // The seek check runs only for CD content.
    if (bootConfig.cdContent)
        CheckCDSeekWedge(gpc, grun, dpc, drun);

    if (cd_mode == 2 && frame_no >= next_heartbeat_frame)
        Heartbeat(gpc, grun, dpc, drun, h);

    // Saved after the checks, for the next field's comparison.
    fb_hash_prev = h;
}
