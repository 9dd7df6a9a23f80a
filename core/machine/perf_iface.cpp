// Performance counters: the core registers eight counters with the
// front-end's performance interface and brackets its hot loops with start
// and stop; the front-end owns the clock and the totals.
#include "machine/perf_iface.h"

#include "machine/log.h"

#include <string.h>

int32_t cxPerfActive = 0;
uint32_t cxPerfEnterCalls[CX_PERF_RECORDED_COUNTERS];
uint32_t cxPerfLeaveCalls[CX_PERF_RECORDED_COUNTERS];

// Counts the counters whose registered flag the front-end set; cxPerfActive is set when this is
// above zero.
static int32_t cxperf_registered = 0;
static struct retro_perf_callback cxperf_cb;
// The front-end keeps pointers to these records: they stay in place.
static struct retro_perf_counter cxperf_counters[CX_PERF_COUNTERS];
// Nesting depth per counter: the front-end counter starts when this goes from 0 to 1 and stops
// when it goes from 1 to 0.
static uint32_t cxperf_depth[CX_PERF_COUNTERS];
static const char *const cxperf_idents[CX_PERF_COUNTERS] = {
    "cx_m68k_slice", "cx_gpu_exec",    "cx_dsp_exec", "cx_gpu_sync",
    "cx_dsp_sync",   "cx_op_halfline", "cx_blitter",  "cx_dac_mix",
};

// The enter and leave tallies are not reset here, so they keep adding up across init and deinit.
static void Clear(void)
{
    cxPerfActive = 0;
    cxperf_registered = 0;
    memset(&cxperf_cb, 0, sizeof cxperf_cb);
    memset(cxperf_counters, 0, sizeof cxperf_counters);
    memset(cxperf_depth, 0, sizeof cxperf_depth);
}

void CXPerfInit(retro_environment_t environ)
{
    Clear();
    if (!environ)
        return;
    // A refused query zeroes the record so no partly filled pointers stay behind.
    if (!environ(RETRO_ENVIRONMENT_GET_PERF_INTERFACE, &cxperf_cb)) {
        memset(&cxperf_cb, 0, sizeof cxperf_cb);
        return;
    }
    // Every bracket needs start and stop, and setup needs register, so all three must be present.
    if (!cxperf_cb.perf_register || !cxperf_cb.perf_start || !cxperf_cb.perf_stop) {
        cx_log(RETRO_LOG_WARN, "[PERF] frontend offered an incomplete perf interface; profiling counters disabled\n");
        memset(&cxperf_cb, 0, sizeof cxperf_cb);
        return;
    }
    for (int i = 0; i < CX_PERF_COUNTERS; i++) {
        cxperf_counters[i].ident = cxperf_idents[i];
        cxperf_cb.perf_register(&cxperf_counters[i]);
        // perf_register reports acceptance through the counter's own registered flag.
        if (cxperf_counters[i].registered)
            cxperf_registered++;
    }
    if (cxperf_registered > 0) {
        cxPerfActive = 1;
        cx_log(RETRO_LOG_INFO, "[PERF] performance counters active (%d of %d registered)\n", cxperf_registered,
               CX_PERF_COUNTERS);
    } else {
        cx_log(RETRO_LOG_WARN, "[PERF] frontend accepted no performance counters; profiling disabled\n");
        memset(&cxperf_cb, 0, sizeof cxperf_cb);
    }
}

void CXPerfDeinit(void)
{
    if (cxPerfActive && cxperf_cb.perf_log)
        cxperf_cb.perf_log();
    Clear();
}

void CXPerfEnter(uint32_t counter)
{
    if (counter >= CX_PERF_COUNTERS)
        return;
    cxPerfEnterCalls[counter]++;
    // Depth rises even for a refused counter, so leak counting still works. Example: enter, enter,
    // leave, leave starts the front-end counter on the first enter and stops it on the last leave.
    if (cxperf_depth[counter]++ == 0 && cxperf_counters[counter].registered && cxperf_cb.perf_start)
        cxperf_cb.perf_start(&cxperf_counters[counter]);
}

void CXPerfLeave(uint32_t counter)
{
    // An unmatched leave is not tallied either.
    if (counter >= CX_PERF_COUNTERS || cxperf_depth[counter] == 0)
        return;
    cxPerfLeaveCalls[counter]++;
    if (--cxperf_depth[counter] == 0 && cxperf_counters[counter].registered && cxperf_cb.perf_stop)
        cxperf_cb.perf_stop(&cxperf_counters[counter]);
}

uint32_t CXPerfRegisteredCount(void) { return (uint32_t)cxperf_registered; }

uint32_t CXPerfLeakedSlots(void)
{
    uint32_t leaked = 0;
    // A counter entered twice and left once counts once here.
    for (uint32_t d : cxperf_depth)
        leaked += d != 0;
    return leaked;
}
