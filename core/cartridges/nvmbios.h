// The Memory Track's file-system BIOS, served at a high level: CD games call
// $2404 (marked by "_NVM" at $2400 of main RAM) with a function code and
// arguments on the stack; the hook runs the file operation on the flash and
// returns the result in D0.
#pragma once

#include <stdint.h>

#define NVM_BIOS_BASE 0x2400u
#define NVM_BIOS_ENTRY 0x2404u
#define NVM_HANDLES 3
#define NVM_DIR_ENTRIES 199
#define NVM_STATE_SIZE 33

// Result codes.
enum
{
    NVM_ERR_NOT_INITIALIZED = -1,
    NVM_ERR_FULL = -2,       // directory full or not enough free blocks
    NVM_ERR_NOT_FOUND = -3,  // file not found or no more entries
    NVM_ERR_PARAMETER = -4,  // bad whence, search flags or function code
    NVM_ERR_SEEK = -5,       // seek outside the file's blocks
    NVM_ERR_NO_HANDLE = -6,  // all handles in use
    NVM_ERR_HANDLE = -7,     // handle above 2 or not open
};

// The 40 characters names are packed from, three to a 16-bit word.
extern const char nvm_charset[41];

struct NVMHandle
{
    uint16_t firstBlock;  // 0: slot free
    int32_t position;
};

extern uint8_t nvm_initialized;
extern uint16_t nvm_appname[5];
extern NVMHandle nvm_handles[NVM_HANDLES];
extern uint16_t nvm_search_flags;     // 0 all files, 1 this application's
extern uint16_t nvm_search_location;  // next directory entry to examine

// Packs up to count * 3 characters of text into count words; padding and
// characters outside the set take the space.
void NVMPackName(const char *text, uint16_t *words, int count);

// 1 when the call at pc was served (pc $2404, a Memory Track inserted and the
// marker in RAM), else 0.
int NVMBiosHook(uint32_t pc);
// Forgets the BIOS state (content load, reset, disc change).
void NVMBiosReset(void);
// Puts the "_NVM" marker and its RTS at $2400 of main RAM.
void NVMBiosInstall(void);

// The functions, also callable directly. Names are C strings; buffers and
// result pointers are 68000 addresses.
int32_t NVMInitialize(const char *appName);
int32_t NVMCreate(const char *fileName, uint32_t size);
int32_t NVMOpen(const char *fileName);
int32_t NVMClose(uint32_t handle);
int32_t NVMDelete(const char *appName, const char *fileName);  // appName NULL: the current application
int32_t NVMReadFile(uint32_t handle, uint32_t buffer, int32_t count);
int32_t NVMWriteFile(uint32_t handle, uint32_t buffer, int32_t count);
int32_t NVMSearchFirst(uint32_t record, uint32_t flags);
int32_t NVMSearchNext(uint32_t record);
int32_t NVMSeek(uint32_t handle, int32_t offset, uint32_t whence);
int32_t NVMInquire(uint32_t totalAddress, uint32_t freeAddress);

// State block (little-endian): initialised flag, application name, per
// handle its first block and position, search location and flags.
uint32_t NVMBiosStateSave(uint8_t *buffer);
// Restored handles, positions and the search state are clamped to what the
// flash can hold.
uint32_t NVMBiosStateLoad(const uint8_t *buffer);
