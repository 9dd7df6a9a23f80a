// The TV drawing kit's tests draw into the window of a 1920 x 1080 harness
// frame (scale 1) and read back what was drawn: every text through the
// kit's probes, shapes through the vertices the draw list received, told
// apart by their palette colours. The dark theme is in force during a test
// (its colours are all distinct) and system mode is put back afterwards.
#pragma once

#include "desktop/theme.h"
#include "tests/support/imgui_harness.h"
#include "tv/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TvKitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cx::theme::setMode(cx::theme::Dark);
        cx::tv::widgets::setTextProbe(&texts);
        cx::tv::widgets::setTextPosProbe(&placed);
    }
    void TearDown() override
    {
        cx::tv::widgets::setTextProbe(nullptr);
        cx::tv::widgets::setTextPosProbe(nullptr);
        cx::theme::setMode(cx::theme::System);
    }

    // One frame: draw gets the window's draw list; the probes and the vertex
    // marks then hold what this frame drew.
    template <class Draw>
    void Frame(Draw &&draw)
    {
        texts.clear();
        placed.clear();
        harness.frameInWindow([&](ImDrawList *list) {
            drawn = list;
            firstVertex = list->VtxBuffer.Size;
            draw(list);
        });
    }
    // The number of vertices of the colour drawn in the last frame.
    int Vertices(ImU32 colour) const { return ImGuiHarness::vertexCount(*drawn, firstVertex, colour); }
    ImRect Bounds(ImU32 colour) const { return ImGuiHarness::vertexBounds(*drawn, firstVertex, colour); }
    int AllVertices() const { return drawn->VtxBuffer.Size - firstVertex; }
    // The draw commands of the last frame that show the texture.
    int CommandsWithTexture(ImTextureID id) const
    {
        int n = 0;
        for (const ImDrawCmd &cmd : drawn->CmdBuffer)
            n += cmd.ElemCount > 0 && cmd.TexRef._TexData == nullptr && cmd.TexRef._TexID == id;
        return n;
    }
    // The probe entry of the last frame with this text, or null.
    const cx::tv::widgets::TextAt *Placed(const std::string &text) const
    {
        for (const cx::tv::widgets::TextAt &t : placed)
            if (t.text == text)
                return &t;
        return nullptr;
    }

    ImGuiHarness harness{1920.0f, 1080.0f};
    std::vector<std::string> texts;
    std::vector<cx::tv::widgets::TextAt> placed;
    ImDrawList *drawn = nullptr;
    int firstVertex = 0;
    const cx::tv::Metrics m = cx::tv::metrics(1080.0f);
};
