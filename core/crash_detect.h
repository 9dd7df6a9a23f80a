// Crash watchdog: watches the running title for the usual ways it dies and
// reports each finding once; also records where the GPU was started.
#pragma once

#include <stdint.h>

// Placeholder recorders, read by tests.
extern uint32_t crashDetectGPUGoCalls;
extern uint32_t crashDetectLastGPUGo;
extern uint32_t crashDetectInitCalls;
extern uint32_t crashDetectResetCalls;
extern uint32_t crashDetectTickCalls;
extern const uint32_t *crashDetectLastPicture;
extern uint32_t crashDetectLastWidth, crashDetectLastHeight, crashDetectLastPitch;
// Blit launches reported, and the last report.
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

void CrashDetectInit(void);
void CrashDetectReset(void);
// Called whenever the GPU is started or its PC is written.
void CrashDetectNoteGPUGo(uint32_t pc);
// Called at every blit launch, before the blit runs.
void CrashDetectNoteBlit(uint32_t b_count, uint32_t b_cmd, uint32_t a1_base, uint32_t dst_flags, uint32_t dst_x);
// Once per field with the picture just produced (NULL when none was rendered).
void CrashDetectFrameTick(const uint32_t *picture, uint32_t width, uint32_t height, uint32_t pitch);
