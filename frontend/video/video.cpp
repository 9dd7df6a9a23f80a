#include "video/video.h"

namespace cx {

bool VideoOut::init()
{
    return false;
}

void VideoOut::shutdown()
{
    texture = 0;
}

void VideoOut::destroyTexture(uint32_t) {}

void VideoOut::upload(const Frame &) {}

uint32_t VideoOut::createTextureRGBA(const uint8_t *, int, int)
{
    return 0;
}

void VideoOut::drawBusy(int, int, double) {}

bool initOpenGLLoader()
{
    return false;
}

}  // namespace cx
