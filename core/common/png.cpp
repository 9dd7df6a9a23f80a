#include "common/png.h"

#include "common/byteorder.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "miniz.h"

static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Samples per pixel by colour type; 0 marks a type outside the subset.
static const uint8_t chan_for_ct[7] = {1, 0, 3, 1, 2, 0, 4};

// ---------------------------------------------------------------------------
// Writing

uint8_t *PngEncode(const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t channels, size_t *size)
{
    if (size)
        *size = 0;
    if (!pixels || !size || channels < 1 || channels > 4 || width < 1 || height < 1 || width > PNG_MAX_SIDE ||
        height > PNG_MAX_SIDE)
        return nullptr;
    // miniz allocates the file with malloc, so callers free it with free().
    size_t len = 0;
    void *file = tdefl_write_image_to_png_file_in_memory_ex(pixels, (int)width, (int)height, (int)channels, &len,
                                                             6, MZ_FALSE);
    if (!file)
        return nullptr;
    *size = len;
    return (uint8_t *)file;
}

// ---------------------------------------------------------------------------
// Reading

static uint8_t png_paeth(uint8_t a, uint8_t b, uint8_t c)
{
    int p = (int)a + b - c;
    int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes the row filters in place: filtered rows (filter byte + stride bytes
// each) become plain rows of stride bytes from the buffer's start. Each row
// is written below the position it is read from, so no input is overwritten
// before it is used. False on a filter type above 4.
static bool png_unfilter(uint8_t *buf, size_t stride, uint32_t height, uint32_t bpp)
{
    for (uint32_t r = 0; r < height; r++) {
        const uint8_t *in = buf + (size_t)r * (stride + 1);
        const uint8_t filter = in[0];
        in++;
        uint8_t *out = buf + (size_t)r * stride;
        const uint8_t *up = r ? out - stride : nullptr;
        if (filter > 4)
            return false;
        for (size_t i = 0; i < stride; i++) {
            const uint8_t a = i >= bpp ? out[i - bpp] : 0;
            const uint8_t b = up ? up[i] : 0;
            const uint8_t c = (up && i >= bpp) ? up[i - bpp] : 0;
            uint8_t x = in[i];
            switch (filter) {
            case 1: x = (uint8_t)(x + a); break;
            case 2: x = (uint8_t)(x + b); break;
            case 3: x = (uint8_t)(x + ((a + b) >> 1)); break;
            case 4: x = (uint8_t)(x + png_paeth(a, b, c)); break;
            default: break;
            }
            out[i] = x;
        }
    }
    return true;
}

// Inflates a zlib stream into exactly `expected` bytes. False when the stream
// is broken, wants more room or ends short.
static bool png_inflate_exact(const uint8_t *src, size_t srcSize, uint8_t *dst, size_t expected)
{
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = (Bytef *)src;
    zs.avail_in = (uInt)srcSize;
    zs.next_out = dst;
    zs.avail_out = (uInt)expected;
    int zr = inflate(&zs, Z_FINISH);
    const bool ok = zr == Z_STREAM_END && zs.total_out == expected;
    inflateEnd(&zs);
    return ok;
}

void PngImageFree(PngImage *image)
{
    if (!image)
        return;
    free(image->rows);
    free(image->palette);
    memset(image, 0, sizeof *image);
}

const char *PngDecode(const uint8_t *data, size_t size, PngImage *out)
{
    memset(out, 0, sizeof *out);
    if (!data || size < 33 || memcmp(data, png_signature, 8) != 0)
        return "corrupt";
    // IHDR first, whole.
    if (GetBE32(data + 8) != 13 || memcmp(data + 12, "IHDR", 4) != 0)
        return "corrupt";
    const uint8_t *ihdr = data + 16;
    const uint32_t width = GetBE32(ihdr), height = GetBE32(ihdr + 4);
    const uint8_t depth = ihdr[8], ct = ihdr[9], interlace = ihdr[12];
    if (depth != 8)
        return "bit depth != 8";
    if (interlace != 0)
        return "interlaced";
    if (ct > 6 || chan_for_ct[ct] == 0)
        return "unsupported color type";
    if (width < 1 || height < 1 || width > PNG_MAX_SIDE || height > PNG_MAX_SIDE ||
        (uint64_t)width * height > PNG_MAX_PIXELS)
        return "bad dimensions";
    const uint32_t channels = chan_for_ct[ct];

    // Walk the chunks: the first PLTE, all IDAT data, up to IEND.
    const uint8_t *plte = nullptr;
    uint32_t plteLen = 0;
    uint8_t *idat = nullptr;
    size_t idatLen = 0, idatCap = 0;
    size_t pos = 8;
    const char *fail = nullptr;
    while (size - pos >= 12) {
        const uint64_t length = GetBE32(data + pos);
        const uint8_t *type = data + pos + 4;
        if ((uint64_t)pos + 12 + length > size) {
            fail = "corrupt";
            break;
        }
        const uint8_t *body = data + pos + 8;
        if (!memcmp(type, "PLTE", 4)) {
            if (length > 768 || length % 3 != 0) {
                fail = "corrupt";
                break;
            }
            if (!plte) {
                plte = body;
                plteLen = (uint32_t)length;
            }
        } else if (!memcmp(type, "IDAT", 4)) {
            // An empty IDAT adds nothing; skipping it also keeps a null
            // buffer out of memcpy before the first data arrives.
            if (length == 0) {
                pos += 12;
                continue;
            }
            if (idatLen + length > idatCap) {
                size_t cap = idatCap ? idatCap : 4096;
                while (cap < idatLen + length)
                    cap *= 2;
                uint8_t *grown = (uint8_t *)realloc(idat, cap);
                if (!grown) {
                    fail = "corrupt";
                    break;
                }
                idat = grown;
                idatCap = cap;
            }
            memcpy(idat + idatLen, body, (size_t)length);
            idatLen += (size_t)length;
        } else if (!memcmp(type, "IEND", 4)) {
            break;
        }
        pos += 12 + (size_t)length;
    }
    if (!fail && (idatLen == 0 || (ct == 3 && !plte)))
        fail = "corrupt";

    // Exactly the bytes the image needs; a stream that wants more or gives
    // less is corrupt, so a small file cannot expand without bound.
    const size_t stride = (size_t)width * channels;
    const size_t expected = (stride + 1) * height;
    uint8_t *raw = nullptr;
    if (!fail) {
        raw = (uint8_t *)malloc(expected);
        if (!raw || idatLen > 0xFFFFFFFFu || !png_inflate_exact(idat, idatLen, raw, expected) || !png_unfilter(raw, stride, height, channels))
            fail = "corrupt";
    }
    free(idat);
    uint8_t *palette = nullptr;
    if (!fail && plte) {
        palette = (uint8_t *)calloc(768, 1);
        if (!palette)
            fail = "corrupt";
        else
            memcpy(palette, plte, plteLen);
    }
    if (fail) {
        free(raw);
        return fail;
    }
    uint8_t *rows = (uint8_t *)realloc(raw, stride * height);
    out->width = width;
    out->height = height;
    out->colorType = ct;
    out->channels = (uint8_t)channels;
    out->rows = rows ? rows : raw;
    out->palette = palette;
    return nullptr;
}
