// Object Processor: walks TOM's object list in main RAM once per displayed
// line, draws bitmap objects into the line buffer, hands GPU objects to the
// GPU and raises the object interrupt at a stop object.
#pragma once

#include "debug/cxdebug.h"  // cx_debug_op_obj, the snapshot record

#include <stddef.h>
#include <stdint.h>

#define OP_MAX_PHRASES 30000     // objects handled per walk before it is cut off
#define OP_GPU_OBJECT_TRIES 250  // GPU slices of 16 cycles waiting for OBF
#define OP_DBG_RECORDS 1024

extern uint32_t op_pointer;      // address of the next phrase to read
extern uint8_t op_skip_bitmaps;  // bitmap objects are passed over
extern uint8_t op_obf_written;   // OBF was written since the GPU object started
extern uint8_t op_blend_y[65536];   // [old << 8 | added] intensity blend
extern uint8_t op_blend_cr[65536];  // [old << 8 | added] cyan/red nibble blend
extern const uint32_t phraseWidthToPixels[8];

// Allocator of the snapshot buffer (calloc by default); tests swap it to
// make the allocation fail.
extern void *(*opDbgSnapAlloc)(size_t count, size_t size);

void OPInit(void);
void OPReset(void);
void OPDone(void);

void OPProcessList(int halfline, bool render);
void OPProcessListNoBitmaps(int halfline);
void OPProcessFixedBitmap(uint64_t p0, uint64_t p1, bool render);
void OPProcessScaledBitmap(uint64_t p0, uint64_t p1, uint64_t p2, bool render);
void OPNotifyOBFWrite(void);

void OPDbgSnapArm(void);
int OPDbgSnapGet(cx_debug_op_obj *records, int max, uint32_t *halfline_out);
void OPDbgSnapReset(void);
void OPDbgSnapTake(uint32_t halfline);
int OPDbgSnapArmed(void);

// Shared by the walk, the drawers and the snapshot.
uint64_t OPReadPhrase(uint32_t address, uint32_t who);
uint32_t OPListPointer(void);
static inline uint32_t OPObjectLink(uint64_t p0)
{
    uint32_t link = (uint32_t)(p0 >> 21) & 0x3FFFF8;
    return link & ~0x200000u;  // links into $200000-$3FFFF8 fold onto main RAM
}
