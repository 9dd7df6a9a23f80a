// The controller's event ring for diagnosing stuck CD boots, and the
// counters the crash watchdog reads.
#include "cd/cdrom_internal.h"

#include "machine/log.h"

#include <stdlib.h>
#include <string.h>

// cdTraceHead counts every push and is taken modulo CD_TRACE_SIZE, while cdTraceCount stops at the
// ring size.
CDTraceEntry cdTrace[CD_TRACE_SIZE];
uint32_t cdTraceHead = 0, cdTraceCount = 0;
bool cdTraceEnabled = false;
// Each environment variable is read once, on first need, and the answer is cached.
bool cdTraceEnvChecked = false, cdTraceEnvWants = false, cdTraceLiveChecked = false, cdTraceLiveWants = false;
// -1 matches neither 0 nor 1, so the first CDTraceI2SControl call always records.
int32_t cdTraceLastI2SEnable = -1;

// diag_butchExecCalls is the tick stamped on each trace entry and printed with it.
uint32_t diag_butchExecCalls = 0, diag_butchGlobalDisabled = 0, diag_seekCommands = 0, diag_fifoIRQsFired = 0,
         diag_dsaIRQsFired = 0, diag_fifoReads = 0, cdSeekStartCount = 0, cdSeekDoneCount = 0,
         cdFifoDrainCount = 0;
int32_t diag_firstSeekBlock = -1;

static const char *const kKindNames[] = {
    "DSA_TX", "DSA_RX", "SEEK_START", "SEEK_DONE", "FIFO_FILL", "FIFO_DRAIN", "STOP", "HLE_READ", "I2S_CTRL",
};

// Kinds beyond the name table print as "?".
static const char *cdTraceKindName(uint16_t kind)
{
    return kind < sizeof kKindNames / sizeof kKindNames[0] ? kKindNames[kind] : "?";
}

// True for values such as "1" or "10"; an unset variable or any other value gives false.
static bool EnvStartsWithOne(const char *name)
{
    const char *v = getenv(name);
    return v && v[0] == '1';
}

// The enable flag and the cached environment answers survive a reset.
void CDTraceReset(void)
{
    memset(cdTrace, 0, sizeof cdTrace);
    cdTraceHead = cdTraceCount = 0;
    cdTraceLastI2SEnable = -1;
    diag_butchExecCalls = diag_butchGlobalDisabled = diag_seekCommands = 0;
    diag_fifoIRQsFired = diag_dsaIRQsFired = diag_fifoReads = 0;
    cdSeekStartCount = cdSeekDoneCount = cdFifoDrainCount = 0;
    diag_firstSeekBlock = -1;
}

void CDTraceSetEnabled(int flag)
{
    if (!cdTraceEnvChecked) {
        cdTraceEnvWants = EnvStartsWithOne("CX_CD_TRACE");
        cdTraceEnvChecked = true;
    }
    // The environment can force tracing on; a flag of 0 turns it off only when CX_CD_TRACE does
    // not start with '1'.
    cdTraceEnabled = flag != 0 || cdTraceEnvWants;
}

void CDTracePush(uint16_t kind, uint16_t value, uint32_t block)
{
    if (!cdTraceEnabled)
        return;
    // Once the ring is full, each push overwrites the oldest entry.
    cdTrace[cdTraceHead % CD_TRACE_SIZE] = {diag_butchExecCalls, kind, value, block};
    cdTraceHead++;
    if (cdTraceCount < CD_TRACE_SIZE)
        cdTraceCount++;
    // The live-log variable is first read on the first push made while tracing is on.
    if (!cdTraceLiveChecked) {
        cdTraceLiveWants = EnvStartsWithOne("CX_CD_TRACE_LIVE");
        cdTraceLiveChecked = true;
    }
    if (cdTraceLiveWants)
        cx_log(RETRO_LOG_INFO, "[CD-TRACE-LIVE] tick=%u kind=%-10s value=$%04X block=%u\n", diag_butchExecCalls,
               cdTraceKindName(kind), value, block);
}

void CDTraceHLERead(uint32_t block, uint16_t value) { CDTracePush(CD_TRACE_HLE_READ, value, block); }

// Traces a change of I2CNTRL bit 2 (sector data to the FIFO).
void CDTraceI2SControl(void)
{
    const int32_t enable = (cdRam[0x13] & I2S_FIFO_BIT) ? 1 : 0;
    if (enable == cdTraceLastI2SEnable)
        return;
    cdTraceLastI2SEnable = enable;
    // The value packs cdRam[0x12] in the high byte over cdRam[0x13].
    CDTracePush(CD_TRACE_I2S_CTRL, (uint16_t)((cdRam[0x12] << 8) | cdRam[0x13]), block);
}

void CDTraceDump(void)
{
    if (cdTraceCount == 0) {
        cx_log(RETRO_LOG_INFO, "[CD-TRACE] ring empty (trace was off, or no events recorded yet)\n");
        return;
    }
    const uint32_t count = cdTraceCount > CD_TRACE_SIZE ? CD_TRACE_SIZE : cdTraceCount;
    cx_log(RETRO_LOG_INFO, "[CD-TRACE] dumping %u entries (ring capacity %u)\n", count, (uint32_t)CD_TRACE_SIZE);
    // Start at the oldest surviving entry: with a ring size of 256, head 300 and count 256, the
    // dump runs from slot 44 to 255 and then from 0 to 43.
    const uint32_t first = cdTraceHead - count;
    for (uint32_t i = 0; i < count; i++) {
        const CDTraceEntry &e = cdTrace[(first + i) % CD_TRACE_SIZE];
        cx_log(RETRO_LOG_INFO, "[CD-TRACE] #%u tick=%u kind=%-10s value=$%04X block=%u\n", i, e.tick,
               cdTraceKindName(e.kind), e.value, e.block);
    }
}

// ---------------------------------------------------------------------------
// Diagnostics

void CDROMDiagGetCounters(uint32_t *ticks, uint32_t *fifoIRQs, uint32_t *dsaIRQs, uint32_t *fifoReads,
                          uint32_t *seeks, uint32_t *globalDisabled, uint32_t *unused)
{
    // Null pointers are skipped, so callers ask only for the counters they need; the last output
    // always reads 0.
    if (ticks)
        *ticks = diag_butchExecCalls;
    if (fifoIRQs)
        *fifoIRQs = diag_fifoIRQsFired;
    if (dsaIRQs)
        *dsaIRQs = diag_dsaIRQsFired;
    if (fifoReads)
        *fifoReads = diag_fifoReads;
    if (seeks)
        *seeks = diag_seekCommands;
    if (globalDisabled)
        *globalDisabled = diag_butchGlobalDisabled;
    if (unused)
        *unused = 0;
}

void CDROMDiagGetSeekWedgeState(uint32_t *starts, uint32_t *dones, uint32_t *drains)
{
    if (starts)
        *starts = cdSeekStartCount;
    if (dones)
        *dones = cdSeekDoneCount;
    if (drains)
        *drains = cdFifoDrainCount;
}

// Raw register bytes: interrupt control at $DFFF03 and I2S control at $DFFF13.
uint8_t CDROMDiagGetButchIntCtrl(void) { return cdRam[0x03]; }
uint8_t CDROMDiagGetI2SCtrl(void) { return cdRam[0x13]; }
int32_t CDROMDiagGetFirstSeekBlock(void) { return diag_firstSeekBlock; }

// One log line with the counters and the current play, FIFO-ready and I2S-to-FIFO flags.
void CDROMDiagSummary(void)
{
    cx_log(RETRO_LOG_INFO,
           "[CD-DIAG] butchExec=%u globalDisabled=%u seeks=%u fifoIRQs=%u dsaIRQs=%u fifoReads=%u cdPlaying=%d "
           "fifoReady=%d i2sEn=%d\n",
           diag_butchExecCalls, diag_butchGlobalDisabled, diag_seekCommands, diag_fifoIRQsFired, diag_dsaIRQsFired,
           diag_fifoReads, cdPlaying ? 1 : 0, fifoDataReady ? 1 : 0, (cdRam[0x13] & I2S_FIFO_BIT) ? 1 : 0);
}
