// Content types and loaders: what the loaded content is and where it sits.
#pragma once

#include <stdint.h>

extern uint32_t jaguarRunAddress;      // 68000 entry when no boot ROM runs
extern uint32_t jaguarLoadedRAMStart;  // RAM range of a loaded executable;
extern uint32_t jaguarLoadedRAMEnd;    // start >= end means none
extern uint8_t jaguarCartInserted;     // a cartridge image is in the window
extern uint32_t jaguarROMSize;         // length of the loaded image after header stripping

// What ParseFileType finds.
enum
{
    CONTENT_NONE = 0,
    CONTENT_CART = 1,             // cartridge image
    CONTENT_HEADERLESS_CART = 2,  // cartridge image without its first 8 KB (starts at $802000)
    CONTENT_ABS = 3,              // $601B executable
    CONTENT_COFF = 4,             // $0150 executable
    CONTENT_JAG = 5,              // $601A executable tagged JAG
    CONTENT_601A_RAW = 6,         // $601A with a 32-byte header and a little-endian load address
    CONTENT_RAW_PROGRAM = 7,      // headerless 68000 program
    CONTENT_PRG = 8,              // GEMDOS program with relocation
};

#define CART_HEADER_MARKER 0x04040404u  // long at image offset $400

// The largest cartridge image the loader takes (the 16 MB GameDrive's), and
// the largest content file: such an image with a 512-byte copier header
// before it. Every other kind of content is smaller.
#define JAG_MAX_CART_IMAGE 0x1000000u
#define JAG_MAX_CONTENT_FILE (JAG_MAX_CART_IMAGE + 512u)

// 512 when a foreign header is prepended to a cartridge image, else 0.
uint32_t DetectPrependedHeaderSize(const uint8_t *buf, uint32_t len);
uint32_t ParseFileType(const uint8_t *buf, uint32_t len);
// A plain cartridge image (patches address it directly).
bool JaguarIsHeaderlessCartridge(const uint8_t *buf, uint32_t len);
bool JaguarLoadFile(const uint8_t *buf, uint32_t len);
// Re-fills the cartridge window from the loaded image after byte hooks.
void JaguarMirrorCart(void);
// The cartridge cannot be entered directly; the real boot ROM must run.
bool JaguarCartNeedsBIOS(const uint8_t *buf, uint32_t len);
// Load address of a headerless program, from the five candidates.
bool InferRawBinaryLoadAddress(const uint8_t *buf, uint32_t len, uint32_t *addr);
// Whether a word looks like the first instruction of a 68000 program.
bool Is68KEntryWord(uint16_t w);
