#include "video/video.h"

#include "video/gl_loader.h"

namespace cx {

bool VideoOut::init()
{
    if (!gl::loaded())
        return false;
    if (texture)
        return true;
    GLuint name = 0;
    gl::GenTextures(1, &name);
    if (!name)
        return false;
    gl::BindTexture(GL_TEXTURE_2D, name);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The core's pixels carry no alpha (their top byte is undefined): the
    // picture is always opaque.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    texture = name;
    uploadedWidth = 0;
    uploadedHeight = 0;
    uploadedSerial = 0;
    return true;
}

void VideoOut::shutdown()
{
    if (texture && gl::loaded()) {
        const GLuint name = texture;
        gl::DeleteTextures(1, &name);
    }
    texture = 0;
    uploadedWidth = 0;
    uploadedHeight = 0;
    uploadedSerial = 0;
}

void VideoOut::destroyTexture(uint32_t name)
{
    if (!name || !gl::loaded())
        return;
    const GLuint id = name;
    gl::DeleteTextures(1, &id);
}

void VideoOut::upload(const Frame &frame)
{
    if (!texture || !gl::loaded() || frame.width == 0 || frame.height == 0 ||
        frame.pixels.size() < (size_t)frame.width * frame.height || frame.serial == uploadedSerial)
        return;
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // XRGB8888 words in memory order are B, G, R, X bytes.
    if (frame.width != uploadedWidth || frame.height != uploadedHeight)
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)frame.width, (GLsizei)frame.height, 0, GL_BGRA,
                       GL_UNSIGNED_BYTE, frame.pixels.data());
    else
        gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)frame.width, (GLsizei)frame.height, GL_BGRA,
                          GL_UNSIGNED_BYTE, frame.pixels.data());
    gl::BindTexture(GL_TEXTURE_2D, 0);
    uploadedWidth = frame.width;
    uploadedHeight = frame.height;
    uploadedSerial = frame.serial;
    ++uploads;
}

uint32_t VideoOut::createTextureRGBA(const uint8_t *pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0 || !gl::loaded())
        return 0;
    GLuint name = 0;
    gl::GenTextures(1, &name);
    if (!name)
        return 0;
    gl::BindTexture(GL_TEXTURE_2D, name);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    return name;
}

void VideoOut::drawBusy(int, int, double) {}

}  // namespace cx
