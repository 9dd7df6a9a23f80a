// The presenter with shaders on: the chain's output drawn at the picture
// rectangle rounded to whole framebuffer pixels and centred, the plain
// picture at that size when the chain draws nothing, the forced output size
// and shader timing of profiled runs, and the fake's picture read back.
#include "tests/frontend/video/shader_render_gl_fixture.h"

#include "host/perf.h"
#include "video/shader_decisions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using VideoOutShaderGl = ShaderRenderGl;

// The image the last draw call added: its texture and corners.
struct VideoShaderImage {
    ImTextureID texture = 0;
    ImVec2 min, max;
};

// Reads the quad that ImGui's AddImage appends last: its vertices run min, (max.x, min.y), max,
// (min.x, max.y), so the fourth- and second-to-last vertices are the corners. With fewer than four
// vertices it returns a zero texture and default corners.
VideoShaderImage VideoShaderLastImage(ImDrawList *list)
{
    VideoShaderImage image;
    const int n = list->VtxBuffer.Size;
    if (n < 4)
        return image;
    image.min = list->VtxBuffer[n - 4].pos;
    image.max = list->VtxBuffer[n - 2].pos;
    // The command that draws the last index; an empty one may follow it.
    const unsigned lastIndex = (unsigned)list->IdxBuffer.Size - 1;
    // Each command whose index range covers the last index overwrites the texture, so the last
    // matching command wins and a trailing empty command is never chosen.
    for (const ImDrawCmd &cmd : list->CmdBuffer)
        if (cmd.IdxOffset <= lastIndex && lastIndex < cmd.IdxOffset + cmd.ElemCount)
            image.texture = cmd.TexRef._TexID;
    return image;
}

TEST_F(VideoOutShaderGl, AFractionalRectangleIsRoundedAndCentred)
{
    StartImGui();
    NewImGuiFrame();
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    cx::PresentOptions options;
    options.stretch = true;
    // Fractional positions and sizes at scales 1 and 2, plus a box at the origin, so rounding is
    // checked both when it moves the corner and when it does not.
    const struct {
        float scale;
        ImVec2 pos, size;
    } cases[] = {
        {1.0f, {10.3f, 20.7f}, {100.4f, 50.6f}},
        {2.0f, {10.3f, 20.7f}, {100.4f, 50.6f}},
        {1.0f, {0.0f, 0.0f}, {77.7f, 33.3f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        // The presenter's rectangle in framebuffer pixels, then rounded and
        // centred.
        const cx::PresentRect fb = cx::computePresentRect(c.pos.x * c.scale, c.pos.y * c.scale, c.size.x * c.scale,
                                                          c.size.y * c.scale, video.texWidth, video.texHeight, 0.0f,
                                                          options);
        const cx::ShaderPlacement place = cx::shaderPlacement(fb);
        // Width rounds half up and x moves by half the rounding difference, then floors: a width
        // of 100.4 gives 100, and x 10.3 plus 0.2 floors to 10.
        ASSERT_EQ(place.width, std::floor(fb.w + 0.5f));
        ASSERT_EQ(place.x, std::floor(fb.x + (fb.w - place.width) * 0.5f));
        const cx::PresentRect r = video.draw(list, c.pos, c.size, 0.0f, options, c.scale);
        // The returned rectangle is the placement divided back by the scale, so at scale 2 a whole
        // framebuffer pixel can be half a UI unit.
        EXPECT_FLOAT_EQ(r.x, place.x / c.scale);
        EXPECT_FLOAT_EQ(r.y, place.y / c.scale);
        EXPECT_FLOAT_EQ(r.w, place.width / c.scale);
        EXPECT_FLOAT_EQ(r.h, place.height / c.scale);
        // The fake stores the output image's width and height in slots 2 and 3; they must equal
        // the rounded placement.
        EXPECT_EQ(fake->outputImage[2], (uint32_t)place.width);
        EXPECT_EQ(fake->outputImage[3], (uint32_t)place.height);
        const VideoShaderImage image = VideoShaderLastImage(list);
        // The last image drawn must be the chain's output texture, not the uploaded picture.
        EXPECT_EQ(image.texture, (ImTextureID)video.chain.impl->outputTexture);
        EXPECT_FLOAT_EQ(image.min.x, r.x);
        EXPECT_FLOAT_EQ(image.min.y, r.y);
        EXPECT_FLOAT_EQ(image.max.x, r.x + r.w);
        EXPECT_FLOAT_EQ(image.max.y, r.y + r.h);
    }
    // The frame is ended without rendering, because only the draw list is inspected.
    ImGui::EndFrame();
}

TEST_F(VideoOutShaderGl, WithoutARuntimeThePlainPictureIsDrawnAtTheRoundedSize)
{
    // With the runtime path set to "empty", the chain draws nothing and the plain texture must be
    // drawn at the same rounded placement.
    runtimeVar.set(Path("empty"));
    StartImGui();
    NewImGuiFrame();
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    cx::PresentOptions options;
    options.stretch = true;
    const cx::PresentRect fb = cx::computePresentRect(10.3f, 20.7f, 100.4f, 50.6f, video.texWidth, video.texHeight,
                                                      0.0f, options);
    const cx::ShaderPlacement place = cx::shaderPlacement(fb);
    const cx::PresentRect r = video.draw(list, ImVec2(10.3f, 20.7f), ImVec2(100.4f, 50.6f), 0.0f, options, 1.0f);
    EXPECT_FLOAT_EQ(r.x, place.x);
    EXPECT_FLOAT_EQ(r.y, place.y);
    EXPECT_FLOAT_EQ(r.w, place.width);
    EXPECT_FLOAT_EQ(r.h, place.height);
    EXPECT_EQ(VideoShaderLastImage(list).texture, (ImTextureID)video.texture);
    std::string notice;
    // Falling back to the plain picture must also leave a notice to take.
    EXPECT_TRUE(video.chain.takeNotice(notice));
    ImGui::EndFrame();
}

TEST_F(VideoOutShaderGl, AFailingChainFallsBackInTheSameFrame)
{
    // The fake fails at the frame stage with the text "boom", which must end up in lastError.
    fake->failText[LibraFakeChainFrame] = "boom";
    StartImGui();
    NewImGuiFrame();
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    // Whatever the failing draw writes to stderr is captured and discarded.
    testing::internal::CaptureStderr();
    const cx::PresentRect r =
        video.draw(list, ImVec2(0, 0), ImVec2(80.6f, 40.2f), 0.0f, cx::PresentOptions(), 1.0f);
    testing::internal::GetCapturedStderr();
    EXPECT_GT(r.w, 0.0f);
    // The fallback in the same frame still uses a whole-pixel width.
    EXPECT_EQ(r.w, std::floor(r.w)) << "whole pixels";
    EXPECT_EQ(VideoShaderLastImage(list).texture, (ImTextureID)video.texture);
    EXPECT_EQ(video.chain.lastError, "boom");
    ImGui::EndFrame();
}

TEST_F(VideoOutShaderGl, AForcedOutputSizeReachesTheChainAndTheTimeCountsAfterWarmUp)
{
    cx::Perf perf;
    perf.setup(10, false, SDL_GetPerformanceFrequency());
    perf.shaderOutWidth = 300;
    perf.shaderOutHeight = 200;
    video.perf = &perf;
    // With output reuse off, each draw runs the chain, which gives the two runs counted at the
    // end.
    video.chain.reuseOutput = false;
    StartImGui();
    NewImGuiFrame();
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    cx::PresentOptions options;
    options.stretch = true;
    const cx::PresentRect r = video.draw(list, ImVec2(0, 0), ImVec2(64, 32), 0.0f, options, 1.0f);
    EXPECT_EQ(fake->outputImage[2], 300u);
    EXPECT_EQ(fake->outputImage[3], 200u);
    // The forced size changes only the chain's output image; the drawn rectangle keeps the 64 by
    // 32 box.
    EXPECT_FLOAT_EQ(r.w, 64.0f) << "the picture keeps its rectangle";
    EXPECT_FLOAT_EQ(r.h, 32.0f);
    EXPECT_EQ(perf.phaseSum[cx::Perf::PhaseShader], 0.0) << "still warming up";

    // Setting the frame index to the warm-up length makes the next draw count toward the shader
    // phase.
    perf.frameIndex = perf.warmupFrames;
    video.draw(list, ImVec2(0, 0), ImVec2(64, 32), 0.0f, options, 1.0f);
    EXPECT_GT(perf.phaseSum[cx::Perf::PhaseShader], 0.0);
    // Only one run has been counted, so its time is both the sum and a lower bound for the
    // maximum.
    EXPECT_GE(perf.phaseMax[cx::Perf::PhaseShader], perf.phaseSum[cx::Perf::PhaseShader]);
    EXPECT_EQ(video.chain.chainRuns, 2u);
    ImGui::EndFrame();
}

TEST_F(VideoOutShaderGl, TheFakesColourFillsTheRoundedRectangleAndFollowsAParameter)
{
    Report({{"gamma", "Gamma", 0.0f, 0.0f, 1.0f, 0.1f}});
    StartImGui();
    cx::PresentOptions options;
    options.stretch = true;
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // Paused: the same game frame, a new value.
            video.chain.params[0].value = 1.0f;
            video.chain.paramChanged(0);
        }
        NewImGuiFrame();
        const cx::PresentRect r =
            video.draw(ImGui::GetBackgroundDrawList(), ImVec2(10.3f, 10.6f), ImVec2(60.4f, 30.2f), 0.0f, options, 1.0f);
        // Traced through the rounding: width floor(60.4 + 0.5) = 60, x floor(10.3 + 0.2) = 10;
        // height 30, y floor(10.6 + 0.1) = 10.
        ASSERT_FLOAT_EQ(r.x, 10.0f);
        ASSERT_FLOAT_EQ(r.y, 10.0f);
        ASSERT_FLOAT_EQ(r.w, 60.0f);
        ASSERT_FLOAT_EQ(r.h, 30.0f);
        const std::vector<uint8_t> screen = RenderImGuiFrame(0.0f, 0.0f, 0.0f);
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        // In the fake's colour, red is the low byte of the upload count, green is 0 or 255 from
        // the parameter, and blue is fixed.
        const uint8_t want[3] = {(uint8_t)(video.uploads & 0xFF), (uint8_t)(round ? 255 : 0), kLibraFakeBlue};
        size_t inside = 0, wrong = 0;
        for (int y = 0; y < gltest::kWindowSize; ++y)
            for (int x = 0; x < gltest::kWindowSize; ++x) {
                const uint8_t *p =
                    screen.data() + ((size_t)(gltest::kWindowSize - 1 - y) * gltest::kWindowSize + x) * 4;
                const bool in = x >= 10 && x < 70 && y >= 10 && y < 40;
                const bool ok = in ? p[0] == want[0] && p[1] == want[1] && p[2] == want[2]
                                   : p[0] == 0 && p[1] == 0 && p[2] == 0;
                inside += in;
                // Every wrong pixel is counted, but only the first three are reported, to keep the
                // output short.
                if (!ok && ++wrong <= 3)
                    ADD_FAILURE() << "round " << round << " at " << x << "," << y << ": " << (int)p[0] << ","
                                  << (int)p[1] << "," << (int)p[2];
            }
        // 60 by 30 gives 1800 pixels inside the rectangle.
        EXPECT_EQ(inside, 60u * 30u);
        EXPECT_EQ(wrong, 0u);
    }
    // The parameter change alone makes the paused second round run the chain again.
    EXPECT_EQ(video.chain.chainRuns, 2u);
}

}  // namespace
