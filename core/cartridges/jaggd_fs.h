// GameDrive SD card: a host folder the cartridge's file calls work in, with
// the open modes and file-information records of a FAT file-system library.
// Every game path is resolved inside the folder; nothing outside it is ever
// touched.
#pragma once

#include <stdint.h>

#define JGDFS_ROOT_SIZE 1400
#define JGDFS_REL_SIZE 256      // relative path within the card, with its NUL
#define JGDFS_NAME_MAX 255      // one path component
#define JGDFS_FILES 8
#define JGDFS_DIRS 4
#define JGDFS_INFO_SHORT 22     // file-information record, short form
#define JGDFS_INFO_LONG 278     // long form: with the full name
#define JGDFS_STATE_SIZE 3172
#define JGDFS_STATE_MAGIC 0x4A474631u

// Open mode bits.
#define JGDFS_READ 0x01
#define JGDFS_WRITE 0x02
#define JGDFS_CREATE_NEW 0x04
#define JGDFS_CREATE_ALWAYS 0x08
#define JGDFS_OPEN_ALWAYS 0x10
#define JGDFS_OPEN_APPEND 0x30

// Host path of the card folder; NULL, empty or 1400 characters or more
// empties the root (no card).
void JGDFSSetRoot(const char *path);
const char *JGDFSGetRoot(void);
// 0 off, 1 read-only, 2 read-write (3 or more counts as 0); 0 closes
// everything.
void JGDFSSetAccess(uint32_t access);
uint32_t JGDFSGetAccess(void);
// `corvane_jgd_sd`: "disabled" 0, "readonly" 1, anything else 2.
uint32_t JGDFSAccessFromOption(const char *value);

// 1 when the card folder is usable (created with read-write access).
int JGDFSCardIn(void);

// File slot 0-7 or -1.
int JGDFSOpen(const char *path, uint32_t mode);
int JGDFSClose(int slot);
int JGDFSSeek(int slot, uint32_t whence, int32_t offset);
// 0 with *got the bytes read (fewer at the end of the file), or -1.
int JGDFSRead(int slot, uint8_t *buffer, uint32_t size, uint32_t *got);
int JGDFSWrite(int slot, const uint8_t *buffer, uint32_t length);
int32_t JGDFSTell(int slot);
int32_t JGDFSSize(int slot);

// Writes the big-endian record (22 or 278 bytes) for an existing path other
// than the root; 0 or -1.
int JGDFSInfo(const char *path, uint8_t *record, int longForm);
// Directory slot 0-3 or -1.
int JGDFSDirOpen(const char *path);
// The next entry's record and 0, or a zeroed record and -1 at the end.
int JGDFSDirRead(int slot, uint8_t *record, int longForm);
int JGDFSDirClose(int slot);

void JGDFSCloseAll(void);
// Closes everything, empties the root, access 0.
void JGDFSDone(void);

uint32_t JGDFSStateSize(void);
uint32_t JGDFSStateSave(uint8_t *buffer);
uint32_t JGDFSStateLoad(const uint8_t *buffer);

// The 8.3 short name of a host name (at most 12 characters and a NUL).
void JGDFSShortName(const char *name, char out[13]);
