// Crash watchdog: watches a running title for the usual ways it dies under
// emulation and reports each finding once.
#pragma once

#include <stdint.h>

// Placeholder recorders: blit launches reported, and the last report.
struct CrashDetectBlitNote
{
    uint32_t b_count;
    uint32_t b_cmd;
    uint32_t a1_base;
    uint32_t dst_flags;
    uint32_t dst_x;
};
extern uint32_t crashDetectNoteBlitCalls;
extern CrashDetectBlitNote crashDetectLastBlit;

// Called at every blit launch, before the blit runs.
void CrashDetectNoteBlit(uint32_t b_count, uint32_t b_cmd, uint32_t a1_base, uint32_t dst_flags, uint32_t dst_x);
