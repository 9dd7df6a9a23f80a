#include "debug/op_render.h"

#include "debug/debug_table.h"
#include "host/png_write.h"

#include <algorithm>
#include <cstdio>

namespace cx {

namespace {

constexpr uint32_t kOpBusEnd = 0x1000000;

// Fills out with count bytes at address; what cannot be read stays zero.
// False when any byte was missing. One peek serves the whole range unless
// part of it fails.
bool opReadBytes(const cx_debug_iface *iface, uint32_t address, uint32_t limit, uint8_t *out, uint32_t count)
{
    if (count == 0)
        return true;
    limit = std::min(limit, kOpBusEnd);
    if (address >= limit) {
        std::fill(out, out + count, 0);
        return false;
    }
    uint32_t usable = std::min(count, limit - address);
    std::fill(out + usable, out + count, 0);
    if (iface->peek(address, out, usable) == (int)usable)
        return usable == count;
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

// The automatic mode from the VMODE TOM keeps. A read of $F00028 would not
// do: VMODE is write-only and the bus answers MEMCON1 there. A core whose
// table cannot tell reads as CRY, the mode after a reset.
uint32_t opResolveMode(const cx_debug_iface *iface, uint32_t mode)
{
    if (mode != kOpColorAuto)
        return mode;
    const auto videoMode = debugTableSlot(iface, &cx_debug_iface::video_mode);
    const int stored = videoMode ? videoMode() : -1;
    if (stored < 0)
        return kOpColorCry;
    const uint32_t vmode = (uint32_t)stored & 0xFFFF;
    const uint32_t field = (vmode >> 1) & 3;
    if (field == 2 || field == 3)
        return kOpColorRgb16;
    if ((vmode & 0x106) == 0x100)
        return kOpColorMixed;
    return kOpColorCry;
}

uint32_t opRgb16(uint32_t v)
{
    uint32_t r = (v >> 8) & 0xF8, g = (v << 2) & 0xFC, b = (v >> 3) & 0xF8;
    return r << 16 | g << 8 | b;
}

// Raw values of width pixels from pixel first of the row: palette indexes
// (INDEX added below 8 bits), big-endian words or 0xRRGGBB. Fields of fewer
// than 8 bits never straddle a byte; the most significant bits come first.
template <uint32_t Stored>
void opDecodeRow(const uint8_t *row, uint32_t first, uint32_t width, uint32_t paletteOffset, uint32_t *out)
{
    if constexpr (Stored < 8) {
        constexpr uint32_t perByte = 8 / Stored, mask = (1u << Stored) - 1;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = first + x;
            const uint32_t shift = 8 - Stored - (p % perByte) * Stored;
            out[x] = (((uint32_t)row[p / perByte] >> shift & mask) + paletteOffset) & 0xFF;
        }
    } else if constexpr (Stored == 8) {
        std::copy(row + first, row + first + width, out);
    } else if constexpr (Stored == 16) {
        const uint8_t *p = row + (size_t)first * 2;
        for (uint32_t x = 0; x < width; ++x, p += 2)
            out[x] = (uint32_t)p[0] << 8 | p[1];
    } else {
        const uint8_t *p = row + (size_t)first * 4;
        for (uint32_t x = 0; x < width; ++x, p += 4)
            out[x] = (uint32_t)p[1] << 16 | (uint32_t)p[0] << 8 | p[3];
    }
}

// RGBA of a row of raw values; a raw value equal to clear gets alpha 0.
template <class Colour>
void opColourRow(const uint32_t *raw, uint32_t width, uint32_t clear, uint8_t *rgba, Colour colour)
{
    for (uint32_t x = 0; x < width; ++x, rgba += 4) {
        const uint32_t rgb = colour(raw[x]);
        rgba[0] = (uint8_t)(rgb >> 16);
        rgba[1] = (uint8_t)(rgb >> 8);
        rgba[2] = (uint8_t)rgb;
        rgba[3] = raw[x] == clear ? 0 : 255;
    }
}

// The same with 16-bit colour words (word maps a raw value to its word)
// converted by the colour mode: one loop per mode, chosen once per row.
template <class Word>
void opColourRow16(const uint32_t *raw, uint32_t width, uint32_t clear, uint8_t *rgba, uint32_t mode,
                   uint32_t (*cry)(uint32_t), Word word)
{
    if (mode == kOpColorRgb16) {
        opColourRow(raw, width, clear, rgba, [&](uint32_t v) { return opRgb16(word(v)); });
    } else if (!cry) {
        // CRY without the table's converter is black; mixed keeps its RGB16 words.
        opColourRow(raw, width, clear, rgba, [&](uint32_t v) {
            const uint32_t w = word(v);
            return mode == kOpColorMixed && (w & 1) ? opRgb16(w) : 0;
        });
    } else if (mode == kOpColorMixed) {
        opColourRow(raw, width, clear, rgba, [&](uint32_t v) {
            const uint32_t w = word(v);
            return w & 1 ? opRgb16(w) : cry(w) & 0xFFFFFF;
        });
    } else {
        opColourRow(raw, width, clear, rgba, [&](uint32_t v) { return cry(word(v)) & 0xFFFFFF; });
    }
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

OpObject opDecode(const cx_debug_op_obj &record)
{
    // Pixels per phrase and the FIRSTPIX bits the drawers honour, by DEPTH.
    static const uint32_t kPerPhrase[8] = {64, 32, 16, 8, 4, 2, 0, 0};
    static const uint32_t kFirstMask[8] = {0x3E, 0x3C, 0x38, 0x30, 0x30, 0x20, 0, 0};
    OpObject o;
    o.address = record.address & 0xFFFFFF;
    o.type = record.type & 7;
    o.phrases = std::min<uint32_t>(record.phrases, 3);
    const uint32_t words[3][2] = {{record.p0hi, record.p0lo}, {record.p1hi, record.p1lo}, {record.p2hi, record.p2lo}};
    for (uint32_t i = 0; i < o.phrases; ++i)
        o.phrase[i] = (uint64_t)words[i][0] << 32 | words[i][1];
    o.hasSecond = o.phrases >= 2;
    o.hasScale = o.type == 1 && o.phrases == 3;

    const uint64_t p0 = o.phrase[0];
    o.ypos = (uint32_t)(p0 >> 3) & 0x7FF;
    const uint32_t target = (uint32_t)(p0 >> 21) & 0x3FFFF8;
    const bool bitmap = o.type == 0 || o.type == 1;
    if (bitmap) {
        o.height = (uint32_t)(p0 >> 14) & 0x3FF;
        o.data = (uint32_t)(p0 >> 40) & 0xFFFFF8;
        // The walk folds links into $200000-$3FFFF8 onto main RAM.
        o.link = target & ~0x200000u;
    } else if (o.type == 3) {
        o.cc = (uint32_t)(p0 >> 14) & 7;
        o.link = target;
    }

    if (o.hasSecond) {
        const uint64_t p1 = o.phrase[1];
        const uint32_t x = (uint32_t)p1 & 0xFFF;
        o.xpos = (int32_t)(x ^ 0x800) - 0x800;
        o.depth = (uint32_t)(p1 >> 12) & 7;
        o.pitch = (uint32_t)(p1 >> 15) & 7;
        o.dwidth = (uint32_t)(p1 >> 18) & 0x3FF;
        o.iwidth = (uint32_t)(p1 >> 28) & 0x3FF;
        o.index = (uint32_t)(p1 >> 37) & 0xFF;
        o.reflect = (p1 >> 45) & 1;
        o.rmw = (p1 >> 46) & 1;
        o.trans = (p1 >> 47) & 1;
        o.release = (p1 >> 48) & 1;
        o.firstpix = (uint32_t)(p1 >> 49) & 0x3F;
        o.bitsPerPixel = opBitsPerPixel(o.depth);
        o.pixelsPerPhrase = kPerPhrase[o.depth];
        o.effectiveIwidth = o.iwidth ? o.iwidth : 1;
        o.paletteOffset = o.bitsPerPixel == 1 ? o.index & 0xFE
                          : o.bitsPerPixel == 2 ? o.index & 0xFC
                          : o.bitsPerPixel == 4 ? o.index & 0xF0 : 0;
        // Bits stored per pixel: 64 / pixels per phrase (32 at 24 bits).
        if (o.pixelsPerPhrase)
            o.firstVisible = (o.firstpix & kFirstMask[o.depth]) / (64 / o.pixelsPerPhrase);
        o.visibleWidth = o.effectiveIwidth * o.pixelsPerPhrase - o.firstVisible;
    }
    if (o.hasScale) {
        const uint64_t p2 = o.phrase[2];
        o.hscale = (uint32_t)p2 & 0xFF;
        o.vscale = (uint32_t)(p2 >> 8) & 0xFF;
        o.remainder = (uint32_t)(p2 >> 16) & 0xFF;
        o.scaledWidth = (o.hscale * o.effectiveIwidth * o.pixelsPerPhrase) >> 5;
    }

    char text[96];
    switch (o.type) {
    case 0:
    case 1:
        if (o.height == 0)
            o.note = "HEIGHT 0: done for this field";
        break;
    case 2:
        o.note = "GPU interrupt object";
        break;
    case 3:
        if (o.cc == 0 && o.ypos == 0x7FF)
            snprintf(text, sizeof text, "branch to $%06X always (YPOS $7FF)", o.link);
        else if (o.cc == 0)
            snprintf(text, sizeof text, "branch to $%06X when YPOS = line", o.link);
        else if (o.cc == 1)
            snprintf(text, sizeof text, "branch to $%06X when YPOS > line", o.link);
        else if (o.cc == 2)
            snprintf(text, sizeof text, "branch to $%06X when YPOS < line", o.link);
        else if (o.cc == 3)
            snprintf(text, sizeof text, "branch to $%06X when the Object Processor flag is set", o.link);
        else if (o.cc == 4)
            snprintf(text, sizeof text, "branch to $%06X in the second half of the line", o.link);
        else
            snprintf(text, sizeof text, "branch with CC %u: never taken", o.cc);
        o.note = text;
        break;
    case 4:
        o.note = (p0 & 8) ? "stop; interrupts the 68000" : "stop";
        break;
    default:
        o.note = "passed over by the Object Processor";
        break;
    }
    return o;
}

bool opRender(const cx_debug_iface *iface, const OpObject &object, const OpRenderOptions &options, OpImage &image,
              std::string &error)
{
    // The pixel vectors of an earlier picture lend their memory: writing
    // 32 MiB of fresh pages costs far more than decoding into them.
    std::vector<uint8_t> rgba = std::move(image.rgba);
    std::vector<uint32_t> raw = std::move(image.raw);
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
    // Every pixel is written below, so old contents need no clearing; a
    // vector too small starts afresh rather than copying what it held.
    const size_t pixels = (size_t)width * height;
    if (rgba.capacity() < pixels * 4)
        rgba = std::vector<uint8_t>();
    if (raw.capacity() < pixels)
        raw = std::vector<uint32_t>();
    rgba.resize(pixels * 4);
    raw.resize(pixels);
    image.rgba = std::move(rgba);
    image.raw = std::move(raw);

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

    // Bytes of one row as read, and where row r starts. Without an override
    // a row's data phrases lie PITCH phrases apart, as the Object Processor
    // fetches them; PITCH 1 packs them.
    const bool override = options.rowBytes != 0;
    const uint64_t phraseStep = (uint64_t)object.pitch * 8;
    const bool spread = !override && object.pitch != 1;
    const uint64_t pixelBits = (uint64_t)(object.firstVisible + width) * stored;
    const uint32_t rowRead = override ? options.rowBytes : std::max<uint32_t>(object.effectiveIwidth * 8, (uint32_t)((pixelBits + 7) / 8));
    const uint64_t stride = override ? options.rowBytes : (uint64_t)object.dwidth * 8;
    const uint32_t limit = override ? options.readLimit : kOpBusEnd;
    // Bytes past rowRead that the pixels reach stay zero.
    std::vector<uint8_t> row(std::max<uint64_t>(rowRead, (pixelBits + 7) / 8), 0);

    // A zero pixel is a zero field: below 8 bits its raw value is INDEX.
    const uint32_t zeroRaw = bpp < 8 ? object.paletteOffset & 0xFF : 0;
    const uint32_t clear = options.transparent && object.trans ? zeroRaw : ~0u;
    void (*decode)(const uint8_t *, uint32_t, uint32_t, uint32_t, uint32_t *) =
        stored == 1 ? opDecodeRow<1> : stored == 2 ? opDecodeRow<2> : stored == 4 ? opDecodeRow<4>
        : stored == 8 ? opDecodeRow<8> : stored == 16 ? opDecodeRow<16> : opDecodeRow<32>;
    const uint16_t *palette = image.palette.data();

    for (uint32_t r = 0; r < height; ++r) {
        const uint64_t at = object.data + r * stride;
        if (spread) {
            for (uint32_t done = 0; done < rowRead; done += 8) {
                const uint64_t phrase = at + done / 8 * phraseStep;
                const uint32_t n = std::min<uint32_t>(8, rowRead - done);
                if (phrase >= kOpBusEnd) {
                    std::fill(row.begin() + done, row.begin() + done + n, 0);
                    image.unreadable = true;
                } else if (!opReadBytes(iface, (uint32_t)phrase, limit, row.data() + done, n)) {
                    image.unreadable = true;
                }
            }
        } else if (at >= kOpBusEnd) {
            std::fill(row.begin(), row.begin() + rowRead, 0);
            image.unreadable = true;
        } else if (!opReadBytes(iface, (uint32_t)at, limit, row.data(), rowRead)) {
            image.unreadable = true;
        }
        uint32_t *raw = image.raw.data() + (size_t)r * width;
        uint8_t *rgba = image.rgba.data() + (size_t)r * width * 4;
        decode(row.data(), object.firstVisible, width, object.paletteOffset, raw);
        if (image.reflected)
            std::reverse(raw, raw + width);
        if (bpp <= 8)
            opColourRow16(raw, width, clear, rgba, mode, cry, [palette](uint32_t v) -> uint32_t { return palette[v]; });
        else if (bpp == 16)
            opColourRow16(raw, width, clear, rgba, mode, cry, [](uint32_t v) { return v; });
        else
            opColourRow(raw, width, clear, rgba, [](uint32_t v) { return v; });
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
