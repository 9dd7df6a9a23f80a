// Runtime watchdog: notices a wedged machine and records where the GPU was
// started.
#pragma once

#include <stdint.h>

// Placeholder recorder until the watchdog is built: GPU starts and PC writes.
extern uint32_t crashDetectGPUGoCalls;
extern uint32_t crashDetectLastGPUGo;

// Called whenever the GPU is started or its PC is written.
void CrashDetectNoteGPUGo(uint32_t pc);
