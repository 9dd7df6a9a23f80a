// The RAM search engine over small blocks: the address window, each mode's
// comparison, refusals that change nothing, the undo history, reading the
// candidates, and a brute-force reference that must agree with every scan.
#include "debug/cheat_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using cx::CheatScan;
using cx::ScanMode;
using cx::ScanOptions;
using cx::ScanSpec;

using ScanBlock = std::vector<uint8_t>;

// Options with start 0 and end 0 cover the whole block, since begin resolves an end of 0 to the
// block's size. They are unsigned and unaligned unless the caller asks otherwise.
ScanOptions ScanOptionsFor(uint32_t width, bool isSigned = false, bool aligned = false, uint32_t start = 0,
                           uint32_t end = 0)
{
    ScanOptions options;
    options.width = width;
    options.isSigned = isSigned;
    options.aligned = aligned;
    options.start = start;
    options.end = end;
    return options;
}

// Only InRange reads b, at least in the reference below. The other modes compare with a or with
// the earlier scan, so b may stay 0.
ScanSpec ScanSpecOf(ScanMode mode, int64_t a = 0, int64_t b = 0)
{
    ScanSpec spec;
    spec.mode = mode;
    spec.a = a;
    spec.b = b;
    return spec;
}

// Skip 0 and a limit of UINT64_MAX ask for every candidate. results replaces what out held, and
// the offsets come back in rising order, as ReadingCandidatesAndValues checks.
std::vector<uint32_t> ScanResults(const CheatScan &scan)
{
    std::vector<uint32_t> out;
    scan.results(0, UINT64_MAX, out);
    return out;
}

// Everything a refused call must leave as it was.
struct CheatScanState {
    // The block size, the options, and each pass's bits, memory copy and count. A snapshot from
    // before a refused begin, next or undo is compared with one taken after it.
    uint64_t size;
    uint32_t width, start, end;
    bool isSigned, aligned;
    std::vector<CheatScan::Pass> history;

    explicit CheatScanState(const CheatScan &scan)
        : size(scan.blockSize()), width(scan.options().width), start(scan.options().start), end(scan.options().end),
          isSigned(scan.options().isSigned), aligned(scan.options().aligned), history(scan.history())
    {
    }
    // Passes are compared one by one in order, so a refusal that pushed, dropped or rewrote any
    // pass shows up as a difference.
    bool operator==(const CheatScanState &o) const
    {
        if (size != o.size || width != o.width || start != o.start || end != o.end || isSigned != o.isSigned ||
            aligned != o.aligned || history.size() != o.history.size())
            return false;
        for (size_t i = 0; i < history.size(); ++i)
            if (history[i].bits != o.history[i].bits || history[i].memory != o.history[i].memory ||
                history[i].count != o.history[i].count)
                return false;
        return true;
    }
};

// Each case begins an Unknown scan, which keeps every offset of the window. Width 2 from 10 to
// 5000 over 100 bytes clamps the end to 100, so offsets 10 to 98 hold a whole word: 89 of them.
// Aligned width 4 from 3 over 64 bytes keeps 4, 8 up to 60: 15.
TEST(CheatScan, BeginSetsTheWindowsCandidates)
{
    const struct {
        const char *what;
        ScanOptions options;
        uint64_t size;
        uint64_t count;
        uint32_t first, last;
    } cases[] = {
        {"end 0 is the whole block", ScanOptionsFor(1), 2 * 1024 * 1024, 2 * 1024 * 1024, 0, 2 * 1024 * 1024 - 1},
        {"a long ends inside the block", ScanOptionsFor(4), 2 * 1024 * 1024, 2 * 1024 * 1024 - 3, 0,
         2 * 1024 * 1024 - 4},
        {"an end past the block is the block's end", ScanOptionsFor(2, false, false, 10, 5000), 100, 89, 10, 98},
        {"aligned counts from offset 0", ScanOptionsFor(4, false, true, 3), 64, 15, 4, 60},
        {"aligned words", ScanOptionsFor(2, false, true, 1, 10), 64, 4, 2, 8},
        {"a window of exactly one value", ScanOptionsFor(4, false, false, 7, 11), 64, 1, 7, 7},
        {"a window across words", ScanOptionsFor(1, false, false, 60, 130), 200, 70, 60, 129},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Unknown keeps every offset whatever it holds, so one fill byte serves all cases.
        const ScanBlock block(c.size, 0x5A);
        CheatScan scan;
        // A successful begin must not write the error string, so it starts with a marker.
        std::string error = "untouched";
        ASSERT_TRUE(scan.begin(block.data(), block.size(), c.options, ScanSpecOf(ScanMode::Unknown), &error));
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(scan.count(), c.count);
        EXPECT_EQ(scan.history().size(), 1u);
        const std::vector<uint32_t> all = ScanResults(scan);
        ASSERT_EQ(all.size(), c.count);
        EXPECT_EQ(all.front(), c.first);
        EXPECT_EQ(all.back(), c.last);
        // For a first of 0, the uint32_t subtraction wraps to its maximum, far past each block
        // here, so false is still expected.
        EXPECT_FALSE(scan.isCandidate(c.first - 1));
        EXPECT_FALSE(scan.isCandidate(c.last + 1));
        // options() reports the resolved end. An end of 0 becomes the block size, and an end past
        // the block is clamped to it.
        EXPECT_EQ(scan.options().end, std::min<uint64_t>(c.options.end ? c.options.end : c.size, c.size));
    }
}

TEST(CheatScan, RefusedBeginLeavesTheEarlierSearch)
{
    const ScanBlock block(64, 1);
    const struct {
        const char *what;
        const uint8_t *bytes;
        uint64_t size;
        ScanOptions options;
        ScanSpec spec;
        const char *message;
    } cases[] = {
        {"null block", nullptr, 64, ScanOptionsFor(1), ScanSpecOf(ScanMode::Unknown), "no RAM to search"},
        {"empty block", block.data(), 0, ScanOptionsFor(1), ScanSpecOf(ScanMode::Unknown), "no RAM to search"},
        {"width 3", block.data(), 64, ScanOptionsFor(3), ScanSpecOf(ScanMode::Unknown),
         "value width must be 1, 2 or 4 bytes"},
        {"width 0", block.data(), 64, ScanOptionsFor(0), ScanSpecOf(ScanMode::Unknown),
         "value width must be 1, 2 or 4 bytes"},
        {"width 8", block.data(), 64, ScanOptionsFor(8), ScanSpecOf(ScanMode::Unknown),
         "value width must be 1, 2 or 4 bytes"},
        {"window narrower than the width", block.data(), 64, ScanOptionsFor(2, false, false, 5, 6),
         ScanSpecOf(ScanMode::Unknown), "the address window is empty"},
        {"start past the end", block.data(), 64, ScanOptionsFor(1, false, false, 64), ScanSpecOf(ScanMode::Unknown),
         "the address window is empty"},
        {"start past an explicit end", block.data(), 64, ScanOptionsFor(1, false, false, 20, 10),
         ScanSpecOf(ScanMode::Unknown), "the address window is empty"},
        {"a first Changed", block.data(), 64, ScanOptionsFor(1), ScanSpecOf(ScanMode::Changed),
         "\"Changed\" compares with an earlier scan; start with a value or Unknown"},
        {"a value out of the new width", block.data(), 64, ScanOptionsFor(1), ScanSpecOf(ScanMode::Equal, 256),
         "value out of range for 8-bit unsigned (0 to 255)"},
    };
    // An earlier search with two passes, over another block size and width.
    ScanBlock earlier(100, 0);
    for (size_t i = 0; i < earlier.size(); ++i)
        earlier[i] = (uint8_t)i;
    CheatScan scan;
    // Bytes 0 to 99 read as big-endian words give o*256+o+1 at offset o. Greater than 0x2000 then
    // keeps the even offsets from 32 to 88, which gives a two-pass history that no refused case
    // could rebuild.
    ASSERT_TRUE(scan.begin(earlier.data(), earlier.size(), ScanOptionsFor(2, true, true, 4, 90),
                           ScanSpecOf(ScanMode::Unknown), nullptr));
    ASSERT_TRUE(scan.next(earlier.data(), earlier.size(), ScanSpecOf(ScanMode::Greater, 0x2000), nullptr));
    const CheatScanState before(scan);
    for (const auto &c : cases) {
        std::string error;
        // Each refusal must report its message and leave the snapshot unchanged. The last case is
        // checked against the new 8-bit unsigned width, not the earlier 16-bit signed options.
        EXPECT_FALSE(scan.begin(c.bytes, c.size, c.options, c.spec, &error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
        EXPECT_TRUE(CheatScanState(scan) == before) << c.what;
        // The same refusal with no error string must neither write through it nor change the
        // search.
        EXPECT_FALSE(scan.begin(c.bytes, c.size, c.options, c.spec, nullptr)) << c.what;
        EXPECT_TRUE(CheatScanState(scan) == before) << c.what;
    }
}

// A one-value block scanned twice: the first with Unknown over `was`, the
// second with the mode over `now`.
TEST(CheatScan, EachModeComparesAsItsTableSays)
{
    // Values are read high byte first, so {0x7F, 0xFF} is 0x7FFF. The By modes work modulo the
    // width: as longs, 5 to 4 is an increase of 2^32 - 1. Increased and Decreased compare the read
    // values, so signed 0x7F to 0x80 (127 to -128) decreased.
    const struct {
        const char *what;
        uint32_t width;
        bool isSigned;
        ScanBlock was, now;
        ScanSpec spec;
        bool kept;
    } cases[] = {
        {"increased by 2 wraps", 1, false, {0xFF}, {0x01}, ScanSpecOf(ScanMode::IncreasedBy, 2), true},
        {"increased by 2 wraps, signed too", 1, true, {0xFF}, {0x01}, ScanSpecOf(ScanMode::IncreasedBy, 2), true},
        {"increased by 1 is not 2", 1, false, {0xFF}, {0x00}, ScanSpecOf(ScanMode::IncreasedBy, 2), false},
        {"decreased by 1 wraps", 1, false, {0x00}, {0xFF}, ScanSpecOf(ScanMode::DecreasedBy, 1), true},
        {"word increased by 2 wraps", 2, true, {0xFF, 0xFF}, {0x00, 0x01}, ScanSpecOf(ScanMode::IncreasedBy, 2), true},
        {"long decreased by 1 wraps",
         4,
         false,
         {0, 0, 0, 0},
         {0xFF, 0xFF, 0xFF, 0xFF},
         ScanSpecOf(ScanMode::DecreasedBy, 1),
         true},
        {"long increased by its maximum",
         4,
         false,
         {0, 0, 0, 5},
         {0, 0, 0, 4},
         ScanSpecOf(ScanMode::IncreasedBy, 4294967295LL),
         true},
        {"signed $7F to $80 did not increase", 1, true, {0x7F}, {0x80}, ScanSpecOf(ScanMode::Increased), false},
        {"unsigned $7F to $80 increased", 1, false, {0x7F}, {0x80}, ScanSpecOf(ScanMode::Increased), true},
        {"signed $7F to $80 decreased", 1, true, {0x7F}, {0x80}, ScanSpecOf(ScanMode::Decreased), true},
        {"signed word $7FFF to $8000 decreased",
         2,
         true,
         {0x7F, 0xFF},
         {0x80, 0x00},
         ScanSpecOf(ScanMode::Decreased),
         true},
        {"unchanged bytes are not increased", 2, false, {1, 2}, {1, 2}, ScanSpecOf(ScanMode::Increased), false},
        {"changed in the low byte", 2, false, {1, 2}, {1, 3}, ScanSpecOf(ScanMode::Changed), true},
        {"unchanged", 4, true, {9, 8, 7, 6}, {9, 8, 7, 6}, ScanSpecOf(ScanMode::Unchanged), true},
        {"changed is not unchanged", 4, true, {9, 8, 7, 6}, {9, 8, 7, 5}, ScanSpecOf(ScanMode::Unchanged), false},
        {"signed equal -2", 2, true, {0, 0}, {0xFF, 0xFE}, ScanSpecOf(ScanMode::Equal, -2), true},
        {"unsigned equal 65534", 2, false, {0, 0}, {0xFF, 0xFE}, ScanSpecOf(ScanMode::Equal, 65534), true},
        {"signed -2 is not -1", 2, true, {0, 0}, {0xFF, 0xFE}, ScanSpecOf(ScanMode::Equal, -1), false},
        {"not equal", 1, false, {0}, {5}, ScanSpecOf(ScanMode::NotEqual, 5), false},
        {"signed -1 is less than 0", 1, true, {0}, {0xFF}, ScanSpecOf(ScanMode::Less, 0), true},
        {"unsigned 255 is greater than 0", 1, false, {0}, {0xFF}, ScanSpecOf(ScanMode::Greater, 0), true},
        {"signed -1 is not greater than 0", 1, true, {0}, {0xFF}, ScanSpecOf(ScanMode::Greater, 0), false},
        {"in a range of one value", 1, false, {0}, {7}, ScanSpecOf(ScanMode::InRange, 7, 7), true},
        {"below a range",
         4,
         true,
         {0, 0, 0, 0},
         {0xFF, 0xFF, 0xFF, 0xF0},
         ScanSpecOf(ScanMode::InRange, -15, 10),
         false},
        {"at a range's low end",
         4,
         true,
         {0, 0, 0, 0},
         {0xFF, 0xFF, 0xFF, 0xF1},
         ScanSpecOf(ScanMode::InRange, -15, 10),
         true},
    };
    for (const auto &c : cases) {
        CheatScan scan;
        // The first pass keeps the lone offset whatever was holds, so the second pass alone
        // decides.
        ASSERT_TRUE(scan.begin(c.was.data(), c.was.size(), ScanOptionsFor(c.width, c.isSigned),
                               ScanSpecOf(ScanMode::Unknown), nullptr))
            << c.what;
        // Each block is exactly one value wide, so the window holds offset 0 only.
        ASSERT_EQ(scan.count(), 1u) << c.what;
        std::string error;
        ASSERT_TRUE(scan.next(c.now.data(), c.now.size(), c.spec, &error)) << c.what << ": " << error;
        EXPECT_EQ(scan.count(), c.kept ? 1u : 0u) << c.what;
        EXPECT_EQ(scan.isCandidate(0), c.kept) << c.what;
        // The modes that need no earlier scan can start a search as well.
        if (!CheatScan::modeNeedsPrevious(c.spec.mode)) {
            CheatScan first;
            // For these modes the verdict depends on now alone, so starting a search with the spec
            // must match kept.
            ASSERT_TRUE(first.begin(c.now.data(), c.now.size(), ScanOptionsFor(c.width, c.isSigned), c.spec, nullptr));
            EXPECT_EQ(first.count(), c.kept ? 1u : 0u) << c.what << " as a first scan";
        }
    }
}

// validSpec checks a spec against the current width and sign, with first telling whether it would
// start a search. By modes take a difference from 0 to the unsigned maximum even when signed, and
// Changed accepts any value it is given.
TEST(CheatScan, RequestChecks)
{
    const struct {
        const char *what;
        uint32_t width;
        bool isSigned;
        bool first;
        ScanSpec spec;
        const char *message; // null: accepted
    } cases[] = {
        {"range reversed", 1, false, true, ScanSpecOf(ScanMode::InRange, 10, 5),
         "the range starts above where it ends"},
        {"range of one value", 1, false, true, ScanSpecOf(ScanMode::InRange, 7, 7), nullptr},
        {"range end out of range", 1, false, false, ScanSpecOf(ScanMode::InRange, 7, 256),
         "value out of range for 8-bit unsigned (0 to 255)"},
        {"signed range end below", 1, true, false, ScanSpecOf(ScanMode::InRange, -128, -129),
         "value out of range for 8-bit signed (-128 to 127)"},
        {"a first Changed", 1, false, true, ScanSpecOf(ScanMode::Changed),
         "\"Changed\" compares with an earlier scan; start with a value or Unknown"},
        {"a first Decreased by", 4, false, true, ScanSpecOf(ScanMode::DecreasedBy, 1),
         "\"Decreased by\" compares with an earlier scan; start with a value or Unknown"},
        {"Unknown later", 1, false, false, ScanSpecOf(ScanMode::Unknown),
         "\"Unknown initial value\" only starts a search"},
        {"Unknown first", 1, false, true, ScanSpecOf(ScanMode::Unknown), nullptr},
        {"unsigned 256", 1, false, true, ScanSpecOf(ScanMode::Equal, 256),
         "value out of range for 8-bit unsigned (0 to 255)"},
        {"unsigned -1", 1, false, false, ScanSpecOf(ScanMode::Less, -1),
         "value out of range for 8-bit unsigned (0 to 255)"},
        {"unsigned 255", 1, false, false, ScanSpecOf(ScanMode::Equal, 255), nullptr},
        {"signed 32768", 2, true, true, ScanSpecOf(ScanMode::Greater, 32768),
         "value out of range for 16-bit signed (-32768 to 32767)"},
        {"signed -32768", 2, true, true, ScanSpecOf(ScanMode::Greater, -32768), nullptr},
        {"signed long lowest", 4, true, true, ScanSpecOf(ScanMode::Equal, -2147483649LL),
         "value out of range for 32-bit signed (-2147483648 to 2147483647)"},
        {"unsigned long highest", 4, false, true, ScanSpecOf(ScanMode::NotEqual, 4294967295LL), nullptr},
        {"difference -1", 1, false, false, ScanSpecOf(ScanMode::IncreasedBy, -1),
         "value out of range for 8-bit difference (0 to 255)"},
        {"signed difference -1", 1, true, false, ScanSpecOf(ScanMode::DecreasedBy, -1),
         "value out of range for 8-bit difference (0 to 255)"},
        {"signed difference 255", 1, true, false, ScanSpecOf(ScanMode::DecreasedBy, 255), nullptr},
        {"long difference", 4, true, false, ScanSpecOf(ScanMode::IncreasedBy, 4294967296LL),
         "value out of range for 32-bit difference (0 to 4294967295)"},
        {"Changed ignores its value", 1, false, false, ScanSpecOf(ScanMode::Changed, -5000), nullptr},
        {"an unknown mode", 1, false, false, ScanSpecOf((ScanMode)12, -5000), nullptr},
    };
    for (const auto &c : cases) {
        const ScanBlock block(8, 0);
        CheatScan scan;
        // Every case starts from an 8-byte Unknown search with its own width and sign; the value
        // ranges are checked against these.
        ASSERT_TRUE(scan.begin(block.data(), block.size(), ScanOptionsFor(c.width, c.isSigned),
                               ScanSpecOf(ScanMode::Unknown), nullptr));
        std::string error = "untouched";
        EXPECT_EQ(scan.validSpec(c.spec, c.first, &error), c.message == nullptr) << c.what;
        EXPECT_EQ(error, c.message ? c.message : "untouched") << c.what;
        // 95 characters is the longest message a refusal may give.
        EXPECT_LE(error.size(), 95u) << c.what;
        EXPECT_EQ(scan.validSpec(c.spec, c.first, nullptr), c.message == nullptr) << c.what;
        // First-scan cases test only validSpec, since next is always a further scan.
        if (c.first)
            continue;
        // A refused further scan leaves the search as it was.
        const CheatScanState before(scan);
        error = "untouched";
        // next gives the same verdict as validSpec with first false, and an accepted call writes
        // nothing to error.
        EXPECT_EQ(scan.next(block.data(), block.size(), c.spec, &error), c.message == nullptr) << c.what;
        EXPECT_EQ(error, c.message ? c.message : "untouched") << c.what;
        // Only refusals are compared, since an accepted next adds a pass.
        if (c.message) {
            EXPECT_TRUE(CheatScanState(scan) == before) << c.what;
        }
    }
    // Every mode's first-scan refusal fits the message limit.
    CheatScan scan;
    // Each of the casts 6 to 11 is refused as a first scan, and its message opens with the quoted
    // modeName. The scan was never begun, and validSpec still answers.
    for (int mode = 6; mode <= 11; ++mode) {
        std::string error;
        EXPECT_FALSE(scan.validSpec(ScanSpecOf((ScanMode)mode, 1), true, &error));
        EXPECT_EQ(error.rfind(std::string("\"") + CheatScan::modeName((ScanMode)mode) + "\"", 0), 0u) << error;
        EXPECT_LE(error.size(), 95u) << error;
    }
}

TEST(CheatScan, HistoryKeepsSeventeenPassesForUndo)
{
    // Over bytes 0 to 255 at width 1, begin keeps 256 values. Pass i with Less 240-10i keeps
    // 240-10i of them, ending at 50 after twenty passes, so counts[k] is the count after k further
    // scans.
    ScanBlock block(256);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (uint8_t)i;
    CheatScan scan;
    std::vector<uint64_t> counts;
    ASSERT_TRUE(scan.begin(block.data(), block.size(), ScanOptionsFor(1), ScanSpecOf(ScanMode::Unknown), nullptr));
    counts.push_back(scan.count());
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(scan.next(block.data(), block.size(), ScanSpecOf(ScanMode::Less, 240 - 10 * i), nullptr));
        counts.push_back(scan.count());
        // After begin and i+1 further scans the history would hold i+2 passes, but it is capped at
        // 17, so the oldest are dropped.
        EXPECT_EQ(scan.history().size(), std::min<size_t>(i + 2, 17));
    }
    ASSERT_EQ(scan.history().size(), 17u);
    EXPECT_EQ(scan.count(), 50u);
    // Each undo brings back the pass before, with its candidates.
    for (int i = 1; i <= 16; ++i) {
        // Undo i returns to the pass after 20-i further scans, so sixteen undos reach counts[4].
        EXPECT_TRUE(scan.undo()) << i;
        EXPECT_EQ(scan.count(), counts[20 - i]) << i;
        EXPECT_EQ(ScanResults(scan).size(), counts[20 - i]) << i;
    }
    const CheatScanState oldest(scan);
    // Of 21 passes only 17 are kept, so the oldest kept pass (Less 210, count 210) cannot be
    // undone. The refused undo leaves the search unchanged.
    EXPECT_FALSE(scan.undo());
    EXPECT_TRUE(CheatScanState(scan) == oldest);
    EXPECT_EQ(scan.count(), counts[4]);
}

TEST(CheatScan, FurtherScansNeedTheSameBlock)
{
    ScanBlock block(40, 3);
    CheatScan scan;
    std::string error;
    // Before any begin there is no search, so next refuses and undo has nothing to return to.
    EXPECT_FALSE(scan.next(block.data(), block.size(), ScanSpecOf(ScanMode::Equal, 3), &error));
    EXPECT_EQ(error, "start a new search first");
    EXPECT_FALSE(scan.undo());

    ASSERT_TRUE(scan.begin(block.data(), block.size(), ScanOptionsFor(2), ScanSpecOf(ScanMode::Unknown), nullptr));
    const CheatScanState before(scan);
    ScanBlock longer(41, 3);
    error.clear();
    // next needs a block of the size begin saw. One byte longer is refused, and the search is
    // kept.
    EXPECT_FALSE(scan.next(longer.data(), longer.size(), ScanSpecOf(ScanMode::Unchanged), &error));
    EXPECT_EQ(error, "the RAM changed size; start a new search");
    EXPECT_TRUE(CheatScanState(scan) == before);
    error.clear();
    // A null block with the old size gets the same message and also leaves the search as it was.
    EXPECT_FALSE(scan.next(nullptr, block.size(), ScanSpecOf(ScanMode::Unchanged), &error));
    EXPECT_EQ(error, "the RAM changed size; start a new search");
    EXPECT_TRUE(CheatScanState(scan) == before);
    // A search with a single pass has nothing to undo.
    EXPECT_FALSE(scan.undo());

    // reset empties the search: blockSize 0, no history, no candidates and previous reading 0, so
    // next asks for a new search again.
    scan.reset();
    EXPECT_EQ(scan.blockSize(), 0u);
    EXPECT_TRUE(scan.history().empty());
    EXPECT_FALSE(scan.isCandidate(0));
    EXPECT_TRUE(ScanResults(scan).empty());
    EXPECT_EQ(scan.previous(0), 0);
    error.clear();
    EXPECT_FALSE(scan.next(block.data(), block.size(), ScanSpecOf(ScanMode::Unchanged), &error));
    EXPECT_EQ(error, "start a new search first");
}

TEST(CheatScan, ReadingCandidatesAndValues)
{
    // Bytes 0, 3, 6... over three words of bits.
    ScanBlock block(150);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (uint8_t)(i * 3);
    CheatScan scan;
    // Over 150 bytes, signed words start at offsets 0 to 148: 149 candidates.
    ASSERT_TRUE(
        scan.begin(block.data(), block.size(), ScanOptionsFor(2, true), ScanSpecOf(ScanMode::Unknown), nullptr));
    ScanBlock live = block;
    live[10] = 0xFF;
    live[11] = 0xFE;
    // Bytes 10 and 11 change, so the words at 9, 10 and 11 differ and Unchanged drops them,
    // leaving 146.
    ASSERT_TRUE(scan.next(live.data(), live.size(), ScanSpecOf(ScanMode::Unchanged), nullptr));
    // Offsets 9, 10 and 11 read a changed byte.
    const std::vector<uint32_t> all = ScanResults(scan);
    ASSERT_EQ(all.size(), 149u - 3u);
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1], all[i]);
    EXPECT_FALSE(scan.isCandidate(10));
    EXPECT_TRUE(scan.isCandidate(12));
    EXPECT_FALSE(scan.isCandidate(149)); // a word would end past the block
    EXPECT_FALSE(scan.isCandidate(150));
    EXPECT_FALSE(scan.isCandidate(UINT64_MAX));

    std::vector<uint32_t> out{1, 2, 3};
    // results replaces out's contents. A limit of 0, or a skip at or past the count, leaves it
    // empty, even a skip of UINT64_MAX.
    scan.results(0, 0, out);
    EXPECT_TRUE(out.empty());
    out = {1, 2, 3};
    scan.results(all.size(), 10, out);
    EXPECT_TRUE(out.empty());
    scan.results(UINT64_MAX, 10, out);
    EXPECT_TRUE(out.empty());
    // Pages of every size put together are the whole list.
    for (uint64_t page : {1u, 7u, 63u, 64u, 65u, 200u}) {
        std::vector<uint32_t> joined;
        for (uint64_t skip = 0; skip < all.size(); skip += page) {
            scan.results(skip, page, out);
            EXPECT_EQ(out.size(), std::min<uint64_t>(page, all.size() - skip));
            joined.insert(joined.end(), out.begin(), out.end());
        }
        EXPECT_EQ(joined, all) << "page " << page;
    }

    // previous reads the last scan's copy, valueIn the caller's buffer.
    EXPECT_EQ(scan.previous(10), -2);
    EXPECT_EQ(scan.valueIn(block.data(), block.size(), 10), 30 * 256 + 33);
    // Bytes 148 and 149 are 188 and 191 (444 and 447 mod 256) and did not change in live. The cast
    // reads them as a signed word.
    EXPECT_EQ(scan.previous(148), (int64_t)(int16_t)(block[148] << 8 | block[149]));
    // A word at 149 would end past the block, so previous gives 0, as it does for an offset far
    // outside.
    EXPECT_EQ(scan.previous(149), 0);
    EXPECT_EQ(scan.previous(UINT64_MAX), 0);
    // valueIn honours the size it is given. With 11 bytes, the word at 9 reads 27 and 0xFF, while
    // one at 10 would need byte 11 and reads 0. An offset whose end would wrap, or a null buffer,
    // also reads 0.
    EXPECT_EQ(scan.valueIn(live.data(), 11, 9), 27 * 256 + 0xFF);
    EXPECT_EQ(scan.valueIn(live.data(), 11, 10), 0);
    EXPECT_EQ(scan.valueIn(live.data(), live.size(), UINT64_MAX - 1), 0);
    EXPECT_EQ(scan.valueIn(nullptr, live.size(), 0), 0);
}

TEST(CheatScan, FindsPlantedValuesInTwoMegabytes)
{
    ScanBlock ram(2 * 1024 * 1024);
    std::mt19937 rng(157);
    for (auto &byte : ram)
        byte = (uint8_t)(rng() % 200); // never $C8 or above
    // The first offset, an unaligned one, the middle, and 0x1FFFFC, the last long that fits in 2
    // MB. No random byte is 0xC9, so only these four windows can read 0xC9C9C9C9.
    const uint32_t planted[] = {0, 0x1235, 0x100000, 0x1FFFFC};
    for (uint32_t at : planted)
        CheatScan::encode(0xC9C9C9C9, 4, ram.data() + at);
    CheatScan scan;
    ASSERT_TRUE(scan.begin(ram.data(), ram.size(), ScanOptionsFor(4, false, false),
                           ScanSpecOf(ScanMode::Equal, 0xC9C9C9C9), nullptr));
    EXPECT_EQ(ScanResults(scan), std::vector<uint32_t>(std::begin(planted), std::end(planted)));
    // Aligned, the scan drops 0x1235, which is not a multiple of 4.
    ASSERT_TRUE(scan.begin(ram.data(), ram.size(), ScanOptionsFor(4, false, true),
                           ScanSpecOf(ScanMode::Equal, 0xC9C9C9C9), nullptr));
    EXPECT_EQ(ScanResults(scan), (std::vector<uint32_t>{0, 0x100000, 0x1FFFFC}));
    // The value goes up by one where the game keeps it.
    CheatScan::encode(0xC9C9C9CA, 4, ram.data() + 0x100000);
    // Only 0x100000 went up by exactly one; the other planted values rose by 0 and are dropped.
    ASSERT_TRUE(scan.next(ram.data(), ram.size(), ScanSpecOf(ScanMode::IncreasedBy, 1), nullptr));
    EXPECT_EQ(ScanResults(scan), std::vector<uint32_t>{0x100000});
}

// The reference: a plain loop over every offset, with values read byte by byte.
int64_t RefScanValue(const ScanBlock &block, uint64_t offset, uint32_t width, bool isSigned)
{
    uint64_t raw = 0;
    for (uint32_t i = 0; i < width; ++i)
        raw = raw << 8 | block[offset + i];
    if (isSigned && raw >> (8 * width - 1))
        return (int64_t)raw - ((int64_t)1 << (8 * width));
    return (int64_t)raw;
}

// Value modes compare the read value with a. Changed and Unchanged compare raw bits. Increased and
// Decreased compare read values, so sign matters. By modes reduce the raw difference and a modulo
// 2^(8*width): DecreasedBy at width 1 from 0x00 to 0xFF is (0+256-255)%256 = 1.
bool RefScanKeeps(const ScanSpec &spec, int64_t cur, int64_t old, uint64_t curRaw, uint64_t oldRaw, uint32_t width)
{
    const uint64_t modulus = (uint64_t)1 << (8 * width);
    switch (spec.mode) {
    case ScanMode::Unknown: return true;
    case ScanMode::Equal: return cur == spec.a;
    case ScanMode::NotEqual: return cur != spec.a;
    case ScanMode::Greater: return cur > spec.a;
    case ScanMode::Less: return cur < spec.a;
    case ScanMode::InRange: return spec.a <= cur && cur <= spec.b;
    case ScanMode::Changed: return curRaw != oldRaw;
    case ScanMode::Unchanged: return curRaw == oldRaw;
    case ScanMode::Increased: return cur > old;
    case ScanMode::Decreased: return cur < old;
    case ScanMode::IncreasedBy: return (curRaw + modulus - oldRaw) % modulus == (uint64_t)spec.a % modulus;
    case ScanMode::DecreasedBy: return (oldRaw + modulus - curRaw) % modulus == (uint64_t)spec.a % modulus;
    }
    // A mode outside the switch keeps every candidate.
    return true;
}

void RefScanPass(std::vector<bool> &candidates, const ScanBlock &now, const ScanBlock &was, const ScanSpec &spec,
                 uint32_t width, bool isSigned)
{
    // Dropped offsets stay dropped, and offsets where a value would run past the block are left as
    // they are.
    for (uint64_t o = 0; o < candidates.size(); ++o) {
        if (!candidates[o] || o + width > now.size())
            continue;
        // The read values follow the scan's sign, while the raw ones are always unsigned, for
        // Changed, Unchanged and the By modes.
        candidates[o] = RefScanKeeps(spec, RefScanValue(now, o, width, isSigned), RefScanValue(was, o, width, isSigned),
                                     (uint64_t)RefScanValue(now, o, width, false),
                                     (uint64_t)RefScanValue(was, o, width, false), width);
    }
}

TEST(CheatScan, AgreesWithAPlainLoopOnRandomScans)
{
    std::mt19937 rng(0x5CA4);
    const uint32_t widths[] = {1, 2, 4};
    for (int round = 0; round < 60; ++round) {
        // The fixed seed makes every run the same; blocks have 1 to 300 bytes.
        const uint64_t size = 1 + rng() % 300;
        ScanBlock block(size);
        // Few distinct bytes, so that equal values and unchanged ones occur.
        for (auto &byte : block)
            byte = (uint8_t)(0xFE + rng() % 4);
        const uint32_t width = widths[rng() % 3];
        const bool isSigned = rng() % 2;
        const bool aligned = rng() % 2;
        // The start is 0 a quarter of the time, otherwise anywhere below the size.
        const uint32_t start = rng() % 4 == 0 ? 0 : rng() % (uint32_t)size;
        // An end of 0 (the whole block) a third of the time; otherwise up to size+19, so some ends
        // pass the block and must be clamped.
        const uint32_t end = rng() % 3 == 0 ? 0 : rng() % (uint32_t)(size + 20);
        SCOPED_TRACE(testing::Message() << "round " << round << " size " << size << " width " << width
                                        << (isSigned ? " signed" : "") << (aligned ? " aligned" : "") << " window "
                                        << start << "-" << end);
        const ScanOptions options = ScanOptionsFor(width, isSigned, aligned, start, end);
        CheatScan scan;
        // Resolves the end as begin does: 0 or past the block means the block's size.
        const uint64_t resolvedEnd = end == 0 || end > size ? size : end;
        // Windows narrower than one value must be refused, and no further scans follow for them.
        if (start >= resolvedEnd || resolvedEnd - start < width) {
            EXPECT_FALSE(scan.begin(block.data(), size, options, ScanSpecOf(ScanMode::Unknown), nullptr));
            continue;
        }
        ASSERT_TRUE(scan.begin(block.data(), size, options, ScanSpecOf(ScanMode::Unknown), nullptr));
        std::vector<bool> candidates(size, false);
        // The reference's first pass keeps every offset whose value fits the window, only
        // multiples of the width when aligned.
        for (uint64_t o = start; o + width <= resolvedEnd; ++o)
            candidates[o] = !aligned || o % width == 0;
        // was holds the block as the last scan saw it, for the modes that compare with it.
        ScanBlock was = block;

        const int64_t lo = CheatScan::minValue(width, isSigned);
        const int64_t hi = CheatScan::maxValue(width, isSigned);
        for (int step = 0; step < 12; ++step) {
            // Change a few bytes by small steps, wrapping.
            for (int n = rng() % 6; n > 0; --n)
                block[rng() % size] += (uint8_t)(rng() % 5) - 2;
            // The casts 1 to 11 must all be accepted as further scans, as the ASSERT on next below
            // demands.
            const ScanMode mode = (ScanMode)(1 + rng() % 11);
            // Values taken from the block match often; the ends of the range test the edges.
            const int64_t fromBlock = RefScanValue(block, rng() % (size - width + 1), width, isSigned);
            // fromBlock appears twice, so two picks in five are a value present in the block.
            const int64_t picks[] = {fromBlock, lo, hi, lo + (int64_t)(rng() % 3), fromBlock};
            int64_t a = picks[rng() % 5];
            // Every pick lies between lo and hi, so b ends up from a to a+2 but never above hi,
            // and an InRange spec is never reversed.
            int64_t b = std::min(hi, a + (int64_t)(rng() % 3));
            // Differences must lie in 0 to the unsigned maximum even when signed, so a becomes 0,
            // 1, 2 or that maximum.
            if (mode == ScanMode::IncreasedBy || mode == ScanMode::DecreasedBy)
                a = rng() % 3 == 0 ? CheatScan::maxValue(width, false) : rng() % 3;
            const ScanSpec spec = ScanSpecOf(mode, a, b);
            std::string error;
            ASSERT_TRUE(scan.next(block.data(), size, spec, &error)) << CheatScan::modeName(mode) << ": " << error;
            // The reference applies the same spec against was, then was moves on, as each scan
            // compares with the block the previous scan saw.
            RefScanPass(candidates, block, was, spec, width, isSigned);
            was = block;

            std::vector<uint32_t> expected;
            for (uint64_t o = 0; o < size; ++o)
                if (candidates[o])
                    expected.push_back((uint32_t)o);
            ASSERT_EQ(ScanResults(scan), expected)
                << "step " << step << " " << CheatScan::modeName(mode) << " a " << a << " b " << b;
            ASSERT_EQ(scan.count(), expected.size());
            // No result may leave the window: each starts at or after start and ends by the
            // resolved end.
            for (uint32_t o : expected) {
                ASSERT_GE(o, start);
                ASSERT_LE(o + width, resolvedEnd);
            }
        }
    }
}

} // namespace
