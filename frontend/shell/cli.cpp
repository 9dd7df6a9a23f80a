/*
 * Reads the command line into CliArgs and builds the help and version texts. Each option is a row
 * in one table: a name, whether it takes the next argument as its value, and a handler that checks
 * and stores that value and returns a refusal message (empty when accepted). parseCommandLine
 * walks argv once: it skips launcher arguments, looks each one up in the table, treats anything
 * else as content, and stops at the first refusal with code 2. Help and version are only answered
 * after every argument has parsed. startupContent then sorts the content files into one game, an
 * optional IPS patch, and the ignored rest.
 */
#include "shell/cli.h"

#include "cheats/ips.h"
#include "debug/debug_session.h"
#include "desktop/platform.h"
#include "desktop/ui_windows.h"
#include "host/paths.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cx {
namespace {

// A whole number written as digits only: no sign, no blanks, no trailing
// text, and within [low, high].
bool wholeNumber(const std::string &s, unsigned long long low, unsigned long long high, unsigned long long &out)
{
    // An empty string would otherwise read as 0. No value of more than 20 digits fits an unsigned
    // long long, whose largest value has 20 digits.
    if (s.empty() || s.size() > 20)
        return false;
    // The digit scan refuses what strtoull would quietly accept: leading blanks, a '+', or a '-',
    // which strtoull negates, so "-1" would become the largest value.
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    // strtoull only sets errno when it fails, so it is cleared first. A 20-digit value above the
    // maximum, such as "99999999999999999999", then shows as ERANGE.
    errno = 0;
    const unsigned long long v = strtoull(s.c_str(), nullptr, 10);
    // With storeWhole's default bounds, "4294967296" is refused because it is one past UINT32_MAX.
    if (errno == ERANGE || v < low || v > high)
        return false;
    out = v;
    return true;
}

// A decimal number of 0 or more: digits with at most one point, nothing
// else (no sign, exponent, blanks, "inf" or "nan"), and finite.
bool decimalNumber(const std::string &s, double &out)
{
    // `digit` refuses a lone "." and `point` allows one point only, so "1.5.2" fails at its second
    // point. Both "5." and ".5" pass, and strtod reads either one.
    bool digit = false, point = false;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digit)
        return false;
    errno = 0;
    // A long run of digits can overflow to HUGE_VAL with ERANGE; that case and any non-finite
    // result are refused.
    const double v = strtod(s.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Two passes of snprintf. The first pass only measures the length n, and the second writes n
// characters plus the terminator into the string. The format must hold exactly one "%s". The value
// goes in as an argument, so a "%" inside it is printed as it stands.
std::string quoted(const char *format, const std::string &value)
{
    const int n = snprintf(nullptr, 0, format, value.c_str());
    std::string out(n > 0 ? (size_t)n : 0, '\0');
    snprintf(out.data(), out.size() + 1, format, value.c_str());
    return out;
}

// The refusal of a value that is not a whole number in [low, high].
std::string needsWhole(const char *option, unsigned long long low, unsigned long long high, const std::string &v)
{
    // needsWhole("--frames", 0, 4294967295, "abc") gives "--frames needs a whole number from 0 to
    // 4294967295, got 'abc'" followed by a newline.
    return std::string(option) + " needs a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + quoted(", got '%s'\n", v);
}

// Stores a whole number in [low, high] into field, or returns the refusal.
template <class T>
std::string storeWhole(const char *option, const std::string &v, T &field, unsigned long long low = 0,
                       unsigned long long high = UINT32_MAX)
{
    unsigned long long n = 0;
    // On refusal the field keeps its old value; it is written only after the number has passed its
    // range.
    if (!wholeNumber(v, low, high, n))
        return needsWhole(option, low, high, v);
    // The cast can only narrow safely when high fits T. For that reason --ra-expect-reset passes
    // INT32_MAX and --netplay-port passes 65535.
    field = (T)n;
    return std::string();
}

template <class T>
std::string storeDecimal(const char *option, const std::string &v, T &field)
{
    double n = 0;
    // A refused decimal leaves the field as it was.
    if (!decimalNumber(v, n))
        return std::string(option) + quoted(" needs a number of 0 or more, got '%s'\n", v);
    field = (T)n;
    return std::string();
}

// One of two words: stores 1 for the first, 0 for the second.
bool choice(const std::string &v, const char *one, const char *zero, int32_t &field)
{
    // The comparison is exact and case-sensitive, so "On" is refused, and the field is not touched
    // on refusal.
    if (v == one)
        field = 1;
    else if (v == zero)
        field = 0;
    else
        return false;
    return true;
}

// FRAME:TEXT with a whole frame number before the colon; the text may be
// empty.
bool framed(const std::string &v, std::vector<std::pair<uint32_t, std::string>> &list)
{
    // The split is at the first colon, so the text may hold more colons: "120:hardcore:on" gives
    // frame 120 and the text "hardcore:on".
    const size_t colon = v.find(':');
    unsigned long long frame = 0;
    if (colon == std::string::npos || !wholeNumber(v.substr(0, colon), 0, UINT32_MAX, frame))
        return false;
    list.emplace_back((uint32_t)frame, v.substr(colon + 1));
    return true;
}

// A whole hexadecimal number with an optional "0x": no sign, no blanks, no
// trailing text, and not larger than limit.
bool hexNumber(const std::string &s, unsigned long long limit, unsigned long long &out)
{
    // The prefix is only stripped when something follows it. For "0x" alone, start stays 0 and the
    // 'x' then fails the digit scan.
    size_t start = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        start = 2;
    // An empty string has no digits and is refused.
    if (start >= s.size())
        return false;
    // This scan also refuses a second prefix: after stripping, "0x0x1" leaves "0x1", and its 'x'
    // fails.
    for (size_t i = start; i < s.size(); i++)
        if (!isxdigit((unsigned char)s[i]))
            return false;
    errno = 0;
    const unsigned long long v = strtoull(s.c_str() + start, nullptr, 16);
    // The limit sets the width; for a byte value of 0xFF, "100" is refused.
    if (errno == ERANGE || v > limit)
        return false;
    out = v;
    return true;
}

// The split is at the first '='. For example, "F00010=7F" adds address 0xF00010 with byte 0x7F.
// The address may use the full 32 bits and the value must fit one byte.
bool expectRam(const std::string &v, CliArgs &a)
{
    const size_t eq = v.find('=');
    if (eq == std::string::npos)
        return false;
    unsigned long long addr = 0, value = 0;
    if (!hexNumber(v.substr(0, eq), 0xFFFFFFFFull, addr) || !hexNumber(v.substr(eq + 1), 0xFF, value))
        return false;
    a.expectRam.emplace_back((uint32_t)addr, (uint8_t)value);
    return true;
}

bool expectBios(const std::string &v)
{
    const size_t colon = v.find(':');
    if (colon == std::string::npos)
        return false;
    // Only the shape "cart|cd:builtin|system|file" is checked here; the whole string is kept for
    // the check made after the run.
    const std::string role = v.substr(0, colon), src = v.substr(colon + 1);
    return (role == "cart" || role == "cd") && (src == "builtin" || src == "system" || src == "file");
}

bool theme(const std::string &v)
{
    // rfind with position 0 only matches at the start, which makes it a prefix test. "custom:"
    // with nothing after it is accepted as well.
    return v == "system" || v == "dark" || v == "light" || v.rfind("custom:", 0) == 0;
}

bool shaderOut(const std::string &v, CliArgs::Size &size)
{
    // "640x480" splits at its first 'x' into 640 and 480. A bound of 1 refuses a zero side, and
    // "0x10" fails because its width is 0.
    const size_t x = v.find('x');
    unsigned long long w = 0, h = 0;
    if (x == std::string::npos || !wholeNumber(v.substr(0, x), 1, UINT32_MAX, w) ||
        !wholeNumber(v.substr(x + 1), 1, UINT32_MAX, h))
        return false;
    size.width = (uint32_t)w;
    size.height = (uint32_t)h;
    return true;
}

// A handler stores the value (or sets the flag) and returns the refusal
// message, empty when the value is accepted.
using Handler = std::string (*)(CliArgs &, const std::string &);

struct Option {
    // The name is matched exactly against the whole argument, so "--frames=10" is not this option.
    const char *name;
    // When true, the next argv entry is consumed as the value even if it starts with '-'.
    bool takesValue;
    // A handler that does not use its value gets an empty string.
    Handler handle;
};

// A lambda that captures nothing converts to the Handler function pointer, so each row can hold
// one.
#define FLAG(NAME, FIELD) {NAME, false, [](CliArgs &a, const std::string &) { a.FIELD = true; return std::string(); }}
// When the option is repeated, the last value wins.
#define TEXT(NAME, FIELD) {NAME, true, [](CliArgs &a, const std::string &v) { a.FIELD = v; return std::string(); }}
// Each repeat appends, in command-line order.
#define LIST(NAME, FIELD) {NAME, true, [](CliArgs &a, const std::string &v) { a.FIELD.push_back(v); return std::string(); }}
// The default bounds of storeWhole apply: 0 to UINT32_MAX.
#define UNSIGNED(NAME, FIELD) \
    {NAME, true, [](CliArgs &a, const std::string &v) { return storeWhole(NAME, v, a.FIELD); }}
// The number is parsed into a local first, so a refused value adds nothing to the list.
#define UNSIGNED_LIST(NAME, FIELD)                                              \
    {NAME, true, [](CliArgs &a, const std::string &v) {                        \
         uint32_t n = 0;                                                       \
         std::string refusal = storeWhole(NAME, v, n);                          \
         if (refusal.empty())                                                  \
             a.FIELD.push_back(n);                                             \
         return refusal;                                                       \
     }}
// Accepts 0 or more, with no sign or exponent, as decimalNumber allows.
#define DOUBLE(NAME, FIELD) \
    {NAME, true, [](CliArgs &a, const std::string &v) { return storeDecimal(NAME, v, a.FIELD); }}
// NAME, ONE and ZERO are pasted into the format as adjacent literals, so they must be string
// literals; only the refused value goes through "%s".
#define CHOICE(NAME, FIELD, ONE, ZERO)                                                            \
    {NAME, true, [](CliArgs &a, const std::string &v) {                                          \
         return choice(v, ONE, ZERO, a.FIELD) ? std::string()                                     \
                                              : quoted(NAME " wants " ONE " or " ZERO ", got '%s'\n", v); \
     }}

// findOption searches this table in order and returns the first name that matches. An option that
// is missing here is refused as unknown, whatever the help text lists.
const Option kOptions[] = {
    FLAG("--help", help),
    FLAG("--version", version),
    FLAG("--headless", headless),
    FLAG("--fullscreen", fullscreen),
    FLAG("--tv", tv),
    TEXT("--shader", shader),
    {"--theme", true,
     [](CliArgs &a, const std::string &v) {
         // The theme is only checked for its shape here; whether a custom theme exists is not
         // checked.
         if (!theme(v))
             return quoted("--theme wants system, dark, light or custom:NAME, got '%s'\n", v);
         a.theme = v;
         return std::string();
     }},
    FLAG("--no-content", noContent),
    {"--boot-bios", true,
     [](CliArgs &a, const std::string &v) {
         // Only "cart" and "cd" are accepted, matching the two roles that expectBios knows.
         if (v != "cart" && v != "cd")
             return quoted("--boot-bios wants cart or cd, got '%s'\n", v);
         a.bootBios = v;
         // Booting a BIOS implies no content, whatever order --no-content comes in.
         a.noContent = true;
         return std::string();
     }},
    TEXT("--cart-bios", cartBios),
    TEXT("--cd-bios", cdBios),
    {"--expect-bios", true,
     [](CliArgs &a, const std::string &v) {
         if (!expectBios(v))
             return quoted("--expect-bios wants cart|cd:builtin|system|file, got '%s'\n", v);
         a.expectBios.push_back(v);
         return std::string();
     }},
    FLAG("--verbose", verbose),
    FLAG("--dump-native-menu", dumpNativeMenu),
    TEXT("--ra-mock", raMock),
    FLAG("--ra-hardcore", raHardcore),
    {"--ra-poke", true,
     [](CliArgs &a, const std::string &v) {
         // The code text may be empty, as framed allows.
         return framed(v, a.raPokes) ? std::string() : quoted("--ra-poke wants FRAME:CODE, got '%s'\n", v);
     }},
    UNSIGNED_LIST("--ra-expect-unlock", raExpectUnlock),
    UNSIGNED_LIST("--ra-expect-no-unlock", raExpectNoUnlock),
    LIST("--ra-expect-request", raExpectRequest),
    TEXT("--ra-expect-hash", raExpectHash),
    FLAG("--ra-expect-load-error", raExpectLoadError),
    FLAG("--ra-expect-hardcore", raExpectHardcore),
    FLAG("--ra-expect-softcore", raExpectSoftcore),
    FLAG("--ra-expect-blocked", raExpectBlocked),
    {"--ra-step", true,
     [](CliArgs &a, const std::string &v) {
         return framed(v, a.raSteps) ? std::string() : quoted("--ra-step wants FRAME:ACTION, got '%s'\n", v);
     }},
    LIST("--ra-expect-notice", raExpectNotice),
    UNSIGNED("--ra-login-at", raLoginAt),
    {"--ra-expect-reset", true,
     [](CliArgs &a, const std::string &v) { return storeWhole("--ra-expect-reset", v, a.raExpectReset, 0, INT32_MAX); }},
    FLAG("--print-controls", printControls),
    CHOICE("--expect-controls-overlay", expectControlsOverlay, "shown", "hidden"),
    TEXT("--tv-test-script", tvTestScript),
    TEXT("--neuro", neuro),
    TEXT("--netplay", netplay),
    TEXT("--netplay-addr", netplayAddr),
    TEXT("--netplay-device", netplayDevice),
    {"--netplay-port", true,
     [](CliArgs &a, const std::string &v) { return storeWhole("--netplay-port", v, a.netplayPort, 1, 65535); }},
    DOUBLE("--netplay-expect-link", netplayExpectLink),
    DOUBLE("--netplay-expect-discovery", netplayExpectDiscovery),
    UNSIGNED("--frames", frames),
    TEXT("--expect-hash", expectHash),
    UNSIGNED("--perf-frames", perfFrames),
    FLAG("--perf-gpu", perfGpu),
    FLAG("--perf-pause", perfPause),
    FLAG("--perf-halt", perfHalt),
    CHOICE("--emu-thread", emuThread, "on", "off"),
    FLAG("--perf-input", perfInput),
    CHOICE("--late-latch", lateLatch, "on", "off"),
    {"--pacing", true,
     [](CliArgs &a, const std::string &v) {
         // jaguar is 0 and display 1, the other way round from the on/off pairs.
         if (v == "jaguar")
             a.pacing = 0;
         else if (v == "display")
             a.pacing = 1;
         else
             return quoted("--pacing wants jaguar or display, got '%s'\n", v);
         // A refused word leaves pacing as it was.
         return std::string();
     }},
    CHOICE("--pace-steer", paceSteer, "on", "off"),
    CHOICE("--emu-wake", emuWake, "precise", "plain"),
    CHOICE("--emu-priority", emuPriority, "realtime", "normal"),
    CHOICE("--latch-wake", latchWake, "timer", "plain"),
    FLAG("--perf-no-reuse", perfNoReuse),
    {"--perf-shader-out", true,
     [](CliArgs &a, const std::string &v) {
         // Unlike the other refusals, this one does not repeat the refused value.
         return shaderOut(v, a.perfShaderOut) ? std::string() : std::string("--perf-shader-out wants WxH\n");
     }},
    TEXT("--screenshot", screenshot),
    UNSIGNED("--screenshot-frame", screenshotFrame),
    UNSIGNED("--screenshot-emu-frames", screenshotEmuFrames),
    FLAG("--screenshot-on-unlock", screenshotOnUnlock),
    FLAG("--break-at-boot", breakAtBoot),
    FLAG("--reload-on-change", reloadOnChange),
    LIST("--break", breakpoints),
    TEXT("--watch", watch),
    TEXT("--symbols", symbols),
    TEXT("--show-window", showWindow),
    DOUBLE("--ui-scale", uiScale),
    FLAG("--low-dpi", lowDpi),
    UNSIGNED("--pixel-density", pixelDensity),
    TEXT("--font", font),
    TEXT("--font-then", fontThen),
    FLAG("--state-roundtrip", stateRoundtrip),
    TEXT("--disc-swap", discSwap),
    TEXT("--disc-insert", discInsert),
    UNSIGNED("--expect-discs", expectDiscs),
    FLAG("--allow-blank", allowBlank),
    TEXT("--dump-frame", dumpFrame),
    TEXT("--data-dir", dataDir),
    TEXT("--cheats-dir", cheatsDir),
    TEXT("--cheat-set", cheatSet),
    LIST("--cheat-on", cheatOn),
    LIST("--cheat-once", cheatOnce),
    LIST("--cheat", cheats),
    FLAG("--cheats-community-install", cheatsCommunityInstall),
    {"--expect-ram", true,
     [](CliArgs &a, const std::string &v) {
         // Any number of checks may be given; each is appended in order.
         return expectRam(v, a) ? std::string()
                                : quoted("--expect-ram wants ADDR=VV (hex, one byte), got '%s'\n", v);
     }},
    {"--option", true,
     [](CliArgs &a, const std::string &v) {
         // The split is at the first '=', so the value may hold more '=' signs or be empty; an
         // empty key, as in "=x", is also accepted.
         const size_t eq = v.find('=');
         if (eq == std::string::npos)
             return quoted("--option wants KEY=VALUE, got '%s'\n", v);
         a.optionOverrides.emplace_back(v.substr(0, eq), v.substr(eq + 1));
         return std::string();
     }},
};

#undef FLAG
#undef TEXT
#undef LIST
#undef UNSIGNED
#undef UNSIGNED_LIST
#undef DOUBLE
#undef CHOICE

// Only "-h" has a short form. Every other name must match a table entry exactly.
const Option *findOption(const char *arg)
{
    if (strcmp(arg, "-h") == 0)
        arg = "--help";
    for (const Option &o : kOptions)
        if (strcmp(arg, o.name) == 0)
            return &o;
    return nullptr;
}

// The help text; the first "%s" is the version, the second the program path.
const char kHelp[] = R"HELP(Corvane %s -- Atari Jaguar emulator

usage: %s [options] [game.j64 | disc.cue | disc.chd ...]

  --fullscreen          start in fullscreen
  --tv                  start with TV mode on (when the TV mode setting is not Off; not remembered)
  --theme system|dark|light|custom:NAME   colour theme for this run (not saved; Settings > Interface > Appearance sets it)
  --shader NAME|FILE|off  shader preset for this run (not saved): a name in the bundled shaders folder
                        (cx-scanlines, slang-shaders/crt/crt-easymode), a .slangp file, or off
  --no-content          boot the console with no cartridge: the CD BIOS (use --boot-bios cart for the boot ROM)
  --boot-bios cart|cd   boot a BIOS on its own: the cartridge boot ROM with an empty slot, or the CD BIOS with no disc
  --cart-bios FILE      run the console boot ROM from FILE for this run (128 KiB; wins over the saved choice)
  --cd-bios FILE        run the Jaguar CD BIOS from FILE for this run (256 KiB)
  --option KEY=VALUE    set a core option for this run (not saved)
  --emu-thread on|off   the emulation on its own thread for this run (default: Settings > Interface; headless: off)
  --late-latch on|off   dev: with the emulation thread and vsync, take each frame just before the vblank (default on)
  --pace-steer on|off   dev: with the emulation thread and vsync, keep frame ends off the take point (default on)
  --pacing jaguar|display  dev: Video > Frame pacing for this run (not saved; default: the setting)
  --emu-wake precise|plain  dev: the emulation thread's frame wake-ups (default precise)
  --emu-priority realtime|normal  dev: the emulation thread's scheduling class (default realtime; the [emu] log line says what it got)
  --latch-wake timer|plain  dev: macOS, how the UI thread's timed event waits end (default timer; plain keeps the QoS raise)
  --data-dir DIR        keep config, saves and states in DIR
                        (a portable.txt next to the binary does this too)
  --verbose             log the core's INFO messages
  --neuro URL           let a Neuro game-API server play this run (URL ws://HOST:PORT; see docs/neuro-agent.md)
  --version, --help

netplay (the command-line twin of the Netplay window; link-cable play over the network):
  --netplay ROLE        host | join | join-discovered | browse | loopback
  --netplay-addr ADDR   join: the host's address (no port)
  --netplay-port N      link port, 1-65535 (default 42171; the window offers 42171-42174 and a custom box)
  --netplay-device D    jaglink (default) | voicemodem
  --netplay-expect-link SECS       headless: run until the link is UP, FAIL after SECS
  --netplay-expect-discovery SECS  headless: join-discovered / browse; exit 77 (skip) if no host appears

debugger (Tools menu; docs/app-debug-tools.md, "Homebrew workflow"):
  --break-at-boot       halt at the 68000's first instruction of every load and reset: set breakpoints, then Continue (F9)
  --break WHERE         a breakpoint armed before the first instruction; repeatable.  WHERE is [68k:|gpu:|dsp:]ADDRESS|SYMBOL[+OFFSET]
  --watch WHERE         the memory watchpoint: ADDRESS|SYMBOL[:LENGTH][:r|w|rw] (68000 accesses; default 1 byte, writes)
  --symbols FILE        take symbol names from this .cof / .abs (default: the content, or a .cof beside it)
  --reload-on-change    load the program again when its file is rewritten (a rebuild); breakpoints follow their symbols
dev: --perf-frames N [--perf-gpu] [--perf-pause] [--perf-halt] [--perf-no-reuse] [--perf-shader-out WxH] [--perf-input]
     print where a UI frame's time goes over N frames (and the shader chain's GPU cost), then exit
dev: --dump-native-menu   print and check the real macOS menu bar and Dock menu, then exit (77 = none on this OS)
dev: --screenshot PNG [--screenshot-frame N] [--screenshot-emu-frames M] [--screenshot-on-unlock] [--ui-scale X] [--low-dpi] [--pixel-density N]
     (the capture waits for N UI frames and, with M, for the core to have shown M frames: a picture, not the boot; or for an achievement's unlock notice)
     [--font retro|system|mono[:SIZE]|custom:FILE] [--font-then SPEC]   (this run only; --font-then switches live after 60 frames)
     [--show-window %s]
     [--show-window %s]   (Tools windows; needs a game; %s = all)

headless (no window, no GL, SDL dummy audio/video drivers):
  --headless            load each game as a drop event, run it, print a frame hash
  --frames N            frames per game (default 300)
  --expect-hash HEX     fail unless the first game's final frame hashes to HEX
  --state-roundtrip     save a state, run 60 frames, load it, run 60 again: hashes must match
  --disc-swap IMAGE     (CD content) add IMAGE as a second disc, swap to it, then back to the first
  --disc-insert IMAGE   (--boot-bios cd) put IMAGE in the CD BIOS's empty tray with Add disc image...
  --expect-discs N      fail unless the disc list holds N images (an .m3u's discs), then insert the last one
  --allow-blank         a blank final frame is not a failure (synthetic test discs)
  --expect-bios R:SRC   fail unless the core ran the cart|cd BIOS from builtin, system or file (the --cart-bios/--cd-bios file)
  --print-controls      print Player 1's controls cheat sheet (the active bindings) after the load
  --expect-controls-overlay shown|hidden   fail unless the controls overlay is (not) showing after the load
  --dump-frame PATH     save each game's final frame as PATH.N.png
  --tv-test-script FILE replay FILE's key / pad / focus events against the TV menu (one step per line: time in ms, verb, arguments; see docs/tv-mode.md, "Test scripts").
                        --headless: instead of running content, --frames N = settle for N frame times at the end.
                        Windowed: the lines run between frames, `expect` only prints a mismatch (for a --screenshot of the menu)

cheats (the command-line twins of the Cheats window; also work headless):
  --cheats-dir DIR      look for .cht files (libretro cheat database) in DIR too
  --cheat-set NAME      use the cheat set NAME.cht for the loaded game (remembered)
  --cheat-on CHEAT      turn on a database cheat by description, id or position (repeatable)
  --cheat-once CODE     apply a RAM code once after loading (repeatable, not saved)
  --cheat CODE          add a manual code, hex ADDRESS:VALUE e.g. 00007D3D:05 (repeatable)
  --cheats-community-install  headless: fetch the community cheat store (cheats.community.url in config.ini,
                        else the project site) and install the loaded cartridge's pack
  --expect-ram A=VV     headless: fail unless main-RAM byte A (hex) is VV (hex) at the end

RetroAchievements test hooks (headless only; the only server is a directory of canned
<api>.json replies, so nothing here can reach or sign in to the real service):
  --ra-mock DIR         answer rc_client's requests from DIR/<r>.json and sign in as a mock user
  --ra-hardcore         run the mock session in hardcore mode
  --ra-poke FRAME:CODE  switch the core cheat CODE on at FRAME (a known RAM write)
  --ra-expect-unlock ID / --ra-expect-no-unlock ID / --ra-expect-request NAME / --ra-expect-hash HEX
  --ra-step FRAME:ACTION  hardcore:on | hardcore:off | signout | poke:ADDR=VV | expect:ADDR=VV (hex, main RAM)
  --ra-expect-notice TEXT  a player notice containing TEXT must have been shown
  --ra-login-at FRAME   sign in only at FRAME (a late sign-in); --ra-expect-reset N: clean restarts
  --ra-expect-load-error / --ra-expect-hardcore / --ra-expect-softcore / --ra-expect-blocked

Drop a ROM or disc image on the window, or use File > Open.
)HELP";

}  // namespace

// The five fills replace the five "%s" in kHelp in order: version, program path, the desktop
// window names, the debug window names, and the all-tools name.
std::string helpText(const std::string &program)
{
    // Filled by hand rather than by printf: the program path may hold "%".
    std::string text = kHelp;
    // The window names come from the lists the windows are opened from.
    const std::string fills[] = {CORVANE_VERSION, program, desktopWindowsHelp(), debugWindowsHelp(),
                                 kAllToolsWindow};
    size_t at = 0;
    for (const std::string &fill : fills) {
        // Each search starts after the previous fill, so a "%s" inside a program path such as
        // "/tmp/a%sb" is left as it stands.
        at = text.find("%s", at);
        // If fewer placeholders remain than fills, the rest of the fills are dropped.
        if (at == std::string::npos)
            break;
        text.replace(at, 2, fill);
        at += fill.size();
    }
    return text;
}

// Printed by --version.
std::string versionText()
{
    return std::string("Corvane ") + CORVANE_VERSION + "\n";
}

CliOutcome parseCommandLine(int argc, const char *const *argv, CliArgs &args)
{
    CliOutcome result;
    // A refusal ends parsing with exit code 2 and the message on err. Fields stored by earlier
    // options stay in args.
    auto refuse = [&result](std::string message) {
        result.done = true;
        result.code = 2;
        result.err = std::move(message);
        return result;
    };
    for (int i = 1; i < argc; i++) {
        // The count covers the current argument. A count of 2 at i = 1 moves i to 2, and the
        // loop's ++ then resumes at 3.
        const int launcher = platform::ignorableLauncherArgs(argc, argv, i);
        if (launcher > 0) {
            i += launcher - 1;
            continue;
        }
        // A null entry is read as an empty string, which becomes empty content.
        const char *arg = argv[i] ? argv[i] : "";
        const Option *option = findOption(arg);
        if (!option) {
            // arg[1] is only read when arg[0] is '-', so an empty string is safe here. A lone "-"
            // goes to content.
            if (arg[0] == '-' && arg[1] != '\0')
                return refuse(quoted("unknown option %s (try --help)\n", arg));
            args.content.emplace_back(arg);
            continue;
        }
        std::string value;
        if (option->takesValue) {
            // A trailing option with no value is refused. "--frames --headless" takes "--headless"
            // as the value and is refused by storeWhole.
            if (i + 1 >= argc || !argv[i + 1])
                return refuse(quoted("%s needs an argument\n", arg));
            value = argv[++i];
        }
        // Every handler is run, including flags, which ignore the value.
        std::string refusal = option->handle(args, value);
        if (!refusal.empty())
            return refuse(std::move(refusal));
    }
    // Help is checked after the whole loop, so a bad option later on the line still refuses first,
    // and help wins over version.
    if (args.help) {
        result.done = true;
        // Without a usable argv[0], the usage line names "corvane".
        result.out = helpText(argc > 0 && argv[0] ? argv[0] : "corvane");
    } else if (args.version) {
        result.done = true;
        result.out = versionText();
    }
    // done stays false when neither help nor version was asked, so the caller goes on to run.
    return result;
}

StartupContent startupContent(const std::vector<std::string> &files)
{
    // No files gives an empty plan.
    StartupContent plan;
    if (files.empty())
        return plan;
    // The test is on the extension that pathExt returns.
    const auto isPatch = [](const std::string &file) { return pathExt(file) == "ips"; };
    // The first file decides the first role: a patch, or the content.
    if (isPatch(files.front()))
        plan.patch = files.front();
    else
        plan.content = files.front();
    // Example: ["game.j64", "fix.ips", "other.j64"] keeps game.j64 as content and adds fix.ips as
    // the patch, but only when ips::cartridgePath accepts game.j64. other.j64 is then ignored
    // because both roles are filled.
    for (size_t i = 1; i < files.size(); ++i) {
        const std::string &file = files[i];
        // A patch and its cartridge, in either order, open together: the
        // patch window with that cartridge as its base.
        if (!plan.patch.empty() && plan.content.empty() && !isPatch(file) && ips::cartridgePath(file))
            plan.content = file;
        else if (plan.patch.empty() && isPatch(file) && ips::cartridgePath(plan.content))
            plan.patch = file;
        else
            plan.ignored.push_back(file);
    }
    return plan;
}

// One line for each entry of plan.ignored.
std::string ignoredContentText(const std::string &file)
{
    return "ignored: " + file + " (one game at a time; drop a patch on the window or use File > Open)";
}

}  // namespace cx
