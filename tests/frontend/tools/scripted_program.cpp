// The program with the scripted test core in place of the real one, for
// tests that start it as a process. Its entry is the program's own
// (frontend/shell/main.cpp, compiled here under another name); before it
// runs, the script is set up so that each content file chooses how the core
// behaves through the words it contains:
//
//   blank         every pixel has the same colour; pixels differ only in
//                 their top byte
//   keep-state    the picture counts every frame since the process started,
//                 so it does not start afresh at a load
//   slow          each frame takes 20 ms
//   say           the core sends the message "scripted says hello" on the
//                 first frame of the load
//   block-unload  unloading the game never returns
//   bios-cart     the core reports that it ran its built-in cartridge boot
//                 ROM
//   bios-cd       the core reports that it ran a CD BIOS file of the
//                 front-end's, and that another one was refused
//   states        the core can save and load states (of 64 bytes)
//   size=WxH      frames of W x H pixels (320 x 224 without it)
//   fill=RRGGBB   every pixel has this colour (hexadecimal)
//   aspect=A      the core reports the display aspect A (a decimal number;
//                 0, its own frame size's, without it)
//
// With the environment variable CX_TEST_JOYPAD_LOG naming a file, each frame
// reads the RetroPad masks of ports 0 and 1 (the mask id, 256) after its
// input poll and appends a line "<port 0 mask> <port 1 mask>" in
// hexadecimal to that file whenever they differ from the last line.
//
// Any other file gives the scripted core's default picture, which depends
// only on the frame number since the load. The core always offers its disc
// control: a ".cue" file (or an ".m3u" playlist of them) runs as a disc, and
// a disc that goes into the drive logs the real core's "disk control:
// inserted" line.
#include "tests/frontend/scripted_core/scripted_core.h"

#include "libretro/cx_frontend_ext.h"
#include "libretro/libretro.h"

#include "desktop/platform.h"
#include "shell/app.h"
#include "shell/cli.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#define main corvaneProgramMain
#include "shell/main.cpp"
#undef main

namespace {

struct Behaviour {
    bool blank = false;
    bool keepState = false;
    bool slow = false;
    bool say = false;
    bool blockUnload = false;
    bool biosCart = false;
    bool biosCd = false;
    bool states = false;
    unsigned width = 320;
    unsigned height = 224;
    bool fill = false;
    uint32_t fillColour = 0;
    float aspect = 0.0f;
};

Behaviour g_behaviour;
int g_behaviourLoad = -1; // the load the behaviour was read for
unsigned g_framesEver = 0;

bool hasWord(const std::string &text, const char *word)
{
    return text.find(word) != std::string::npos;
}

// The text after "name=" up to the next space or line end; empty when the
// word is absent.
std::string wordValue(const std::string &text, const char *name)
{
    const std::string key = std::string(name) + "=";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t begin = at + key.size();
    const size_t end = text.find_first_of(" \t\r\n", begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// size=, fill= and aspect=; a value that does not read leaves the default.
void readPicture(const std::string &text, Behaviour &b)
{
    b.width = 320;
    b.height = 224;
    b.fill = false;
    b.fillColour = 0;
    b.aspect = 0.0f;
    unsigned w = 0, h = 0;
    if (sscanf(wordValue(text, "size").c_str(), "%ux%u", &w, &h) == 2 && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
        b.width = w;
        b.height = h;
    }
    const std::string fill = wordValue(text, "fill");
    if (fill.size() == 6 && fill.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
        b.fill = true;
        b.fillColour = (uint32_t)strtoul(fill.c_str(), nullptr, 16);
    }
    const std::string aspect = wordValue(text, "aspect");
    if (!aspect.empty())
        b.aspect = strtof(aspect.c_str(), nullptr);
}

// The words of the loaded file, read once per load.
const Behaviour &behaviour()
{
    const scripted::Record &record = scripted::record();
    if (record.loadCalls != g_behaviourLoad) {
        g_behaviourLoad = record.loadCalls;
        const std::string text(record.lastData.begin(), record.lastData.end());
        g_behaviour.blank = hasWord(text, "blank");
        g_behaviour.keepState = hasWord(text, "keep-state");
        g_behaviour.slow = hasWord(text, "slow");
        g_behaviour.say = hasWord(text, "say");
        g_behaviour.blockUnload = hasWord(text, "block-unload");
        g_behaviour.biosCart = hasWord(text, "bios-cart");
        g_behaviour.biosCd = hasWord(text, "bios-cd");
        g_behaviour.states = hasWord(text, "states");
        readPicture(text, g_behaviour);
    }
    return g_behaviour;
}

void onLoad()
{
    const Behaviour &b = behaviour();
    scripted::script().stateSize = b.states ? 64 : 0;
    // Asked for by the host right after the load.
    scripted::script().width = b.width;
    scripted::script().height = b.height;
    scripted::script().aspect = b.aspect;
    if (b.biosCart)
        scripted::emit(CX_EVENT_BIOS_IN_USE, CX_BIOS_ROLE_CART, 0x12345678u, CX_BIOS_SOURCE_BUILTIN, 0, "boot ROM");
    if (b.biosCd) {
        scripted::emit(CX_EVENT_BIOS_IN_USE, CX_BIOS_ROLE_CD, 0x9abcdef0u, CX_BIOS_SOURCE_FRONTEND, 0, "/cd/bios.bin");
        scripted::emit(CX_EVENT_BIOS_UNUSABLE, CX_BIOS_ROLE_CD, 0, 0, 0, "/cd/refused.bin");
    }
}

// The masks last written to the joypad log; none before the first frame.
bool g_joypadLogged = false;
uint32_t g_joypadLast[2] = {0, 0};

void logJoypads()
{
    static const char *path = getenv("CX_TEST_JOYPAD_LOG");
    if (!path || !*path)
        return;
    uint32_t masks[2];
    for (unsigned port = 0; port < 2; port++)
        masks[port] = (uint16_t)scripted::inputState(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK);
    if (g_joypadLogged && masks[0] == g_joypadLast[0] && masks[1] == g_joypadLast[1])
        return;
    g_joypadLogged = true;
    g_joypadLast[0] = masks[0];
    g_joypadLast[1] = masks[1];
    if (FILE *f = fopen(path, "a")) {
        fprintf(f, "%x %x\n", masks[0], masks[1]);
        fclose(f);
    }
}

void onRun()
{
    const Behaviour &b = behaviour();
    ++g_framesEver;
    logJoypads();
    if (b.slow)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (b.say && scripted::record().frame == 1)
        scripted::message("scripted says hello", 2000, 1, 0);
}

uint32_t picture(unsigned frame, unsigned x, unsigned y)
{
    const Behaviour &b = behaviour();
    if (b.fill)
        return b.fillColour;
    if (b.blank)
        return ((uint32_t)((x + y) & 1) << 24) | 0x203040u;
    return scripted::pixel(b.keepState ? g_framesEver : frame, x, y);
}

void onUnload()
{
    if (!behaviour().blockUnload)
        return;
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

int main(int argc, char *argv[])
{
    scripted::reset();
    scripted::Script &script = scripted::script();
    script.onLoad = onLoad;
    script.onRun = onRun;
    script.picture = picture;
    script.onUnload = onUnload;
    script.discControl = true;
    script.logInserts = true;
    return corvaneProgramMain(argc, argv);
}
