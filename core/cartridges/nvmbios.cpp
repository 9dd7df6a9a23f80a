/*
 * Serves the Memory Track's file-system calls on the flash array. NVMBiosHook catches the 68000 at
 * the entry address, Dispatch reads a function code and its arguments off the stack, and the NVM
 * functions' result goes back in D0. The flash is laid out as a header block, a directory of
 * 18-byte entries at offset 512, and data blocks chained through a one-byte link table in the
 * header, indexed by block number. Names are stored base-40, three characters to a word. The
 * initialised flag, the packed application name, three handles and a search cursor are shared by
 * all calls, and every function but code 0 needs NVMInitialize first. Each change to the flash
 * ends in Changed, which tells the save copy it is stale.
 */
#include "cartridges/nvmbios.h"

#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"
#include "cartridges/memtrack.h"

#include <string.h>

// Flash layout: 256 blocks of 512 bytes. Block 0 holds the header (checksum,
// blocks in use, the table byte of each data block at its own offset),
// blocks 1-7 the directory, blocks 8-255 the files.
#define NVM_BLOCK 512
// Table bytes below 8 belong to the header itself. A link below 8 ends a chain, so NVMCreate ends
// each chain with 1: this stops NextBlock and still keeps the block marked as used.
#define NVM_FIRST_DATA_BLOCK 8
// 256 - 8 data blocks, so NVM_TOTAL_BYTES is 248 * 512 = 126976.
#define NVM_DATA_BLOCKS 248
// Header byte counting the allocated data blocks. NVMCreate adds to it and DeleteFile subtracts
// one per block it frees.
#define NVM_IN_USE 3
#define NVM_DIR_OFFSET 512
// Entry layout: byte 0 is the first block (0 means the entry is unused), byte 1 the block count,
// bytes 2-11 the application words and bytes 12-17 the file words, both big-endian. 199 entries
// end at byte 4094, inside the system area.
#define NVM_DIR_ENTRY_SIZE 18
// Blocks 0-7. NVMInitialize zeroes them when the checksum does not match, which empties the
// directory and marks every block free.
#define NVM_SYSTEM_AREA 4096
#define NVM_TOTAL_BYTES (NVM_DATA_BLOCKS * NVM_BLOCK)
// A nonzero first block keeps the entry in use. BlockAt treats it as no data, so reads and writes
// on such a file move 0 bytes.
#define NVM_EMPTY_FILE_BLOCK 2  // first block of a file without data blocks
#define NVM_NAME_MAX 63
#define NVM_RAM_END 0x1FFFFFu
// The 68000 RTS opcode that NVMBiosInstall places at the entry address.
#define NVM_RTS 0x4E75

// Index 39 is the space. CharIndex only scans 0-38 and returns 39 for anything unknown, so unknown
// characters and the space pack the same way.
const char nvm_charset[41] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:'. ";

uint8_t nvm_initialized = 0;
// The current application's name packed into five words by NVMInitialize. NVMCreate, NVMOpen,
// NVMDelete with a null name, and filtered searches all use it.
uint16_t nvm_appname[5];
NVMHandle nvm_handles[NVM_HANDLES];
uint16_t nvm_search_flags = 0;
uint16_t nvm_search_location = 0;

namespace {

// A decoded copy of one directory entry, with its words in host order.
struct DirEntry
{
    uint8_t firstBlock;
    uint8_t blocks;
    uint16_t app[5];
    uint16_t file[3];
};

// Lower case folds to upper, so 'b' and 'B' both give 1.
int CharIndex(char c)
{
    if (c >= 'a' && c <= 'z')
        c = (char)(c - 'a' + 'A');
    for (int i = 0; i < 39; i++)
        if (nvm_charset[i] == c)
            return i;
    return 39;
}

// A word of a crafted flash may exceed 63999; its extra digits decode as spaces.
char CharAt(uint32_t index) { return index < 40 ? nvm_charset[index] : ' '; }

// Each word is c0*1600 + c1*40 + c2. For example, 1641 gives 1641/1600 = 1, 1641/40%40 = 1 and
// 1641%40 = 1, which is "BBB". out needs 3*count+1 bytes: 16 for five words, 10 for three.
void UnpackName(const uint16_t *words, int count, char *out)
{
    for (int w = 0; w < count; w++) {
        out[3 * w] = CharAt(words[w] / 1600u);
        out[3 * w + 1] = CharAt(words[w] / 40u % 40u);
        out[3 * w + 2] = CharAt(words[w] % 40u);
    }
    out[3 * count] = 0;
}

// Callers keep index below NVM_DIR_ENTRIES, so the pointer stays inside the system area.
uint8_t *DirAt(uint32_t index) { return mtMem + NVM_DIR_OFFSET + index * NVM_DIR_ENTRY_SIZE; }

DirEntry FetchDir(uint32_t index)
{
    const uint8_t *p = DirAt(index);
    DirEntry e;
    e.firstBlock = p[0];
    e.blocks = p[1];
    for (int i = 0; i < 5; i++)
        e.app[i] = GetBE16(p + 2 + 2 * i);
    for (int i = 0; i < 3; i++)
        e.file[i] = GetBE16(p + 12 + 2 * i);
    return e;
}

// Both sides hold host-order words, so a byte compare is enough.
bool SameApp(const DirEntry &e, const uint16_t *app) { return memcmp(e.app, app, sizeof e.app) == 0; }
bool SameFile(const DirEntry &e, const uint16_t *file) { return memcmp(e.file, file, sizeof e.file) == 0; }

// Does nothing when no callback is installed.
void Changed(void)
{
    if (mt_dirty_cb)
        mt_dirty_cb();
}

// The 16-bit sum of header bytes 2-511, kept big-endian at offset 0.
uint16_t HeaderSum(void)
{
    // Summed in 32 bits and then truncated. For example, 510 bytes of 0xFF sum to 130050, which
    // stores as 64514.
    uint32_t sum = 0;
    for (uint32_t i = 2; i < NVM_BLOCK; i++)
        sum += mtMem[i];
    return (uint16_t)sum;
}

// Must follow every change to the header or directory. Otherwise the next NVMInitialize sees a
// mismatch and wipes the system area.
void StoreChecksum(void) { SetBE16(mtMem, HeaderSum()); }

// The next block of a chain, or 0 at its end. Links below the data area end
// the chain too: following them would reach the header and directory.
uint32_t NextBlock(uint32_t block)
{
    if (block < NVM_FIRST_DATA_BLOCK)
        return 0;
    // The link of a block is the header byte at the block's own number.
    const uint32_t next = mtMem[block];
    return next >= NVM_FIRST_DATA_BLOCK ? next : 0;
}

// Clears the entry's first-block and count bytes and frees its chain.
void DeleteFile(uint32_t index)
{
    // The entry is marked unused first, so it is gone even if its chain is broken.
    uint8_t *p = DirAt(index);
    uint32_t block = p[0];
    p[0] = p[1] = 0;
    // A crafted chain may loop back: a block already freed ends it.
    while (mtMem[NVM_IN_USE] != 0 && block >= NVM_FIRST_DATA_BLOCK && mtMem[block] != 0) {
        const uint32_t next = NextBlock(block);
        mtMem[block] = 0;
        mtMem[NVM_IN_USE]--;
        block = next;
    }
}

// The first entry in use with these names, or -1.
int FindFile(const uint16_t *app, const uint16_t *file)
{
    // Linear scan that returns the first match. Entries whose first block is 0 are skipped.
    for (uint32_t i = 0; i < NVM_DIR_ENTRIES; i++) {
        const DirEntry e = FetchDir(i);
        if (e.firstBlock != 0 && SameApp(e, app) && SameFile(e, file))
            return (int)i;
    }
    return -1;
}

// Open handles always hold a nonzero first block (2 or a data block), so 0 reliably marks a free
// slot.
int FreeHandle(void)
{
    for (int i = 0; i < NVM_HANDLES; i++)
        if (nvm_handles[i].firstBlock == 0)
            return i;
    return -1;
}

NVMHandle *OpenHandle(uint32_t handle)
{
    if (handle >= NVM_HANDLES || nvm_handles[handle].firstBlock == 0)
        return nullptr;
    return &nvm_handles[handle];
}

// The block holding byte `position` of the chain from `first`, or 0 past its
// end. A file never spans more blocks than the card has.
uint32_t BlockAt(uint32_t first, int64_t position)
{
    // For example, position 1300 follows 1300/512 = 2 links from first. The result is 0 for a file
    // with no data blocks, or when the chain ends early.
    if (position < 0 || first < NVM_FIRST_DATA_BLOCK)
        return 0;
    const int64_t links = position / NVM_BLOCK;
    if (links >= NVM_DATA_BLOCKS)
        return 0;
    uint32_t block = first;
    for (int64_t i = 0; i < links && block; i++)
        block = NextBlock(block);
    return block;
}

// Moves bytes between the handle's file and the 68000's memory.
int32_t Transfer(NVMHandle *h, uint32_t buffer, int32_t count, bool write)
{
    // Works one block piece at a time, bytes going through the 68000 memory handlers. For example,
    // position 500 and count 100 move 12 bytes at offset 500, then 88 at offset 0 of the next
    // block. A chain that ends early gives a short count.
    int32_t done = 0;
    while (done < count) {
        const uint32_t block = BlockAt(h->firstBlock, h->position);
        if (!block)
            break;
        const uint32_t offset = (uint32_t)h->position % NVM_BLOCK;
        int32_t n = (int32_t)(NVM_BLOCK - offset);
        if (n > count - done)
            n = count - done;
        // block is at most 255, so the piece stays inside the 128 KB flash.
        uint8_t *flash = mtMem + block * NVM_BLOCK + offset;
        for (int32_t i = 0; i < n; i++) {
            const uint32_t a = buffer + (uint32_t)(done + i);
            if (write)
                flash[i] = (uint8_t)m68k_read_memory_8(a);
            else
                m68k_write_memory_8(a, flash[i]);
        }
        h->position += n;
        done += n;
    }
    // The checksum covers only header bytes 2-511, so data writes need no StoreChecksum.
    if (write && done > 0)
        Changed();
    return done;
}

// Big-endian, byte by byte through the memory handlers.
void WriteLong(uint32_t address, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        m68k_write_memory_8(address + (uint32_t)i, (uint8_t)(value >> (24 - 8 * i)));
}

// The next directory entry the search accepts, written as a 30-byte record.
int32_t SearchOn(uint32_t record)
{
    // The cursor moves past every entry examined, including the one returned, so the next call
    // resumes after it. The record is a 4-byte size, 16 bytes of application name and 10 bytes of
    // file name, each name ending in a NUL.
    while (nvm_search_location < NVM_DIR_ENTRIES) {
        const DirEntry e = FetchDir(nvm_search_location++);
        if (e.firstBlock == 0 || (nvm_search_flags == 1 && !SameApp(e, nvm_appname)))
            continue;
        char text[16];
        // The size is in whole blocks. For example, a file created with 700 bytes reports 1024.
        WriteLong(record, (uint32_t)e.blocks * NVM_BLOCK);
        UnpackName(e.app, 5, text);
        for (int i = 0; i < 16; i++)
            m68k_write_memory_8(record + 4 + (uint32_t)i, (uint8_t)text[i]);
        UnpackName(e.file, 3, text);
        for (int i = 0; i < 10; i++)
            m68k_write_memory_8(record + 20 + (uint32_t)i, (uint8_t)text[i]);
        return 0;
    }
    return NVM_ERR_NOT_FOUND;
}

}  // namespace

// For example, "AB" with count 1 gives ((0*40)+1)*40+39 = 79. The largest word is 63999, which
// fits 16 bits. Characters past 3*count are ignored, and a null text packs as spaces.
void NVMPackName(const char *text, uint16_t *words, int count)
{
    size_t len = text ? strlen(text) : 0;
    for (int w = 0; w < count; w++) {
        uint32_t v = 0;
        for (int k = 0; k < 3; k++) {
            const size_t i = (size_t)(3 * w + k);
            v = v * 40 + (uint32_t)(i < len ? CharIndex(text[i]) : 39);
        }
        words[w] = (uint16_t)v;
    }
}

// Closes every handle. A flash whose stored sum does not match loses its header and directory, but
// its data bytes stay where they are. Changed runs whether or not anything was cleared.
int32_t NVMInitialize(const char *appName)
{
    NVMPackName(appName, nvm_appname, 5);
    nvm_initialized = 1;
    memset(nvm_handles, 0, sizeof nvm_handles);
    if (GetBE16(mtMem) != HeaderSum())
        memset(mtMem, 0, NVM_SYSTEM_AREA);
    Changed();
    return 0;
}

// The checks Create and Open share: a free handle slot (returned) and the
// packed file name, or an error code.
static int PrepareOpen(const char *fileName, uint16_t *file)
{
    if (!nvm_initialized)
        return NVM_ERR_NOT_INITIALIZED;
    const int slot = FreeHandle();
    if (slot < 0)
        return NVM_ERR_NO_HANDLE;
    NVMPackName(fileName, file, 3);
    return slot;
}

int32_t NVMCreate(const char *fileName, uint32_t size)
{
    uint16_t file[3];
    const int slot = PrepareOpen(fileName, file);
    if (slot < 0)
        return slot;
    // The old file of the same name is deleted before the space checks, so its blocks count as
    // free for the new one.
    const int old = FindFile(nvm_appname, file);
    if (old >= 0)
        DeleteFile((uint32_t)old);

    int entry = -1;
    for (uint32_t i = 0; i < NVM_DIR_ENTRIES && entry < 0; i++)
        if (DirAt(i)[0] == 0)
            entry = (int)i;
    if (entry < 0)
        return NVM_ERR_FULL;

    // Rounded up in 64 bits so a size near 4 GB cannot wrap. For example, 700 gives 2 and 0 gives
    // 0. The checks below keep blocks at 248 or less, so the byte store at p[1] holds it.
    const uint64_t blocks = ((uint64_t)size + NVM_BLOCK - 1) / NVM_BLOCK;
    uint8_t first = NVM_EMPTY_FILE_BLOCK;
    if (blocks) {
        if (mtMem[NVM_IN_USE] + blocks > NVM_DATA_BLOCKS) {
            // The earlier DeleteFile may already have changed the flash.
            Changed();
            return NVM_ERR_FULL;
        }
        // Collect the free blocks first so that a table that runs out
        // leaves nothing half-linked.
        uint8_t chain[NVM_DATA_BLOCKS];
        uint32_t found = 0;
        for (uint32_t b = NVM_FIRST_DATA_BLOCK; b < 256 && found < blocks; b++)
            if (mtMem[b] == 0)
                chain[found++] = (uint8_t)b;
        if (found < blocks) {
            Changed();
            return NVM_ERR_FULL;
        }
        // For example, free blocks 8, 9 and 12 become 8->9, 9->12, 12->1.
        for (uint32_t i = 0; i < found; i++)
            mtMem[chain[i]] = i + 1 < found ? chain[i + 1] : 1;
        mtMem[NVM_IN_USE] = (uint8_t)(mtMem[NVM_IN_USE] + found);
        first = chain[0];
    }

    uint8_t *p = DirAt((uint32_t)entry);
    p[0] = first;
    p[1] = (uint8_t)blocks;
    for (int i = 0; i < 5; i++)
        SetBE16(p + 2 + 2 * i, nvm_appname[i]);
    for (int i = 0; i < 3; i++)
        SetBE16(p + 12 + 2 * i, file[i]);
    StoreChecksum();
    Changed();
    // A new handle starts at position 0 of the new file.
    nvm_handles[slot] = {first, 0};
    return slot;
}

int32_t NVMOpen(const char *fileName)
{
    uint16_t file[3];
    const int slot = PrepareOpen(fileName, file);
    if (slot < 0)
        return slot;
    const int entry = FindFile(nvm_appname, file);
    if (entry < 0)
        return NVM_ERR_NOT_FOUND;
    nvm_handles[slot] = {DirAt((uint32_t)entry)[0], 0};
    return slot;
}

// Closing a free slot or an out-of-range handle still succeeds.
int32_t NVMClose(uint32_t handle)
{
    if (!nvm_initialized)
        return NVM_ERR_NOT_INITIALIZED;
    if (handle < NVM_HANDLES)
        nvm_handles[handle] = {0, 0};
    return 0;
}

// A missing file is not an error, and the checksum is rewritten either way.
int32_t NVMDelete(const char *appName, const char *fileName)
{
    if (!nvm_initialized)
        return NVM_ERR_NOT_INITIALIZED;
    uint16_t app[5], file[3];
    if (appName)
        NVMPackName(appName, app, 5);
    else
        memcpy(app, nvm_appname, sizeof app);
    NVMPackName(fileName, file, 3);
    const int entry = FindFile(app, file);
    if (entry >= 0)
        DeleteFile((uint32_t)entry);
    StoreChecksum();
    Changed();
    return 0;
}

static int32_t FileIO(uint32_t handle, uint32_t buffer, int32_t count, bool write)
{
    if (!nvm_initialized)
        return NVM_ERR_NOT_INITIALIZED;
    NVMHandle *h = OpenHandle(handle);
    if (!h)
        return NVM_ERR_HANDLE;
    // Returns the number of bytes moved. A count of zero or less moves nothing.
    return count <= 0 ? 0 : Transfer(h, buffer, count, write);
}

int32_t NVMReadFile(uint32_t handle, uint32_t buffer, int32_t count) { return FileIO(handle, buffer, count, false); }
int32_t NVMWriteFile(uint32_t handle, uint32_t buffer, int32_t count) { return FileIO(handle, buffer, count, true); }

int32_t NVMSearchFirst(uint32_t record, uint32_t flags)
{
    if (!nvm_initialized)
        return NVM_ERR_NOT_INITIALIZED;
    // Accepts 0 or any value whose low 16 bits are 1. For example, 0x00010001 filters by
    // application.
    if (flags != 0 && (flags & 0xFFFF) != 1)
        return NVM_ERR_PARAMETER;
    nvm_search_flags = flags ? 1 : 0;
    nvm_search_location = 0;
    return SearchOn(record);
}

// Once all 199 entries are examined, every further call returns NVM_ERR_NOT_FOUND until
// NVMSearchFirst resets the cursor.
int32_t NVMSearchNext(uint32_t record)
{
    if (!nvm_initialized)
        return NVM_ERR_NOT_INITIALIZED;
    return SearchOn(record);
}

int32_t NVMSeek(uint32_t handle, int32_t offset, uint32_t whence)
{
    if (!nvm_initialized)
        return NVM_ERR_NOT_INITIALIZED;
    NVMHandle *h = OpenHandle(handle);
    if (!h)
        return NVM_ERR_HANDLE;
    // Computed in 64 bits so position + offset cannot wrap.
    int64_t position;
    if (whence == 0)
        position = offset;
    else if (whence == 1)
        position = (int64_t)h->position + offset;
    else
        return NVM_ERR_PARAMETER;
    if (position < 0 || position > INT32_MAX)
        return NVM_ERR_SEEK;
    // Position 0 of a file without data blocks is its only valid place.
    const bool emptyStart = position < NVM_BLOCK && h->firstBlock >= NVM_EMPTY_FILE_BLOCK;
    if (!emptyStart && !BlockAt(h->firstBlock, position))
        return NVM_ERR_SEEK;
    h->position = (int32_t)position;
    return h->position;
}

int32_t NVMInquire(uint32_t totalAddress, uint32_t freeAddress)
{
    if (!nvm_initialized)
        return NVM_ERR_NOT_INITIALIZED;
    // Clamped so a crafted count above 248 cannot make free space negative. For example, 10 blocks
    // used gives 238 * 512 = 121856 bytes free.
    const uint32_t used = mtMem[NVM_IN_USE] < NVM_DATA_BLOCKS ? mtMem[NVM_IN_USE] : NVM_DATA_BLOCKS;
    WriteLong(totalAddress, NVM_TOTAL_BYTES);
    WriteLong(freeAddress, (NVM_DATA_BLOCKS - used) * NVM_BLOCK);
    return 0;
}

// ---------------------------------------------------------------------------
// The call at $2404

namespace {

// A name argument: at most 63 characters of main RAM, to a NUL or the end of RAM.
void ReadName(uint32_t address, char *out)
{
    int n = 0;
    // Stops at 63 characters, at a NUL, at the end of the 2 MB main RAM, or where the address
    // would wrap. RAM is read directly rather than through the bus handlers.
    while (n < NVM_NAME_MAX && address + (uint32_t)n <= NVM_RAM_END && address + (uint32_t)n >= address) {
        const char c = (char)jaguarMainRAM[address + (uint32_t)n];
        if (!c)
            break;
        out[n++] = c;
    }
    out[n] = 0;
}

// sp holds the return address, sp+4 the function code word, and the arguments start at sp+6. arg16
// and arg32 both read sp+6, and each case takes the one it needs. Code 0 is exempt from the
// initialisation check.
int32_t Dispatch(uint32_t sp)
{
    const uint32_t code = m68k_read_memory_16(sp + 4);
    if (code != 0 && !nvm_initialized)
        return NVM_ERR_NOT_INITIALIZED;
    char name[NVM_NAME_MAX + 1], app[NVM_NAME_MAX + 1];
    const uint32_t arg16 = m68k_read_memory_16(sp + 6);
    const uint32_t arg32 = m68k_read_memory_32(sp + 6);
    switch (code) {
    case 0:
        ReadName(arg32, app);
        return NVMInitialize(app);
    case 1:
        ReadName(arg32, name);
        return NVMCreate(name, m68k_read_memory_32(sp + 10));
    case 2:
        ReadName(arg32, name);
        return NVMOpen(name);
    case 3:
        return NVMClose(arg16);
    case 4:
        // The application pointer is at sp+6 and the file name pointer at sp+10. A null
        // application pointer means the current application.
        ReadName(m68k_read_memory_32(sp + 10), name);
        if (!arg32)
            return NVMDelete(nullptr, name);
        ReadName(arg32, app);
        return NVMDelete(app, name);
    case 5:
        // The handle word is at sp+6, the buffer at sp+8 and the count at sp+12.
        return NVMReadFile(arg16, m68k_read_memory_32(sp + 8), (int32_t)m68k_read_memory_32(sp + 12));
    case 6:
        return NVMWriteFile(arg16, m68k_read_memory_32(sp + 8), (int32_t)m68k_read_memory_32(sp + 12));
    case 7:
        return NVMSearchFirst(arg32, m68k_read_memory_32(sp + 10));
    case 8:
        return NVMSearchNext(arg32);
    case 9:
        return NVMSeek(arg16, (int32_t)m68k_read_memory_32(sp + 8), m68k_read_memory_16(sp + 12));
    case 10:
        return NVMInquire(arg32, m68k_read_memory_32(sp + 10));
    default:
        return NVM_ERR_PARAMETER;
    }
}

}  // namespace

int NVMBiosHook(uint32_t pc)
{
    if (pc != NVM_BIOS_ENTRY || !jaguarMemTrackInserted || memcmp(jaguarMainRAM + NVM_BIOS_BASE, "_NVM", 4) != 0)
        return 0;
    // Register 15 is A7; the result goes to D0.
    const uint32_t sp = m68k_get_reg(nullptr, 15);
    m68k_set_reg(0, (uint32_t)Dispatch(sp));
    // A game that replaced the RTS still gets its return.
    if (GetBE16(jaguarMainRAM + NVM_BIOS_ENTRY) != NVM_RTS) {
        m68k_set_reg(16, m68k_read_memory_32(sp));
        m68k_set_reg(15, sp + 4);
    }
    return 1;
}

void NVMBiosReset(void)
{
    // Handles and the search cursor are cleared along with the flag, so a new session starts with
    // every slot free.
    nvm_initialized = 0;
    memset(nvm_appname, 0, sizeof nvm_appname);
    memset(nvm_handles, 0, sizeof nvm_handles);
    nvm_search_flags = 0;
    nvm_search_location = 0;
}

void NVMBiosInstall(void)
{
    memcpy(jaguarMainRAM + NVM_BIOS_BASE, "_NVM", 4);
    SetBE16(jaguarMainRAM + NVM_BIOS_ENTRY, NVM_RTS);
}

// Writes 1 + 5*2 + 3*6 + 4 = 33 bytes, which is NVM_STATE_SIZE.
uint32_t NVMBiosStateSave(uint8_t *buffer)
{
    uint8_t *p = buffer;
    *p++ = nvm_initialized;
    for (uint16_t w : nvm_appname) {
        PutLE16(p, w);
        p += 2;
    }
    for (const NVMHandle &h : nvm_handles) {
        PutLE16(p, h.firstBlock);
        PutLE32(p + 2, (uint32_t)h.position);
        p += 6;
    }
    PutLE16(p, nvm_search_location);
    PutLE16(p + 2, nvm_search_flags);
    return NVM_STATE_SIZE;
}

uint32_t NVMBiosStateLoad(const uint8_t *buffer)
{
    const uint8_t *p = buffer;
    // Any nonzero byte restores as 1, and a search flag other than 1 restores as 0.
    nvm_initialized = *p++ ? 1 : 0;
    for (uint16_t &w : nvm_appname) {
        w = GetLE16(p);
        p += 2;
    }
    for (NVMHandle &h : nvm_handles) {
        h.firstBlock = GetLE16(p);
        h.position = (int32_t)GetLE32(p + 2);
        p += 6;
        // A handle names a block of the card; its position stays inside the
        // largest file the card can hold.
        if (h.firstBlock > 255)
            h = {0, 0};
        if (h.position < 0)
            h.position = 0;
        if (h.position > NVM_TOTAL_BYTES)
            h.position = NVM_TOTAL_BYTES;
    }
    nvm_search_location = GetLE16(p);
    // Capped at 199, so a restored search returns NVM_ERR_NOT_FOUND at once instead of reading
    // past the directory.
    if (nvm_search_location > NVM_DIR_ENTRIES)
        nvm_search_location = NVM_DIR_ENTRIES;
    nvm_search_flags = GetLE16(p + 2) == 1 ? 1 : 0;
    return NVM_STATE_SIZE;
}
