#include "video/video.h"

#include "video/busy_screen.h"
#include "video/gl_context.h"
#include "video/shader_decisions.h"
#include "host/perf.h"

#include <SDL3/SDL_timer.h>

#include <cmath>

namespace cx {

VideoOut::~VideoOut()
{
    shutdown();
}

bool VideoOut::init()
{
    // A second init keeps the texture it made.
    if (texture)
        return true;
    if (!glGenTextures)
        return false;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name)
        return false;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture = name;
    filterLinear = false;
    // The preset lists need to know what the driver offers before any
    // preset runs.
    chain.probeGlCaps();
    // A texture made after a shutdown has no storage yet: the next frame is
    // uploaded in full, even when its size and serial are the old ones.
    texWidth = 0;
    texHeight = 0;
    lastSerial = 0;
    return true;
}

void VideoOut::upload(const Frame &frame)
{
    if (!texture || frame.width == 0 || frame.height == 0 || frame.serial == lastSerial)
        return;
    // The driver reads width x height pixels: a shorter list is not handed
    // over, and the last picture stays.
    if (frame.pixels.size() < (size_t)frame.width * frame.height)
        return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The core's pixels are B, G, R and an undefined byte in memory.
    if (frame.width == texWidth && frame.height == texHeight) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)frame.width, (GLsizei)frame.height, GL_BGRA,
                        GL_UNSIGNED_BYTE, frame.pixels.data());
    } else {
        // The fourth byte never reaches the screen as transparency.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)frame.width, (GLsizei)frame.height, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, frame.pixels.data());
        texWidth = frame.width;
        texHeight = frame.height;
    }
    ++uploads;
    lastSerial = frame.serial;
}

PresentRect VideoOut::draw(ImDrawList *list, ImVec2 pos, ImVec2 size, float coreAspect,
                           const PresentOptions &options, float scale)
{
    PresentRect none;
    none.x = pos.x;
    none.y = pos.y;
    // Negated tests, so that NaN refuses too; an endless box has no centre.
    if (!list || !texture || !texWidth || !texHeight || !(size.x >= 1.0f) || !(size.y >= 1.0f) ||
        !std::isfinite(size.x) || !std::isfinite(size.y))
        return none;
    // Everything below is in framebuffer pixels.
    const float s = scale >= 0.5f && std::isfinite(scale) ? scale : 1.0f;

    const bool wantLinear = options.linear && !options.integer;
    if (wantLinear != filterLinear) {
        const GLint filter = wantLinear ? GL_LINEAR : GL_NEAREST;
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        filterLinear = wantLinear;
    }

    PresentRect r =
        computePresentRect(pos.x * s, pos.y * s, size.x * s, size.y * s, texWidth, texHeight, coreAspect, options);
    if (chain.enabled) {
        const ShaderPlacement place = shaderPlacement(r);
        const uint32_t shaded = renderChain(place);
        if (shaded) {
            PresentRect drawn;
            drawn.x = place.x / s;
            drawn.y = place.y / s;
            drawn.w = place.width / s;
            drawn.h = place.height / s;
            list->AddImage(ImTextureRef((ImTextureID)shaded), ImVec2(drawn.x, drawn.y),
                           ImVec2((place.x + place.width) / s, (place.y + place.height) / s), ImVec2(0.0f, 0.0f),
                           ImVec2(1.0f, 1.0f), 0xFFFFFFFFu);
            return drawn;
        }
        // The chain drew nothing: the plain picture, at the same size.
        r.x = place.x;
        r.y = place.y;
        r.w = place.width;
        r.h = place.height;
    }
    PresentRect drawn;
    drawn.x = r.x / s;
    drawn.y = r.y / s;
    drawn.w = r.w / s;
    drawn.h = r.h / s;
    list->AddImage(ImTextureRef((ImTextureID)texture), ImVec2(drawn.x, drawn.y),
                   ImVec2((r.x + r.w) / s, (r.y + r.h) / s), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), 0xFFFFFFFFu);
    return drawn;
}

uint32_t VideoOut::renderChain(const ShaderPlacement &place)
{
    ShaderFrame frame;
    frame.texture = texture;
    frame.width = texWidth;
    frame.height = texHeight;
    // A rectangle this large cannot be drawn anyway; the cast stays defined.
    frame.outWidth = place.width >= 1.0f && place.width < 65536.0f ? (uint32_t)place.width : 0;
    frame.outHeight = place.height >= 1.0f && place.height < 65536.0f ? (uint32_t)place.height : 0;
    frame.frameCount = uploads;
    frame.aspect = place.height > 0.0f ? place.width / place.height : 0.0f;
    frame.fps = fps;
    if (!perf || !perf->active)
        return chain.render(frame);

    if (perf->shaderOutWidth) {
        // The chain works at the forced size; the picture keeps its place.
        frame.outWidth = perf->shaderOutWidth;
        frame.outHeight = perf->shaderOutHeight;
    }
    const uint64_t start = SDL_GetPerformanceCounter();
    const uint32_t shaded = chain.render(frame);
    if (start) {
        if (perf->gpuFinish)
            perf->finish();
        const uint64_t end = SDL_GetPerformanceCounter();
        const uint64_t frequency = SDL_GetPerformanceFrequency();
        if (frequency)
            perf->addPhase(Perf::PhaseShader, (double)(end - start) * 1000.0 / (double)frequency);
    }
    return shaded;
}

void VideoOut::drawBusy(int width, int height, double seconds)
{
    drawBusyScreen(width, height, seconds, gl::bindFramebuffer(), gl::getFloatv());
}

void VideoOut::shutdown()
{
    chain.destroyGL();
    destroyTexture(texture);
    texture = 0;
}

uint32_t VideoOut::createTextureRGBA(const void *pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0 || !glGenTextures)
        return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name)
        return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return name;
}

void VideoOut::destroyTexture(uint32_t name)
{
    if (!name || !glDeleteTextures)
        return;
    const GLuint id = name;
    glDeleteTextures(1, &id);
}

}  // namespace cx
