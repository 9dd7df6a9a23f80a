/*
 * Holds the headless runner's core-free helpers: hashing and blank-testing a finished frame,
 * naming each load's save folder, reading BIOS expectations and formatting the HASH, TIMING and
 * reload-leak lines. frameHash gives the FNV-1a value that hashText prints and expectedHashMatches
 * compares with a --expect-hash text. reloadLeakLines compares the results of every two loads that
 * share a label.
 */
#include "shell/headless.h"

#include "host/fnv1a.h"
#include "host/text_util.h"

#include <algorithm>
#include <cctype>

namespace cx {

namespace {

constexpr uint32_t kColourMask = 0x00ffffffu;

}  // namespace

uint32_t App::frameHash(const Frame &frame)
{
    // An empty frame hashes no bytes, so it gets the FNV-1a offset basis itself.
    if (frame.width == 0 || frame.height == 0)
        return kFnv1aOffset;
    // A frame whose buffer is shorter than its size claims hashes what it has.
    const size_t count = std::min(frame.pixels.size(), (size_t)frame.width * frame.height);
    // Four bytes per 32-bit pixel: a 320x240 frame hashes 307200 bytes.
    return fnv1a(frame.pixels.data(), count * 4);
}

bool frameBlank(const Frame &frame)
{
    if (frame.pixels.size() < 2)
        return true;
    // The mask drops the top byte, so pixels that differ only there still count as one colour.
    const uint32_t first = frame.pixels[0] & kColourMask;
    for (uint32_t pixel : frame.pixels)
        if ((pixel & kColourMask) != first)
            return false;
    return true;
}

std::string headlessSavesDir(const std::string &dataDir, int32_t instance, uint32_t load)
{
    // Instances below 2 get no tag: instance 3, load 2 gives "saves-i3-2/", while instance 1, load
    // 2 gives "saves2/".
    const std::string tag = instance >= 2 ? "-i" + std::to_string(instance) + "-" : std::string();
    return dataDir + "saves" + tag + std::to_string(load) + "/";
}

BiosExpectation parseBiosExpectation(const std::string &entry)
{
    BiosExpectation out;
    // rfind from position 0 tests only for the prefix, so any entry starting with "cart" takes the
    // cartridge role.
    out.role = entry.rfind("cart", 0) == 0 ? bios::CartBoot : bios::CdBios;
    const size_t colon = entry.find(':');
    // "cart:file" gives the source "file"; an entry with no colon, such as "cd", is its own
    // source.
    out.source = colon == std::string::npos ? entry : entry.substr(colon + 1);
    return out;
}

const char *biosSourceWord(const CoreHost::BiosReport &report)
{
    if (!report.used)
        return "nothing";
    // Any source value other than 0 or 1 is reported as a file.
    switch (report.source) {
    case 0:
        return "builtin";
    case 1:
        return "system";
    default:
        return "file";
    }
}

std::string hashText(uint32_t hash)
{
    return text::printed("%08x", (unsigned)hash);
}

bool expectedHashMatches(uint32_t hash, const std::string &expected, std::string &lowered)
{
    // Only the case is forgiven: spaces or a leading "0x" in the expectation make it fail.
    lowered = expected;
    for (char &c : lowered)
        c = (char)std::tolower((unsigned char)c);
    return lowered == hashText(hash);
}

std::string hashLine(const App::HeadlessResult &result)
{
    return text::printed("HASH %08x %ux%u audio_frames=%zu options=%u/%u %s", (unsigned)result.hash,
                         (unsigned)result.width, (unsigned)result.height, (size_t)result.audioFrames,
                         (unsigned)result.optionsVisible, (unsigned)result.optionsTotal, result.label.c_str());
}

std::string timingLine(uint32_t frames, double loopSeconds, double runSeconds, const std::string &label)
{
    // No time measured (no frames) gives a rate of 0, not a division by zero.
    const double loopRate = loopSeconds > 0.0 ? frames / loopSeconds : 0.0;
    const double runRate = runSeconds > 0.0 ? frames / runSeconds : 0.0;
    return text::printed("TIMING %u frames: loop %.3f s (%.1f fps), retro_run %.3f s (%.1f fps), cpu %s %s",
                         (unsigned)frames, loopSeconds, loopRate, runSeconds, runRate, "n/a", label.c_str());
}

std::vector<std::string> reloadLeakLines(const std::vector<App::HeadlessResult> &results)
{
    std::vector<std::string> lines;
    // Pairs are taken in load order, so three differing loads of one label give three lines; every
    // option line comes before any hash line.
    for (size_t i = 0; i < results.size(); ++i)
        for (size_t j = i + 1; j < results.size(); ++j) {
            const App::HeadlessResult &a = results[i], &b = results[j];
            if (a.label != b.label)
                continue;
            if (a.optionsVisible != b.optionsVisible || a.optionsTotal != b.optionsTotal)
                lines.push_back(text::printed("headless: FAIL %s shows %u/%u options, then %u/%u after another "
                                              "game was loaded in between -- option visibility leaked across a reload",
                                              a.label.c_str(), (unsigned)a.optionsVisible,
                                              (unsigned)a.optionsTotal, (unsigned)b.optionsVisible,
                                              (unsigned)b.optionsTotal));
        }
    for (size_t i = 0; i < results.size(); ++i)
        for (size_t j = i + 1; j < results.size(); ++j) {
            const App::HeadlessResult &a = results[i], &b = results[j];
            if (a.label == b.label && a.hash != b.hash)
                lines.push_back(text::printed("headless: FAIL %s hashed %08x then %08x after another game was "
                                              "loaded in between -- core state leaked across a reload",
                                              a.label.c_str(), (unsigned)a.hash, (unsigned)b.hash));
        }
    return lines;
}

}  // namespace cx
