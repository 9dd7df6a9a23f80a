// A powered machine for the targets that feed game-driven input (host
// calls, the flash cartridge, the CD unit, save states): a small RAM program
// is loaded once through the libretro entry points with the scripted
// front-end of the tests, and stays loaded for the life of the process.
#pragma once

#include "libretro/libretro.h"
#include "tests/support/fake_frontend.h"

#include <stdint.h>
#include <stdlib.h>

#include <vector>

namespace fuzzutil {

// An ABS program at $4000 that branches to itself.
inline std::vector<uint8_t> IdleProgram()
{
    std::vector<uint8_t> b(0x24, 0);
    b[0] = 0x60, b[1] = 0x1B;
    b[5] = 4;                   // text: 4 bytes
    b[0x18] = 0x40, b[0x19] = 0; // load address $4000 (big-endian long at $16)
    const uint8_t code[] = {0x60, 0xFE, 0x4E, 0x71};
    b.insert(b.end(), code, code + sizeof code);
    return b;
}

inline fakefe::FakeFrontend &LoadedMachine()
{
    static fakefe::FakeFrontend *fe = [] {
        auto *f = new fakefe::FakeFrontend();
        f->keepAudioSamples = false;
        f->Connect();
        retro_init();
        static const std::vector<uint8_t> program = IdleProgram();
        struct retro_game_info info = {"idle.abs", program.data(), program.size(), nullptr};
        if (!retro_load_game(&info))
            abort();
        return f;
    }();
    fe->ClearRecords();
    return *fe;
}

}  // namespace fuzzutil
