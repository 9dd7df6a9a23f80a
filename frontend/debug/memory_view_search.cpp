/*
 * Finds a needle of bytes in one region without blocking the UI for long. The constructor turns
 * the start address into one or two segments of possible match starts, and each step call has the
 * emulation thread test up to a budget of those starts. The job ends found, failed (a read
 * refused) or exhausted; progress reports scanned starts over total starts.
 */
#include "debug/memory_view_search.h"

#include "debug/debug_session.h"
#include "host/text_util.h"

#include <algorithm>

namespace cx::memview {

namespace {

uint8_t memviewLower(uint8_t byte)
{
    return (uint8_t)cx::text::asciiLower((char)byte);
}

}  // namespace

std::vector<uint8_t> textNeedle(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

SearchJob::SearchJob(DebugSession &session_, const cx_debug_region &region, uint32_t start,
                     std::vector<uint8_t> needle_, bool ignoreCase_)
    : session(session_), needle(std::move(needle_)), ignoreCase(ignoreCase_)
{
    // An empty needle, or one longer than the region, ends the job at once as not found.
    if (needle.empty() || needle.size() > region.size) {
        done = true;
        return;
    }
    if (ignoreCase)
        for (uint8_t &byte : needle)
            byte = memviewLower(byte);
    const uint64_t base = region.base;
    const uint64_t end = base + region.size;
    // Searching begins one past start. A start outside the region or on its last byte searches the
    // whole region from its base.
    const uint64_t first = start < base || (uint64_t)start >= end - 1 ? base : (uint64_t)start + 1;
    // One past the last address at which the whole needle still fits.
    const uint64_t last = end - needle.size() + 1;
    segments.push_back({(uint32_t)first, (uint32_t)last});
    // Example: base $1000, size $100, start $1080 and a 4-byte needle give segments [$1081,$10FD)
    // then [$1000,$1081). That is 253 starts, and start itself is tested last.
    if (first > base)
        segments.push_back({(uint32_t)base, (uint32_t)std::min(first, last)});
    for (const Seg &seg : segments)
        if (seg.to > seg.from)
            total += seg.to - seg.from;
    cursor = segments[0].from;
}

bool SearchJob::step(uint32_t budget)
{
    if (done)
        return true;
    session.callCore([this, budget] { stepOnCore(budget); });
    return done;
}

void SearchJob::stepOnCore(uint32_t budget)
{
    std::vector<uint8_t> window;
    while (!done && budget > 0) {
        // Skips finished or empty segments, moving the cursor to the start of each next segment.
        while (segment < segments.size() && cursor >= segments[segment].to) {
            ++segment;
            if (segment < segments.size())
                cursor = segments[segment].from;
        }
        if (segment >= segments.size()) {
            done = true;
            return;
        }
        const uint32_t chunk = std::min({segments[segment].to - cursor, kChunk, budget});
        // The extra needle-1 bytes let every start in this chunk be compared in full, including a
        // match that runs past the chunk.
        const uint32_t length = (uint32_t)needle.size() - 1 + chunk;
        if (!session.read(cursor, window, length)) {
            failed = true;
            done = true;
            return;
        }
        for (uint32_t i = 0; i < chunk; ++i) {
            if (matchAt(window.data() + i)) {
                foundAddress = cursor + i;
                found = true;
                done = true;
                return;
            }
        }
        cursor += chunk;
        scanned += chunk;
        budget -= chunk;
    }
}

bool SearchJob::matchAt(const uint8_t *bytes) const
{
    for (size_t i = 0; i < needle.size(); ++i) {
        const uint8_t byte = ignoreCase ? memviewLower(bytes[i]) : bytes[i];
        if (byte != needle[i])
            return false;
    }
    return true;
}

double SearchJob::progress() const
{
    if (done)
        return 1.0;
    return total > 0 ? (double)scanned / total : 1.0;
}

}  // namespace cx::memview
