// Object Processor bitmap objects drawn as RGBA pictures through the core's
// debugger table, and such pictures saved as PNG files. Shared by the bitmap
// viewer and the Object list.
#pragma once

#include "debug/cxdebug.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

// Bits per pixel of a DEPTH code: 1, 2, 4, 8, 16, 24 for 0..5; 0 otherwise.
uint32_t opBitsPerPixel(uint32_t depth);

// How 16-bit colour values (palette entries, 16-bit pixels) are read.
enum OpColorMode : uint32_t {
    kOpColorAuto = 0, // from the stored VMODE at render time
    kOpColorCry = 1,
    kOpColorRgb16 = 2,
    kOpColorMixed = 3, // bit 0 set: RGB16, clear: CRY
};

// One decoded object.
struct OpObject {
    uint32_t address = 0;
    uint32_t type = 0; // 0 bitmap, 1 scaled bitmap, 2 GPU interrupt, 3 branch, 4 stop
    uint32_t phrases = 0;
    uint64_t phrase[3] = {0, 0, 0};
    bool hasSecond = false;
    bool hasScale = false;
    uint32_t ypos = 0;
    uint32_t height = 0;
    uint32_t link = 0; // bitmaps: folded onto main RAM; branches: the target
    uint32_t cc = 0;   // a branch's condition code
    uint32_t data = 0; // byte address
    int32_t xpos = 0;
    uint32_t depth = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t pitch = 0;
    uint32_t dwidth = 0;
    uint32_t iwidth = 0;
    uint32_t effectiveIwidth = 0; // iwidth, 1 when it is 0
    uint32_t index = 0;
    bool reflect = false;
    bool rmw = false;
    bool trans = false;
    bool release = false;
    uint32_t firstpix = 0;
    uint32_t pixelsPerPhrase = 0;
    uint32_t paletteOffset = 0;
    uint32_t firstVisible = 0;
    uint32_t visibleWidth = 0;
    uint32_t hscale = 0;
    uint32_t vscale = 0;
    uint32_t remainder = 0;
    uint32_t scaledWidth = 0;
    std::string note;
};

struct OpRenderOptions {
    uint32_t colorMode = kOpColorAuto;
    // Not 0: row r is that many bytes at DATA + r * rowBytes, read only
    // below readLimit; 0: the Object Processor's phrase strides.
    uint32_t rowBytes = 0;
    uint32_t readLimit = 0;
    uint32_t clut = 0xF00400; // 512 bytes
    bool transparent = true;  // a zero pixel of a TRANS object gets alpha 0
    bool honourReflect = true;
    uint32_t maxWidth = 4096;
    uint32_t maxHeight = 1024;
    uint32_t maxPixels = 0x400000;
};

struct OpImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // red, green, blue, alpha per pixel
    std::vector<uint32_t> raw; // palette index, 16-bit word or 0xRRGGBB
    std::vector<uint16_t> palette; // 256 entries for depths up to 8 bits
    uint32_t colorMode = kOpColorCry; // as resolved
    bool reflected = false;
    bool clamped = false;
    bool unreadable = false;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    std::string note;
};

// One record of the Object Processor's list decoded field by field. Reads
// no memory and masks every field to its width, so any record decodes.
OpObject opDecode(const cx_debug_op_obj &record);

// Renders a bitmap or scaled-bitmap object (scaled ones unscaled). Empties
// the image first; false with the reason in error.
bool opRender(const cx_debug_iface *iface, const OpObject &object, const OpRenderOptions &options, OpImage &image,
              std::string &error);

// Writes the image's RGBA bytes as a PNG file; false with the reason.
bool opSavePng(const OpImage &image, const std::string &path, std::string &error);

}  // namespace cx
