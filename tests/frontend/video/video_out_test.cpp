// The frame presenter without OpenGL: before init nothing touches OpenGL
// (none is loaded in a run without a display), and draw gives back an empty
// rectangle at the box's position.
#include "video/video.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoOut, BeforeInitNothingHappens)
{
    cx::VideoOut video;
    EXPECT_EQ(video.texture, 0u);
    cx::Frame frame;
    frame.width = 2;
    frame.height = 1;
    frame.serial = 1;
    frame.pixels = {0x00112233u, 0x00445566u};
    video.upload(frame);
    EXPECT_EQ(video.uploads, 0u);
    EXPECT_EQ(video.lastSerial, 0u);
    EXPECT_EQ(video.texWidth, 0u);
    ImDrawList *none = nullptr;
    const cx::PresentRect r = video.draw(none, ImVec2(3, 4), ImVec2(640, 480), 4.0f / 3.0f, cx::PresentOptions(), 1.0f);
    EXPECT_FLOAT_EQ(r.x, 3.0f);
    EXPECT_FLOAT_EQ(r.y, 4.0f);
    EXPECT_FLOAT_EQ(r.w, 0.0f);
    EXPECT_FLOAT_EQ(r.h, 0.0f);
    video.shutdown();
    video.shutdown();
    EXPECT_EQ(video.texture, 0u);
    cx::VideoOut::destroyTexture(0);
}

}  // namespace
