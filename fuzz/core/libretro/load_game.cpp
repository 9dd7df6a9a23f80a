// retro_load_game with the bytes as a data block, through the scripted
// front-end of the tests (no system folder files, so no boot ROM). Each
// input loads over the previous content, as a front-end switching games
// does, so the machine and its output buffers are reused between inputs.
#include "tests/support/fake_frontend.h"
#include "libretro/libretro.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fakefe::FakeFrontend *fe = [] {
        auto *f = new fakefe::FakeFrontend();
        f->keepAudioSamples = false;
        f->Connect();
        retro_init();
        return f;
    }();
    if (size > 8u * 1024 * 1024)
        return 0;
    struct retro_game_info info = {"content.j64", size ? data : nullptr, size, nullptr};
    (void)retro_load_game(&info);
    fe->ClearRecords();
    return 0;
}
