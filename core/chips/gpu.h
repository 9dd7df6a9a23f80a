// GPU: TOM's RISC processor with its 4 KB local RAM at $F03000-$F03FFF.
#pragma once

#include <stdint.h>

#define GPU_STATE_SIZE 4416

extern uint32_t gpu_pc;
extern uint32_t gpu_exec_opcode_count;
extern int32_t gpuSliceBudget;
extern int32_t gpuSliceSpent;
extern int32_t gpu_in_exec;

// Placeholder recorder: how often the 68000 bus asked for a catch-up.
extern uint32_t gpuSyncToM68KCalls;

void GPUInit(void);
void GPUReset(void);
void GPUDone(void);
void GPUBeginSlice(int32_t budget);
uint32_t GPUSliceRemaining(void);
void GPUExec(int32_t cycles);
void GPUSyncToM68K(void);
uint32_t GPUReadLong(uint32_t address, uint32_t who);
void GPUWriteLong(uint32_t address, uint32_t value, uint32_t who);
void GPUSetIRQLine(int line, int state);
int GPUCanCaptureIRQ(void);
int GPUIsRunning(void);
uint32_t GPUGetPC(void);
void GPUCPUINTCallback(void);
void GPUClockScaleReset(void);
void GPUPipeTimingReset(void);
uint32_t GPUStateSave(uint8_t *buffer);
uint32_t GPUStateLoad(const uint8_t *buffer);

// Cycles the GPU spent waiting for the external bus.
extern uint32_t gpu_bus_stall;
// Adds cycles of bus stall to the GPU (a GPU access to a busy blitter pays the
// blitter's remaining busy time this way).
void GPUChargeBusStall(uint32_t cycles);
