// The blitter's four-lane adders and comparators against a plain one-lane
// computation, over edge values and a seeded run of random ones.
#include "blitter/blitter_lanes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Lane 0 is the top 16 bits and lane 3 the bottom: lane i is shifted right by 48 - 16i, so i = 0
// shifts by 48 and i = 3 by 0. Flag reads bit 0 of a lane, which is where carries, signs and
// comparator results sit.
uint32_t Lane(uint64_t v, uint32_t i) { return (uint32_t)(v >> (48 - 16 * i)) & 0xFFFF; }
uint32_t Flag(uint64_t v, uint32_t i) { return Lane(v, i) & 1; }

// Lane values that sit on the carry and sign edges, mixed with random ones.
std::vector<uint64_t> Values()
{
    // The outer loop takes all 16 edges and the inner one takes j = 0, 5, 10 and 15, giving 64
    // packed values. Lanes 2 and 3 index the table by (i + j) & 15 and (i * 7 + 3) & 15, so each
    // edge value turns up in several lane positions.
    const uint16_t edges[] = {0x0000, 0x0001, 0x007F, 0x0080, 0x00FF, 0x0100, 0x0F00, 0x7FFF,
                              0x8000, 0x80FF, 0xF000, 0xFF00, 0xFF7F, 0xFF80, 0xFFFE, 0xFFFF};
    std::vector<uint64_t> v;
    for (uint32_t i = 0; i < 16; i++)
        for (uint32_t j = 0; j < 16; j += 5)
            v.push_back((uint64_t)edges[i] << 48 | (uint64_t)edges[j] << 32 | (uint64_t)edges[(i + j) & 15] << 16 |
                        edges[(i * 7 + 3) & 15]);
    // A fixed seed keeps the 200 random values, and so every failure, the same on each run: 264
    // values in all.
    std::mt19937_64 rng(0xB17);
    for (int i = 0; i < 200; i++)
        v.push_back(rng());
    return v;
}

TEST(BlitterLanes, AddersMatchOneLaneAtATime)
{
    const std::vector<uint64_t> vals = Values();
    std::mt19937_64 rng(42);
    for (size_t n = 0; n < vals.size(); n++) {
        // Pairing n with (n * 13 + 5) mod size gives each value a different partner while still
        // running over the whole list.
        uint64_t a = vals[n], b = vals[(n * 13 + 5) % vals.size()];
        // Masking with 0x0001000100010001 keeps only bit 0 of each lane, so carry-in and sign are
        // one-bit flags per lane.
        uint64_t cin = rng() & 0x0001000100010001ull;
        uint64_t sign = rng() & 0x0001000100010001ull;
        uint64_t cout;
        uint64_t sum = BlAdd16(a, b, cin, &cout);
        uint64_t sat16 = BlAdd16Sat(a, b, cin, sign);
        uint64_t low8 = BlAddLow8Sat(a, b, cin, sign);
        uint64_t nib = BlAddHighNibbles(a, b);
        for (uint32_t i = 0; i < 4; i++) {
            SCOPED_TRACE(testing::Message() << std::hex << "a=" << a << " b=" << b << " lane " << i);
            uint32_t x = Lane(a, i), y = Lane(b, i), c = Flag(cin, i), sg = Flag(sign, i);
            // The one-lane sum reaches at most 0xFFFF + 0xFFFF + 1 = 0x1FFFF, so s >> 16 is the
            // carry out and is 0 or 1.
            uint32_t s = x + y + c;
            EXPECT_EQ(Lane(sum, i), s & 0xFFFF);
            EXPECT_EQ(Flag(cout, i), s >> 16);
            // Saturation applies only when the carry differs from the lane's sign flag: a set
            // carry clamps to 0xFFFF and a clear one to 0. For example, x = 0xFFFF, y = 1, c = 0
            // and sg = 0 give s = 0x10000 and carry 1, so the result is 0xFFFF; with sg = 1 it
            // wraps to 0x0000.
            uint32_t want16 = (s >> 16) != sg ? ((s >> 16) ? 0xFFFF : 0) : s & 0xFFFF;
            EXPECT_EQ(Lane(sat16, i), want16);
            // Only the low bytes and the carry-in are added, so the expected high byte of every
            // lane is zero.
            uint32_t lo = (x & 0xFF) + (y & 0xFF) + c;
            uint32_t want8 = (lo >> 8) != sg ? ((lo >> 8) ? 0xFF : 0) : lo & 0xFF;
            EXPECT_EQ(Lane(low8, i), want8);
            // The bits 8 to 11 nibbles and the bits 12 to 15 nibbles are added separately, each
            // wrapping mod 16 with no carry between them, and the low byte is expected to be zero.
            // For example, 0x0F00 + 0x0100 gives mid = 0x10 & 0xF = 0 and top = 0, so the lane is
            // 0.
            uint32_t mid = ((x >> 8) + (y >> 8)) & 0xF, top = ((x >> 12) + (y >> 12)) & 0xF;
            EXPECT_EQ(Lane(nib, i), mid << 8 | top << 12);
        }
    }
}

TEST(BlitterLanes, ComparatorsMatchOneLaneAtATime)
{
    const std::vector<uint64_t> vals = Values();
    for (size_t n = 0; n < vals.size(); n++) {
        uint64_t a = vals[n];
        // Half of the pairs share some lanes, so equality is exercised.
        uint64_t b = n & 1 ? vals[(n * 7 + 1) % vals.size()] : (a & 0xFFFF0000FFFF0000ull) | (vals[n / 2] & 0xFFFFull);
        uint64_t lt = BlLess16(a, b), eq = BlEqual16(a, b), bytes = BlEqualBytes(a, b), zero = BlZeroBytes(a);
        for (uint32_t i = 0; i < 4; i++) {
            EXPECT_EQ(Flag(lt, i), Lane(a, i) < Lane(b, i) ? 1u : 0u) << std::hex << a << " " << b << " " << i;
            EXPECT_EQ(Flag(eq, i), Lane(a, i) == Lane(b, i) ? 1u : 0u) << std::hex << a << " " << b << " " << i;
            // Or-ing the two results and clearing bit 0 must leave nothing, so neither comparator
            // sets any other bit of a lane.
            EXPECT_EQ(Lane(lt | eq, i) & ~1u, 0u) << "flags use bit 0 only";
        }
        for (uint32_t k = 0; k < 8; k++) {
            // Byte k = 0 is the top byte at shift 56. Each byte result is a full 0xFF or 0x00
            // mask, not a flag bit.
            uint32_t sh = 56 - 8 * k;
            EXPECT_EQ((bytes >> sh) & 0xFF, ((a >> sh) & 0xFF) == ((b >> sh) & 0xFF) ? 0xFFu : 0u);
            EXPECT_EQ((zero >> sh) & 0xFF, ((a >> sh) & 0xFF) == 0 ? 0xFFu : 0u);
        }
    }
}

TEST(BlitterLanes, WholeFields)
{
    std::mt19937_64 rng(7);
    for (int n = 0; n < 300; n++) {
        uint64_t m = rng();
        // Make whole fields likely: OR in some all-ones runs.
        m |= rng() & rng() & 0xFFFF00000000FFFFull;
        // s = 0 to 5 gives field widths 1 to 64. Width 64 needs its own mask because shifting 1ull
        // by 64 is undefined.
        for (uint32_t s = 0; s <= 5; s++) {
            uint32_t w = 1u << s;
            uint64_t field = w == 64 ? ~0ull : (1ull << w) - 1;
            uint64_t want = 0;
            // The reference walks each aligned w-bit field and keeps it only if all of its bits
            // are set in m.
            for (uint32_t b = 0; b < 64; b += w)
                if (((m >> b) & field) == field)
                    want |= field << b;
            EXPECT_EQ(BlWholeFields(m, s), want) << std::hex << m << " s=" << s;
        }
    }
}

TEST(BlitterLanes, Broadcast)
{
    EXPECT_EQ(BlBroadcast(0x12345678), 0x5678567856785678ull) << "only the low 16 bits";
    // A lane whose bit 0 is set becomes 0xFFFF and every other lane becomes 0.
    EXPECT_EQ(BlFlagsToLanes(0x0001000000010000ull), 0xFFFF0000FFFF0000ull);
    // Lane 3 holds 3, so only its bit 0 counts and it gives 0xFF; each set lane fills only its low
    // byte.
    EXPECT_EQ(BlFlagsToLow8(0x0001000000010003ull), 0x00FF000000FF00FFull) << "bit 0 of a lane only";
}

}  // namespace
