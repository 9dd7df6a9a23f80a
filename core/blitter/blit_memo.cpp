// Stand-in: the memo keeps no tables and never handles a launch until blit
// memoisation is emulated; its hooks only count their calls.
#include "blitter/blitter.h"

#include "log.h"

int32_t blitMemoMode = 0;
int32_t blitMemoRecording = 0;
uint32_t blitMemoWriteHookCalls = 0;
BlitMemoCall blitMemoLastWrite;
uint32_t blitMemoNoteReadCalls = 0;
BlitMemoCall blitMemoLastRead;
uint32_t blitMemoReplayCalls = 0;

void BlitMemoSetMode(int mode)
{
    blitMemoMode = mode == 1 || mode == 2 ? mode : 0;
    blitMemoRecording = 0;
    if (blitMemoMode)
        cx_log(RETRO_LOG_INFO, "[BLITMEMO] mode=%s\n", blitMemoMode == 2 ? "verify" : "enabled");
}

void BlitMemoNotifyEngine(int accurate) {}

int BlitMemoLaunch(void) { return 0; }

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

void BlitMemoNoteShadow(int kind, uint32_t address, uint16_t cry, uint16_t fraction, const uint32_t *samples) {}

void BlitMemoFrame(void) {}
void BlitMemoFlush(void) {}
void BlitMemoReplaySkipRun(void) { blitMemoReplayCalls++; }  // placeholder: nothing is queued

void BlitMemoShutdown(void)
{
    blitMemoMode = 0;
    blitMemoRecording = 0;
}
