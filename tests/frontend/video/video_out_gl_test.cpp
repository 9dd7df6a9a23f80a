// The frame presenter on a real OpenGL 3.3 context: the frame texture's
// format, storage and filters, the uploads it skips, the rectangle and the
// image it adds to a Dear ImGui draw list, a whole frame rendered by Dear
// ImGui's OpenGL 3 back end and read back, and the shared texture functions.
#include "tests/frontend/video/gl_window_fixture.h"

#include "video/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>

namespace {

using VideoOutGl = gltest::GlWindowTest;

// A marker value that differs from GL_ONE: if a later query still reads it, the presenter left the
// swizzle alone; if it reads GL_ONE, the presenter wrote the swizzle again.
constexpr GLint kVideoGlAlpha = 0x1906; // GL_ALPHA, a swizzle the presenter never sets

// A frame whose pixels are the given 32-bit values (B, G, R, X in memory).
cx::Frame VideoGlFrame(uint32_t width, uint32_t height, uint64_t serial, std::vector<uint32_t> pixels)
{
    // The pixel count is not checked against width x height, so tests can build short or empty
    // frames on purpose. The vector is moved in, so the caller's copy is consumed.
    cx::Frame frame;
    frame.width = width;
    frame.height = height;
    frame.serial = serial;
    frame.pixels = std::move(pixels);
    return frame;
}

// Copies the 32-bit values byte for byte in host memory order, which is the order a GL_BGRA
// read-back of the texture gives on the same host.
std::vector<uint8_t> VideoGlBytes(const std::vector<uint32_t> &pixels)
{
    std::vector<uint8_t> bytes(pixels.size() * 4);
    std::memcpy(bytes.data(), pixels.data(), bytes.size());
    return bytes;
}

TEST_F(VideoOutGl, InitMakesANearestEdgeClampedTextureWithoutStorage)
{
    cx::VideoOut video;
    ASSERT_TRUE(video.init());
    ASSERT_NE(video.texture, 0u);
    EXPECT_FALSE(video.filterLinear);
    // Bound first so the parameter queries below look at the presenter's texture.
    glBindTexture(GL_TEXTURE_2D, video.texture);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // A level 0 width of 0 means init made the texture object but gave it no storage, so the first
    // upload decides the size.
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(video.texWidth, 0u);
    EXPECT_EQ(video.uploads, 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(VideoOutGl, UploadKeepsTheCoreBytesInAnRgba8TextureWithOpaqueAlpha)
{
    cx::VideoOut video;
    ASSERT_TRUE(video.init());
    // Fourth bytes of no defined value, 0 among them.
    const std::vector<uint32_t> pixels = {0x00102030u, 0xFF405060u, 0x12708090u,
                                          0x00A0B0C0u, 0x7FD0E0F0u, 0x00010203u};
    // An unpack state the upload must not depend on.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    // Odd values (alignment 8, row length 7). A three-pixel row is 12 bytes, so these would skew
    // the rows if the upload took them as they are.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    // A 3 x 2 frame with exactly 6 pixels and serial 5, so it passes every size check.
    video.upload(VideoGlFrame(3, 2, 5, pixels));
    EXPECT_EQ(video.texWidth, 3u);
    EXPECT_EQ(video.texHeight, 2u);
    EXPECT_EQ(video.lastSerial, 5u);
    EXPECT_EQ(video.uploads, 1u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((uint32_t)bound, video.texture) << "the texture stays bound";
    // After the upload both read back as GL's defaults, 4 and 0, not the 8 and 7 set above. The
    // upload therefore sets the unpack state itself and leaves it at the defaults.
    GLint alignment = 0, rowLength = -1;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(rowLength, 0);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_WIDTH), 3);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_HEIGHT), 2);
    // The alpha swizzle of GL_ONE makes every sample opaque whatever the fourth byte holds. A max
    // level of 0 limits the texture to the one level that is uploaded.
    EXPECT_EQ(TexParameter(GL_TEXTURE_SWIZZLE_A), GL_ONE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAX_LEVEL), 0);
    // Read back in the order it was given: every colour byte where the core
    // put it (the stored fourth byte is the core's; sampling replaces it).
    const std::vector<uint8_t> stored = TexBytes(GL_BGRA, 3, 2);
    const std::vector<uint8_t> given = VideoGlBytes(pixels);
    // Only bytes 0 to 2 of each pixel are compared. For 0x00102030 these are 0x30, 0x20 and 0x10,
    // in that order.
    for (size_t i = 0; i < pixels.size(); ++i)
        for (size_t b = 0; b < 3; ++b)
            EXPECT_EQ(stored[i * 4 + b], given[i * 4 + b]) << "pixel " << i << " byte " << b;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(VideoOutGl, ASerialIsUploadedOnceAndANewSizeMakesNewStorage)
{
    cx::VideoOut video;
    ASSERT_TRUE(video.init());
    const std::vector<uint32_t> first = {0x00112233u, 0x00445566u};
    const std::vector<uint32_t> second = {0x00778899u, 0x00AABBCCu};
    // The first upload has serial 7; its pixel 1 is 0x00445566.
    video.upload(VideoGlFrame(2, 1, 7, first));
    // Undone behind the presenter's back: only a re-created storage sets it
    // again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, kVideoGlAlpha);

    // Same serial, different pixels: the serial alone decides the skip and the contents are never
    // looked at.
    video.upload(VideoGlFrame(2, 1, 7, second));
    EXPECT_EQ(video.uploads, 1u) << "the same serial again";
    glBindTexture(GL_TEXTURE_2D, video.texture);
    // Byte 4 is the first byte of pixel 1, the 0x66 of 0x00445566.
    EXPECT_EQ(TexBytes(GL_BGRA, 2, 1)[4], 0x66) << "still the first frame";

    video.upload(VideoGlFrame(2, 1, 8, second));
    EXPECT_EQ(video.uploads, 2u);
    EXPECT_EQ(video.lastSerial, 8u);
    EXPECT_EQ(TexBytes(GL_BGRA, 2, 1)[4], 0xCC) << "the second frame";
    EXPECT_EQ(TexParameter(GL_TEXTURE_SWIZZLE_A), kVideoGlAlpha) << "the same size updates the storage in place";

    // Disturbed like the swizzle above, so the size change below has to be seen rewriting both
    // parameters.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 5);
    // A 1 x 3 frame differs from the 2 x 1 storage, so new storage is made. Lines below show it
    // sets the swizzle back to GL_ONE and the max level back to 0.
    video.upload(VideoGlFrame(1, 3, 9, {0x00010203u, 0x00040506u, 0x00070809u}));
    EXPECT_EQ(video.uploads, 3u);
    EXPECT_EQ(video.texWidth, 1u);
    EXPECT_EQ(video.texHeight, 3u);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_HEIGHT), 3);
    EXPECT_EQ(TexParameter(GL_TEXTURE_SWIZZLE_A), GL_ONE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAX_LEVEL), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(VideoOutGl, EmptyAndShortFramesAreNotUploaded)
{
    cx::VideoOut video;
    ASSERT_TRUE(video.init());
    video.upload(VideoGlFrame(2, 1, 3, {0x00112233u, 0x00445566u}));
    // Each case carries a new serial (4 to 7), so only a size check can refuse it. The third case
    // holds 3 pixels where 2 x 2 needs 4.
    const struct {
        const char *name;
        cx::Frame frame;
    } cases[] = {
        {"width 0", VideoGlFrame(0, 1, 4, {0x00FFFFFFu, 0x00FFFFFFu})},
        {"height 0", VideoGlFrame(2, 0, 5, {0x00FFFFFFu, 0x00FFFFFFu})},
        {"fewer pixels than width x height", VideoGlFrame(2, 2, 6, {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu})},
        {"no pixels", VideoGlFrame(64, 64, 7, {})},
    };
    // Every refused frame leaves serial 3, the 2 x 1 size, the upload count and the picture as
    // they were: byte 0 is still the 0x33 of 0x00112233.
    for (const auto &c : cases) {
        video.upload(c.frame);
        EXPECT_EQ(video.uploads, 1u) << c.name;
        EXPECT_EQ(video.lastSerial, 3u) << c.name;
        EXPECT_EQ(video.texWidth, 2u) << c.name;
        EXPECT_EQ(video.texHeight, 1u) << c.name;
        glBindTexture(GL_TEXTURE_2D, video.texture);
        EXPECT_EQ(TexBytes(GL_BGRA, 2, 1)[0], 0x33) << c.name << ": the last picture stays";
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(VideoOutGl, FilterIsLinearOnlyWithoutIntegerScalingAndWrittenOnChange)
{
    // An open Dear ImGui frame is needed only for a draw list to draw into; the frame is ended at
    // the close without rendering.
    StartImGui();
    NewImGuiFrame();
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    cx::VideoOut video;
    ASSERT_TRUE(video.init());
    video.upload(VideoGlFrame(2, 1, 1, {0x00112233u, 0x00445566u}));
    // Each call draws into a 100 x 100 box at scale 1. It then rebinds the frame texture so the
    // filter queries read that texture.
    auto drawWith = [&](bool linear, bool integer) {
        cx::PresentOptions options;
        options.linear = linear;
        options.integer = integer;
        video.draw(list, ImVec2(0, 0), ImVec2(100, 100), 0.0f, options, 1.0f);
        glBindTexture(GL_TEXTURE_2D, video.texture);
    };
    auto setFilter = [&](GLint filter) {
        glBindTexture(GL_TEXTURE_2D, video.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    };

    // Integer scaling overrides a wish for linear filtering, so the texture stays nearest.
    drawWith(true, true);
    EXPECT_FALSE(video.filterLinear) << "linear with integer scaling";
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    drawWith(true, false);
    EXPECT_TRUE(video.filterLinear) << "integer scaling switched off";
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // Changed behind the presenter's back: the same wish writes nothing.
    setFilter(GL_NEAREST);
    drawWith(true, false);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST) << "written only on a change";

    // The cache now says nearest. The outside switch to linear below is invisible to it, so the
    // next nearest wish writes nothing.
    drawWith(false, false);
    EXPECT_FALSE(video.filterLinear);
    setFilter(GL_LINEAR);
    drawWith(false, true);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR) << "still nearest as far as the presenter knows";
    // Going to linear and back makes two real changes, and the second one writes nearest over both
    // filters.
    drawWith(true, false);
    EXPECT_TRUE(video.filterLinear);
    drawWith(false, false);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    ImGui::EndFrame();
}

TEST_F(VideoOutGl, DrawComputesInFramebufferPixelsAndAddsTheWholeTexture)
{
    StartImGui();
    NewImGuiFrame();
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    cx::VideoOut video;
    ASSERT_TRUE(video.init());
    std::vector<uint32_t> pixels(326 * 240, 0x00808080u);
    video.upload(VideoGlFrame(326, 240, 1, pixels));
    const float fourThirds = 4.0f / 3.0f;
    // Box 500 x 350 with aspect 4:3, which overrides the frame's own 326:240, gives 466.67 x 350.
    // At scale 2 the offset (1000 - 933.33) / 2 = 33.33 framebuffer pixels snaps down to 33,
    // giving x = 16.5. At scale 1 the offset 16.67 becomes 16. Width and height are not snapped.
    // Scales of 0.4, 0, NaN and infinity all give the scale 1 result.
    const struct {
        float scale;
        cx::PresentRect want;
    } cases[] = {
        // (0, 0, 1000, 700) in framebuffer pixels at scale 2, halved.
        {2.0f, {16.5f, 0.0f, 700.0f * fourThirds / 2.0f, 350.0f}},
        // At scale 1 the position is rounded in units.
        {1.0f, {16.0f, 0.0f, 350.0f * fourThirds, 350.0f}},
        // Below 0.5: as with 1.
        {0.4f, {16.0f, 0.0f, 350.0f * fourThirds, 350.0f}},
        {0.0f, {16.0f, 0.0f, 350.0f * fourThirds, 350.0f}},
        {std::numeric_limits<float>::quiet_NaN(), {16.0f, 0.0f, 350.0f * fourThirds, 350.0f}},
        {std::numeric_limits<float>::infinity(), {16.0f, 0.0f, 350.0f * fourThirds, 350.0f}},
    };
    for (const auto &c : cases) {
        // The vertex count before the call, so only the vertices this draw adds are examined.
        const int vertices = list->VtxBuffer.Size;
        const cx::PresentRect r =
            video.draw(list, ImVec2(0, 0), ImVec2(500, 350), fourThirds, cx::PresentOptions(), c.scale);
        EXPECT_FLOAT_EQ(r.x, c.want.x) << c.scale;
        EXPECT_FLOAT_EQ(r.y, c.want.y) << c.scale;
        EXPECT_FLOAT_EQ(r.w, c.want.w) << c.scale;
        EXPECT_FLOAT_EQ(r.h, c.want.h) << c.scale;
        // Exactly one quad per draw, four vertices.
        ASSERT_EQ(list->VtxBuffer.Size, vertices + 4) << c.scale;
        const ImDrawVert *v = &list->VtxBuffer[vertices];
        // Corners clockwise from the top left, the whole texture upright.
        const float xs[4] = {r.x, r.x + r.w, r.x + r.w, r.x};
        const float ys[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
        const float us[4] = {0, 1, 1, 0};
        const float vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].pos.x, xs[i]) << c.scale << " corner " << i;
            EXPECT_FLOAT_EQ(v[i].pos.y, ys[i]) << c.scale << " corner " << i;
            EXPECT_FLOAT_EQ(v[i].uv.x, us[i]) << c.scale << " corner " << i;
            EXPECT_FLOAT_EQ(v[i].uv.y, vs[i]) << c.scale << " corner " << i;
            // White vertex colour, so the texture's colours reach the screen unmodulated.
            EXPECT_EQ(v[i].col, 0xFFFFFFFFu) << c.scale << " corner " << i;
        }
        // The command that draws the new indices names the frame texture
        // by its OpenGL name alone.
        const unsigned lastIndex = (unsigned)list->IdxBuffer.Size - 1;
        const ImDrawCmd *image = nullptr;
        for (const ImDrawCmd &cmd : list->CmdBuffer)
            if (cmd.IdxOffset <= lastIndex && lastIndex < cmd.IdxOffset + cmd.ElemCount)
                image = &cmd;
        ASSERT_NE(image, nullptr) << c.scale;
        // The image names a plain OpenGL texture id, not a texture that Dear ImGui manages.
        EXPECT_EQ(image->TexRef._TexData, nullptr) << c.scale;
        EXPECT_EQ(image->TexRef._TexID, (ImTextureID)video.texture) << c.scale;
    }
    ImGui::EndFrame();
}

TEST_F(VideoOutGl, NothingIsDrawnBeforeTheFirstUploadOrAfterShutdown)
{
    StartImGui();
    NewImGuiFrame();
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    const int vertices = list->VtxBuffer.Size;
    // A draw that cannot show a picture returns a zero-sized rectangle at the box's origin and
    // adds no vertices.
    auto expectNothing = [&](cx::VideoOut &video, const char *when) {
        const cx::PresentRect r =
            video.draw(list, ImVec2(12, 34), ImVec2(100, 100), 4.0f / 3.0f, cx::PresentOptions(), 1.0f);
        EXPECT_FLOAT_EQ(r.x, 12.0f) << when;
        EXPECT_FLOAT_EQ(r.y, 34.0f) << when;
        EXPECT_FLOAT_EQ(r.w, 0.0f) << when;
        EXPECT_FLOAT_EQ(r.h, 0.0f) << when;
        EXPECT_EQ(list->VtxBuffer.Size, vertices) << when;
    };
    {
        cx::VideoOut video;
        expectNothing(video, "before init");
        ASSERT_TRUE(video.init());
        expectNothing(video, "before the first upload");
        video.upload(VideoGlFrame(2, 1, 1, {0x00112233u, 0x00445566u}));
        const cx::PresentRect tiny =
            video.draw(list, ImVec2(12, 34), ImVec2(0.5f, 100), 0.0f, cx::PresentOptions(), 1.0f);
        EXPECT_FLOAT_EQ(tiny.w, 0.0f) << "a box narrower than 1";
        const float inf = std::numeric_limits<float>::infinity();
        const cx::PresentRect endless =
            video.draw(list, ImVec2(12, 34), ImVec2(100, inf), 0.0f, cx::PresentOptions(), 1.0f);
        EXPECT_FLOAT_EQ(endless.h, 0.0f) << "an endless box";
        // Neither the tiny box nor the endless one added vertices, though a frame was uploaded.
        EXPECT_EQ(list->VtxBuffer.Size, vertices);
        const uint32_t name = video.texture;
        // Shutdown zeroes the name and deletes the GL texture.
        video.shutdown();
        EXPECT_EQ(video.texture, 0u);
        EXPECT_FALSE(calls().isTexture(name)) << "released";
        expectNothing(video, "after shutdown");
        // After shutdown an upload with a new serial is ignored: the count and the serial stay at
        // 1.
        video.upload(VideoGlFrame(2, 1, 2, {0x00112233u, 0x00445566u}));
        EXPECT_EQ(video.uploads, 1u) << "no upload after shutdown";
        EXPECT_EQ(video.lastSerial, 1u);
        // A second shutdown on a zero name raises no GL error.
        video.shutdown();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        // The destructor runs after shutdown here.
    }
    // Held in an optional so the object can be destroyed without calling shutdown, which shows the
    // destructor alone deletes the texture.
    std::optional<cx::VideoOut> destroyed;
    destroyed.emplace();
    ASSERT_TRUE(destroyed->init());
    const uint32_t name = destroyed->texture;
    destroyed.reset();
    EXPECT_FALSE(calls().isTexture(name)) << "the destructor releases the texture";
    ImGui::EndFrame();
}

TEST_F(VideoOutGl, InitAfterShutdownUploadsTheNextFrameInFull)
{
    cx::VideoOut video;
    ASSERT_TRUE(video.init());
    video.upload(VideoGlFrame(2, 1, 4, {0x00112233u, 0x00445566u}));
    // Shutdown and init forget the last serial and size, so serial 4 is uploaded again below. The
    // upload count carries on to 2 rather than restarting.
    video.shutdown();
    ASSERT_TRUE(video.init());
    video.upload(VideoGlFrame(2, 1, 4, {0x00778899u, 0x00AABBCCu}));
    EXPECT_EQ(video.uploads, 2u);
    // These queries need no bind because the upload leaves the frame texture bound.
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(TexBytes(GL_BGRA, 2, 1)[0], 0x99);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The whole path: a frame whose fourth bytes are 0, drawn with integer
// scaling through Dear ImGui's renderer over a red window, read back.
TEST_F(VideoOutGl, AFrameThroughTheInterfaceRendererIsOpaqueInsideItsRectangle)
{
    StartImGui();
    cx::VideoOut video;
    ASSERT_TRUE(video.init());
    const std::vector<uint32_t> colours = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFF00u,
                                           0x0000FFFFu, 0x00FF00FFu, 0x00FFFFFFu, 0x00204060u};
    // The frame is uploaded before the Dear ImGui frame opens; its fourth bytes are all 0.
    video.upload(VideoGlFrame(4, 2, 1, colours));
    NewImGuiFrame();
    cx::PresentOptions options;
    options.integer = true;
    // The frame's own 2:1 in a 80 x 40 box: 20 window pixels per frame pixel.
    const cx::PresentRect r =
        video.draw(ImGui::GetBackgroundDrawList(), ImVec2(10, 10), ImVec2(80, 40), 0.0f, options, 1.0f);
    ASSERT_FLOAT_EQ(r.x, 10.0f);
    ASSERT_FLOAT_EQ(r.y, 10.0f);
    ASSERT_FLOAT_EQ(r.w, 80.0f);
    ASSERT_FLOAT_EQ(r.h, 40.0f);
    // The window is cleared to red, so any pixel the image does not cover reads 255, 0, 0.
    const std::vector<uint8_t> screen = RenderImGuiFrame(1.0f, 0.0f, 0.0f);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    size_t inside = 0;
    for (int y = 0; y < gltest::kWindowSize; ++y)
        for (int x = 0; x < gltest::kWindowSize; ++x) {
            // Rows from the top, as the interface counts them.
            const uint8_t *p = screen.data() + ((size_t)(gltest::kWindowSize - 1 - y) * gltest::kWindowSize + x) * 4;
            // Opaque everywhere, inside the image too, though every fourth byte of the frame was
            // 0: the GL_ONE alpha swizzle supplies the alpha.
            ASSERT_EQ(p[3], 255) << "transparent at " << x << "," << y;
            if (x >= 10 && x < 90 && y >= 10 && y < 50) {
                // Each frame pixel covers 20 x 20 window pixels. For example x 55, y 35 gives row
                // 1, column 2, which is index 6, 0x00FFFFFF, white.
                const uint32_t c = colours[(size_t)((y - 10) / 20) * 4 + (size_t)((x - 10) / 20)];
                ASSERT_EQ(p[0], (c >> 16) & 0xFF) << "red at " << x << "," << y;
                ASSERT_EQ(p[1], (c >> 8) & 0xFF) << "green at " << x << "," << y;
                ASSERT_EQ(p[2], c & 0xFF) << "blue at " << x << "," << y;
                ++inside;
            } else {
                ASSERT_EQ(p[0], 255) << "outside at " << x << "," << y;
                ASSERT_EQ(p[1], 0) << "outside at " << x << "," << y;
                ASSERT_EQ(p[2], 0) << "outside at " << x << "," << y;
            }
        }
    // 80 x 40 = 3200 pixels fell inside the rectangle.
    EXPECT_EQ(inside, 80u * 40u);
}

TEST_F(VideoOutGl, SharedTexturesAreLinearClampedAndTopRowFirst)
{
    // 2 x 2 RGBA with four different alphas (255, 128, 0, 40) and no swizzle involved.
    const uint8_t rgba[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    // The shared creator leaves its new texture bound, which is why the queries below need no
    // bind.
    const uint32_t name = cx::VideoOut::createTextureRGBA(rgba, 2, 2);
    ASSERT_NE(name, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((uint32_t)bound, name);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    const std::vector<uint8_t> stored = TexBytes(GL_RGBA, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 16), std::vector<uint8_t>(rgba, rgba + 16))
        << "row 0, sampled at the top, is the first row given";

    // Name 0 is ignored without a GL error, and the real texture still exists after it.
    cx::VideoOut::destroyTexture(0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(calls().isTexture(name));
    cx::VideoOut::destroyTexture(name);
    EXPECT_FALSE(calls().isTexture(name));

    // A zero width, a negative height or null data each give 0, and none of them raises a GL
    // error.
    EXPECT_EQ(cx::VideoOut::createTextureRGBA(rgba, 0, 2), 0u);
    EXPECT_EQ(cx::VideoOut::createTextureRGBA(rgba, 2, -1), 0u);
    EXPECT_EQ(cx::VideoOut::createTextureRGBA(nullptr, 2, 2), 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
