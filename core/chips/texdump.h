// Texture dump: hashes the source tile of every blit and writes each new
// tile once, as a manifest row and a PNG preview, into a folder per title.
// The description, reading and hashing serve texture replacement as well.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define TEXDUMP_SCRATCH_SIZE 0x110000u
#define TEXDUMP_ZERO_KEY 0xD6E8FEB86659FD93ull  // stands for a hash of 0

// A blitter channel's pixels as a tile.
struct TexDesc
{
    uint32_t base;    // BASE with the low 3 bits cleared
    uint32_t flags;   // FLAGS register
    uint32_t depth;   // 0-5: 1, 2, 4, 8, 16, 32 bits per pixel
    uint32_t bpp;     // 1 << depth
    uint32_t pitch;   // phrases from one data phrase to the next: 1, 2, 4 or 3
    uint32_t swidth;  // surface width in pixels
    uint32_t x0, y0;  // PIXEL register
    uint32_t width, height;
    uint32_t start;  // address of pixel (x0, y0), 24 bits
};

extern int32_t texDumpEnabled;

void TexDumpSetEnabled(int enabled);
void TexDumpSet16bppMode(int mode);  // 0 CRY, 1 RGB16, 2 both
void TexDumpSetBasePath(const char *path);
void TexDumpFrame(void);
// Called at each blit launch while dumping is on, before the blit runs.
void TexDumpLaunch(void);
void TexDumpShutdown(void);

// The blit's source: 1 described, 0 no source (SRCEN clear, a zero count or a
// bad depth), -1 over 1 MiB. `command` (may be null) receives B_CMD.
int TexDumpDescribe(TexDesc *desc, uint32_t *command);
// A1 or A2 as a width x height tile; 0 when its depth code is above 5.
int TexDumpDescribeChannel(TexDesc *desc, int useA1, uint32_t width, uint32_t height);
// Byte offset from base of pixel (x0 + i, y0 + j).
uint32_t TexDumpPixelByteOffset(const TexDesc *desc, uint32_t i, uint32_t j);
// A byte of the machine's memory as the blitter sees it, without side effects.
uint8_t TexDumpRead8(uint32_t address);
// Main RAM, the cartridge window and the boot ROM.
int TexDumpAddrOK(uint32_t address);
// The tile's raw bytes; 0 when unreadable or larger than `capacity`.
uint32_t TexDumpSerialize(const TexDesc *desc, uint8_t *buffer, uint32_t capacity);
// FNV-1a 64 over depth, size and bytes.
uint64_t TexDumpHashKey(const TexDesc *desc, const uint8_t *bytes, uint32_t length);
// Offers a key to the dedupe set: 1 when newly inserted, 0 when known, when
// the set is full or when dumping was never enabled.
int TexDumpSetInsert(uint64_t key);
// The session's counters.
struct TexDumpStats
{
    uint32_t unique, sightings, captures, skipped, entries;
};
TexDumpStats TexDumpGetStats(void);
