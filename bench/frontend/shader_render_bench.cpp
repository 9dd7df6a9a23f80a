// The shader chain's per-UI-frame render on a real OpenGL context (run under
// Xvfb) with the runtime CX_LIBRASHADER names (the tests' fake runtime, e.g.
// build/tests/libra_fakes/abi2): a reused frame, which must cost one
// comparison and stay under 1 us, and a frame the chain runs.
#include "bench/bench.h"

#include "video/gl_context.h"
#include "video/video.h"

#include <SDL3/SDL.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes a one-pass preset into a temporary folder and opens a hidden 64 x 64 window with an
// OpenGL 3.3 core context. It then uploads one 326 x 240 frame and times chain.render, first a
// million calls with an unchanged ShaderFrame, then 2000 with frameCount raised each time.
void shaderRender()
{
    // Both variables are required; without either, the bench prints why and returns before
    // touching SDL.
    if (!getenv("DISPLAY") || !getenv("CX_LIBRASHADER")) {
        printf("  needs an X display and CX_LIBRASHADER naming a (fake) runtime folder\n");
        return;
    }
    // mkdtemp replaces the XXXXXX in place, which works on the string's own writable buffer.
    std::string folder = (std::filesystem::temp_directory_path() / "corvane-shader-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        printf("  no temporary folder\n");
        return;
    }
    std::ofstream(folder + "/pass.slang") << "#version 450\n";
    // The smallest preset: one pass naming the stub shader written beside it.
    std::ofstream(folder + "/bench.slangp") << "shaders = 1\nshader0 = pass.slang\n";
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        printf("  SDL: %s\n", SDL_GetError());
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window *window = SDL_CreateWindow("shader bench", 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    // All three must succeed; if any fails, the else branch prints SDL_GetError and the timing is
    // skipped.
    if (context && SDL_GL_MakeCurrent(window, context) && cx::initOpenGLLoader()) {
        constexpr int kReused = 1000000, kRun = 2000;
        cx::VideoOut video;
        video.init();
        cx::Frame frame;
        frame.width = 326;
        frame.height = 240;
        frame.pixels.assign((size_t)frame.width * frame.height, 0x00336699u);
        frame.serial = 1;
        video.upload(frame);
        video.chain.enabled = true;
        video.chain.presetPath = folder + "/bench.slangp";
        cx::ShaderFrame shade;
        // The shader input is the texture just uploaded, at its own size, drawn into a 960 x 720
        // output.
        shade.texture = video.texture;
        shade.width = video.texWidth;
        shade.height = video.texHeight;
        shade.outWidth = 960;
        shade.outHeight = 720;
        shade.frameCount = video.uploads;
        shade.aspect = 4.0f / 3.0f;
        shade.fps = 59.94f;
        // The first render primes the chain. A zero result means nothing was drawn: the library
        // detail and last error are printed, and no timing is done.
        if (video.chain.render(shade) == 0) {
            printf("  the chain drew nothing: %s%s\n", video.chain.libraryDetail.c_str(),
                   video.chain.lastError.c_str());
        } else {
            auto start = std::chrono::steady_clock::now();
            // shade stays the same on every call, so these calls measure the reused-frame path
            // that chainReuses counts.
            for (int i = 0; i < kReused; ++i)
                video.chain.render(shade);
            const double reusedUs = benchSeconds(start) * 1e6 / kReused;

            start = std::chrono::steady_clock::now();
            for (int i = 0; i < kRun; ++i) {
                // Raising frameCount makes each frame differ from the one before, so the chain
                // runs every time.
                ++shade.frameCount;
                video.chain.render(shade);
            }
            typedef void(APIENTRYP FinishFn)(void);
            // glFinish is looked up once through SDL. Calling it waits for the queued GPU work, so
            // runUs includes that work when the function is found.
            static const FinishFn finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
            if (finish)
                finish();
            const double runUs = benchSeconds(start) * 1e6 / kRun;
            printf("shader render 960x720: reused frame %.4f us (%s 1 us), run frame %.1f us, %llu runs %llu "
                   "reuses\n",
                   reusedUs, reusedUs < 1.0 ? "under" : "OVER", runUs, (unsigned long long)video.chain.chainRuns,
                   (unsigned long long)video.chain.chainReuses);
        }
        // The video is shut down while its context is still current, before the context and window
        // are destroyed.
        video.shutdown();
    } else {
        printf("  no OpenGL 3.3 context: %s\n", SDL_GetError());
    }
    if (context)
        SDL_GL_DestroyContext(context);
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
    // The error_code overload is used, so a failed removal is ignored instead of throwing.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

CORVANE_BENCH(shaderRender);
