// Stand-in: no blit runs and the memo keeps no tables until the blitter is
// emulated; the timing counter and the hung-state block already behave.
#include "blitter/blitter.h"

#include "log.h"

#include <string.h>

int32_t blitMemoMode = 0;
int32_t blitMemoRecording = 0;
uint32_t blitMemoWriteHookCalls = 0;
BlitMemoCall blitMemoLastWrite;
uint32_t blitMemoNoteReadCalls = 0;
BlitMemoCall blitMemoLastRead;

static uint32_t blitterBusy = 0;
static uint8_t blitterHung = 0;
static uint16_t blitterHungValue = 0;

void BlitterInit(void) { BlitterReset(); }
void BlitterReset(void) {}
void BlitterDone(void) {}

void BlitMemoSetMode(int mode)
{
    blitMemoMode = mode == 1 || mode == 2 ? mode : 0;
    blitMemoRecording = 0;
    if (blitMemoMode)
        cx_log(RETRO_LOG_INFO, "[BLITMEMO] mode=%s\n", blitMemoMode == 2 ? "verify" : "enabled");
}

void BlitMemoNotifyEngine(int accurate) {}

void BlitMemoWriteHook(uint32_t address, uint32_t size, uint32_t value)
{
    blitMemoWriteHookCalls++;  // placeholder: records only
    blitMemoLastWrite = {address, size, value};
}

void BlitMemoNoteRead(uint32_t address, uint32_t size)
{
    blitMemoNoteReadCalls++;  // placeholder: records only
    blitMemoLastRead = {address, size, 0};
}

void BlitMemoFrame(void) {}
void BlitMemoFlush(void) {}

void BlitMemoShutdown(void)
{
    blitMemoMode = 0;
    blitMemoRecording = 0;
}

void BlitterTimingTick(uint32_t clocks)
{
    blitterBusy = clocks >= blitterBusy ? 0 : blitterBusy - clocks;
}

uint32_t BlitterTimingGetBusy(void) { return blitterBusy; }
void BlitterTimingSetBusy(uint32_t busy) { blitterBusy = busy; }

int BlitterNeverEnds(uint32_t b_count, uint32_t dst_flags, uint32_t dst_x)
{
    uint32_t depth = (dst_flags >> 3) & 7;
    uint32_t inner = b_count & 0xFFFF;
    if (depth > 2 || (dst_flags & 0x30000) != 0 || inner == 0)
        return 0;
    return inner >= 2 || (dst_x & 1) == 0;
}

int BlitterNeverEndsApprox(uint32_t b_cmd) { return 0; }

uint32_t BlitterStateSave(uint8_t *buffer)
{
    memset(buffer, 0, BLITTER_STATE_SIZE);
    return BLITTER_STATE_SIZE;
}

uint32_t BlitterStateLoad(const uint8_t *buffer) { return BLITTER_STATE_SIZE; }

uint32_t BlitterHungStateSize(void) { return BLITTER_HUNG_STATE_SIZE; }

uint32_t BlitterHungStateSave(uint8_t *buffer)
{
    memcpy(buffer, "BLH1", 4);
    buffer[4] = blitterHung;
    buffer[5] = blitterHungValue & 0xFF;
    buffer[6] = blitterHungValue >> 8;
    return BLITTER_HUNG_STATE_SIZE;
}

uint32_t BlitterHungStateLoad(const uint8_t *buffer)
{
    if (memcmp(buffer, "BLH1", 4) != 0) {
        BlitterHungStateReset();
        return 4;
    }
    blitterHung = buffer[4] != 0;
    blitterHungValue = blitterHung ? (uint16_t)(buffer[5] | (buffer[6] << 8)) : 0;
    return BLITTER_HUNG_STATE_SIZE;
}

void BlitterHungStateReset(void)
{
    blitterHung = 0;
    blitterHungValue = 0;
}
