// The OpenGL entry points the program calls itself (Dear ImGui's renderer
// loads its own). They are looked up through SDL once a context is current,
// so the program never links against a particular OpenGL library's symbols.
// UI thread only, with the context current.
#pragma once

#include <SDL3/SDL_opengl.h>

#include <string>

namespace cx {
namespace gl {

// Null until initOpenGLLoader has run with a current context.
extern decltype(&::glGetString) GetString;
extern decltype(&::glGetError) GetError;
extern decltype(&::glGetIntegerv) GetIntegerv;
extern decltype(&::glGenTextures) GenTextures;
extern decltype(&::glDeleteTextures) DeleteTextures;
extern decltype(&::glBindTexture) BindTexture;
extern decltype(&::glTexParameteri) TexParameteri;
extern decltype(&::glTexImage2D) TexImage2D;
extern decltype(&::glTexSubImage2D) TexSubImage2D;
extern decltype(&::glPixelStorei) PixelStorei;
extern decltype(&::glViewport) Viewport;
extern decltype(&::glClearColor) ClearColor;
extern decltype(&::glClear) Clear;
extern decltype(&::glReadPixels) ReadPixels;
extern decltype(&::glFinish) Finish;

// Every entry point above was found.
bool loaded();

// "major.minor" at the start of a GL_VERSION text as one number
// (major * 100 + minor, so 3.3 is 303); 0 when the text does not begin with
// a version.
int parseVersion(const char *text);

// The refusal of a driver below OpenGL 3.3, naming its version text.
std::string tooOldMessage(const char *version);

}  // namespace gl
}  // namespace cx
