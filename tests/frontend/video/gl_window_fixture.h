// A small visible window with an OpenGL 3.3 core context on the X display
// that the test run provides (Xvfb with Mesa's software OpenGL), the loader
// filled through cx::initOpenGLLoader, and, on request, Dear ImGui with its
// OpenGL 3 back end. Without a display the tests skip with a message.
//
// The calls only the tests make are outside the loader's table: they are
// looked up once here, and a test whose call is missing skips.
#pragma once

#include "video/gl_context.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

// The leak checker's switch. These test sources are compiled without the
// sanitizer even in the sanitizer build, so they cannot tell at compile time
// whether it is there: the runtime's functions are weak here and null
// without it.
extern "C" void __lsan_disable(void) __attribute__((weak));
extern "C" void __lsan_enable(void) __attribute__((weak));

namespace gltest {

// Marks what the OpenGL driver allocates in a scope as none of the leak
// checker's business (Mesa keeps state past the unloading of its libraries).
class DriverScope
{
public:
    DriverScope()
    {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~DriverScope()
    {
        if (__lsan_enable)
            __lsan_enable();
    }
    DriverScope(const DriverScope &) = delete;
    DriverScope &operator=(const DriverScope &) = delete;
};

struct Calls {
    void(APIENTRYP getTexParameteriv)(GLenum target, GLenum name, GLint *values) = nullptr;
    void(APIENTRYP getTexLevelParameteriv)(GLenum target, GLint level, GLenum name, GLint *values) = nullptr;
    void(APIENTRYP getTexImage)(GLenum target, GLint level, GLenum format, GLenum type, void *pixels) = nullptr;
    GLboolean(APIENTRYP isTexture)(GLuint texture) = nullptr;
    void(APIENTRYP genFramebuffers)(GLsizei n, GLuint *framebuffers) = nullptr;
    void(APIENTRYP deleteFramebuffers)(GLsizei n, const GLuint *framebuffers) = nullptr;
    void(APIENTRYP framebufferTexture2D)(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                         GLint level) = nullptr;
    GLenum(APIENTRYP checkFramebufferStatus)(GLenum target) = nullptr;
    void(APIENTRYP getFloatv)(GLenum name, GLfloat *values) = nullptr;
    void(APIENTRYP bindFramebuffer)(GLenum target, GLuint framebuffer) = nullptr;

    bool complete() const
    {
        return getTexParameteriv && getTexLevelParameteriv && getTexImage && isTexture && genFramebuffers &&
               deleteFramebuffers && framebufferTexture2D && checkFramebufferStatus && getFloatv && bindFramebuffer;
    }
};

template <class Fn>
void Find(Fn &slot, const char *name)
{
    slot = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
}

// Looked up the first time, with a context current.
inline const Calls &calls()
{
    static const Calls found = [] {
        Calls c;
        Find(c.getTexParameteriv, "glGetTexParameteriv");
        Find(c.getTexLevelParameteriv, "glGetTexLevelParameteriv");
        Find(c.getTexImage, "glGetTexImage");
        Find(c.isTexture, "glIsTexture");
        Find(c.genFramebuffers, "glGenFramebuffers");
        Find(c.deleteFramebuffers, "glDeleteFramebuffers");
        Find(c.framebufferTexture2D, "glFramebufferTexture2D");
        Find(c.checkFramebufferStatus, "glCheckFramebufferStatus");
        Find(c.getFloatv, "glGetFloatv");
        Find(c.bindFramebuffer, "glBindFramebuffer");
        return c;
    }();
    return found;
}

constexpr int kWindowSize = 100;

class GlWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no X display: run the tests under xvfb-run";
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        sdlUp_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        window_ = SDL_CreateWindow("video test", kWindowSize, kWindowSize, SDL_WINDOW_OPENGL);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        ASSERT_TRUE(SDL_GL_MakeCurrent(window_, context_)) << SDL_GetError();
        int width = 0, height = 0;
        SDL_GetWindowSizeInPixels(window_, &width, &height);
        ASSERT_EQ(width, kWindowSize);
        ASSERT_EQ(height, kWindowSize);
        testing::internal::CaptureStderr();
        const bool loaded = cx::initOpenGLLoader();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << err;
        if (!calls().complete())
            GTEST_SKIP() << "the driver lacks a call these tests read OpenGL's state with";
    }

    void TearDown() override
    {
        if (imgui_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui::DestroyContext();
        }
        if (context_)
            SDL_GL_DestroyContext(context_);
        if (window_)
            SDL_DestroyWindow(window_);
        if (sdlUp_)
            SDL_Quit();
    }

    // Dear ImGui with its OpenGL 3 renderer, drawing into the whole window.
    void StartImGui()
    {
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        imgui_ = true;
        ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
    }

    void NewImGuiFrame()
    {
        ImGui_ImplOpenGL3_NewFrame();
        ImGuiIO &io = ImGui::GetIO();
        io.DisplaySize = ImVec2((float)kWindowSize, (float)kWindowSize);
        io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
    }

    // Renders the ended Dear ImGui frame over a window cleared to the colour
    // and reads the whole window back (RGBA rows, bottom row first).
    static std::vector<uint8_t> RenderImGuiFrame(float clearR, float clearG, float clearB)
    {
        ImGui::Render();
        std::vector<uint8_t> screen((size_t)kWindowSize * kWindowSize * 4);
        // The driver builds its shaders here and keeps them past the test.
        const DriverScope driver;
        glViewport(0, 0, kWindowSize, kWindowSize);
        glClearColor(clearR, clearG, clearB, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kWindowSize, kWindowSize, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
        return screen;
    }

    static const Calls &calls() { return gltest::calls(); }

    static GLint TexParameter(GLenum name)
    {
        GLint value = -1;
        calls().getTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    static GLint TexLevelParameter(GLenum name)
    {
        GLint value = -1;
        calls().getTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
        return value;
    }

    // The bound texture's level 0 as bytes in the given format.
    static std::vector<uint8_t> TexBytes(GLenum format, int width, int height)
    {
        std::vector<uint8_t> bytes((size_t)width * height * 4, 0xEE);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        calls().getTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, bytes.data());
        return bytes;
    }

    // The read framebuffer's pixel at (x, y), OpenGL window coordinates.
    static std::vector<uint8_t> Pixel(int x, int y)
    {
        std::vector<uint8_t> rgba(4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    SDL_Window *window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlUp_ = false;
    bool imgui_ = false;
};

}  // namespace gltest
