#include "debug/op_render.h"

#include "debug/debug_table.h"
#include "host/png_write.h"

#include <algorithm>
#include <cstdio>

namespace cx {

namespace {

constexpr uint32_t kOpBusEnd = 0x1000000;
constexpr uint32_t kOpVmode = 0xF00028;

// Fills out with count bytes at address; what cannot be read stays zero.
// False when any byte was missing.
bool opReadBytes(const cx_debug_iface *iface, uint32_t address, uint32_t limit, uint8_t *out, uint32_t count)
{
    std::fill(out, out + count, 0);
    if (count == 0)
        return true;
    limit = std::min(limit, kOpBusEnd);
    if (address >= limit)
        return false;
    uint32_t usable = std::min(count, limit - address);
    bool whole = usable == count;
    if (iface->peek(address, out, usable) == (int)usable)
        return whole;
    // Part of the range failed: take what can be read in smaller pieces.
    std::fill(out, out + usable, 0);
    for (uint32_t chunk = 0; chunk < usable; chunk += 256) {
        uint32_t n = std::min<uint32_t>(256, usable - chunk);
        if (iface->peek(address + chunk, out + chunk, n) == (int)n)
            continue;
        for (uint32_t i = 0; i < n; ++i)
            if (iface->peek(address + chunk + i, out + chunk + i, 1) != 1)
                out[chunk + i] = 0;
    }
    return false;
}

uint32_t opResolveMode(const cx_debug_iface *iface, uint32_t mode)
{
    if (mode != kOpColorAuto)
        return mode;
    uint8_t b[2] = {0, 0};
    if (iface->peek(kOpVmode, b, 2) != 2)
        return kOpColorCry;
    uint32_t vmode = (uint32_t)b[0] << 8 | b[1];
    uint32_t field = (vmode >> 1) & 3;
    if (field == 2 || field == 3)
        return kOpColorRgb16;
    if ((vmode & 0x106) == 0x100)
        return kOpColorMixed;
    return kOpColorCry;
}

uint32_t opRgbOf16(uint32_t v, uint32_t mode, uint32_t (*cry)(uint32_t))
{
    if (mode == kOpColorRgb16 || (mode == kOpColorMixed && (v & 1))) {
        uint32_t r = (v >> 8) & 0xF8, g = (v << 2) & 0xFC, b = (v >> 3) & 0xF8;
        return r << 16 | g << 8 | b;
    }
    return cry ? cry(v) & 0xFFFFFF : 0;
}

// The field of bits bits at bit offset bit of the row, most significant bit
// of each byte first.
uint32_t opFieldAt(const uint8_t *row, uint64_t bit, uint32_t bits)
{
    const uint8_t byte = row[bit / 8];
    uint32_t shift = 8 - (uint32_t)(bit % 8) - bits;
    return (byte >> shift) & ((1u << bits) - 1);
}

void opTrimNote(std::string &note)
{
    while (!note.empty() && note.back() == ' ')
        note.pop_back();
}

}  // namespace

uint32_t opBitsPerPixel(uint32_t depth)
{
    static const uint32_t bits[6] = {1, 2, 4, 8, 16, 24};
    return depth < 6 ? bits[depth] : 0;
}

bool opRender(const cx_debug_iface *iface, const OpObject &object, const OpRenderOptions &options, OpImage &image,
              std::string &error)
{
    image = OpImage();
    if (!debugTableSlot(iface, &cx_debug_iface::peek)) {
        error = "no core interface";
        return false;
    }
    if (object.type != 0 && object.type != 1) {
        error = "not a bitmap object";
        return false;
    }
    if (!object.hasSecond) {
        error = "the object's second phrase was not captured";
        return false;
    }
    const uint32_t bpp = opBitsPerPixel(object.depth);
    if (bpp == 0) {
        error = "invalid DEPTH";
        return false;
    }
    if (object.height == 0) {
        error = "HEIGHT is 0: nothing to draw";
        return false;
    }
    uint32_t width = std::min(options.maxWidth, object.visibleWidth);
    uint32_t height = std::min(options.maxHeight, object.height);
    if (width == 0 || height == 0) {
        error = "zero-width image";
        return false;
    }
    if ((uint64_t)width * height > options.maxPixels)
        height = std::max<uint32_t>(1, options.maxPixels / width);

    uint32_t (*cry)(uint32_t) = debugTableSlot(iface, &cx_debug_iface::cry_to_rgb);
    const uint32_t mode = opResolveMode(iface, options.colorMode);
    const uint32_t stored = bpp == 24 ? 32 : bpp;
    image.colorMode = mode;
    image.width = (int)width;
    image.height = (int)height;
    image.sourceWidth = object.visibleWidth;
    image.sourceHeight = object.height;
    image.clamped = width < object.visibleWidth || height < object.height;
    image.reflected = options.honourReflect && object.reflect;
    image.rgba.assign((size_t)width * height * 4, 0);
    image.raw.assign((size_t)width * height, 0);

    if (bpp <= 8) {
        uint8_t bytes[512];
        bool paletteRead = options.clut <= kOpBusEnd - 512 && opReadBytes(iface, options.clut, kOpBusEnd, bytes, 512);
        if (!paletteRead) {
            std::fill(bytes, bytes + 512, 0);
            image.unreadable = true;
        }
        image.palette.resize(256);
        for (int i = 0; i < 256; ++i)
            image.palette[i] = (uint16_t)(bytes[i * 2] << 8 | bytes[i * 2 + 1]);
    }

    // Bytes of one row as read, and where row r starts.
    const bool override = options.rowBytes != 0;
    const uint64_t pixelBits = (uint64_t)(object.firstVisible + width) * stored;
    const uint32_t rowRead = override ? options.rowBytes : std::max<uint32_t>(object.effectiveIwidth * 8, (uint32_t)((pixelBits + 7) / 8));
    const uint64_t stride = override ? options.rowBytes : (uint64_t)object.dwidth * 8;
    const uint32_t limit = override ? options.readLimit : kOpBusEnd;
    std::vector<uint8_t> row(std::max<uint64_t>(rowRead, (pixelBits + 7) / 8), 0);
    const bool transparent = options.transparent && object.trans;

    for (uint32_t r = 0; r < height; ++r) {
        uint64_t at = object.data + r * stride;
        std::fill(row.begin(), row.end(), 0);
        if (at >= kOpBusEnd || !opReadBytes(iface, (uint32_t)at, limit, row.data(), rowRead))
            image.unreadable = true;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t sx = image.reflected ? width - 1 - x : x;
            uint64_t bit = (uint64_t)(object.firstVisible + sx) * stored;
            uint32_t rawValue, rgb;
            bool zero;
            if (bpp <= 8) {
                uint32_t field = opFieldAt(row.data(), bit, bpp);
                uint32_t index = bpp < 8 ? (field + object.paletteOffset) & 0xFF : field;
                rawValue = index;
                rgb = opRgbOf16(image.palette[index], mode, cry);
                zero = field == 0;
            } else if (bpp == 16) {
                const uint8_t *p = row.data() + bit / 8;
                rawValue = (uint32_t)p[0] << 8 | p[1];
                rgb = opRgbOf16(rawValue, mode, cry);
                zero = rawValue == 0;
            } else {
                const uint8_t *p = row.data() + bit / 8;
                rgb = (uint32_t)p[1] << 16 | (uint32_t)p[0] << 8 | p[3];
                rawValue = rgb;
                zero = rgb == 0;
            }
            size_t i = (size_t)r * width + x;
            image.raw[i] = rawValue;
            uint8_t *px = &image.rgba[i * 4];
            px[0] = (uint8_t)(rgb >> 16);
            px[1] = (uint8_t)(rgb >> 8);
            px[2] = (uint8_t)rgb;
            px[3] = transparent && zero ? 0 : 255;
        }
    }

    char text[160];
    if (object.type == 1) {
        snprintf(text, sizeof text, "Scaled object (HSCALE %.2f, VSCALE %.2f): shown unscaled, %u px would draw %u px wide. ",
                 object.hscale / 32.0, object.vscale / 32.0, object.visibleWidth, object.scaledWidth);
        image.note += text;
    }
    if (image.clamped) {
        snprintf(text, sizeof text, "Preview clamped to %dx%d of %ux%u. ", image.width, image.height,
                 object.visibleWidth, object.height);
        image.note += text;
    }
    if (image.unreadable)
        image.note += "Some data could not be read. ";
    opTrimNote(image.note);
    return true;
}

bool opSavePng(const OpImage &image, const std::string &path, std::string &error)
{
    if (image.width < 1 || image.height < 1 || image.rgba.size() < (size_t)image.width * image.height * 4) {
        error = "nothing to save";
        return false;
    }
    if (!writePngRgba(path, image.rgba.data(), (uint32_t)image.width, (uint32_t)image.height)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace cx
