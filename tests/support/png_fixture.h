// Hand-built PNG files for the reader's tests: chunks with their CRCs (or a
// wrong one), IHDR fields of any value and zlib streams of chosen bytes.
#pragma once

#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace pngfix {

using Bytes = std::vector<uint8_t>;

inline void Be32(Bytes &b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back((uint8_t)(v >> s));
}

inline Bytes Signature() { return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }

inline void Chunk(Bytes &out, const char *type, const Bytes &data, bool badCrc = false)
{
    Be32(out, (uint32_t)data.size());
    Bytes td(type, type + 4);
    td.insert(td.end(), data.begin(), data.end());
    out.insert(out.end(), td.begin(), td.end());
    uint32_t crc = (uint32_t)crc32(0L, td.data(), (uInt)td.size());
    Be32(out, badCrc ? ~crc : crc);
}

inline Bytes Ihdr(uint32_t w, uint32_t h, uint8_t ct, uint8_t depth = 8, uint8_t interlace = 0)
{
    Bytes d;
    Be32(d, w);
    Be32(d, h);
    d.push_back(depth);
    d.push_back(ct);
    d.push_back(0);
    d.push_back(0);
    d.push_back(interlace);
    return d;
}

inline Bytes Zlib(const Bytes &raw)
{
    uLongf n = compressBound((uLong)raw.size());
    Bytes z(n);
    compress2(z.data(), &n, raw.data(), (uLong)raw.size(), 6);
    z.resize(n);
    return z;
}

// A zlib stream of `count` zero bytes, made piece by piece so that a stream
// that inflates to hundreds of megabytes costs a few hundred kilobytes here.
inline Bytes ZlibZeros(size_t count)
{
    z_stream z{};
    deflateInit(&z, 9);
    const Bytes zeros(1 << 20, 0);
    Bytes out, piece(1 << 16);
    for (size_t left = count;;) {
        const size_t n = left < zeros.size() ? left : zeros.size();
        left -= n;
        z.next_in = const_cast<Bytef *>(zeros.data());
        z.avail_in = (uInt)n;
        const int flush = left ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = piece.data();
            z.avail_out = (uInt)piece.size();
            deflate(&z, flush);
            out.insert(out.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (!left)
            break;
    }
    deflateEnd(&z);
    return out;
}

// Plain rows behind filter byte `filter` (0, unfiltered, unless the caller
// filtered them itself).
inline Bytes Raw(const Bytes &pixels, uint32_t stride, uint8_t filter = 0)
{
    Bytes raw;
    for (size_t at = 0; at < pixels.size(); at += stride) {
        raw.push_back(filter);
        raw.insert(raw.end(), pixels.begin() + at, pixels.begin() + at + stride);
    }
    return raw;
}

struct Extra
{
    const char *type;
    Bytes data;
};

// Signature, IHDR, the extra chunks, one IDAT of `raw` deflated, IEND.
inline Bytes File(const Bytes &ihdr, const Bytes &raw, const std::vector<Extra> &before = {})
{
    Bytes f = Signature();
    Chunk(f, "IHDR", ihdr);
    for (const Extra &e : before)
        Chunk(f, e.type, e.data);
    Chunk(f, "IDAT", Zlib(raw));
    Chunk(f, "IEND", {});
    return f;
}

}  // namespace pngfix
