// The program's command line: the record every subsystem reads its options
// from, and the parser that fills it. Parsing prints nothing itself; it hands
// back the texts for standard output and standard error so that the entry
// prints them and tests can read them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cx {

// Read-only after parsing. A text option given twice keeps the last value; a
// list option gets one entry per occurrence, in command-line order. Defaults
// are the values the readers take as "not given".
struct CliArgs {
    struct Size {
        uint32_t width = 0;
        uint32_t height = 0;
    };

    std::vector<std::string> content;                                  // positional arguments
    std::string dataDir;                                               // --data-dir
    std::vector<std::pair<std::string, std::string>> optionOverrides;  // --option KEY=VALUE
    bool headless = false;                                             // --headless
    bool fullscreen = false;                                           // --fullscreen
    bool noContent = false;                                            // --no-content, --boot-bios
    std::string bootBios;                                              // --boot-bios: "cart" or "cd" (empty: CD)
    std::string cartBios;                                              // --cart-bios
    std::string cdBios;                                                // --cd-bios
    std::vector<std::string> expectBios;                               // --expect-bios R:SRC, as typed
    bool verbose = false;                                              // --verbose
    std::string screenshot;                                            // --screenshot
    uint32_t screenshotFrame = 120;                                    // --screenshot-frame
    uint32_t screenshotEmuFrames = 0;                                  // --screenshot-emu-frames
    bool screenshotOnUnlock = false;                                   // --screenshot-on-unlock
    bool breakAtBoot = false;                                          // --break-at-boot
    bool reloadOnChange = false;                                       // --reload-on-change
    std::vector<std::string> breakpoints;                              // --break WHERE, as typed
    std::string watch;                                                 // --watch WHERE, as typed
    std::string symbols;                                               // --symbols
    std::string showWindow;                                            // --show-window
    std::string theme;                                                 // --theme
    std::string shader;                                                // --shader
    float uiScale = 0;                                                 // --ui-scale
    std::string font;                                                  // --font
    std::string fontThen;                                              // --font-then
    uint32_t pixelDensity = 0;                                         // --pixel-density
    bool lowDpi = false;                                               // --low-dpi
    std::string neuro;                                                 // --neuro
    bool stateRoundtrip = false;                                       // --state-roundtrip
    std::string discSwap;                                              // --disc-swap
    std::string discInsert;                                            // --disc-insert
    uint32_t expectDiscs = 0;                                          // --expect-discs
    bool allowBlank = false;                                           // --allow-blank
    uint32_t frames = 300;                                             // --frames
    std::string expectHash;                                            // --expect-hash
    std::string dumpFrame;                                             // --dump-frame
    std::string cheatsDir;                                             // --cheats-dir
    std::string cheatSet;                                              // --cheat-set
    std::vector<std::string> cheatOn;                                  // --cheat-on
    std::vector<std::string> cheatOnce;                                // --cheat-once
    std::vector<std::string> cheats;                                   // --cheat
    bool cheatsCommunityInstall = false;                               // --cheats-community-install
    std::vector<std::pair<uint32_t, uint8_t>> expectRam;               // --expect-ram A=VV
    bool dumpNativeMenu = false;                                       // --dump-native-menu
    bool printControls = false;                                        // --print-controls
    int32_t expectControlsOverlay = -1;                                // --expect-controls-overlay: 1 shown, 0 hidden
    bool tv = false;                                                   // --tv
    std::string tvTestScript;                                          // --tv-test-script
    bool help = false;                                                 // --help, -h
    bool version = false;                                              // --version
    uint32_t perfFrames = 0;                                           // --perf-frames
    bool perfGpu = false;                                              // --perf-gpu
    Size perfShaderOut;                                                // --perf-shader-out WxH
    bool perfNoReuse = false;                                          // --perf-no-reuse
    bool perfPause = false;                                            // --perf-pause
    bool perfHalt = false;                                             // --perf-halt
    int32_t emuThread = -1;                                            // --emu-thread: 1 on, 0 off
    bool perfInput = false;                                            // --perf-input
    int32_t lateLatch = -1;                                            // --late-latch: 1 on, 0 off
    int32_t paceSteer = -1;                                            // --pace-steer: 1 on, 0 off
    int32_t pacing = -1;                                               // --pacing: 0 jaguar, 1 display
    int32_t emuWake = -1;                                              // --emu-wake: 1 precise, 0 plain
    int32_t emuPriority = -1;                                          // --emu-priority: 1 realtime, 0 normal
    int32_t latchWake = -1;                                            // --latch-wake: 1 timer, 0 plain
    std::string raMock;                                                // --ra-mock
    bool raHardcore = false;                                           // --ra-hardcore
    std::vector<std::pair<uint32_t, std::string>> raPokes;             // --ra-poke FRAME:CODE
    std::vector<uint32_t> raExpectUnlock;                              // --ra-expect-unlock
    std::vector<uint32_t> raExpectNoUnlock;                            // --ra-expect-no-unlock
    std::vector<std::string> raExpectRequest;                          // --ra-expect-request
    std::string raExpectHash;                                          // --ra-expect-hash
    bool raExpectLoadError = false;                                    // --ra-expect-load-error
    bool raExpectHardcore = false;                                     // --ra-expect-hardcore
    bool raExpectSoftcore = false;                                     // --ra-expect-softcore
    uint32_t raLoginAt = 0;                                            // --ra-login-at (0: at once)
    std::vector<std::pair<uint32_t, std::string>> raSteps;             // --ra-step FRAME:ACTION
    std::vector<std::string> raExpectNotice;                           // --ra-expect-notice
    int32_t raExpectReset = -1;                                        // --ra-expect-reset
    bool raExpectBlocked = false;                                      // --ra-expect-blocked
    std::string netplay;                                               // --netplay ROLE
    std::string netplayAddr;                                           // --netplay-addr
    std::string netplayDevice;                                         // --netplay-device
    int32_t netplayPort = 0;                                           // --netplay-port
    double netplayExpectLink = 0;                                      // --netplay-expect-link SECS
    double netplayExpectDiscovery = 0;                                 // --netplay-expect-discovery SECS
};

// What parsing decided. When done is set the program ends with code at once
// (0 after help or version, 2 after a command-line error); otherwise the
// record is complete and the program goes on. out is for standard output,
// err for standard error.
struct CliOutcome {
    bool done = false;
    int code = 0;
    std::string out;
    std::string err;
};

// Parses argv[1..argc-1] into args (which starts from its defaults), then
// answers --help (wins) or --version. Stops at the first bad argument;
// nothing after it is parsed.
CliOutcome parseCommandLine(int argc, const char *const *argv, CliArgs &args);

// What an interactive start does with the content files of the command
// line: one game opens, or one IPS patch's window with a cartridge named
// beside it as its base; every other file is named back to the user.
struct StartupContent {
    std::string content;  // the game, or the patch's base cartridge (may be empty)
    std::string patch;    // an .ips file whose window opens (empty: none)
    std::vector<std::string> ignored;
};
StartupContent startupContent(const std::vector<std::string> &files);
// The notice and the stderr line for a file left out of an interactive start.
std::string ignoredContentText(const std::string &file);

// The help text with the version and the program path filled in.
std::string helpText(const std::string &program);
// "Corvane " + version + "\n".
std::string versionText();

}  // namespace cx
