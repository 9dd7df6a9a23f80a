// Helpers of the content tests: captured core log lines, big-endian byte
// building, a minimal cartridge image and content with a chosen CRC-32.
#pragma once

#include "machine/log.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdarg.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace content_test {

constexpr uint32_t MB = 0x100000;

struct LogLine
{
    int level;
    std::string text;
};

inline std::vector<LogLine> &CapturedLog()
{
    static std::vector<LogLine> lines;
    return lines;
}

inline void RecordLog(enum retro_log_level level, const char *fmt, ...)
{
    char text[4096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    CapturedLog().push_back({(int)level, text});
}

// Sends the core's log lines to CapturedLog() while it lives.
struct LogCapture
{
    LogCapture()
    {
        CapturedLog().clear();
        cx_log_cb = RecordLog;
    }
    ~LogCapture() { cx_log_cb = nullptr; }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
};

inline bool Logged(int level, const std::string &text)
{
    for (const LogLine &l : CapturedLog())
        if (l.level == level && l.text == text)
            return true;
    return false;
}

inline std::string DumpLog()
{
    std::string s;
    for (const LogLine &l : CapturedLog())
        s += std::to_string(l.level) + " " + l.text;
    return s;
}

inline std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char *fmt, ...)
{
    char text[4096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return text;
}

inline void PutBE16(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)(v >> 8);
    b[at + 1] = (uint8_t)v;
}

inline void PutBE32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    PutBE16(b, at, v >> 16);
    PutBE16(b, at + 2, v);
}

const uint32_t kCartEntry = 0x802000;

// A 1 MB cartridge image with the header marker, entered at $802000 where it
// loops. A GPU-only one cannot be entered directly: its first byte is $F8
// and the word at $2000 is no 68000 entry instruction.
inline std::vector<uint8_t> CartImage(bool gpuOnly = false)
{
    std::vector<uint8_t> b(0x100000, 0);
    PutBE32(b, 0x400, 0x04040404);
    PutBE32(b, 0x404, kCartEntry);
    PutBE16(b, 0x2000, gpuOnly ? 0x1234 : 0x60FE);
    if (gpuOnly)
        b[0] = 0xF8;
    return b;
}

inline uint32_t ZlibCrc(const uint8_t *data, size_t len)
{
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), data, (uInt)len);
}
inline uint32_t ZlibCrc(const std::vector<uint8_t> &b) { return ZlibCrc(b.data(), b.size()); }

// Rewrites the four bytes at pos so that the whole buffer has the CRC-32
// target. The CRC is affine in those 32 bits: solve for them over GF(2).
inline void ForgeCrc32(std::vector<uint8_t> &b, size_t pos, uint32_t target)
{
    for (int i = 0; i < 4; i++)
        b[pos + i] = 0;
    const uint32_t c0 = ZlibCrc(b);
    uint32_t basisV[32] = {}, basisM[32] = {};
    bool have[32] = {};
    for (int j = 0; j < 32; j++) {
        b[pos + j / 8] ^= (uint8_t)(1 << (j % 8));
        uint32_t v = ZlibCrc(b) ^ c0, m = 1u << j;
        b[pos + j / 8] ^= (uint8_t)(1 << (j % 8));
        for (int bit = 31; bit >= 0 && v; bit--) {
            if (!(v >> bit & 1))
                continue;
            if (!have[bit]) {
                basisV[bit] = v, basisM[bit] = m, have[bit] = true;
                break;
            }
            v ^= basisV[bit], m ^= basisM[bit];
        }
    }
    uint32_t t = target ^ c0, m = 0;
    for (int bit = 31; bit >= 0; bit--) {
        if (!(t >> bit & 1))
            continue;
        ASSERT_TRUE(have[bit]);
        t ^= basisV[bit], m ^= basisM[bit];
    }
    for (int j = 0; j < 32; j++)
        if (m >> j & 1)
            b[pos + j / 8] ^= (uint8_t)(1 << (j % 8));
    ASSERT_EQ(ZlibCrc(b), target);
}

// A 68000 program assembled at build time, or empty when the cross
// assembler was missing.
inline std::vector<uint8_t> M68kProgram(const char *name)
{
    std::string path = std::string(testpaths::kM68kPrograms) + "/" + name + ".bin";
    std::vector<uint8_t> bytes;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        uint8_t chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        fclose(f);
    }
    return bytes;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string &path, bool *found)
{
    std::vector<uint8_t> bytes;
    *found = false;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        *found = true;
        uint8_t chunk[65536];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        fclose(f);
    }
    return bytes;
}

}  // namespace content_test
