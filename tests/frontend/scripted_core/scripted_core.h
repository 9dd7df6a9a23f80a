// A scripted libretro core for the front-end's tests: it implements the
// retro_* entry points the core host calls, with behaviour each test sets in
// the script before it starts a session, and records what the host did.
//
//   scripted::reset();                       // default script, empty record
//   scripted::script().acceptContent = false;
//   ... CoreHost::instance().loadContent(path, error) ...
//   EXPECT_EQ(scripted::record().loadCalls, 1);
//
// It is linked only into tests (and test builds of the program), never with
// the real core: both define the retro_* symbols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scripted {

struct Script {
    // How the option table is registered inside retro_set_environment, after
    // asking the options version (52) like the real core: not at all, with
    // SET_CORE_OPTIONS_V2 (67) or with SET_CORE_OPTIONS_V2_INTL (68).
    enum class Options { None, V2, V2Intl };
    Options options = Options::V2Intl;
    std::vector<std::string> optionKeys = {"scripted_speed", "scripted_region"};
    bool declareNoGame = true; // SET_SUPPORT_NO_GAME inside retro_set_environment
    // Extensions ("cue|chd") announced as needing the full path (65); none
    // when empty.
    std::string fullpathExtensions;
    bool acceptContent = true; // retro_load_game with a game
    bool acceptNoGame = true;  // retro_load_game without one
    unsigned width = 320;
    unsigned height = 224;
    size_t pitchPadding = 0; // bytes after each row of the delivered frame
    bool nullFrames = false; // deliver a null frame (repeat) instead of pixels
    float aspect = 0.0f;     // reported in retro_get_system_av_info
    unsigned audioFrames = 800; // stereo frames per retro_run, through the batch callback
    // Runs inside retro_run, after the input poll and before the frame is
    // delivered.
    std::function<void()> onRun;
};

struct Record {
    int setEnvironmentCalls = 0;
    int initCalls = 0;
    int deinitCalls = 0;
    int loadCalls = 0;
    int unloadCalls = 0;
    int runCalls = 0;
    int resetCalls = 0;
    bool initialised = false; // between retro_init and retro_deinit
    bool loaded = false;      // between an accepted load and the unload
    bool lastLoadHadGame = false;
    std::string lastPath;
    bool lastHadData = false;
    std::vector<uint8_t> lastData;
    unsigned frame = 0;            // frames run since the last load
    size_t audioFramesTaken = 0;   // what the batch callback reported taken
};

Script &script();
Record &record();
// Default script and an empty record.
void reset();

// The delivered picture and sound, for tests to compare with.
uint32_t pixel(unsigned frame, unsigned x, unsigned y);
int16_t sample(unsigned frame, unsigned index, unsigned channel);

}  // namespace scripted
