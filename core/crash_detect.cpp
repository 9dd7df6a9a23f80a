// Stand-in: nothing is watched until the watchdog is emulated; the calls are
// recorded.
#include "crash_detect.h"

// These counters only go up. Neither Init nor Reset clears them.
uint32_t crashDetectGPUGoCalls = 0;
uint32_t crashDetectLastGPUGo = 0;
uint32_t crashDetectInitCalls = 0;
uint32_t crashDetectResetCalls = 0;
uint32_t crashDetectTickCalls = 0;
// Only the pointer is stored, not the pixels, so it may point at a buffer that has since been
// reused.
const uint32_t *crashDetectLastPicture = nullptr;
uint32_t crashDetectLastWidth = 0, crashDetectLastHeight = 0, crashDetectLastPitch = 0;
uint32_t crashDetectNoteBlitCalls = 0;
CrashDetectBlitNote crashDetectLastBlit;

void CrashDetectInit(void) { crashDetectInitCalls++; }
// Only counts the call. The last recorded GPU PC, blit and picture are kept.
void CrashDetectReset(void) { crashDetectResetCalls++; }

void CrashDetectNoteGPUGo(uint32_t pc)
{
    crashDetectGPUGoCalls++;
    crashDetectLastGPUGo = pc;
}

void CrashDetectNoteBlit(uint32_t b_count, uint32_t b_cmd, uint32_t a1_base, uint32_t dst_flags, uint32_t dst_x)
{
    crashDetectNoteBlitCalls++;  // placeholder: records only
    // The aggregate fills the fields in declaration order, so the argument order must match the
    // struct.
    crashDetectLastBlit = {b_count, b_cmd, a1_base, dst_flags, dst_x};
}

void CrashDetectFrameTick(const uint32_t *picture, uint32_t width, uint32_t height, uint32_t pitch)
{
    crashDetectTickCalls++;  // placeholder: records only
    // Records the arguments as passed, including a NULL picture for a field that was not rendered.
    crashDetectLastPicture = picture;
    crashDetectLastWidth = width;
    crashDetectLastHeight = height;
    crashDetectLastPitch = pitch;
}
