// Bytes from the Discord client's socket: fed to the frame decoder whole and
// in chunks (the first byte picks the chunk size), both reads must give the
// same frames, none over 64 KiB and none after a failure; every payload then
// goes through the JSON lookups the worker uses, and the text helpers must
// keep their promises on it, on text that is not UTF-8 too.
#include "integrations/discord_ipc.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

struct FuzzDiscordFrame {
    uint32_t op;
    std::string payload;
    bool operator==(const FuzzDiscordFrame &) const = default;
};

std::vector<FuzzDiscordFrame> fuzzDecode(const char *bytes, size_t size, size_t chunk, bool &failed)
{
    cx::discord::FrameDecoder decoder;
    std::vector<FuzzDiscordFrame> frames;
    for (size_t at = 0; at < size; at += chunk) {
        decoder.feed(bytes + at, size - at < chunk ? size - at : chunk);
        cx::discord::Frame frame;
        while (decoder.next(frame))
            frames.push_back({frame.op, frame.payload});
        if (decoder.failed)
            break;
    }
    failed = decoder.failed;
    return frames;
}

bool fuzzContinuation(const std::string &s, size_t at)
{
    return ((uint8_t)s[at] & 0xC0) == 0x80;
}

// The bytes a lead byte announces (1 for a byte that leads nothing).
size_t fuzzSequenceLength(uint8_t lead)
{
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    return 1;
}

// A cut at `cut` (below the text's size) of a text asked to fit `limit`
// bytes: it splits no character whose lead byte lies before it, and it
// stops short of the limit only to keep such a character whole, so stray
// continuation bytes never make it drop more than three bytes.
bool fuzzCutKeepsCharacters(const std::string &s, size_t cut, size_t limit)
{
    if (cut + 3 < limit)
        return false;
    // The lead byte of a run of continuation bytes that reaches the cut.
    size_t lead = cut;
    while (lead > 0 && cut - lead < 3 && fuzzContinuation(s, lead))
        --lead;
    if (fuzzContinuation(s, cut) && !fuzzContinuation(s, lead) && lead < cut &&
        lead + fuzzSequenceLength((uint8_t)s[lead]) > cut)
        return false;  // a character split in two
    if (cut < limit) {
        // Shorter only when the character that starts at the cut crosses the limit.
        size_t end = cut + 1;
        while (end < s.size() && end - cut < fuzzSequenceLength((uint8_t)s[cut]) && fuzzContinuation(s, end))
            ++end;
        if (fuzzSequenceLength((uint8_t)s[cut]) == 1 || end <= limit)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    bool wholeFailed = false, chunkFailed = false;
    const std::vector<FuzzDiscordFrame> whole = fuzzDecode(bytes, size - 1, size, wholeFailed);
    if (fuzzDecode(bytes, size - 1, chunk, chunkFailed) != whole || chunkFailed != wholeFailed)
        abort();
    for (const FuzzDiscordFrame &frame : whole) {
        if (frame.payload.size() > cx::discord::kMaxFramePayload)
            abort();
        std::string evt = "untouched";
        const bool found = cx::discord::jsonFindString(frame.payload, "evt", evt);
        if (!found && evt != "untouched" && cx::discord::findKey(frame.payload, "evt") == std::string::npos)
            abort();
        int64_t code = 0;
        cx::discord::jsonFindInt(frame.payload, "code", code);
        const size_t at = cx::discord::findKey(frame.payload, "data");
        if (at != std::string::npos && at > frame.payload.size())
            abort();
        const std::string escaped = cx::discord::jsonEscape(frame.payload);
        for (char c : escaped)
            if ((uint8_t)c < 0x20 || c == 0x7F)
                abort();
        const size_t limit = frame.payload.size() / 2;
        const std::string cut = cx::discord::truncateUtf8(frame.payload, limit);
        if (cut.size() > limit || frame.payload.compare(0, cut.size(), cut) != 0)
            abort();
        if (cut.size() < frame.payload.size() && !fuzzCutKeepsCharacters(frame.payload, cut.size(), limit))
            abort();
        // A text the escape turns into simple escapes only must read back.
        bool simple = true;
        for (char c : evt)
            simple = simple && ((uint8_t)c >= 0x20 || c == '\t' || c == '\n' || c == '\r') && c != 0x7F;
        if (!simple)
            continue;
        const std::string wrapped = "{\"evt\":" + cx::discord::jsonString(evt) + "}";
        std::string back;
        if (!cx::discord::jsonFindString(wrapped, "evt", back) || (found && back != evt))
            abort();
    }
    return 0;
}
