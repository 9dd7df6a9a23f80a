/*
 * Turns a memory range into a picture and runs that work off the interface thread. bitmapObject
 * describes the range as a bitmap object with whole rows, and bitmapRender hands that object to
 * opRender under size caps. bitmapGuess samples the range to rank row strides. BitmapViewModel
 * copies its settings into jobs on the emulation thread and adopts a reply only when its
 * generation and epoch still match. The finished picture's buffer becomes the spare, which the
 * next render reuses.
 */
#include "debug/bitmap_view.h"

#include "debug/debug_table.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace cx {

namespace {

// Exclusive upper limit for every range end; the guess also uses it to cap its sample.
constexpr uint32_t kBitmapBusEnd = 0x1000000;

// Depth 5 is stored as 32 bits a pixel; other depths take opBitsPerPixel's size.
uint32_t bitmapStoredBits(uint32_t depth) { return depth == 5 ? 32 : opBitsPerPixel(depth); }

}  // namespace

uint32_t bitmapRowBytes(uint32_t width, uint32_t depth)
{
    // A zero result marks an invalid width or depth, and bitmapObject then counts zero rows.
    if (width < 1 || width > 4096 || depth > 5)
        return 0;
    // Rounded up to whole bytes; for example, width 320 at depth 5 gives (320 * 32 + 7) / 8 =
    // 1280.
    return (width * bitmapStoredBits(depth) + 7) / 8;
}

OpObject bitmapObject(const BitmapSettings &s)
{
    OpObject o;
    o.type = 0;
    o.phrases = 2;
    o.hasSecond = true;
    o.hasScale = false;
    o.data = s.start;
    o.depth = s.depth;
    o.bitsPerPixel = opBitsPerPixel(s.depth);
    // At depth 5 a 64-bit phrase holds 64 / 32 = 2 pixels.
    o.pixelsPerPhrase = s.depth <= 5 ? 64 / bitmapStoredBits(s.depth) : 0;
    o.pitch = 1;
    const uint32_t rowBytes = bitmapRowBytes(s.width, s.depth);
    // Rows are padded to whole 8-byte phrases: 1280 bytes become 160 phrases.
    const uint32_t phrases = (rowBytes + 7) / 8;
    o.dwidth = phrases;
    o.iwidth = phrases;
    o.effectiveIwidth = phrases;
    o.visibleWidth = s.width;
    uint32_t rows = 0;
    // Only whole rows count: the default range 0..0x200000 at 1280 bytes a row gives 1638 rows,
    // and the last 512 bytes are dropped.
    if (s.start < s.end && s.end <= kBitmapBusEnd && rowBytes != 0)
        rows = (s.end - s.start) / rowBytes;
    o.height = s.height != 0 ? std::min(s.height, rows) : rows;
    // Packs the row count and the start's phrase address into the raw phrase words, at the bit
    // positions this line fixes, alongside the decoded fields above.
    o.phrase[0] = (uint64_t)o.height << 14 | (uint64_t)(s.start / 8) << 43;
    o.phrase[1] = (uint64_t)o.depth << 12 | 1ull << 15 | (uint64_t)o.dwidth << 18 | (uint64_t)o.iwidth << 28;
    o.phrase[2] = 0;
    return o;
}

bool bitmapRender(const cx_debug_iface *iface, const BitmapSettings &s, OpImage &image, std::string &error)
{
    // opRender empties the image itself, reusing its memory.
    error.clear();
    bool valid = s.width >= 1 && s.width <= 4096 && s.depth <= 5 && s.start < s.end && s.end <= kBitmapBusEnd &&
                 (s.depth > 3 || s.clut <= 0xFFFE00);
    if (!valid) {
        image = OpImage();
        error = "Invalid bitmap width, depth, address range or CLUT address";
        return false;
    }
    const OpObject object = bitmapObject(s);
    // A range shorter than one row passes the checks above but still draws nothing.
    if (object.height == 0) {
        image = OpImage();
        error = "The range has no complete rows at this width";
        return false;
    }
    OpRenderOptions options;
    options.colorMode = s.mode;
    options.rowBytes = bitmapRowBytes(s.width, s.depth);
    options.readLimit = s.end;
    options.clut = s.clut;
    options.transparent = true;
    options.honourReflect = true;
    options.maxWidth = 4096;
    options.maxHeight = 1024;
    options.maxPixels = 0x400000;
    if (!opRender(iface, object, options, image, error))
        return false;
    // A range that cannot supply the asked height still renders; the picture is only marked as
    // clamped.
    if (s.height != 0 && object.height < s.height) {
        image.clamped = true;
        image.note += " Range ends before requested height.";
    }
    return true;
}

BitmapGuess bitmapGuess(const cx_debug_iface *iface, uint32_t start, uint32_t length, uint32_t depth)
{
    BitmapGuess result;
    auto peek = debugTableSlot(iface, &cx_debug_iface::peek);
    if (!peek || start > 0xFFFFFF || depth > 5)
        return result;
    // The sample never passes the bus end or 64 KiB.
    const uint32_t n = std::min({length, 65536u, kBitmapBusEnd - start});
    if (n < 256) {
        result.note = "Too little data to guess (need 256 bytes)";
        return result;
    }
    std::vector<uint8_t> bytes(n);
    if (peek(start, bytes.data(), n) != (int)n) {
        result.note = "Sample could not be read";
        return result;
    }
    // Bytes at even and odd offsets are counted separately, and an odd last byte is left out.
    const uint32_t paired = n / 2 * 2;
    uint32_t even[256] = {}, odd[256] = {};
    for (uint32_t i = 0; i < paired; i += 2) {
        ++even[bytes[i]];
        ++odd[bytes[i + 1]];
    }
    int distinct = 0;
    double spread = 0.0;
    for (int v = 0; v < 256; ++v) {
        if (even[v] || odd[v])
            ++distinct;
        spread += std::abs((double)even[v] - (double)odd[v]);
    }
    if (distinct <= 3) {
        result.note = "Uniform data: no reliable width or depth hint";
        return result;
    }
    // The summed count gaps divided by the bytes counted: a value near 0 means even and odd bytes
    // look alike, which gives hint 1; a value above 0.35 gives hint 2.
    const double s = spread / paired;
    result.hint = s < 0.15 ? 1 : s > 0.35 ? 2 : 0;

    const uint32_t bits = bitmapStoredBits(depth);
    // Strides stay below a quarter of the sample, 4096 bytes and the bytes of a 4096-pixel row.
    const uint32_t limit = std::min({n / 4, bits * 4096 / 8, 4096u});
    for (uint32_t g = 1; g <= limit; ++g) {
        // A stride must hold whole pixels: at 32 bits only multiples of 4 bytes are tried.
        if ((8 * g) % bits != 0)
            continue;
        // j stays below span, so b[j] never reads past the sample. For example, n = 4096 and g = 4
        // give span 4092, m 2048, step 1 and carry 2044.
        const uint32_t span = n - g;
        const uint32_t m = std::min<uint32_t>(span, 2048);
        // Sample i is byte floor(i * span / m), stepped without a division:
        // j and rest hold the quotient and remainder of i * span by m.
        const uint32_t step = span / m, carry = span % m;
        const uint8_t *a = bytes.data(), *b = bytes.data() + g;
        uint32_t j = 0, rest = 0;
        uint64_t total = 0;
        for (uint32_t i = 0; i < m; ++i) {
            total += (uint32_t)std::abs((int)a[j] - (int)b[j]);
            j += step;
            rest += carry;
            if (rest >= m) {
                rest -= m;
                ++j;
            }
        }
        // Mean byte difference to the row below, scaled so that identical rows score 1.
        // Phrase-aligned strides get a small bonus, and a tiny penalty per byte favours the
        // shorter of two equal strides.
        double score = 1.0 - (double)total / ((double)m * 255.0);
        if (g % 8 == 0)
            score += 0.002;
        score -= g * 0.000001;
        result.candidates.push_back({8 * g / bits, g, score});
    }
    std::sort(result.candidates.begin(), result.candidates.end(),
              [](const BitmapCandidate &a, const BitmapCandidate &b) { return a.score > b.score; });
    if (result.candidates.size() > 5)
        result.candidates.resize(5);
    result.note = "Heuristic from up to 64 KiB; widths use the selected depth";
    return result;
}

void BitmapViewModel::changed()
{
    // Replies from jobs submitted before this no longer match generation, so update drops them.
    ++generation;
    dirty = true;
    spare = std::move(image);
    image = OpImage();
    error.clear();
    ok = false;
    candidates.clear();
    hint = 0;
    note.clear();
    ++imageVersion;
}

void BitmapViewModel::clear()
{
    changed();
    spare = OpImage();
    renderJob = CoreJob<RenderReply>();
    guessJob = CoreJob<GuessReply>();
    // Forces update to read the session's serial afresh.
    lastSerial = ~0ull;
}

void BitmapViewModel::guess(DebugSession &session)
{
    if (!session.usable() || guessJob.busy())
        return;
    const BitmapSettings settings = *this;
    const uint64_t gen = generation, ep = session.views.epoch();
    guessJob.submit(session, [settings, gen, ep](const cx_debug_iface *iface) {
        // A reversed range gives length 0, which bitmapGuess rejects as too little data.
        uint32_t length = settings.end >= settings.start ? settings.end - settings.start : 0;
        BitmapGuess g = bitmapGuess(iface, settings.start, length, settings.depth);
        GuessReply reply;
        reply.candidates = std::move(g.candidates);
        reply.hint = g.hint;
        reply.note = std::move(g.note);
        reply.generation = gen;
        reply.epoch = ep;
        return reply;
    });
}

void BitmapViewModel::update(DebugSession &session)
{
    const uint64_t viewEpoch = session.views.epoch();
    // A new view epoch abandons everything tied to the previous one.
    if (viewEpoch != epoch) {
        clear();
        epoch = viewEpoch;
    }
    RenderReply render;
    if (renderJob.take(render) && render.generation == generation && render.epoch == epoch) {
        spare = std::move(image);
        image = std::move(render.image);
        error = std::move(render.error);
        ok = render.ok;
        ++imageVersion;
    }
    GuessReply guessed;
    if (guessJob.take(guessed) && guessed.generation == generation && guessed.epoch == epoch) {
        candidates = std::move(guessed.candidates);
        hint = guessed.hint;
        note = std::move(guessed.note);
    }
    // Replies already taken above are still cleared when the session is unusable.
    if (!session.usable()) {
        clear();
        return;
    }
    const uint64_t serial = session.viewSerial.load();
    // A new session serial re-renders with unchanged settings.
    if (serial != lastSerial) {
        dirty = true;
        lastSerial = serial;
    }
    // Only one render runs at a time. dirty stays set, so a change made during a render is
    // submitted on a later frame.
    if (!dirty || renderJob.busy())
        return;
    dirty = false;
    const BitmapSettings settings = *this;
    const uint64_t gen = generation, ep = epoch;
    // The job owns the spare picture's memory from here on.
    auto memory = std::make_shared<OpImage>(std::move(spare));
    spare = OpImage();
    renderJob.submit(session, [settings, gen, ep, memory](const cx_debug_iface *iface) {
        RenderReply reply;
        reply.image = std::move(*memory);
        reply.ok = bitmapRender(iface, settings, reply.image, reply.error);
        reply.generation = gen;
        reply.epoch = ep;
        return reply;
    });
}

}  // namespace cx
