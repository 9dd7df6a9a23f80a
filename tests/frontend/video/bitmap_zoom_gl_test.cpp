// The bitmap viewer's picture on a real OpenGL context: a two-colour checker
// zoomed 8 times through Dear ImGui's OpenGL 3 renderer shows 8 x 8 blocks
// of exactly the two colours, with no blended pixel at their edges, although
// the texture itself filters linearly.
#include "debug/bitmap_ui.h"
#include "debug/bitmap_view.h"
#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/frontend/video/gl_window_fixture.h"
#include "video/video.h"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

uint32_t g_bzTexture = 0;

uint32_t BzCreateTexture(const void *rgba, int width, int height)
{
    g_bzTexture = cx::VideoOut::createTextureRGBA(rgba, width, height);
    return g_bzTexture;
}

// The top left corner of the first quad drawn with the texture, or (-1, -1).
ImVec2 BzImageCorner(uint32_t texture)
{
    ImVec2 corner(-1, -1);
    const ImDrawData *data = ImGui::GetDrawData();
    for (const ImDrawList *list : data->CmdLists)
        for (const ImDrawCmd &cmd : list->CmdBuffer) {
            if (cmd.UserCallback || cmd.GetTexID() != (ImTextureID)texture || cmd.ElemCount == 0)
                continue;
            corner = ImVec2(1e9f, 1e9f);
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImVec2 p = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset].pos;
                corner.x = std::min(corner.x, p.x);
                corner.y = std::min(corner.y, p.y);
            }
            return corner;
        }
    return corner;
}

class BitmapZoomGl : public gltest::GlWindowTest
{
protected:
    void TearDown() override
    {
        cx::releaseBitmap();
        cx::debug_textures_test::replace({});
        gltest::GlWindowTest::TearDown();
    }
};

TEST_F(BitmapZoomGl, ZoomedPixelsStaySharp)
{
    StartImGui();
    fakedebug::reset();
    std::vector<uint8_t> &memory = fakedebug::state().memory;
    // Palette entries 0 and 1 in RGB16: red and blue.
    memory[0x100000] = 0xF8;
    memory[0x100001] = 0x00;
    memory[0x100002] = 0x07;
    memory[0x100003] = 0xC0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            memory[0x2000 + y * 4 + x] = (uint8_t)((x + y) % 2);
    cx::DebugSession session;
    session.setIface(&fakedebug::state().table);
    session.setContentLoaded(true);
    cx::releaseBitmap();
    cx::BitmapViewModel &vm = cx::bitmap_test::model();
    vm.start = 0x2000;
    vm.end = 0x2010;
    vm.width = 4;
    vm.height = 0;
    vm.depth = 3;
    vm.clut = 0x100000;
    vm.mode = cx::kOpColorRgb16;
    vm.changed();
    cx::bitmap_test::zoom() = 8;
    cx::BitmapUiContext context;
    cx::debug_textures_test::replace({BzCreateTexture, cx::VideoOut::destroyTexture});
    g_bzTexture = 0;

    ImVec2 window(0, 0);
    ImGuiID child = 0;
    auto frame = [&] {
        NewImGuiFrame();
        ImGui::SetNextWindowPos(window);
        ImGui::SetNextWindowSize(ImVec2(700, 1400));
        ImGui::Begin("Memory", nullptr, ImGuiWindowFlags_NoTitleBar);
        cx::drawBitmap(session, context);
        child = ImGui::GetID("##bitmapimage");
        ImGui::End();
        return RenderImGuiFrame(0.0f, 0.0f, 0.0f);
    };
    frame();
    frame();
    ASSERT_NE(g_bzTexture, 0u);
    ASSERT_TRUE(vm.ok) << vm.error;
    // The picture lies below the display: find where its region starts.
    char name[128];
    snprintf(name, sizeof name, "Memory/##bitmapimage_%08X", child);
    const ImGuiWindow *region = ImGui::FindWindowByName(name);
    ASSERT_NE(region, nullptr) << name;
    const ImVec2 corner = region->DC.CursorStartPos;
    // Move the window so that the picture's corner lands at (10, 10).
    window = ImVec2(10.0f - corner.x, 10.0f - corner.y);
    const std::vector<uint8_t> screen = frame();
    const ImVec2 moved = BzImageCorner(g_bzTexture);
    ASSERT_FLOAT_EQ(moved.x, 10.0f);
    ASSERT_FLOAT_EQ(moved.y, 10.0f);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    for (int y = 10; y < 42; ++y)
        for (int x = 10; x < 42; ++x) {
            const uint8_t *p = screen.data() + ((size_t)(gltest::kWindowSize - 1 - y) * gltest::kWindowSize + x) * 4;
            const bool blue = ((x - 10) / 8 + (y - 10) / 8) % 2 == 1;
            ASSERT_EQ(p[0], blue ? 0 : 0xF8) << "red at " << x << "," << y;
            ASSERT_EQ(p[1], 0) << "green at " << x << "," << y;
            ASSERT_EQ(p[2], blue ? 0xF8 : 0) << "blue at " << x << "," << y;
        }
    cx::releaseBitmap();
    fakedebug::reset();
}

}  // namespace
