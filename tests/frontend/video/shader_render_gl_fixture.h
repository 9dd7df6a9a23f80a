// The shader chain on a real OpenGL 3.3 context with a copy of the fake
// runtime: a chain switched on with a preset of one pass, a frame texture
// of the presenter's, and helpers that build a frame and read a texture.
#pragma once

#include "tests/frontend/video/gl_window_fixture.h"
#include "tests/frontend/video/libra_fake_fixture.h"
#include "video/video.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ShaderRenderGl : public LibraFakeFixture<TempDirFixture<gltest::GlWindowTest>>
{
protected:
    void SetUp() override
    {
        LibraFakeFixture<TempDirFixture<gltest::GlWindowTest>>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        WriteFile(Path("pass.slang"), "#version 450\n");
        preset = Path("look.slangp");
        WriteFile(preset, "shaders = 1\nshader0 = pass.slang\n");
        library = Install("abi2", Path("rt"));
        fake = Control(library);
        ASSERT_NE(fake, nullptr);
        runtimeVar.set(Path("rt"));
        ASSERT_TRUE(video.init());
        video.upload(Frame(8, 4, 1));
        // An explicit choice: notices are posted, not only logged.
        video.chain.enabled = true;
        video.chain.presetPath = preset;
    }

    void TearDown() override
    {
        video.shutdown();
        LibraFakeFixture<TempDirFixture<gltest::GlWindowTest>>::TearDown();
    }

    static cx::Frame Frame(uint32_t width, uint32_t height, uint64_t serial)
    {
        cx::Frame frame;
        frame.width = width;
        frame.height = height;
        frame.serial = serial;
        frame.pixels.assign((size_t)width * height, 0x00306090u);
        return frame;
    }

    // A frame of the presenter's texture at the given output size.
    cx::ShaderFrame Shade(uint32_t outWidth, uint32_t outHeight) const
    {
        cx::ShaderFrame frame;
        frame.texture = video.texture;
        frame.width = video.texWidth;
        frame.height = video.texHeight;
        frame.outWidth = outWidth;
        frame.outHeight = outHeight;
        frame.frameCount = video.uploads;
        frame.aspect = outHeight ? (float)outWidth / (float)outHeight : 0.0f;
        frame.fps = 60.0f;
        return frame;
    }

    // The first pixel of a texture, R, G, B, A.
    static std::vector<uint8_t> FirstTexel(uint32_t texture, int width, int height)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        std::vector<uint8_t> bytes = TexBytes(GL_RGBA, width, height);
        bytes.resize(4);
        return bytes;
    }

    void Report(const std::vector<LibraFakeParam> &list)
    {
        reported = list;
        fake->params = reported.data();
        fake->paramCount = reported.size();
    }

    uint64_t RuntimeCalls() const
    {
        uint64_t sum = 0;
        for (uint64_t n : fake->calls)
            sum += n;
        return sum;
    }

    cx::VideoOut video;
    std::string preset;
    std::string library;
    LibraFakeControl *fake = nullptr;
    std::vector<LibraFakeParam> reported;
};
