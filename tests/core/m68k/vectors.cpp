/*
 * Turns binary vector files into Test records. readFile loads the whole file into memory and hands
 * it to parse, which walks it with a Cursor. Each test is a test block holding a name block, the
 * initial and final state blocks and a transactions block, and each block starts with a size field
 * and a tag. The Cursor fails softly and returns zeros, so callers check ok after a group of reads
 * rather than after each one. At the first fault, parse stops and returns the tests already read,
 * with an error naming the failing index.
 */
#include "tests/core/m68k/vectors.h"

#include <stdio.h>
#include <stdlib.h>
#include "tests/support/test_paths.h"

namespace vectors {

namespace {

// Tags each block must carry right after its size field; any mismatch stops parsing.
constexpr uint32_t kFileMagic = 0x1A3F5D71;
constexpr uint32_t kTestMagic = 0xABC12367;
constexpr uint32_t kNameMagic = 0x89ABCDEF;
constexpr uint32_t kStateMagic = 0x01234567;
constexpr uint32_t kTransMagic = 0x456789AB;

// A bounded little-endian cursor; any read past the end marks it failed and
// yields zeros, so parsing never leaves the buffer.
struct Cursor {
    const uint8_t *p;
    size_t size, pos;
    bool ok;

    // Written as size - pos >= n so a large n cannot overflow pos + n; once ok is false, every
    // later read fails.
    bool has(size_t n) const { return ok && pos <= size && size - pos >= n; }
    uint32_t u32()
    {
        if (!has(4)) {
            ok = false;
            return 0;
        }
        // The top byte is widened first because p[pos + 3] promotes to int, and shifting a value
        // of 0x80 or more left by 24 would overflow int.
        uint32_t v = p[pos] | p[pos + 1] << 8 | p[pos + 2] << 16 | uint32_t(p[pos + 3]) << 24;
        pos += 4;
        return v;
    }
    uint16_t u16()
    {
        if (!has(2)) {
            ok = false;
            return 0;
        }
        uint16_t v = uint16_t(p[pos] | p[pos + 1] << 8);
        pos += 2;
        return v;
    }
    uint8_t u8()
    {
        if (!has(1)) {
            ok = false;
            return 0;
        }
        return p[pos++];
    }
};

// Opens a block: its size field (which counts itself) and magic. Returns the
// end offset of the block, or 0 when it is malformed.
size_t openBlock(Cursor &c, uint32_t magic, const char *what, std::string &why)
{
    size_t start = c.pos;
    uint32_t size = c.u32();
    uint32_t m = c.u32();
    if (!c.ok) {
        why = std::string("truncated ") + what + " block";
        return 0;
    }
    if (m != magic) {
        why = std::string("bad magic in ") + what + " block";
        return 0;
    }
    // The size includes its own size and tag fields, so under 8 is malformed; comparing with
    // c.size - start avoids wrapping. With start 100 in a 150-byte file, a size of 60 exceeds the
    // 50 left and fails.
    if (size < 8 || size > c.size - start) {
        why = std::string(what) + " block size runs past the end of the file";
        return 0;
    }
    return start + size;
}

bool readState(Cursor &c, State &s, std::string &why)
{
    size_t end = openBlock(c, kStateMagic, "state", why);
    if (!end)
        return false;
    for (uint32_t &v : s.d)
        v = c.u32();
    for (uint32_t &v : s.a)
        v = c.u32();
    s.usp = c.u32();
    s.ssp = c.u32();
    s.sr = c.u32();
    s.pc = c.u32();
    // Each prefetch word is stored as a 32-bit field; only its low 16 bits are kept.
    s.prefetch[0] = uint16_t(c.u32());
    s.prefetch[1] = uint16_t(c.u32());
    // The fixed fields may already have run past a block that is too small
    // for them; check that before the count is measured against the rest.
    uint32_t n = c.u32();
    // Each RAM entry takes 6 bytes, so 60 bytes left allow at most 10 entries; the count is
    // checked before resize and cannot cause a huge allocation.
    if (!c.ok || c.pos > end || n > (end - c.pos) / 6) {
        why = "state block memory list runs past the block";
        return false;
    }
    s.ram.resize(n);
    for (auto &w : s.ram) {
        w.first = c.u32();
        w.second = c.u16();
    }
    if (!c.ok || c.pos > end) {
        why = "state block overruns its size";
        return false;
    }
    // Skips any bytes the block holds beyond the fields read.
    c.pos = end;
    return true;
}

bool readTransactions(Cursor &c, Test &t, std::string &why)
{
    size_t end = openBlock(c, kTransMagic, "transactions", why);
    if (!end)
        return false;
    t.totalCycles = c.u32();
    uint32_t n = c.u32();
    // An idle transaction takes 5 bytes (kind and cycles) and any other takes 25, so 5 is the
    // smallest per-entry bound.
    if (!c.ok || c.pos > end || n > (end - c.pos) / 5) {
        why = "transaction list runs past the block";
        return false;
    }
    t.transactions.resize(n);
    for (auto &tr : t.transactions) {
        // Cleared so an idle transaction keeps fc, address, data, uds and lds at zero.
        tr = {};
        tr.kind = c.u8();
        tr.cycles = c.u32();
        if (tr.kind != 0) {
            tr.fc = c.u32();
            tr.address = c.u32();
            tr.data = c.u32();
            tr.uds = c.u32();
            tr.lds = c.u32();
        }
        if (!c.ok || c.pos > end) {
            why = "transaction list runs past the block";
            return false;
        }
    }
    c.pos = end;
    return true;
}

} // namespace

bool Test::hasAddressError() const
{
    for (const auto &tr : transactions)
        if (tr.kind == 4 || tr.kind == 5)
            return true;
    return false;
}

std::vector<Test> parse(const uint8_t *data, size_t size, std::string &error)
{
    std::vector<Test> tests;
    Cursor c{data, size, 0, true};
    error.clear();
    uint32_t magic = c.u32();
    // The count is only an upper bound. A count larger than the contents stops at the first
    // missing test, and the error names that index.
    uint32_t count = c.u32();
    if (!c.ok || magic != kFileMagic) {
        error = "not a 68000 vector file (bad file magic)";
        return tests;
    }
    for (uint32_t i = 0; i < count; i++) {
        std::string why;
        Test t;
        size_t end = openBlock(c, kTestMagic, "test", why);
        size_t nameEnd = end ? openBlock(c, kNameMagic, "name", why) : 0;
        if (nameEnd) {
            uint32_t len = c.u32();
            // A block of only size and magic holds no length: the cursor is
            // already past its end, and the room left must not wrap.
            if (!c.ok || c.pos > nameEnd || len > nameEnd - c.pos) {
                why = "name runs past its block";
                nameEnd = 0;
            } else {
                t.name.assign(reinterpret_cast<const char *>(data + c.pos), len);
                c.pos = nameEnd;
            }
        }
        bool ok = nameEnd && readState(c, t.initial, why) && readState(c, t.final, why) &&
                  readTransactions(c, t, why);
        // Inner blocks that fit the file but run past their own test block still fail the test.
        if (ok && c.pos > end) {
            ok = false;
            why = "test overruns its block";
        }
        if (!ok) {
            error = "test " + std::to_string(i) + ": " + why;
            return tests;
        }
        c.pos = end;
        tests.push_back(std::move(t));
    }
    return tests;
}

std::vector<Test> readFile(const std::string &path, std::string &error)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return {};
    }
    std::vector<uint8_t> buf;
    uint8_t chunk[65536];
    size_t n;
    // A read error simply ends the loop, and parse then sees only the bytes read so far.
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        buf.insert(buf.end(), chunk, chunk + n);
    fclose(f);
    return parse(buf.data(), buf.size(), error);
}

std::string directory()
{
    const char *env = getenv("CORVANE_M68K_VECTORS");
    // An empty variable falls back to the default, just like an unset one.
    return env && *env ? std::string(env) : std::string(testpaths::kTestData) + "/m68000";
}

} // namespace vectors
