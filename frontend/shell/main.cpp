// Program entry. The window, the interface and content sessions arrive with
// the application shell; for now the program reports what it was built with.
#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--version") == 0) {
            printf("Corvane %s\n", CORVANE_VERSION);
            return 0;
        }
        if (strcmp(argv[i], "--help") == 0) {
            printf("usage: corvane [--help] [--version]\n");
            return 0;
        }
        fprintf(stderr, "unknown option %s (try --help)\n", argv[i]);
        return 2;
    }
    int sdl = SDL_GetVersion();
    printf("Corvane %s (SDL %d.%d.%d, Dear ImGui %s)\n", CORVANE_VERSION, SDL_VERSIONNUM_MAJOR(sdl),
           SDL_VERSIONNUM_MINOR(sdl), SDL_VERSIONNUM_MICRO(sdl), IMGUI_VERSION);
    printf("The emulator core is being built; there is no window yet.\n");
    return 0;
}
