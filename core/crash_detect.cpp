// Stand-in: the watchdog checks nothing until it is emulated; blit launches
// are only counted.
#include "crash_detect.h"

uint32_t crashDetectNoteBlitCalls = 0;
CrashDetectBlitNote crashDetectLastBlit;

void CrashDetectNoteBlit(uint32_t b_count, uint32_t b_cmd, uint32_t a1_base, uint32_t dst_flags, uint32_t dst_x)
{
    crashDetectNoteBlitCalls++;  // placeholder: records only
    crashDetectLastBlit = {b_count, b_cmd, a1_base, dst_flags, dst_x};
}
