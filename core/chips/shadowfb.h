// Shadow frame buffer (true colour) and the higher-internal-resolution renderer.
#pragma once

#include <stdint.h>

extern int32_t shadowHiresN;       // internal resolution factor: 1 off, 2 on
extern int32_t shadowHiresActive;  // the high-resolution renderer is on
extern uint64_t shadowHiresResolveHits;
extern uint64_t shadowHiresResolveMissValue;
extern uint64_t shadowHiresResolveMissEpoch;
extern uint64_t shadowHiresResolveMissNoPage;

void ShadowFBSetEnabled(int enabled);
void ShadowFBSetPrecision(int precise);
void ShadowFBInvalidate(void);
void ShadowFBShutdown(void);
void ShadowHiresSetN(int n);
void ShadowHiresShutdown(void);
void ShadowHiresInvalidate(void);
void ShadowHiresFrameTick(void);
uint32_t ShadowHiresGetEpoch(void);
void ShadowHiresSetEpoch(uint32_t epoch);
