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

#include "debug/cxdebug.h"

#include <cstddef>
#include <cstdint>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace scripted {

struct Script {
    // What the title database answers for the loaded content: its CRC (0
    // none) and its title (empty: none).
    uint32_t contentCrc = 0;
    std::string titleName;
    // How the option table is registered inside retro_set_environment, after
    // asking the options version (52) like the real core: not at all, with
    // SET_CORE_OPTIONS_V2 (67) or with SET_CORE_OPTIONS_V2_INTL (68).
    enum class Options { None, V2, V2Intl };
    Options options = Options::V2Intl;
    std::vector<std::string> optionKeys = {"scripted_speed", "scripted_region"};
    // A table of its own instead of optionKeys' on/off options, when given.
    struct Option {
        std::string key;
        std::string defaultValue; // empty: registered as absent
        std::vector<std::string> values;
        std::string category;
    };
    std::vector<Option> table;
    std::vector<std::string> categories; // category keys, each described
    // SET_CORE_OPTIONS_UPDATE_DISPLAY_CALLBACK inside retro_set_environment;
    // the callback sends these show/hide flags (SET_CORE_OPTIONS_DISPLAY).
    bool displayCallback = false;
    std::vector<std::pair<std::string, bool>> display;
    bool declareNoGame = true; // SET_SUPPORT_NO_GAME inside retro_set_environment
    // Extensions ("cue|chd") announced as needing the full path (65); none
    // when empty.
    std::string fullpathExtensions;
    bool acceptContent = true; // retro_load_game with a game
    bool acceptNoGame = true;  // retro_load_game without one
    // Lines (level, text) logged inside retro_load_game before it answers.
    std::vector<std::pair<int, std::string>> loadLog;
    unsigned width = 320;
    unsigned height = 224;
    size_t pitchPadding = 0; // bytes after each row of the delivered frame
    bool nullFrames = false; // deliver a null frame (repeat) instead of pixels
    float aspect = 0.0f;     // reported in retro_get_system_av_info
    unsigned audioFrames = 800; // stereo frames per retro_run, through the batch callback
    // Runs inside retro_run, after the input poll and before the frame is
    // delivered.
    std::function<void()> onRun;
    // Runs inside retro_get_memory_data (a save-RAM flush reads it); may
    // throw to stand for a failing flush.
    std::function<void()> onMemory;
    // The colour of each delivered pixel in place of pixel(frame, x, y).
    std::function<uint32_t(unsigned frame, unsigned x, unsigned y)> picture;
    // Runs at the end of an accepted retro_load_game.
    std::function<void()> onLoad;
    // Runs inside retro_unload_game.
    std::function<void()> onUnload;

    // The private handshake inside retro_init, as the real core does it,
    // asking for this protocol version.
    bool handshake = true;
    int32_t handshakeVersion = 1;
    // A debugger table handed to the host right after the handshake (when
    // the host asked for the debugger), as the real core hands its own.
    const cx_debug_iface *debugTable = nullptr;

    // Disc control: the ten extended functions over an in-memory list with
    // a tray, registered inside retro_set_environment. The list starts with
    // these images at each load (label empty: the core has none).
    bool discControl = false;
    std::vector<std::string> discs;
    std::vector<std::string> discLabels;
    unsigned maxDiscs = 8;      // add_image_index fails at this many
    bool failReplace = false;   // replace_image_index with an image fails
    bool failSetIndex = false;  // set_image_index fails
    // An image going into the drive (the tray closing on one, or one
    // selected while the tray is closed, as the real core re-inserts) calls
    // onInsert with its index on the thread that made the call and, with
    // logInserts, logs the real core's line "[CD] disk control: inserted
    // '<path>', booting via 'scripted'".
    bool logInserts = false;
    std::function<void(unsigned index)> onInsert;

    // Memory region 0 (save RAM) at each load: this many bytes of fill.
    size_t saveRamSize = 0;
    uint8_t saveRamFill = 0;

    // Serialisation: 0 cannot save states. The state holds "SCRP", the
    // frame number and save RAM's first byte, zero-padded to this size.
    size_t stateSize = 0;
    bool failSerialize = false;
};

struct Disc {
    std::string path; // empty: an empty slot
    std::string label;
};

struct KeyEvent {
    bool down;
    unsigned keycode;
    uint32_t character;
    uint16_t modifiers;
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

    bool handshakeAnswered = false; // the host took the handshake
    uint32_t handshakeFlags = 0;
    bool debugTableTaken = false;   // the host took the debugger table

    std::vector<Disc> discList;
    bool trayOpen = false;
    unsigned discIndex = 0;

    std::vector<uint8_t> saveRam; // memory region 0; tests may write it
    std::vector<uint8_t> systemRam; // memory region 2; tests may size it
    // The core's cheat list calls: "reset", or "set INDEX ENABLED CODE".
    std::vector<std::string> cheatCalls;
    // Bus writes of the cheat writer: address, value, size. A write inside
    // systemRam lands there too (most significant byte first).
    std::vector<std::array<uint32_t, 3>> busWrites;
    int unserializeCalls = 0;

    int displayCallbackCalls = 0;

    std::vector<KeyEvent> keys;
    std::vector<std::pair<unsigned, unsigned>> devices; // port, device
};

Script &script();
Record &record();
// Default script and an empty record.
void reset();

// Requests of the core to its host, through the callbacks the host gave it.
bool env(unsigned cmd, void *data);
// The host's answer to an input-state query; 0 when it gave no callback.
int16_t inputState(unsigned port, unsigned device, unsigned index, unsigned id);
// A private event (needs the handshake).
bool emit(int32_t kind, int32_t value, uint32_t a, uint32_t b, int32_t c, const char *text);
// A log line through the log interface the host handed out in retro_init;
// false when there is none.
bool log(int level, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// The option's value through GET_VARIABLE; "(none)" when refused.
std::string variable(const char *key);
// Registers the option table again (SET_CORE_OPTIONS_V2), as the real core
// does when it republishes during a load or a frame.
bool registerOptionsAgain();
// SET_MESSAGE_EXT.
bool message(const char *text, unsigned durationMs, int level, int target);

// The delivered picture and sound, for tests to compare with.
uint32_t pixel(unsigned frame, unsigned x, unsigned y);
int16_t sample(unsigned frame, unsigned index, unsigned channel);

}  // namespace scripted
