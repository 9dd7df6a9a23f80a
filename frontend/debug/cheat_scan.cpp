/*
 * The RAM search engine's workings. begin resolves the address window and checks the request. It
 * then builds a first pass with one candidate bit per byte offset and a copy of the block, and
 * filters that pass unless the mode is Unknown. next filters the newest pass against a new
 * snapshot and appends the result, dropping the oldest so that at most kMaxPasses remain; undo
 * pops the newest. Modes that compare with an earlier scan read the previous pass's memory copy.
 * filter picks a template by width and signedness and then by mode, so each per-offset loop holds
 * a single comparison.
 */
#include "debug/cheat_scan.h"

#include "host/text_util.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>

namespace cx {

namespace {

// Refusal texts for begin and next, each short enough for the status line.
const char kScanNoRam[] = "no RAM to search";
const char kScanBadWidth[] = "value width must be 1, 2 or 4 bytes";
const char kScanEmptyWindow[] = "the address window is empty";
const char kScanNoSearch[] = "start a new search first";
const char kScanSizeChanged[] = "the RAM changed size; start a new search";
const char kScanRangeReversed[] = "the range starts above where it ends";

// The largest magnitude a typed number may have: $FFFFFFFFFF.
constexpr uint64_t kScanMaxMagnitude = 0xFFFFFFFFFFull;

// A null error means the caller wants no message, and nothing is written.
void scanFail(std::string *error, const std::string &message)
{
    if (error)
        *error = message;
}

void scanFailOutOfRange(std::string *error, uint32_t width, const char *kind, int64_t min, int64_t max)
{
    // The longest text, the 32-bit signed case with both bounds, is 64 characters, so 96 bytes
    // leave room.
    char text[96];
    snprintf(text, sizeof text, "value out of range for %u-bit %s (%lld to %lld)", 8 * width, kind, (long long)min,
             (long long)max);
    scanFail(error, text);
}

// Bits a value of the width has where the statics accept any width: 8 per
// byte up to 3 bytes, 32 for every other width (as decode reads them).
uint32_t scanValueBits(uint32_t width)
{
    // Width 2 gives 16 bits. Widths 4, 0 or 5 all give 32, matching decode, which reads four bytes
    // for any width other than 1 or 2.
    return width >= 1 && width <= 3 ? 8 * width : 32;
}

// The width's bits of a raw value, as a mask.
constexpr uint32_t scanWidthMask(uint32_t width)
{
    // Width 1 gives 0xFF and width 2 gives 0xFFFF. Widths of 4 and up take the full mask rather
    // than shifting by 32, which C++ leaves undefined.
    return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

bool scanWithinBlock(uint64_t offset, uint32_t width, uint64_t size)
{
    // Testing offset <= size first keeps size - offset from wrapping. For size 10, offset 8 and
    // width 4, only 2 bytes remain, so the read is refused.
    return offset <= size && size - offset >= width;
}

template <uint32_t W>
inline uint32_t scanReadRaw(const uint8_t *p)
{
    // Bytes are assembled most significant first (big-endian): bytes 12 34 at width 2 give 0x1234.
    if constexpr (W == 1)
        return p[0];
    else if constexpr (W == 2)
        return (uint32_t)p[0] << 8 | p[1];
    else
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

template <uint32_t W, bool S>
inline int64_t scanReadValue(const uint8_t *p)
{
    const uint32_t raw = scanReadRaw<W>(p);
    // The casts sign-extend: raw 0xFF at width 1 reads as -1 when signed and as 255 when unsigned.
    if constexpr (!S)
        return raw;
    else if constexpr (W == 1)
        return (int8_t)raw;
    else if constexpr (W == 2)
        return (int16_t)raw;
    else
        return (int32_t)raw;
}

// Visits the candidates of `from` word by word, lowest offset first (a word
// with no bit is skipped, a word ends with its highest bit), and keeps in
// `to` those that keep(offset) accepts. Returns the number kept.
template <class Keep>
uint64_t scanKeepWhere(const std::vector<uint64_t> &from, std::vector<uint64_t> &to, Keep keep)
{
    uint64_t count = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        uint64_t word = from[i];
        // A word without candidates leaves to[i] untouched, so to must arrive zeroed and at least
        // as long as from.
        if (!word)
            continue;
        const uint64_t base = (uint64_t)i * 64;
        uint64_t kept = 0;
        while (word) {
            // countr_zero finds the lowest candidate and word & (word - 1) clears it. For 0b1010
            // this visits k = 1, then k = 3.
            const int k = std::countr_zero(word);
            word &= word - 1;
            if (keep(base + k))
                kept |= 1ull << k;
        }
        to[i] = kept;
        count += std::popcount(kept);
    }
    return count;
}

// One loop per mode at this width and signedness.
template <uint32_t W, bool S>
uint64_t scanFilterAt(const std::vector<uint64_t> &from, std::vector<uint64_t> &to, const uint8_t *cur,
                      const uint8_t *old, const ScanSpec &spec)
{
    const int64_t a = spec.a;
    const int64_t b = spec.b;
    constexpr uint32_t mask = scanWidthMask(W);
    // The wanted difference at the width's bits; scanCheckSpec has already held a within the
    // unsigned range of the width.
    const uint32_t step = (uint32_t)a & mask;
    switch (spec.mode) {
    case ScanMode::Equal:
        return scanKeepWhere(from, to, [&](uint64_t o) { return scanReadValue<W, S>(cur + o) == a; });
    case ScanMode::NotEqual:
        return scanKeepWhere(from, to, [&](uint64_t o) { return scanReadValue<W, S>(cur + o) != a; });
    case ScanMode::Greater:
        return scanKeepWhere(from, to, [&](uint64_t o) { return scanReadValue<W, S>(cur + o) > a; });
    case ScanMode::Less:
        return scanKeepWhere(from, to, [&](uint64_t o) { return scanReadValue<W, S>(cur + o) < a; });
    case ScanMode::InRange:
        return scanKeepWhere(from, to, [&](uint64_t o) {
            const int64_t v = scanReadValue<W, S>(cur + o);
            return a <= v && v <= b;
        });
    case ScanMode::Changed:
        // Changed and Unchanged compare raw bytes, so signedness cannot affect them.
        return scanKeepWhere(from, to, [&](uint64_t o) { return scanReadRaw<W>(cur + o) != scanReadRaw<W>(old + o); });
    case ScanMode::Unchanged:
        return scanKeepWhere(from, to, [&](uint64_t o) { return scanReadRaw<W>(cur + o) == scanReadRaw<W>(old + o); });
    case ScanMode::Increased:
        return scanKeepWhere(from, to,
                             [&](uint64_t o) { return scanReadValue<W, S>(cur + o) > scanReadValue<W, S>(old + o); });
    case ScanMode::Decreased:
        return scanKeepWhere(from, to,
                             [&](uint64_t o) { return scanReadValue<W, S>(cur + o) < scanReadValue<W, S>(old + o); });
    case ScanMode::IncreasedBy:
        // The subtraction wraps at the width. At width 1, old 0xFF and cur 0x01 give (1 - 255) &
        // 0xFF = 2, so a counter that rolled over counts as increased by 2.
        return scanKeepWhere(
            from, to, [&](uint64_t o) { return ((scanReadRaw<W>(cur + o) - scanReadRaw<W>(old + o)) & mask) == step; });
    case ScanMode::DecreasedBy:
        return scanKeepWhere(
            from, to, [&](uint64_t o) { return ((scanReadRaw<W>(old + o) - scanReadRaw<W>(cur + o)) & mask) == step; });
    default:
        return 0; // filter copies the modes without a comparison
    }
}

// Bit k of each word set when k (and so the offset) is a multiple of the width.
uint64_t scanAlignedPattern(uint32_t width)
{
    // Each word starts at a multiple of 64, so bit k is aligned exactly when k is. 0x55… sets the
    // even bits, and 0x11… sets bits 0, 4, 8 and so on.
    if (width == 2)
        return 0x5555555555555555ull;
    if (width == 4)
        return 0x1111111111111111ull;
    return ~0ull;
}

// The first pass's candidates: every offset o with start <= o and
// o + width <= end, a multiple of the width when aligned.
CheatScan::Pass scanWindowPass(const uint8_t *bytes, uint64_t size, const ScanOptions &options)
{
    CheatScan::Pass pass;
    // The bitset covers the whole block, not just the window, so an offset indexes its bit
    // directly.
    pass.bits.assign((size + 63) / 64, 0);
    const uint64_t first = options.start;
    // last is the highest offset at which a whole value fits. begin has already ensured end -
    // start >= width, so this neither wraps nor falls below first.
    const uint64_t last = (uint64_t)options.end - options.width; // inclusive
    const uint64_t pattern = options.aligned ? scanAlignedPattern(options.width) : ~0ull;
    // For start 70, end 200 and width 4, last is 196. Word 1 keeps bits 6 and up (offset 70
    // onward), and word 3 keeps bits 0 to 4 (offsets 192 to 196).
    for (uint64_t i = first / 64; i <= last / 64; ++i) {
        uint64_t word = ~0ull;
        if (i == first / 64)
            word &= ~0ull << (first % 64);
        if (i == last / 64)
            word &= ~0ull >> (63 - last % 64);
        pass.bits[i] = word & pattern;
        pass.count += std::popcount(pass.bits[i]);
    }
    // The pass keeps the block as it was so later scans can compare with it.
    pass.memory.assign(bytes, bytes + size);
    return pass;
}

// The request check with a given width and signedness (begin checks against
// the options it is about to store).
bool scanCheckSpec(const ScanSpec &spec, bool first, uint32_t width, bool isSigned, std::string *error)
{
    const int mode = (int)spec.mode;
    // Modes 6 to 11 need an earlier pass, which a first scan lacks.
    if (first && mode >= 6 && mode <= 11) {
        scanFail(error, std::string("\"") + CheatScan::modeName(spec.mode) +
                            "\" compares with an earlier scan; start with a value or Unknown");
        return false;
    }
    if (!first && spec.mode == ScanMode::Unknown) {
        scanFail(error, std::string("\"") + CheatScan::modeName(ScanMode::Unknown) + "\" only starts a search");
        return false;
    }
    // Differences wrap at the width, so they are checked against the unsigned range (0 to 255 at
    // width 1). A negative a turns huge as uint64 and is refused.
    if (!first && (spec.mode == ScanMode::IncreasedBy || spec.mode == ScanMode::DecreasedBy)) {
        const int64_t max = CheatScan::maxValue(width, false);
        if ((uint64_t)spec.a > (uint64_t)max) {
            scanFailOutOfRange(error, width, "difference", 0, max);
            return false;
        }
        return true;
    }
    // Unknown, Changed, Unchanged, Increased and Decreased take no value to check.
    if (mode < 1 || mode > 5)
        return true;
    const int64_t min = CheatScan::minValue(width, isSigned);
    const int64_t max = CheatScan::maxValue(width, isSigned);
    const char *kind = isSigned ? "signed" : "unsigned";
    // For unsigned searches a negative value becomes huge once cast and fails the bound.
    const bool aFits = isSigned ? min <= spec.a && spec.a <= max : (uint64_t)spec.a <= (uint64_t)max;
    if (!aFits) {
        scanFailOutOfRange(error, width, kind, min, max);
        return false;
    }
    if (spec.mode == ScanMode::InRange) {
        if (spec.b < min || spec.b > max) {
            scanFailOutOfRange(error, width, kind, min, max);
            return false;
        }
        if (spec.b < spec.a) {
            scanFail(error, kScanRangeReversed);
            return false;
        }
    }
    return true;
}

} // namespace

const char *CheatScan::modeName(ScanMode mode)
{
    static const char *const kNames[] = {"Unknown initial value",
                                         "Equal to value",
                                         "Not equal to value",
                                         "Greater than value",
                                         "Less than value",
                                         "In range",
                                         "Changed",
                                         "Unchanged",
                                         "Increased",
                                         "Decreased",
                                         "Increased by",
                                         "Decreased by"};
    const int index = (int)mode;
    // Any value outside the twelve names, negative included, yields "?".
    return index >= 0 && index < (int)(sizeof kNames / sizeof kNames[0]) ? kNames[index] : "?";
}

bool CheatScan::modeNeedsValue(ScanMode mode)
{
    const int m = (int)mode;
    // Modes 1 to 5 and 10 and 11 read spec.a; the rest ignore it.
    return (m >= 1 && m <= 5) || m == 10 || m == 11;
}

bool CheatScan::modeNeedsPrevious(ScanMode mode)
{
    const int m = (int)mode;
    return m >= 6 && m <= 11;
}

int64_t CheatScan::minValue(uint32_t width, bool isSigned)
{
    // Width 1 signed gives -128; width 4 signed gives -2^31. The 64-bit shift keeps that bound
    // from overflowing.
    return isSigned ? -(int64_t{1} << (scanValueBits(width) - 1)) : 0;
}

int64_t CheatScan::maxValue(uint32_t width, bool isSigned)
{
    const uint32_t bits = scanValueBits(width);
    // Width 1 gives 127 signed or 255 unsigned; width 4 gives 2^31 - 1 or 2^32 - 1.
    return isSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
}

int64_t CheatScan::decode(const uint8_t *bytes, uint32_t width, bool isSigned)
{
    if (width == 1)
        return isSigned ? scanReadValue<1, true>(bytes) : scanReadValue<1, false>(bytes);
    if (width == 2)
        return isSigned ? scanReadValue<2, true>(bytes) : scanReadValue<2, false>(bytes);
    return isSigned ? scanReadValue<4, true>(bytes) : scanReadValue<4, false>(bytes);
}

void CheatScan::encode(int64_t value, uint32_t width, uint8_t *out)
{
    // Only the low 32 bits are written. At width 2, 0x1234 gives 12 34. Bytes more than four from
    // the end come out 0, since the shift would reach 32.
    const uint32_t low = (uint32_t)value;
    for (uint32_t i = 0; i < width; ++i) {
        const uint32_t shift = 8 * (width - 1 - i);
        out[i] = shift < 32 ? (uint8_t)(low >> shift) : 0;
    }
}

bool CheatScan::parseNumber(const std::string &text, int64_t &out)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isspace((unsigned char)text[begin]))
        ++begin;
    while (end > begin && isspace((unsigned char)text[end - 1]))
        --end;
    if (begin == end)
        return false;
    bool negative = false;
    if (text[begin] == '+' || text[begin] == '-') {
        negative = text[begin] == '-';
        // A lone sign is refused.
        if (++begin == end)
            return false;
    }
    uint64_t base = 10;
    if (text[begin] == '$') {
        base = 16;
        ++begin;
    } else if (end - begin >= 2 && text[begin] == '0' && (text[begin + 1] == 'x' || text[begin + 1] == 'X')) {
        base = 16;
        begin += 2;
    }
    // A "$" or "0x" with no digits after it is refused.
    if (begin == end)
        return false;
    uint64_t magnitude = 0;
    for (size_t i = begin; i < end; ++i) {
        const int digit = text::hexDigit(text[i]);
        // A character that is not a digit of the base, such as A in decimal, refuses the whole
        // text.
        if (digit < 0 || (uint64_t)digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        // The check after each digit keeps magnitude far below the uint64 limit: even $FFFFFFFFFF
        // times 16 plus 15 fits.
        if (magnitude > kScanMaxMagnitude)
            return false;
    }
    // out is written only here, after every check has passed.
    out = negative ? -(int64_t)magnitude : (int64_t)magnitude;
    return true;
}

std::string CheatScan::formatValue(int64_t value, uint32_t width, bool hex)
{
    char text[32];
    if (hex)
        snprintf(text, sizeof text, "%0*X", (int)(2 * width), (unsigned)((uint32_t)value & scanWidthMask(width)));
    else
        snprintf(text, sizeof text, "%lld", (long long)value);
    return text;
}

bool CheatScan::begin(const uint8_t *bytes, uint64_t size, const ScanOptions &options, const ScanSpec &spec,
                      std::string *error)
{
    if (!bytes || size == 0) {
        scanFail(error, kScanNoRam);
        return false;
    }
    if (options.width != 1 && options.width != 2 && options.width != 4) {
        scanFail(error, kScanBadWidth);
        return false;
    }
    ScanOptions resolved = options;
    // Offsets are 32-bit: a block past 4 GiB is searched up to there.
    const uint64_t blockEnd = size < 0xFFFFFFFFull ? size : 0xFFFFFFFFull;
    // An end of 0, or one past the block, becomes the block's end.
    if (resolved.end == 0 || resolved.end > blockEnd)
        resolved.end = (uint32_t)blockEnd;
    // For example, start 10, end 12 and width 4 leave no whole value, so the request is refused.
    if (resolved.start >= resolved.end || resolved.end - resolved.start < resolved.width) {
        scanFail(error, kScanEmptyWindow);
        return false;
    }
    if (!scanCheckSpec(spec, true, resolved.width, resolved.isSigned, error))
        return false;
    // Everything that can refuse happens before history_ is touched, so a refused begin keeps the
    // old search.
    Pass initial = scanWindowPass(bytes, size, resolved);

    history_.clear();
    options_ = resolved;
    // filter reads options_ and size_, so they are stored before the first filtering.
    size_ = size;
    if (spec.mode == ScanMode::Unknown) {
        history_.push_back(std::move(initial));
    } else {
        Pass filtered;
        filter(initial, bytes, spec, filtered);
        history_.push_back(std::move(filtered));
    }
    return true;
}

bool CheatScan::next(const uint8_t *bytes, uint64_t size, const ScanSpec &spec, std::string *error)
{
    if (history_.empty()) {
        scanFail(error, kScanNoSearch);
        return false;
    }
    // The bitset and the previous memory copy are sized for size_, so a different size cannot be
    // compared.
    if (!bytes || size != size_) {
        scanFail(error, kScanSizeChanged);
        return false;
    }
    if (!validSpec(spec, false, error))
        return false;
    Pass pass;
    filter(history_.back(), bytes, spec, pass);
    history_.push_back(std::move(pass));
    // Trimming from the front drops the oldest passes, so undo reaches back at most 16 scans.
    while (history_.size() > kMaxPasses)
        history_.erase(history_.begin());
    return true;
}

bool CheatScan::undo()
{
    // The first remaining pass is kept, so undo never leaves the search without a pass.
    if (history_.size() < 2)
        return false;
    history_.pop_back();
    return true;
}

void CheatScan::reset()
{
    history_.clear();
    // Each pass holds a full copy of the block, so the storage is released, not just emptied.
    history_.shrink_to_fit();
    size_ = 0;
}

bool CheatScan::isCandidate(uint64_t offset) const
{
    // The guard keeps the bit index inside the bitset.
    if (history_.empty() || offset >= size_)
        return false;
    return history_.back().bits[offset / 64] >> (offset % 64) & 1;
}

void CheatScan::results(uint64_t skip, uint64_t max, std::vector<uint32_t> &out) const
{
    out.clear();
    if (history_.empty() || max == 0 || skip >= history_.back().count)
        return;
    out.reserve((size_t)std::min(max, history_.back().count - skip));
    const std::vector<uint64_t> &bits = history_.back().bits;
    for (size_t i = 0; i < bits.size(); ++i) {
        uint64_t word = bits[i];
        const uint64_t inWord = (uint64_t)std::popcount(word);
        // Whole words are skipped by their popcount without visiting their bits.
        if (inWord <= skip) {
            skip -= inWord;
            continue;
        }
        while (word) {
            const int k = std::countr_zero(word);
            word &= word - 1;
            if (skip) {
                --skip;
                continue;
            }
            // begin caps the window end at 0xFFFFFFFF, so every candidate offset fits in 32 bits.
            out.push_back((uint32_t)(i * 64 + k));
            if (out.size() == max)
                return;
        }
    }
}

int64_t CheatScan::previous(uint64_t offset) const
{
    if (history_.empty() || !scanWithinBlock(offset, options_.width, size_))
        return 0;
    // The value comes from the newest pass's copy of the block, that is, memory as it was at the
    // last scan.
    return decode(history_.back().memory.data() + offset, options_.width, options_.isSigned);
}

int64_t CheatScan::valueIn(const uint8_t *bytes, uint64_t size, uint64_t offset) const
{
    if (!bytes || !scanWithinBlock(offset, options_.width, size))
        return 0;
    return decode(bytes + offset, options_.width, options_.isSigned);
}

bool CheatScan::validSpec(const ScanSpec &spec, bool first, std::string *error) const
{
    return scanCheckSpec(spec, first, options_.width, options_.isSigned, error);
}

void CheatScan::filter(const Pass &previous, const uint8_t *bytes, const ScanSpec &spec, Pass &out) const
{
    out.count = 0;
    // The block is copied even for Unknown, so the scan after this one compares with memory as it
    // is now.
    if (bytes)
        out.memory.assign(bytes, bytes + size_);
    else
        out.memory.clear();
    // Unknown (and any mode without a comparison) keeps every candidate.
    if (!modeNeedsValue(spec.mode) && !modeNeedsPrevious(spec.mode)) {
        out.bits = previous.bits;
        out.count = previous.count;
        return;
    }
    out.bits.assign(previous.bits.size(), 0);
    // A pass of another block, or no block, would send the loops past the buffers.
    if (!bytes || previous.bits.size() != (size_ + 63) / 64 || previous.memory.size() != size_)
        return;
    const uint8_t *old = previous.memory.data();
    const bool s = options_.isSigned;
    switch (options_.width) {
    case 1:
        out.count = s ? scanFilterAt<1, true>(previous.bits, out.bits, bytes, old, spec)
                      : scanFilterAt<1, false>(previous.bits, out.bits, bytes, old, spec);
        break;
    case 2:
        out.count = s ? scanFilterAt<2, true>(previous.bits, out.bits, bytes, old, spec)
                      : scanFilterAt<2, false>(previous.bits, out.bits, bytes, old, spec);
        break;
    // begin allows only widths 1, 2 and 4, so this case serves width 4.
    default:
        out.count = s ? scanFilterAt<4, true>(previous.bits, out.bits, bytes, old, spec)
                      : scanFilterAt<4, false>(previous.bits, out.bits, bytes, old, spec);
        break;
    }
}

} // namespace cx
