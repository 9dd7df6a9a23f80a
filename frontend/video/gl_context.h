// The OpenGL entry points of the whole front-end. They come from Dear
// ImGui's OpenGL 3 loader, whose table holds exactly what its renderer uses;
// initOpenGLLoader checks the driver and fills that table once the window's
// context is current. The few calls outside the table are looked up on their
// own, once, and may be missing: every use checks for null.
// UI thread only, with the context current.
#pragma once

#include <imgui_impl_opengl3_loader.h>

#include <string>

// Values from the OpenGL registry that the loader's subset leaves out.
#ifndef GL_NO_ERROR
#define GL_NO_ERROR 0
#endif
#ifndef GL_NEAREST
#define GL_NEAREST 0x2600
#endif
#ifndef GL_COLOR_CLEAR_VALUE
#define GL_COLOR_CLEAR_VALUE 0x0C22
#endif
#ifndef GL_TEXTURE_WIDTH
#define GL_TEXTURE_WIDTH 0x1000
#endif
#ifndef GL_TEXTURE_HEIGHT
#define GL_TEXTURE_HEIGHT 0x1001
#endif
#ifndef GL_TEXTURE_INTERNAL_FORMAT
#define GL_TEXTURE_INTERNAL_FORMAT 0x1003
#endif
#ifndef GL_RGBA8
#define GL_RGBA8 0x8058
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_TEXTURE_MAX_LEVEL
#define GL_TEXTURE_MAX_LEVEL 0x813D
#endif
#ifndef GL_TEXTURE_SWIZZLE_A
#define GL_TEXTURE_SWIZZLE_A 0x8E45
#endif
#ifndef GL_FRAMEBUFFER
#define GL_FRAMEBUFFER 0x8D40
#endif
#ifndef GL_READ_FRAMEBUFFER
#define GL_READ_FRAMEBUFFER 0x8CA8
#endif
#ifndef GL_DRAW_FRAMEBUFFER
#define GL_DRAW_FRAMEBUFFER 0x8CA9
#endif
#ifndef GL_DRAW_FRAMEBUFFER_BINDING
#define GL_DRAW_FRAMEBUFFER_BINDING 0x8CA6
#endif

namespace cx {

// Checks that the driver offers desktop OpenGL 3.3 or newer and fills the
// loader's table. Logs "[gl] version=...; vendor=...; renderer=...". On
// failure SDL's error holds the text for the user (also logged) and the
// table is left as it was.
bool initOpenGLLoader();

// The version check on GL_VERSION's text (null: no current context): true
// for 3.3 and newer, read as "major.minor" from the start of the text; else
// refusal holds the text for the user.
bool openGLVersionAccepted(const char *version, std::string &refusal);

namespace gl {

// Calls outside the loader's table, looked up the first time they are asked
// for; null when the driver does not offer them.
typedef void(APIENTRYP BindFramebufferFn)(GLenum target, GLuint framebuffer);
typedef void(APIENTRYP GetFloatvFn)(GLenum name, GLfloat *values);
BindFramebufferFn bindFramebuffer();
GetFloatvFn getFloatv();

}  // namespace gl

}  // namespace cx
