// The game-profile reader over arbitrary text. A refusal is one line and
// leaves the profile alone; a profile that is read keeps every watch inside
// main RAM and every action within the step limits, and its watches format
// over a small RAM window without reading outside it.
#include "integrations/neuro_profile_format.h"
#include "integrations/neuro_step_json.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cx::neuro;
    const std::string text(reinterpret_cast<const char *>(data), size);
    Profile profile;
    profile.source = "fuzz";
    std::string error;
    if (!parseProfile(text, profile, error)) {
        check(!error.empty() && error.find('\n') == std::string::npos);
        check(profile.gameName.empty() && profile.actions.empty());
        return 0;
    }
    check(profile.source == "fuzz" && !profile.gameName.empty());
    check(!profile.titles.empty() || !profile.checksums.empty());
    const uint8_t window[16] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    for (const Watch &w : profile.watches) {
        check(w.size == 1 || w.size == 2 || w.size == 4);
        check(w.address + w.size <= kMainRamSize);
        check(w.format == "dec" || w.format == "hex" || w.format == "bcd");
        check(!watchValue(w, window, sizeof window, w.address & ~7u).empty());
    }
    for (const Macro &m : profile.actions) {
        check(!m.name.empty() && m.steps.size() >= 1 && m.steps.size() <= kMaxSequenceSteps);
        uint32_t frames = 0;
        for (const Step &s : m.steps) {
            check(s.frames >= 1 && s.frames <= kMaxStepFrames);
            frames += s.frames;
        }
        check(frames <= kMaxSequenceFrames && m.gap <= kMaxStepFrames);
        check(m.maxTimes >= 1 && m.maxTimes <= kMaxProfileTimes);
    }
    return 0;
}
