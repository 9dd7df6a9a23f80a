#include "video/video.h"

#include "host/config.h"

namespace cx {

std::string ShaderChain::resolvePresetArg(const std::string &) const
{
    return {};
}

void ShaderChain::loadSettings(Config &, const std::string &) {}

void ShaderChain::saveSettings(Config &) const {}

bool ShaderChain::usePreset(const std::string &, std::string &error)
{
    error = "shader presets are not available in this build";
    return false;
}

bool ShaderChain::libraryLoaded() const
{
    return false;
}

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
