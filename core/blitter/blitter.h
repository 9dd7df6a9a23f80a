// Blitter: register file, blit engines, bus timing and the blit memo.
#pragma once

#include <stdint.h>

#define BLITTER_STATE_SIZE 463
#define BLITTER_HUNG_STATE_SIZE 7

extern int32_t blitMemoMode;       // non-zero while the blit memo is on
extern int32_t blitMemoRecording;  // non-zero while a blit's reads are recorded

// Placeholder recorders of the memo hooks, read by tests.
struct BlitMemoCall
{
    uint32_t address;
    uint32_t size;
    uint32_t value;
};
extern uint32_t blitMemoWriteHookCalls;
extern BlitMemoCall blitMemoLastWrite;
extern uint32_t blitMemoNoteReadCalls;
extern BlitMemoCall blitMemoLastRead;

void BlitterInit(void);
void BlitterReset(void);
void BlitterDone(void);

void BlitMemoSetMode(int mode);
void BlitMemoNotifyEngine(int accurate);
void BlitMemoWriteHook(uint32_t address, uint32_t size, uint32_t value);
void BlitMemoNoteRead(uint32_t address, uint32_t size);
void BlitMemoFrame(void);
void BlitMemoFlush(void);
void BlitMemoShutdown(void);

void BlitterTimingTick(uint32_t clocks);
uint32_t BlitterTimingGetBusy(void);
void BlitterTimingSetBusy(uint32_t busy);

int BlitterNeverEnds(uint32_t b_count, uint32_t dst_flags, uint32_t dst_x);
int BlitterNeverEndsApprox(uint32_t b_cmd);

uint32_t BlitterStateSave(uint8_t *buffer);
uint32_t BlitterStateLoad(const uint8_t *buffer);
uint32_t BlitterHungStateSize(void);
uint32_t BlitterHungStateSave(uint8_t *buffer);
uint32_t BlitterHungStateLoad(const uint8_t *buffer);
void BlitterHungStateReset(void);
