// TV screens drawn in a headless 1920 x 1080 Dear ImGui frame over the fake
// host and a real shell: the screen fills the display (scale 1) unless a
// test gives another size, its context is made as the base layer makes it
// (pointer, click and wheel of the hovered window; the host's clock), and
// the kit's probes and the vertex reads of TvKitTest tell what it drew.
#pragma once

#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/tv_kit_fixture.h"

#include "tv/screen.h"
#include "tv/shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TvScreenTest : public TvKitTest
{
protected:
    void SetUp() override
    {
        TvKitTest::SetUp();
        host.glyphs = {{cx::tv::Intent::Confirm, "Ok"}, {cx::tv::Intent::Back, "Bk"}};
    }

    // One frame of the screen over (0, 0) .. size.
    void DrawScreen(cx::tv::Screen &screen, ImVec2 size = ImVec2(1920.0f, 1080.0f))
    {
        Frame([&](ImDrawList *list) {
            const ImGuiIO &io = ImGui::GetIO();
            cx::tv::DrawCtx ctx;
            ctx.drawList = list;
            ctx.metrics = cx::tv::metrics(size.y);
            ctx.origin = ImVec2(0.0f, 0.0f);
            ctx.size = size;
            ctx.hovered = ImGui::IsWindowHovered();
            ctx.mouse = io.MousePos;
            ctx.clicked = ctx.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
            ctx.rightClicked = ctx.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
            ctx.wheel = ctx.hovered ? io.MouseWheel : 0.0f;
            ctx.now = host.nowValue;
            screen.draw(ctx);
        });
    }
    // A frame with the wheel turned by delta (positive is up).
    void DrawWithWheel(cx::tv::Screen &screen, float delta)
    {
        ImGui::GetIO().AddMouseWheelEvent(0.0f, delta);
        DrawScreen(screen);
    }
    // A frame with the left button going down and one with it going up.
    void ClickInPlace(cx::tv::Screen &screen)
    {
        harness.mouseButton(0, true);
        DrawScreen(screen);
        harness.mouseButton(0, false);
        DrawScreen(screen);
    }
    // The hints as "glyph label" texts.
    static std::vector<std::string> HintTexts(const cx::tv::Screen &screen)
    {
        std::vector<std::string> out;
        for (const cx::tv::widgets::Hint &hint : screen.hints())
            out.push_back(hint.glyph + " " + hint.label);
        return out;
    }
    // The vertical centre of the text as drawn in the last frame; -1 when
    // it was not drawn.
    float CentreY(const std::string &text) const
    {
        const cx::tv::widgets::TextAt *t = Placed(text);
        return t ? t->pos.y + t->size * 0.5f : -1.0f;
    }
    // The vertices of the colour drawn in the last frame between y0 and y1.
    int VerticesInBand(ImU32 colour, float y0, float y1) const
    {
        int n = 0;
        for (int i = firstVertex; i < drawn->VtxBuffer.Size; ++i) {
            const ImDrawVert &v = drawn->VtxBuffer[i];
            n += v.col == colour && v.pos.y >= y0 && v.pos.y < y1;
        }
        return n;
    }
    int TextCount(const std::string &text) const
    {
        int n = 0;
        for (const std::string &t : texts)
            n += t == text;
        return n;
    }

    tvtest::FakeHost host;
    cx::tv::Shell shell{host};
};
