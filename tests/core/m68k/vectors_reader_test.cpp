// The vector reader itself: real files parse completely, malformed ones stop
// with a message naming the test and never read outside the buffer.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include "tests/core/m68k/vectors.h"

namespace {

bool exists(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Little-endian builder for crafted files.
struct Bytes {
    std::vector<uint8_t> b;
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(v >> (8 * i)));
    }
    void u16(uint32_t v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    void patch32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            b[at + i] = uint8_t(v >> (8 * i));
    }
};

void state(Bytes &o, uint32_t pc, uint16_t ir)
{
    size_t start = o.b.size();
    o.u32(0);
    o.u32(0x01234567);
    for (int i = 0; i < 17; i++)
        o.u32(i);
    o.u32(0x2700);
    o.u32(pc);
    o.u32(ir);
    o.u32(0x4E71);
    o.u32(1);
    o.u32(pc - 4);
    o.u16(ir);
    o.patch32(start, uint32_t(o.b.size() - start));
}

void test(Bytes &o, const char *name)
{
    size_t start = o.b.size();
    o.u32(0);
    o.u32(0xABC12367);
    size_t ns = o.b.size();
    o.u32(0);
    o.u32(0x89ABCDEF);
    o.u32(uint32_t(strlen(name)));
    o.b.insert(o.b.end(), name, name + strlen(name));
    o.patch32(ns, uint32_t(o.b.size() - ns));
    state(o, 0x1004, 0x7001);
    state(o, 0x1006, 0x7001);
    size_t ts = o.b.size();
    o.u32(0);
    o.u32(0x456789AB);
    o.u32(4);
    o.u32(2);
    o.b.push_back(0);
    o.u32(2);
    o.b.push_back(2);
    o.u32(2);
    for (uint32_t v : {6u, 0x1004u, 0x4E71u, 1u, 1u})
        o.u32(v);
    o.patch32(ts, uint32_t(o.b.size() - ts));
    o.patch32(start, uint32_t(o.b.size() - start));
}

Bytes twoTests()
{
    Bytes o;
    o.u32(0x1A3F5D71);
    o.u32(2);
    test(o, "first");
    test(o, "second");
    return o;
}

} // namespace

TEST(VectorReader, CraftedFileParsesEveryField)
{
    Bytes o = twoTests();
    std::string err;
    auto tests = vectors::parse(o.b.data(), o.b.size(), err);
    ASSERT_EQ(err, "");
    ASSERT_EQ(tests.size(), 2u);
    const auto &t = tests[1];
    EXPECT_EQ(t.name, "second");
    EXPECT_EQ(t.initial.d[3], 3u);
    EXPECT_EQ(t.initial.a[6], 14u);
    EXPECT_EQ(t.initial.usp, 15u);
    EXPECT_EQ(t.initial.ssp, 16u);
    EXPECT_EQ(t.initial.sr, 0x2700u);
    EXPECT_EQ(t.initial.pc, 0x1004u);
    EXPECT_EQ(t.final.pc, 0x1006u);
    EXPECT_EQ(t.initial.prefetch[0], 0x7001);
    ASSERT_EQ(t.initial.ram.size(), 1u);
    EXPECT_EQ(t.initial.ram[0].first, 0x1000u);
    EXPECT_EQ(t.initial.ram[0].second, 0x7001);
    EXPECT_EQ(t.totalCycles, 4u);
    ASSERT_EQ(t.transactions.size(), 2u);
    EXPECT_EQ(t.transactions[1].address, 0x1004u);
    EXPECT_FALSE(t.hasAddressError());
}

TEST(VectorReader, MalformedFilesStopWithTheTestIndex)
{
    const Bytes good = twoTests();
    struct Case {
        const char *what;
        size_t cut;        // truncate to this many bytes (0 = keep)
        size_t patchAt;    // offset to overwrite (SIZE_MAX = none)
        uint32_t patch;
        const char *expect; // substring of the error
        size_t keep;        // tests returned before the fault
    };
    size_t secondTest = 8 + (good.b.size() - 8) / 2;
    const Case cases[] = {
        {"wrong file magic", 0, 0, 0xDEADBEEF, "bad file magic", 0},
        {"second test mis-tagged", 0, secondTest + 4, 0x12345678, "test 1: bad magic in test", 1},
        {"block size past the end", 0, secondTest, 0x7FFFFFFF, "test 1: test block size runs past", 1},
        {"truncated inside the second test", good.b.size() - 10, SIZE_MAX, 0, "test 1:", 1},
        {"count larger than the contents", 0, 4, 3, "test 2:", 2},
        {"empty file", 1, SIZE_MAX, 0, "bad file magic", 0},
    };
    for (const Case &c : cases) {
        Bytes o = good;
        if (c.cut)
            o.b.resize(c.cut);
        if (c.patchAt != SIZE_MAX)
            o.patch32(c.patchAt, c.patch);
        std::string err;
        auto tests = vectors::parse(o.b.data(), o.b.size(), err);
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(tests.size(), c.keep) << c.what;
    }
}

// A state or transaction block whose size field is smaller than its fixed
// fields, followed by a huge list count: an error, never a huge allocation.
TEST(VectorReader, BlockSmallerThanItsFixedFieldsIsAnError)
{
    const Bytes good = twoTests();
    // Layout of the first test: file header (8), test header (8), name block
    // (12 + "first"), then the initial state: size, magic, 21 longs of
    // registers and prefetch, the RAM count. Each state is 102 bytes (one
    // RAM word); the transaction block follows the two states: size, magic,
    // total cycles, count.
    const size_t state = 8 + 8 + 12 + 5, stateCount = state + 8 + 21 * 4;
    const size_t trans = state + 2 * 102, transCount = trans + 12;
    struct Case {
        const char *what;
        size_t sizeAt, countAt;
        const char *expect;
    } const cases[] = {
        {"state block", state, stateCount, "test 0: state block memory list runs past the block"},
        {"transaction block", trans, transCount, "test 0: transaction list runs past the block"},
    };
    for (const Case &c : cases) {
        Bytes o = good;
        ASSERT_EQ(o.b[c.countAt], c.countAt == stateCount ? 1 : 2) << c.what << ": layout changed";
        o.patch32(c.sizeAt, 8);
        o.patch32(c.countAt, 0x40000000);
        std::string err;
        auto tests = vectors::parse(o.b.data(), o.b.size(), err);
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
        EXPECT_TRUE(tests.empty()) << c.what;
    }
}

// A name block of only its size and magic, followed by a length the buffer
// does not hold: the length sits outside the block, so it is an error and no
// bytes past the block (or the buffer) are copied.
TEST(VectorReader, NameBlockTooSmallForItsLengthIsAnError)
{
    const Bytes good = twoTests();
    const size_t name = 8 + 8, nameLen = name + 8;  // file header, test header
    ASSERT_EQ(good.b[nameLen], 5) << "layout changed";
    for (uint32_t len : {5u, 0x1000u, 0xFFFFFFF0u}) {
        Bytes o = good;
        o.patch32(name, 8);
        o.patch32(nameLen, len);
        std::string err;
        auto tests = vectors::parse(o.b.data(), o.b.size(), err);
        EXPECT_NE(err.find("test 0: name runs past its block"), std::string::npos) << len << ": " << err;
        EXPECT_TRUE(tests.empty()) << len;
    }
}

TEST(VectorReader, RealFileParsesCompletely)
{
    std::string path = vectors::directory() + "/MOVE.w.json.bin";
    if (!exists(path))
        GTEST_SKIP() << "68000 test vectors not found at " << path;
    std::string err;
    auto tests = vectors::readFile(path, err);
    ASSERT_EQ(err, "");
    ASSERT_EQ(tests.size(), 500u);
    for (const auto &t : tests) {
        // The name ends with the opcode in hex, which is also the IR word.
        char hex[8];
        snprintf(hex, sizeof hex, "%04x", t.initial.prefetch[0]);
        EXPECT_EQ(t.name.substr(t.name.size() - 4), hex) << t.name;
        EXPECT_EQ(t.initial.pc & 1, 0u) << t.name;
        EXPECT_GT(t.totalCycles, 0u) << t.name;
    }
}
