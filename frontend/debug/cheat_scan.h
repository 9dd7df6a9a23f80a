// The RAM search engine: finds where a game keeps a number by scanning a
// memory block again and again and keeping only the offsets whose value
// passes each comparison. It never reads emulated memory itself: callers hand
// it a snapshot (pointer and size) at every scan. Values are big-endian, as
// the console stores them. One thread at a time; no locking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

// What a search is over, chosen when it begins.
struct ScanOptions {
    uint32_t width = 1;    // value size in bytes: 1, 2 or 4
    bool isSigned = false; // two's complement values, compared as signed
    bool aligned = false;  // only offsets that are a multiple of the width
    uint32_t start = 0;    // first byte offset of the address window
    uint32_t end = 0;      // one past the window; 0 = the end of the block
};

// What one scan keeps. Modes 6 to 11 compare with the previous scan; 10 and
// 11 compare raw width-sized values with wrap-around, whatever the signedness.
enum class ScanMode : int32_t {
    Unknown = 0,      // starts a search with every offset of the window
    Equal = 1,        // cur = a
    NotEqual = 2,     // cur != a
    Greater = 3,      // cur > a
    Less = 4,         // cur < a
    InRange = 5,      // a <= cur <= b
    Changed = 6,      // the width's bytes differ from the previous copy
    Unchanged = 7,    // the width's bytes equal the previous copy
    Increased = 8,    // cur > old
    Decreased = 9,    // cur < old
    IncreasedBy = 10, // cur - old = a, modulo the width
    DecreasedBy = 11, // old - cur = a, modulo the width
};

struct ScanSpec {
    ScanMode mode = ScanMode::Unknown;
    int64_t a = 0; // the value, the low end of a range, or the difference
    int64_t b = 0; // the high end of a range
};

class CheatScan
{
public:
    // One scan's result.
    struct Pass {
        std::vector<uint64_t> bits;  // bit k of word i: offset 64 * i + k is a candidate
        std::vector<uint8_t> memory; // the whole block as it was at this scan
        uint64_t count = 0;          // candidates (bits set)
    };

    // Passes kept for undo, the current one included.
    static constexpr size_t kMaxPasses = 17;

    static const char *modeName(ScanMode mode); // "?" for an unknown mode
    static bool modeNeedsValue(ScanMode mode);
    static bool modeNeedsPrevious(ScanMode mode);
    static int64_t minValue(uint32_t width, bool isSigned);
    static int64_t maxValue(uint32_t width, bool isSigned);
    // Width 1 and 2 read a byte and a big-endian word; any other width a
    // big-endian long. Sign- or zero-extended.
    static int64_t decode(const uint8_t *bytes, uint32_t width, bool isSigned);
    // The low bits of the value's low 32 bits as width bytes, most significant first.
    static void encode(int64_t value, uint32_t width, uint8_t *out);
    // A typed number: optional sign, then "$", "0x" or "0X" for hexadecimal,
    // else decimal; white space around it only; magnitude at most $FFFFFFFFFF.
    // out is untouched when the text is refused.
    static bool parseNumber(const std::string &text, int64_t &out);
    // Hexadecimal: 2 * width upper-case digits of the value at the width
    // (two's complement for negatives); else decimal.
    static std::string formatValue(int64_t value, uint32_t width, bool hex);

    // Starts a new search over the block. A refusal leaves the engine as it
    // was and, when error is not null, says why there (one line of at most 95
    // characters, the status line's room); success leaves error alone.
    bool begin(const uint8_t *bytes, uint64_t size, const ScanOptions &options, const ScanSpec &spec,
               std::string *error);
    // One more scan over the current search (same block size); a refusal as
    // begin's.
    bool next(const uint8_t *bytes, uint64_t size, const ScanSpec &spec, std::string *error);
    // Drops the newest pass when at least two exist.
    bool undo();
    void reset();

    bool isCandidate(uint64_t offset) const;
    // The current candidates in increasing order, leaving out the first skip,
    // at most max of them; out is cleared first.
    void results(uint64_t skip, uint64_t max, std::vector<uint32_t> &out) const;
    // The value at the offset at the last scan; 0 without a pass or past the block.
    int64_t previous(uint64_t offset) const;
    // The value at the offset in a caller's buffer; 0 when it is null or too short.
    int64_t valueIn(const uint8_t *bytes, uint64_t size, uint64_t offset) const;
    // Whether the request is acceptable as a first or as a further scan
    // with the current search's width and signedness.
    bool validSpec(const ScanSpec &spec, bool first, std::string *error) const;
    // The pass that follows previous (a pass of the current search) when the
    // block holds bytes (block size bytes).
    void filter(const Pass &previous, const uint8_t *bytes, const ScanSpec &spec, Pass &out) const;

    const ScanOptions &options() const { return options_; }
    uint64_t blockSize() const { return size_; }
    const std::vector<Pass> &history() const { return history_; }
    // Candidates of the current pass; 0 without one.
    uint64_t count() const { return history_.empty() ? 0 : history_.back().count; }

private:
    ScanOptions options_; // the end already resolved
    uint64_t size_ = 0;
    std::vector<Pass> history_; // oldest first; the last is current
};

} // namespace cx
