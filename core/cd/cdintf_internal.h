// Shared between the disc-image files: the readers fill `disc`, the sector
// read and the queries use it.
#pragma once

#include "cd/cdintf.h"

#include <stdint.h>

// Silence flag of the last read.
extern uint8_t lastReadVirtualPregap;
extern uint32_t lastVirtualPregapLBA;

// Index of the track holding lba (searching down from the highest entry),
// -1 when none.
int CDIntfFindTrack(uint32_t lba);
// Zero-fills the sector and flags it as silence at lba.
void CDIntfReadSilence(uint32_t lba, uint8_t *buf);
// Swaps every 16-bit word of len bytes from src into dst (may be the same).
void CDIntfSwapWords(const uint8_t *src, uint8_t *dst, uint64_t len);
// Reads up to len bytes at offset; the byte count (0 on a failed seek).
int64_t CDIntfReadAt(RFILE *f, int64_t offset, uint8_t *buf, int64_t len);
// The size of a file stream, -1 when unknown.
int64_t CDIntfStreamSize(RFILE *f);

// Session ranges and lead-outs from the tracks.
void CDIntfFinalizeSessions(void);

// CUE sheets.
int ParseCueSheet(const char *path);
int CDIntfReadBlockCue(const CDIntfTrack &t, uint32_t lba, uint8_t *buf);
void CDIntfCloseCue(void);

// DiscJuggler CDI images.
int ParseCDI(const char *path);
int CDIntfReadBlockCDI(const CDIntfTrack &t, uint32_t lba, uint8_t *buf);
int CDIntfCDIOpen(void);
void CDIntfCloseCDI(void);

// CHD images.
int ParseCHD(const char *path);
int CDIntfReadBlockCHD(uint32_t lba, uint8_t *buf);
int CDIntfCHDOpen(void);
void CDIntfCloseCHD(void);
