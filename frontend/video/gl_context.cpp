/*
 * Checks that the current OpenGL context offers version 3.3 or newer, then loads the OpenGL
 * functions through SDL's lookup, and hands out two functions that are looked up once on first
 * use. initOpenGLLoader must run with the context already current, because it reads the version
 * from that context; without one, no version string is read and the check refuses. Each failure is
 * set as SDL's error and printed to stderr.
 */
#include "video/gl_context.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_video.h>

#include <stdio.h>

namespace cx {

namespace {

constexpr const char *kGlUnavailable = "unavailable";

GL3WglProc glContextLookup(const char *name)
{
    return reinterpret_cast<GL3WglProc>(SDL_GL_GetProcAddress(name));
}

bool glContextFail(const std::string &text)
{
    // The message passes through "%s", so a percent sign in it is not read as a format.
    SDL_SetError("%s", text.c_str());
    fprintf(stderr, "[gl] %s\n", SDL_GetError());
    // The result is always false, so a caller can return it directly as its own failure.
    return false;
}

}  // namespace

bool openGLVersionAccepted(const char *version, std::string &refusal)
{
    int major = 0, minor = 0;
    // Only the leading "major.minor" is read. For example, "4.6.0 ..." is accepted, "3.2" is
    // refused, and a string that does not start with a number, or a null one, is refused.
    if (version && sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 3 || (major == 3 && minor >= 3)))
        return true;
    refusal = std::string("Corvane requires desktop OpenGL 3.3 or newer; this driver provides ") +
              (version ? version : "no current OpenGL context") +
              ". Use a compatible graphics driver or a software OpenGL implementation.";
    return false;
}

bool initOpenGLLoader()
{
    typedef const GLubyte *(APIENTRYP GetStringFn)(GLenum name);
    const auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
    const char *version = nullptr;
    const char *vendor = nullptr;
    const char *renderer = nullptr;
    if (getString) {
        version = reinterpret_cast<const char *>(getString(GL_VERSION));
        vendor = reinterpret_cast<const char *>(getString(GL_VENDOR));
        renderer = reinterpret_cast<const char *>(getString(GL_RENDERER));
    }
    fprintf(stderr, "[gl] version=%s; vendor=%s; renderer=%s\n", version ? version : kGlUnavailable,
            vendor ? vendor : kGlUnavailable, renderer ? renderer : kGlUnavailable);

    std::string refusal;
    if (!openGLVersionAccepted(version, refusal))
        return glContextFail(refusal);
    // imgl3wInit2 returns 0 on success; any other code is put into the failure message.
    const int result = imgl3wInit2(glContextLookup);
    if (result != 0)
        return glContextFail("Could not initialize the OpenGL function loader (error " + std::to_string(result) +
                             ").");
    return true;
}

namespace gl {

BindFramebufferFn bindFramebuffer()
{
    // The function-local static makes the lookup run once on the first call, and that pointer,
    // possibly null, is returned from then on.
    static const BindFramebufferFn fn =
        reinterpret_cast<BindFramebufferFn>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    return fn;
}

GetFloatvFn getFloatv()
{
    static const GetFloatvFn fn = reinterpret_cast<GetFloatvFn>(SDL_GL_GetProcAddress("glGetFloatv"));
    return fn;
}

}  // namespace gl

}  // namespace cx
