// Texture dump: writes the tiles that blits and the Object Processor draw.
#pragma once

#include <stdint.h>

extern int32_t texDumpEnabled;

void TexDumpSetEnabled(int enabled);
void TexDumpSet16bppMode(int mode);  // 0 CRY, 1 RGB16, 2 both
void TexDumpSetBasePath(const char *path);
void TexDumpFrame(void);
// Called at each blit launch while dumping is on, before the blit runs.
void TexDumpLaunch(void);
void TexDumpShutdown(void);
