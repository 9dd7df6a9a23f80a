// Cheats: cheat files and codes, the per-game cheat manager, the community
// cheat store and the hooks the application calls around loads, state loads
// and headless checks. Files and codes are read and checked; the manager and
// the store are not in this build yet: no cheat reaches the core, and a
// headless check that asks about cheats fails instead of passing unchecked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cx {

// One named value of an adjustable cheat.
struct CheatChoice {
    uint32_t value = 0;
    std::string label;
};

// The adjustable value of a cheat that writes one value into one place.
struct CheatValue {
    uint32_t width = 0;  // bytes written: 1, 2 or 4; 0: no adjustable value
    uint32_t address = 0;
    uint32_t defaultValue = 0;  // what the file or the code gives
    uint32_t min = 0;
    uint32_t max = 0;
    uint32_t step = 1;  // accepted: min plus a whole multiple of step
    bool bigEndian = true;  // most significant byte first (at address)
    bool explicitRange = false;  // min, max and step came from the file
    std::vector<CheatChoice> choices;  // when not empty, only these values

    bool accepts(uint32_t v) const;
    // The code that writes v at address; empty when v is not accepted.
    std::string code(uint32_t v) const;
};

// One cheat as the user sees it; it may join several entries of its file.
struct ChtCheat {
    std::string desc;
    CheatValue value;  // only a supported cheat of one part has one
    std::string code;  // segments joined by "+"; empty when not supported
    std::string key;  // 8 lower-case hexadecimal digits: name and code hashed
    uint32_t parts = 1;
    uint32_t writes = 0;  // RAM writes the code makes; 0 when not supported
    bool supported = false;
    std::string reason;  // why it cannot be used; empty when supported
};

// One parsed cheat file.
struct ChtSet {
    std::string name;  // file name without folder and last extension
    std::string path;
    std::vector<ChtCheat> cheats;  // in ascending entry order
    bool hasGuard = false;  // the file names the cartridge revision it is for
    uint32_t guardCrc = 0;
    std::string error;  // a problem of the whole file
};

// Called once per RAM write: 24-bit address, value, size in bytes (1, 2, 4).
using CheatWriter = std::function<void(uint32_t address, uint32_t value, uint8_t size)>;

// A typed value: decimal or "0x" hexadecimal, at most 0xFFFFFFFF; on failure
// out is untouched.
bool parseCheatValue(const std::string &text, uint32_t &out);
// The comparison form of a title: bracketed text dropped, letters and digits
// lower-cased, nothing else.
std::string normalizeTitle(const std::string &title);
// Letters and digits lower-cased, each run of anything else one "-" between
// them.
std::string slugify(const std::string &text);

// True when every segment of the code (cut at "+", CR and LF, trimmed, empty
// ones skipped) is one the core reads; count gets the number of segments,
// message (on failure) why not.
bool validateCode(const std::string &code, uint32_t *count = nullptr, std::string *message = nullptr);
// Whether the code can be written once into main RAM: valid, at most 256
// writes, each wholly inside the 2 MB.
bool canApplyCheatOnce(const std::string &code);
// Those checks, then one writer call per write in code order; nothing is
// written when any check fails.
bool writeCheatOnce(const std::string &code, const CheatWriter &writer);
// The code that writes count bytes at start (addresses wrap to 24 bits).
std::string memoryCheatToCode(uint32_t start, const uint8_t *bytes, size_t count);

// Replaces out with the cheats of a libretro cheat text; true when at least
// one cheat (supported or not) resulted.
bool parseCht(const std::string &text, std::vector<ChtCheat> &out);
// Fills set from text read from path, its guard line included; the result is
// parseCht's.
bool loadChtText(const std::string &text, const std::string &path, ChtSet &set);
// Reads the file into set; false when it cannot be read (set left empty) or
// holds no cheat.
bool loadChtFile(const std::string &path, ChtSet &set);

class App;
class Worker;
struct CliArgs;

class CheatManager
{
public:
    bool gameLoaded = false;
};

// The community cheat store; its jobs run on the given worker.
class CheatStore
{
public:
    explicit CheatStore(Worker &worker) : worker(worker) {}
    CheatStore(const CheatStore &) = delete;
    CheatStore &operator=(const CheatStore &) = delete;

    Worker &worker;
};

void cheatsInit(App &app, const CliArgs &args);
void cheatsShutdown(App &app);
void cheatsPump(App &app);
void cheatsAfterLoad(App &app);
void cheatsOnClose(App &app);
void cheatsAfterStateLoad(App &app);
// True when every --expect-ram byte matches and no cheat option was refused.
// Runs on the thread that owns the core.
bool cheatsHeadlessCheck(App &app, const CliArgs &args);
// For --cheats-community-install: installs the loaded cartridge's pack and
// returns whether it succeeded; true when the option is absent.
bool cheatsHeadlessCommunity(App &app, const CliArgs &args);

}  // namespace cx
