// Stand-in: only records the GPU starts it is told about.
#include "crash_detect.h"

uint32_t crashDetectGPUGoCalls = 0;
uint32_t crashDetectLastGPUGo = 0;

void CrashDetectNoteGPUGo(uint32_t pc)
{
    crashDetectGPUGoCalls++;
    crashDetectLastGPUGo = pc;
}
