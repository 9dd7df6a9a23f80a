// Stand-in: nothing is watched until the watchdog is emulated; the calls are
// recorded.
#include "crash_detect.h"

uint32_t crashDetectGPUGoCalls = 0;
uint32_t crashDetectLastGPUGo = 0;
uint32_t crashDetectInitCalls = 0;
uint32_t crashDetectResetCalls = 0;
uint32_t crashDetectTickCalls = 0;
const uint32_t *crashDetectLastPicture = nullptr;
uint32_t crashDetectLastWidth = 0, crashDetectLastHeight = 0, crashDetectLastPitch = 0;

void CrashDetectInit(void) { crashDetectInitCalls++; }
void CrashDetectReset(void) { crashDetectResetCalls++; }

void CrashDetectNoteGPUGo(uint32_t pc)
{
    crashDetectGPUGoCalls++;
    crashDetectLastGPUGo = pc;
}

void CrashDetectFrameTick(const uint32_t *picture, uint32_t width, uint32_t height, uint32_t pitch)
{
    crashDetectTickCalls++;  // placeholder: records only
    crashDetectLastPicture = picture;
    crashDetectLastWidth = width;
    crashDetectLastHeight = height;
    crashDetectLastPitch = pitch;
}
