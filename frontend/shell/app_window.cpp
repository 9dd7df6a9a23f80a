// The main window with its OpenGL 3.3 core context, Dear ImGui with its SDL3
// and OpenGL3 back ends, the start-up screens that prove the renderer can
// draw and swap before the window is shown, and the window diagnostics of
// --screenshot runs.
#include "shell/app.h"

#include "debug/debug_ui.h"
#include "desktop/platform.h"
#include "host/png_write.h"
#include "shell/startup_screen.h"
#include "shell/window_setup.h"
#include "video/driver_allocations.h"
#include "video/gl_context.h"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>
#include <imgui_impl_sdl3.h>

#include <stdio.h>
#include <string.h>

#include <vector>

namespace cx {

float g_simDensity = 1.0f;

namespace {

// The colour behind everything the interface draws.
constexpr float kClear[4] = {0.025f, 0.03f, 0.04f, 1.0f};

}  // namespace

void App::renderInterface()
{
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    const DriverAllocations driver;
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool App::initWindow()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    int32_t width = 0, height = 0;
    initialWindowSize(settings.windowWidth, settings.windowHeight, forcedDensity, width, height);
    // The first size and a restored one must fit the screen with the title
    // bar: a window taller than the screen hides its own bottom rows. A
    // forced density simulates a larger screen and is left as asked.
    SDL_Rect usable{};
    if (forcedDensity == 0 && SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable))
        fitToUsableArea(width, height, usable.w, usable.h);
    const std::string title = windowTitle(paths.instance);
    SDL_WindowFlags flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (!noHighDensity)
        flags |= SDL_WINDOW_HIGH_PIXEL_DENSITY;

    window = SDL_CreateWindow(title.c_str(), width, height, flags);
    if (!window) {
        fprintf(stderr, "cannot create window: %s\n", SDL_GetError());
        return false;
    }
    glContext = SDL_GL_CreateContext(window);
    if (!glContext) {
        fprintf(stderr, "cannot create an OpenGL 3.3 core context: %s\n", SDL_GetError());
        return false;
    }
    if (!SDL_GL_MakeCurrent(window, glContext)) {
        fprintf(stderr, "cannot make OpenGL context current: %s\n", SDL_GetError());
        return false;
    }
    if (!initOpenGLLoader())
        return false;

    displayAsleep = platform::displayAsleep(window);
    displayAsleepAtStart = displayAsleep;
    if (displayAsleep)
        fputs("[gl] the display is asleep: vsync is off for this run (a swap would wait for a refresh that never "
              "comes)\n",
              stderr);
    vsyncActive = settings.vsync && !displayAsleep;
    // The interval the pacing mode needs is applied once the display pacing
    // runs; until then the swap waits for the refresh unless the display
    // sleeps.
    const int interval = displayAsleep ? 0 : 1;
    const bool set = SDL_GL_SetSwapInterval(interval);
    // A driver that cannot wait for the refresh leaves its swap unpaced; the
    // inline loop then paces itself.
    int actual = 0;
    swapInterval = set && SDL_GL_GetSwapInterval(&actual) && actual != 0;
    SDL_SetWindowMinimumSize(window, kMinWindowWidth, kMinWindowHeight);
    return true;
}

bool App::initImGui()
{
    if (!IMGUI_CHECKVERSION()) {
        SDL_SetError("The interface library does not match the one the program was built with.");
        return false;
    }
    ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    // The program's own pad navigation drives the interface.
    io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
    g_imguiIni = paths.imguiFile;
    io.IniFilename = g_imguiIni.c_str();
#if CX_IMGUI_DOCKING
    io.ConfigFlags |= ImGuiConfigFlags_DockingEnable;
    io.ConfigDockingWithShift = true;
    io.ConfigViewportsNoAutoMerge = false;
    io.ConfigViewportsNoTaskBarIcon = true;
    io.ConfigViewportsNoDecoration = false;
#endif

    ImGuiStyle &style = ImGui::GetStyle();
    style.WindowRounding = 4.0f;
    style.FrameRounding = 3.0f;
    // Theme listeners live as long as the process, longer than an App: the
    // one listener finds its App through the context it styles, so a context
    // made after this App is gone (or without an App) is left alone.
    ImGui::GetIO().UserData = this;
    static bool styleListenerAdded = false;
    if (!styleListenerAdded) {
        styleListenerAdded = true;
        theme::addListener([](theme::Scheme) {
            if (!ImGui::GetCurrentContext())
                return;
            if (App *app = static_cast<App *>(ImGui::GetIO().UserData))
                app->applyTheme();
        });
    }
    theme::refreshSystem();

    const float scale = chooseInterfaceScale(cliUiScale, settings.uiScale, SDL_GetWindowDisplayScale(window),
                                             SDL_GetWindowPixelDensity(window));
    style.ScaleAllSizes(scale);
    fonts::setCustomDir(paths.dataDir + "fonts/");
    style.FontScaleDpi = scale;
    uiScale = scale;
    theme::applyStyle(style, scale);

    if (!ImGui_ImplSDL3_InitForOpenGL(window, glContext)) {
        ImGui::DestroyContext();
        return false;
    }
    ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_Manual, nullptr, 0);
#if CX_IMGUI_DOCKING
    if (forcedDensity > 0)
        ImGui::GetPlatformIO().Platform_GetWindowFramebufferScale = [](ImGuiViewport *) {
            return ImVec2(g_simDensity, g_simDensity);
        };
#endif
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext();
        return false;
    }
    // From here shutdown tears Dear ImGui down.
    imguiUp = true;
    if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) {
        SDL_SetError("Could not create the interface renderer.");
        return false;
    }
    return video.init();
}

bool App::startupFrame(const char *text)
{
    if (text != startupText) {
        fprintf(stderr, "[startup] %s (%.0f ms)\n", text ? text : "", (now() - startupBegan) * 1000.0);
        startupText = text;
    }

    // Only quit and close requests are taken; every other event stays
    // queued for the loop.
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_QUIT, SDL_EVENT_QUIT) > 0)
        quitRequested = true;
    const SDL_WindowID mainId = window ? SDL_GetWindowID(window) : 0;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_WINDOW_CLOSE_REQUESTED,
                          SDL_EVENT_WINDOW_CLOSE_REQUESTED) > 0)
        if (event.window.windowID == mainId)
            quitRequested = true;
    if (quitRequested)
        return true;

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    simulateDensity();
    ImGui::NewFrame();
    drawStartupScreen(text, now() - startupBegan);
    ImGui::Render();
    renderInterface();

    if (startupFrames == 0) {
        // Reading a pixel back makes the driver execute the frame now.
        unsigned char pixel[4] = {0, 0, 0, 0};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        SDL_SetError("Startup frame failed (OpenGL error 0x%x).", (unsigned)error);
        fprintf(stderr, "[startup] %s\n", SDL_GetError());
        startupFailed = true;
        return false;
    }
    if (!swapWindow()) {
        fprintf(stderr, "[startup] swap failed: %s\n", SDL_GetError());
        startupFailed = true;
        return false;
    }
    ++startupFrames;
    return true;
}

void App::saveWindowScreenshot(const std::string &path)
{
    if (!glReadPixels || !window)
        return;
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    if (width <= 0 || height <= 0)
        return;
    const size_t stride = (size_t)width * 4;
    std::vector<uint8_t> pixels(stride * (size_t)height);
    if (glPixelStorei)
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows run bottom-up; the file's top-down.
    std::vector<uint8_t> row(stride);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t *top = pixels.data() + (size_t)y * stride;
        uint8_t *bottom = pixels.data() + (size_t)(height - 1 - y) * stride;
        std::copy(top, top + stride, row.data());
        std::copy(bottom, bottom + stride, top);
        std::copy(row.data(), row.data() + stride, bottom);
    }
    if (!writePngRgba(path, pixels.data(), (uint32_t)width, (uint32_t)height))
        fprintf(stderr, "[shot] cannot write %s\n", path.c_str());
}

void App::logShotWindows() const
{
    // Which of the picture's parts is which window, in the picture's pixels:
    // a check of the shot can then tell one window from another.
    ImGuiContext *context = ImGui::GetCurrentContext();
    if (!context)
        return;
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    for (const ImGuiWindow *w : context->Windows) {
        // Windows without a title are left out, but for the halt bar, which
        // a check must tell from the windows around it.
        if (!w->Active || w->Hidden || (w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip)) ||
            (strncmp(w->Name, "##", 2) == 0 && strcmp(w->Name, kHaltBarWindow) != 0))
            continue;
        const int x = (int)((w->Pos.x - origin.x) * scale.x), y = (int)((w->Pos.y - origin.y) * scale.y);
        fprintf(stderr, "[screenshot] window \"%s\" at %d,%d size %dx%d\n", w->Name, x, y,
                (int)(w->Size.x * scale.x), (int)(w->Size.y * scale.y));
    }
}

void App::logDensity()
{
    densityLogged = true;
    const float pixelDensity = window ? SDL_GetWindowPixelDensity(window) : 0.0f;
    const float displayScale = window ? SDL_GetWindowDisplayScale(window) : 0.0f;
    float ioScale = 0.0f, viewportScale = 0.0f, fontScaleDpi = 0.0f, fontSize = 0.0f, bakedDensity = 0.0f;
    if (ImGui::GetCurrentContext()) {
        ioScale = ImGui::GetIO().DisplayFramebufferScale.x;
        if (const ImGuiViewport *viewport = ImGui::GetMainViewport())
            viewportScale = viewport->FramebufferScale.x;
        fontScaleDpi = ImGui::GetStyle().FontScaleDpi;
        fontSize = ImGui::GetFontSize();
        if (ImGui::GetFont())
            if (const ImFontBaked *baked = ImGui::GetFontBaked())
                bakedDensity = baked->RasterizerDensity;
    }
    fprintf(stderr,
            "[ui] pixel density %.2f, SDL display scale %.2f, io framebuffer scale %.2f, main viewport framebuffer "
            "scale %.2f, UI scale %.2f (FontScaleDpi %.2f), font %.1f px baked at density %.2f, viewports %s\n",
            pixelDensity, displayScale, ioScale, viewportScale, uiScale, fontScaleDpi, fontSize, bakedDensity,
            viewportsOn ? "on" : "off");
}

void App::simulateDensity()
{
    if (forcedDensity == 0 || !ImGui::GetCurrentContext())
        return;
    ImGuiIO &io = ImGui::GetIO();
    const float n = (float)forcedDensity;
    io.DisplaySize = ImVec2(io.DisplaySize.x / n, io.DisplaySize.y / n);
    io.DisplayFramebufferScale = ImVec2(n, n);
}

}  // namespace cx
