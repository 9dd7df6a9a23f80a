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
//
// Any other file gives the scripted core's default picture, which depends
// only on the frame number since the load.
#include "tests/frontend/scripted_core/scripted_core.h"

#include "libretro/cx_frontend_ext.h"

#include "desktop/platform.h"
#include "shell/app.h"
#include "shell/cli.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include <chrono>
#include <cstdio>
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
};

Behaviour g_behaviour;
int g_behaviourLoad = -1; // the load the behaviour was read for
unsigned g_framesEver = 0;

bool hasWord(const std::string &text, const char *word)
{
    return text.find(word) != std::string::npos;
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
    }
    return g_behaviour;
}

void onLoad()
{
    const Behaviour &b = behaviour();
    scripted::script().stateSize = b.states ? 64 : 0;
    if (b.biosCart)
        scripted::emit(CX_EVENT_BIOS_IN_USE, CX_BIOS_ROLE_CART, 0x12345678u, CX_BIOS_SOURCE_BUILTIN, 0, "boot ROM");
    if (b.biosCd) {
        scripted::emit(CX_EVENT_BIOS_IN_USE, CX_BIOS_ROLE_CD, 0x9abcdef0u, CX_BIOS_SOURCE_FRONTEND, 0, "/cd/bios.bin");
        scripted::emit(CX_EVENT_BIOS_UNUSABLE, CX_BIOS_ROLE_CD, 0, 0, 0, "/cd/refused.bin");
    }
}

void onRun()
{
    const Behaviour &b = behaviour();
    ++g_framesEver;
    if (b.slow)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (b.say && scripted::record().frame == 1)
        scripted::message("scripted says hello", 2000, 1, 0);
}

uint32_t picture(unsigned frame, unsigned x, unsigned y)
{
    const Behaviour &b = behaviour();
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
    return corvaneProgramMain(argc, argv);
}
