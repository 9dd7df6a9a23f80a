/*
 * Looks up, through SDL, the OpenGL entry points that the program calls itself, then checks the
 * driver's version text. initOpenGLLoader must run once with a context current before anything
 * calls through the pointers, and g_loaded records the outcome for loaded(). A driver that lacks
 * an entry point and one that reports a version below 3.3 are refused with the same message, which
 * goes into SDL's error.
 */
#include "video/gl_loader.h"

#include "video/video.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_video.h>

#include <stdio.h>

namespace cx {
namespace gl {

decltype(&::glGetString) GetString = nullptr;
decltype(&::glGetError) GetError = nullptr;
decltype(&::glGetIntegerv) GetIntegerv = nullptr;
decltype(&::glGenTextures) GenTextures = nullptr;
decltype(&::glDeleteTextures) DeleteTextures = nullptr;
decltype(&::glBindTexture) BindTexture = nullptr;
decltype(&::glTexParameteri) TexParameteri = nullptr;
decltype(&::glTexImage2D) TexImage2D = nullptr;
decltype(&::glTexSubImage2D) TexSubImage2D = nullptr;
decltype(&::glPixelStorei) PixelStorei = nullptr;
decltype(&::glViewport) Viewport = nullptr;
decltype(&::glClearColor) ClearColor = nullptr;
decltype(&::glClear) Clear = nullptr;
decltype(&::glReadPixels) ReadPixels = nullptr;
decltype(&::glFinish) Finish = nullptr;

namespace {

// True only after every lookup succeeded and the version passed; a refused version clears it
// again.
bool g_loaded = false;

template <class F>
bool find(F &slot, const char *name)
{
    // A name the driver does not offer leaves its slot null.
    slot = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return slot != nullptr;
}

bool loadAll()
{
    // The &= does not short-circuit, so every name is looked up even after one is missing.
    bool ok = true;
    ok &= find(GetString, "glGetString");
    ok &= find(GetError, "glGetError");
    ok &= find(GetIntegerv, "glGetIntegerv");
    ok &= find(GenTextures, "glGenTextures");
    ok &= find(DeleteTextures, "glDeleteTextures");
    ok &= find(BindTexture, "glBindTexture");
    ok &= find(TexParameteri, "glTexParameteri");
    ok &= find(TexImage2D, "glTexImage2D");
    ok &= find(TexSubImage2D, "glTexSubImage2D");
    ok &= find(PixelStorei, "glPixelStorei");
    ok &= find(Viewport, "glViewport");
    ok &= find(ClearColor, "glClearColor");
    ok &= find(Clear, "glClear");
    ok &= find(ReadPixels, "glReadPixels");
    ok &= find(Finish, "glFinish");
    return ok;
}

const char *text(GLenum name)
{
    // Either a missing glGetString or a null answer becomes "(none)", so the log line can always
    // be printed.
    const GLubyte *value = GetString ? GetString(name) : nullptr;
    return value ? reinterpret_cast<const char *>(value) : "(none)";
}

}  // namespace

bool loaded()
{
    return g_loaded;
}

int parseVersion(const char *text)
{
    if (!text)
        return 0;
    int major = 0, minor = 0, digits = 0;
    const char *p = text;
    // At most four major digits are taken. With "12345.0" the fifth digit is not a '.', so the
    // result is 0.
    for (; *p >= '0' && *p <= '9' && digits < 4; ++p, ++digits)
        major = major * 10 + (*p - '0');
    if (digits == 0 || *p != '.')
        return 0;
    ++p;
    if (*p < '0' || *p > '9')
        return 0;
    // Only one minor digit is read: "4.6.0 NVIDIA" gives 406, and "3.10" gives 301. A text such as
    // "OpenGL ES 3.2" does not begin with a digit and gives 0.
    minor = *p - '0';
    return major * 100 + minor;
}

std::string tooOldMessage(const char *version)
{
    return std::string("Corvane requires desktop OpenGL 3.3 or newer; this driver provides ") +
           (version ? version : "(none)") +
           ". Use a compatible graphics driver or a software OpenGL implementation.";
}

}  // namespace gl

bool initOpenGLLoader()
{
    gl::g_loaded = gl::loadAll();
    const char *version = gl::text(GL_VERSION);
    // The log line comes before the checks, so a refused driver is still identified in the log.
    fprintf(stderr, "[gl] version=%s; vendor=%s; renderer=%s\n", version, gl::text(GL_VENDOR), gl::text(GL_RENDERER));
    if (!gl::g_loaded) {
        SDL_SetError("%s", gl::tooOldMessage(version).c_str());
        return false;
    }
    if (gl::parseVersion(version) < 303) {
        gl::g_loaded = false;
        SDL_SetError("%s", gl::tooOldMessage(version).c_str());
        return false;
    }
    return true;
}

}  // namespace cx
