// The presenter's per-UI-frame upload on a real OpenGL context (run under
// Xvfb for Mesa's software OpenGL): a new 326 x 240 frame each time (the
// texture update, timed to the driver's completion), and the same frame again,
// which must cost no OpenGL call at all and stay under 1 us.
#include "bench/bench.h"

#include "video/gl_context.h"
#include "video/video.h"

#include <SDL3/SDL.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

void videoUpload()
{
    if (!getenv("DISPLAY")) {
        printf("  no X display: run under xvfb-run\n");
        return;
    }
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        printf("  SDL: %s\n", SDL_GetError());
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window *window = SDL_CreateWindow("video bench", 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context || !SDL_GL_MakeCurrent(window, context) || !cx::initOpenGLLoader()) {
        printf("  no OpenGL 3.3 context: %s\n", SDL_GetError());
        if (context)
            SDL_GL_DestroyContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    {
        constexpr uint32_t kWidth = 326, kHeight = 240;
        constexpr int kNew = 2000, kSame = 1000000;
        cx::VideoOut video;
        video.init();
        cx::Frame frame;
        frame.width = kWidth;
        frame.height = kHeight;
        frame.pixels.assign((size_t)kWidth * kHeight, 0x00336699u);
        frame.serial = 1;
        video.upload(frame); // the storage is made once, outside the timing

        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kNew; ++i) {
            frame.pixels[(size_t)i % frame.pixels.size()] = (uint32_t)i;
            ++frame.serial;
            video.upload(frame);
        }
        // The driver may copy later: the timing ends once it has finished.
        typedef void(APIENTRYP FinishFn)(void);
        static const FinishFn finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
        if (finish)
            finish();
        const double newUs = benchSeconds(start) * 1e6 / kNew;

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSame; ++i)
            video.upload(frame);
        const double sameUs = benchSeconds(start) * 1e6 / kSame;

        printf("video upload %ux%u: new frame %.1f us, same serial %.4f us (%s 1 us), %llu uploads\n", kWidth,
               kHeight, newUs, sameUs, sameUs < 1.0 ? "under" : "OVER", (unsigned long long)video.uploads);
        video.shutdown();
    }
    SDL_GL_DestroyContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace

CORVANE_BENCH(videoUpload);
