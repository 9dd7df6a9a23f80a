/*
 * Puts the blitter launches recorded by the core into text and keeps the window's list of them.
 * blitFlagsFields splits a channel's FLAGS word, and small formatters turn each field into text.
 * blitText builds the command, size and destination and source channel lines from one record, and
 * blitWords gives each raw word its decoded text. blitLogTake appends launches from a view buffer
 * asked from log.since and moves since on. The other functions summarise, empty or reset the list.
 */
#include "debug/blitter_log.h"

#include "debug/debug_views.h"
#include "host/text_util.h"

namespace cx {

namespace {

// B_CMD's single-bit flags by name; ZMODE (bits 18-20) and LFU (21-24)
// are numbers, bits 7 and 31 mean nothing.
struct BlitFlagName {
    unsigned bit;
    const char *name;
};
// Listed in bit order, so the flags text names set bits from lowest to highest.
const BlitFlagName kBlitFlags[] = {
    {0, "SRCEN"},    {1, "SRCENZ"},   {2, "SRCENX"},   {3, "DSTEN"},    {4, "DSTENZ"},  {5, "DSTWRZ"},
    {6, "CLIP_A1"},  {8, "UPDA1F"},   {9, "UPDA1"},    {10, "UPDA2"},   {11, "DSTA2"},  {12, "GOURD"},
    {13, "GOURZ"},   {14, "TOPBEN"},  {15, "TOPNEN"},  {16, "PATDSEL"}, {17, "ADDDSEL"}, {25, "CMPDST"},
    {26, "BCOMPEN"}, {27, "DCOMPEN"}, {28, "BKGWREN"}, {29, "BUSHI"},   {30, "SRCSHADE"},
};

constexpr uint32_t kSrcen = 1u << 0;
constexpr uint32_t kDsta2 = 1u << 11;

// Phrases from one data phrase to the next, by pitch code.
const unsigned kBlitPitch[4] = {1, 2, 4, 3};
// Indexed by the two-bit X add field.
const char *const kBlitXAdd[4] = {"phrase", "+pixel", "+0", "+inc"};

// The fields of a FLAGS word.
struct BlitFlagsFields {
    unsigned pitchCode, depthCode, zOffset, mantissa, exponent, xAdd;
    bool maskEnable, yAdd, xSign, ySign;
};

BlitFlagsFields blitFlagsFields(uint32_t flags)
{
    BlitFlagsFields f;
    f.pitchCode = flags & 3u;
    // Bit 2 and bits above 20 are not read.
    f.depthCode = flags >> 3 & 7u;
    f.zOffset = flags >> 6 & 7u;
    f.mantissa = flags >> 9 & 3u;
    f.exponent = flags >> 11 & 15u;
    f.maskEnable = (flags >> 15 & 1u) != 0;
    f.xAdd = flags >> 16 & 3u;
    f.yAdd = (flags >> 18 & 1u) != 0;
    f.xSign = (flags >> 19 & 1u) != 0;
    f.ySign = (flags >> 20 & 1u) != 0;
    return f;
}

std::string blitDepthText(unsigned code)
{
    // 6 and 7 are no pixel size.
    return code <= 5 ? text::printed("%u bpp", 1u << code) : text::printed("invalid depth %u", code);
}

std::string blitPitchText(unsigned code)
{
    const unsigned phrases = kBlitPitch[code & 3u];
    return text::printed(phrases == 1 ? "%u phrase" : "%u phrases", phrases);
}

uint32_t blitWindowWidth(const BlitFlagsFields &f)
{
    // Mantissa and exponent give a width in quarters: m 1 and e 8 give (5 << 8) >> 2 = 320.
    return ((4u + f.mantissa) << f.exponent) >> 2;
}

std::string blitStepText(uint32_t step)
{
    // Each half is sign-extended: 0x0001FEC0 reads as (-320, 1).
    return text::printed("(%d, %d)", (int)(int16_t)(step & 0xFFFFu), (int)(int16_t)(step >> 16));
}

BlitChannelText blitChannel(const char *name, uint32_t base, uint32_t flags, uint32_t pixel, uint32_t step)
{
    const BlitFlagsFields f = blitFlagsFields(flags);
    BlitChannelText c;
    c.name = name;
    // Only the low 24 bits of the base are shown.
    c.base = text::printed("$%06X", (unsigned)(base & 0xFFFFFFu));
    c.pixel = text::printed("(%u, %u)", (unsigned)(pixel & 0xFFFFu), (unsigned)(pixel >> 16));
    c.depth = blitDepthText(f.depthCode);
    c.width = text::printed("%u", (unsigned)blitWindowWidth(f));
    c.pitch = blitPitchText(f.pitchCode);
    c.xAdd = kBlitXAdd[f.xAdd];
    c.step = blitStepText(step);
    return c;
}

std::string blitCommandText(const BlitText &t)
{
    // With no flag set the modes stand alone, without leading spaces.
    if (t.flags.empty())
        return t.modes;
    return t.flags + "  " + t.modes;
}

std::string blitFlagsWordText(uint32_t flags, bool isA2)
{
    const BlitFlagsFields f = blitFlagsFields(flags);
    std::string text = "pitch " + blitPitchText(f.pitchCode) + ", " + blitDepthText(f.depthCode) +
                       text::printed(", Z offset %u, width %u (m %u, e %u), X add %s", f.zOffset,
                                     (unsigned)blitWindowWidth(f), f.mantissa, f.exponent, kBlitXAdd[f.xAdd]);
    // Only A2's text reports the mask bit.
    if (isA2 && f.maskEnable)
        text += ", mask";
    if (f.yAdd)
        text += ", Y add";
    if (f.xSign)
        text += ", X sign -";
    if (f.ySign)
        text += ", Y sign -";
    return text;
}

std::string blitPixelWordText(uint32_t pixel)
{
    return text::printed("x %u, y %u", (unsigned)(pixel & 0xFFFFu), (unsigned)(pixel >> 16));
}

std::string blitStepWordText(uint32_t step)
{
    return text::printed("x %d, y %d", (int)(int16_t)(step & 0xFFFFu), (int)(int16_t)(step >> 16));
}

}  // namespace

std::string BlitChannelText::line() const
{
    return name + " " + base + " " + pixel + " " + depth + ", width " + width + ", pitch " + pitch + ", X add " +
           xAdd + ", step " + step;
}

BlitText blitText(const cx_debug_blit &blit)
{
    BlitText t;
    const uint32_t cmd = blit.cmd;
    for (const BlitFlagName &flag : kBlitFlags) {
        if (!(cmd >> flag.bit & 1u))
            continue;
        if (!t.flags.empty())
            t.flags += ' ';
        t.flags += flag.name;
    }
    const unsigned zmode = cmd >> 18 & 7u;
    const unsigned lfu = cmd >> 21 & 15u;
    // LFU is printed in hex and ZMODE only when it is not 0.
    t.modes = zmode ? text::printed("ZMODE %u  LFU %X", zmode, lfu) : text::printed("LFU %X", lfu);
    t.command = blitCommandText(t);
    t.size = text::printed("%u x %u", (unsigned)(blit.count & 0xFFFFu), (unsigned)(blit.count >> 16));
    const BlitChannelText a1 = blitChannel("A1", blit.a1Base, blit.a1Flags, blit.a1Pixel, blit.a1Step);
    const BlitChannelText a2 = blitChannel("A2", blit.a2Base, blit.a2Flags, blit.a2Pixel, blit.a2Step);
    const bool dsta2 = (cmd & kDsta2) != 0;
    // DSTA2 swaps the roles, so A1 becomes the source whenever SRCEN is set.
    t.destination = dsta2 ? a2 : a1;
    t.hasSource = (cmd & kSrcen) != 0;
    if (t.hasSource)
        t.source = dsta2 ? a1 : a2;
    t.engine = (blit.engine & 1u) ? "accurate" : "fast";
    return t;
}

std::vector<BlitWord> blitWords(const cx_debug_blit &blit)
{
    const BlitText t = blitText(blit);
    std::vector<BlitWord> words;
    // One slot for each of the thirteen words pushed below.
    words.reserve(13);
    words.push_back({"seq", blit.seq, text::printed("launch %u", (unsigned)blit.seq)});
    words.push_back({"frame", blit.frame, text::printed("frame %u", (unsigned)blit.frame)});
    words.push_back({"B_CMD", blit.cmd, t.command});
    words.push_back({"A1_BASE", blit.a1Base, text::printed("$%06X", (unsigned)(blit.a1Base & 0xFFFFFFu))});
    words.push_back({"A1_FLAGS", blit.a1Flags, blitFlagsWordText(blit.a1Flags, false)});
    words.push_back({"A1_PIXEL", blit.a1Pixel, blitPixelWordText(blit.a1Pixel)});
    words.push_back({"A1_STEP", blit.a1Step, blitStepWordText(blit.a1Step)});
    words.push_back({"A2_BASE", blit.a2Base, text::printed("$%06X", (unsigned)(blit.a2Base & 0xFFFFFFu))});
    words.push_back({"A2_FLAGS", blit.a2Flags, blitFlagsWordText(blit.a2Flags, true)});
    words.push_back({"A2_PIXEL", blit.a2Pixel, blitPixelWordText(blit.a2Pixel)});
    words.push_back({"A2_STEP", blit.a2Step, blitStepWordText(blit.a2Step)});
    words.push_back({"B_COUNT", blit.count,
                     text::printed("inner %u, outer %u", (unsigned)(blit.count & 0xFFFFu),
                                   (unsigned)(blit.count >> 16))});
    words.push_back({"engine", blit.engine, t.engine});
    return words;
}

BlitTake blitLogTake(BlitLog &log, const ViewBuffer &buffer)
{
    // Any buffer asked for a different since than the list expects is ignored.
    if (!buffer.ok || buffer.kind != ViewRequest::BlitLog || buffer.since != log.since)
        return BlitTake::Stale;
    // Nothing is appended on a restart; the caller then asks again from 0.
    if (buffer.blitHead < log.since) {
        log.since = 0;
        return BlitTake::Restarted;
    }
    // While paused, since still moves to the head below, so launches made during the pause are
    // skipped for good.
    if (!log.paused) {
        for (const cx_debug_blit &blit : buffer.blits) {
            log.records.push_back(blit);
            ++log.appended;
        }
        // The oldest records go first, keeping at most kKeep.
        while (log.records.size() > BlitLog::kKeep)
            log.records.pop_front();
        const uint64_t lost = (uint64_t)log.lost + buffer.missed;
        // Saturates instead of wrapping past UINT32_MAX.
        log.lost = lost > UINT32_MAX ? UINT32_MAX : (uint32_t)lost;
    }
    log.since = buffer.blitHead;
    return BlitTake::Taken;
}

std::string blitLogSummary(const BlitLog &log)
{
    const size_t listed = log.records.size();
    std::string text;
    if (listed == 0)
        text = "No launches listed yet: each blit the game starts comes here.";
    else if (listed == 1)
        text = "The newest launch is listed.";
    else
        text = text::printed("The newest %zu launches are listed (at most %zu).", listed, BlitLog::kKeep);
    if (log.lost > 0)
        text += text::printed(" %u %s missed: the game started more than %u between two refreshes of this window, "
                              "and the core keeps only its last %u.",
                              (unsigned)log.lost, log.lost == 1 ? "launch was" : "launches were",
                              (unsigned)DebugViews::kBlitRing, (unsigned)DebugViews::kBlitRing);
    return text;
}

void blitLogClear(BlitLog &log)
{
    // since is kept, so the next buffer continues where the list stopped; appended is not reset.
    log.records.clear();
    log.lost = 0;
}

void blitLogForget(BlitLog &log)
{
    blitLogClear(log);
    // The next request starts at launch 0 again.
    log.since = 0;
}

}  // namespace cx
