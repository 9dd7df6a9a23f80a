// Crash watchdog: watches the running title for the usual ways it dies
// (runaway or wedged processors, a frozen picture, hung blits, a stuck disc
// seek) and reports each finding once, as a log line and a front-end event.
// It only observes: emulation never changes because of it.
#pragma once

#include <stdint.h>

// Call counts and last arguments, for tests.
extern uint32_t crashDetectGPUGoCalls;
extern uint32_t crashDetectLastGPUGo;
extern uint32_t crashDetectInitCalls;
extern uint32_t crashDetectResetCalls;
extern uint32_t crashDetectTickCalls;
extern const uint32_t *crashDetectLastPicture;
extern uint32_t crashDetectLastWidth, crashDetectLastHeight, crashDetectLastPitch;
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

#define CRASH_DETECT_MAX_GO_PAGES 32

// retro_init: everything cleared and the watchdog marked initialised.
void CrashDetectInit(void);
// Content load and reset: the same, keeping the initialised mark and mode.
void CrashDetectReset(void);
// 0 off, 1 on, 2 on with heartbeat; 3 and above count as 1.
void CrashDetectSetMode(uint32_t mode);
uint32_t CrashDetectMode(void);
// Called whenever the GPU is started or its PC is written.
void CrashDetectNoteGPUGo(uint32_t pc);
// Called when the GPU takes a JUMP whose target lies outside its local RAM,
// with the JUMP's own address: a jump made by code the GPU may run (local
// RAM or a GO page) to written memory trusts the target's page as a GO page.
void CrashDetectNoteGPUJump(uint32_t from, uint32_t target);
// Called at every blit launch, before the blit runs.
void CrashDetectNoteBlit(uint32_t b_count, uint32_t b_cmd, uint32_t a1_base, uint32_t dst_flags, uint32_t dst_x);
// Once per field with the picture just produced (NULL when none was
// rendered); read as width x height consecutive pixels.
void CrashDetectFrameTick(const uint32_t *picture, uint32_t width, uint32_t height, uint32_t pitch);

// Pure parts of the checks and counters, for inspection.
int CrashDetectBlitIsAbsurd(uint32_t b_count);
int CrashDetectBlitNeverEnds(uint32_t b_count, uint32_t dst_flags, uint32_t dst_x);
int CrashDetectCDSeekWedgeFrame(uint32_t seekStarts, uint32_t seekDones, uint32_t fifoDrains,
                                uint32_t prevFifoDrains, int32_t processorRuns, uint8_t butchIntCtrl,
                                uint8_t i2sCtrl);
uint32_t CrashDetectCDSeekWedgeFires(void);
uint32_t CrashDetectCDSeekWedgeStreak(void);
// The picture hash of one field (0 for no picture).
uint32_t CrashDetectPictureHash(const uint32_t *picture, uint32_t width, uint32_t height);
uint32_t CrashDetectGOPageCount(void);
// 1 when pc lies in the 64 KB window of a recorded GO page.
int CrashDetectInGOPage(uint32_t pc);
