// The headless runner's pieces that do not touch the core: the blank rule,
// the per-load save folder, the BIOS expectations, the hash comparison and
// the texts of its result lines; and the loop that runs one load's frames.
#pragma once

#include "shell/app.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

// Fewer than two pixels, or every pixel of the buffer has the first pixel's
// colour (the top byte is not colour).
bool frameBlank(const Frame &frame);

// dataDir + "saves" + load + "/", or "saves-i" + instance + "-" + load + "/"
// from instance 2 on; dataDir ends with a separator.
std::string headlessSavesDir(const std::string &dataDir, int32_t instance, uint32_t load);

// One --expect-bios entry: the cartridge boot ROM when it begins with
// "cart", else the CD BIOS; the expected source is the text after the first
// ":" (the whole entry without one).
struct BiosExpectation {
    int32_t role = bios::CdBios;
    std::string source;
};
BiosExpectation parseBiosExpectation(const std::string &entry);
// "builtin", "system" or "file" for a BIOS the core used; "nothing" else.
const char *biosSourceWord(const CoreHost::BiosReport &report);

// 8 lower-case hex digits.
std::string hashText(uint32_t hash);
// --expect-hash: the whole lower-cased text must equal hashText(hash);
// lowered receives the lower-cased expectation.
bool expectedHashMatches(uint32_t hash, const std::string &expected, std::string &lowered);

// The result lines, without their line break.
std::string hashLine(const App::HeadlessResult &result);
std::string timingLine(uint32_t frames, double loopSeconds, double runSeconds, const std::string &label);
// Loads of the same label that differ after another load in between: first
// every option-count difference, then every hash difference.
std::vector<std::string> reloadLeakLines(const std::vector<App::HeadlessResult> &results);

// Prints each message the core posted as "[osd] TEXT" on standard error.
void printCoreMessages(App &app);

// Runs one load's frames in the mode the run uses: inline, on the
// emulation thread in batches of up to 16, or on the thread one frame at a
// time (mock achievements or a Neuro server). False when a quit request or
// signal stopped it; ticks receives the performance-counter ticks spent in
// the core.
bool runLoadFrames(App &app, const CliArgs &args, uint32_t frames, uint64_t startTicks, uint64_t &ticks);

}  // namespace cx
