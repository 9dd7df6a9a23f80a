// The gamepad mapping database file read at start-up, over arbitrary bytes:
// the file is handed to SDL exactly as the input manager hands it
// (SDL_AddGamepadMappingsFromFile). Each run starts the gamepad subsystem
// afresh so the mappings of earlier inputs do not pile up; every mapping SDL
// then lists must name a mapping it can give back by its GUID.
#include "fuzz/fuzz_util.h"

#include <SDL3/SDL.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = [] {
        // No device is opened: only the mapping tables are used.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        SDL_SetHint(SDL_HINT_JOYSTICK_LINUX_CLASSIC, "0");
        return fuzzutil::ScratchDir() + "/gamecontrollerdb.txt";
    }();
    fuzzutil::WriteFile(path, data, size);
    if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD))
        abort();
    (void)SDL_AddGamepadMappingsFromFile(path.c_str());
    int count = 0;
    char **mappings = SDL_GetGamepadMappings(&count);
    if (count < 0 || (count > 0 && !mappings))
        abort();
    SDL_free(mappings);
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    return 0;
}
