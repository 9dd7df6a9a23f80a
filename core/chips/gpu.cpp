// Stand-in: the GPU does not execute yet; these bodies hold its interface.
#include "chips/gpu.h"

#include "chips/tom.h"
#include "jaguar.h"

#include <string.h>

uint32_t gpu_pc = 0xF03000;
uint32_t gpu_exec_opcode_count = 0;
int32_t gpuSliceBudget = 0;
int32_t gpuSliceSpent = 0;
int32_t gpu_in_exec = 0;
uint32_t gpuSyncToM68KCalls = 0;

static uint32_t gpuControl = 0x2800;

static inline bool InGpuRam(uint32_t p) { return p >= 0xF03000 && p <= 0xF03FFF; }

void GPUInit(void) { GPUReset(); }

void GPUReset(void)
{
    gpu_pc = 0xF03000;
    gpuControl = 0x2800;
    gpuSliceBudget = 0;
    gpuSliceSpent = 0;
    gpu_in_exec = 0;
}

void GPUDone(void) {}

void GPUBeginSlice(int32_t budget)
{
    gpuSliceBudget = budget;
    gpuSliceSpent = 0;
}

uint32_t GPUSliceRemaining(void)
{
    int32_t left = gpuSliceBudget - gpuSliceSpent;
    return left > 0 ? (uint32_t)left : 0;
}

void GPUExec(int32_t cycles) {}

void GPUSyncToM68K(void) { gpuSyncToM68KCalls++; }  // placeholder: only counts

uint32_t GPUReadLong(uint32_t address, uint32_t who)
{
    uint32_t p = address & 0xFFFFFF;
    if (InGpuRam(p) && InGpuRam(p + 3)) {
        const uint8_t *m = tomRam8 + (p & 0x3FFF);
        return ((uint32_t)m[0] << 24) | ((uint32_t)m[1] << 16) | ((uint32_t)m[2] << 8) | m[3];
    }
    return JaguarReadLong(address, who);
}

void GPUWriteLong(uint32_t address, uint32_t value, uint32_t who)
{
    uint32_t p = address & 0xFFFFFF;
    if (InGpuRam(p) && InGpuRam(p + 3)) {
        uint8_t *m = tomRam8 + (p & 0x3FFF);
        m[0] = value >> 24;
        m[1] = value >> 16;
        m[2] = value >> 8;
        m[3] = value;
        return;
    }
    JaguarWriteLong(address, value, who);
}

void GPUSetIRQLine(int line, int state) {}
int GPUCanCaptureIRQ(void) { return (gpuControl & 1) && !(gpuControl & 8); }
int GPUIsRunning(void) { return gpuControl & 1; }
uint32_t GPUGetPC(void) { return gpu_pc; }
void GPUCPUINTCallback(void) { TOMSetPendingGPUInt(); }
void GPUClockScaleReset(void) {}
void GPUPipeTimingReset(void) {}

uint32_t GPUStateSave(uint8_t *buffer)
{
    memset(buffer, 0, GPU_STATE_SIZE);
    return GPU_STATE_SIZE;
}

uint32_t GPUStateLoad(const uint8_t *buffer) { return GPU_STATE_SIZE; }

uint32_t gpu_bus_stall = 0;

void GPUChargeBusStall(uint32_t cycles) { gpu_bus_stall += cycles; }
