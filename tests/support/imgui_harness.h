// A Dear ImGui context without a renderer for interface tests: a 1280 x 720
// display whose font textures stay pending, frames driven by the test,
// mouse, wheel and key events injected through ImGuiIO, and a record of
// every item the frame submitted (its label, status and item flags) taken
// through Dear ImGui's item-information hooks. Code that draws straight into
// a draw list draws into a window covering the display (frameInWindow), and
// the vertices it added are read back by colour. One harness at a time; it
// makes its context current and destroys it at the end.
#pragma once

#include "desktop/ui_item_hooks.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <map>
#include <string>
#include <vector>

class ImGuiHarness : public cx::ui::ItemSink
{
public:
    struct Item {
        ImGuiID id = 0;
        std::string label;
        ImGuiItemStatusFlags status = 0;
        ImGuiItemFlags flags = 0; // from the item's addition (disabled, ...)
        ImRect rect;

        bool disabled() const { return (flags & ImGuiItemFlags_Disabled) != 0; }
        bool checked() const { return (status & ImGuiItemStatusFlags_Checked) != 0; }
    };

    explicit ImGuiHarness(float width = 1280.0f, float height = 720.0f)
    {
        previous = ImGui::GetCurrentContext();
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO &io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        // Font textures are requested and never made: no renderer runs.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.Fonts->AddFontDefault();
        cx::ui::setItemSink(context, this);
    }
    ~ImGuiHarness() override
    {
        if (inFrame)
            endFrame();
        cx::ui::setItemSink(context, nullptr);
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(previous);
    }
    ImGuiHarness(const ImGuiHarness &) = delete;
    ImGuiHarness &operator=(const ImGuiHarness &) = delete;

    // Starts a frame; the items of the frame before are forgotten.
    void beginFrame()
    {
        items.clear();
        added.clear();
        ImGui::NewFrame();
        inFrame = true;
    }
    void endFrame()
    {
        ImGui::Render();
        inFrame = false;
    }
    // A whole frame around the drawing function.
    template <class Draw>
    void frame(Draw &&draw)
    {
        beginFrame();
        draw();
        endFrame();
    }

    // A frame whose drawing goes into a window covering the whole display,
    // without title, padding or background; draw gets the window's draw list.
    template <class Draw>
    void frameInWindow(Draw &&draw)
    {
        frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
            ImGui::Begin("##harness_canvas", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
            draw(ImGui::GetWindowDrawList());
            ImGui::End();
            ImGui::PopStyleVar(2);
        });
    }
    // The vertices of exactly this colour that a draw list holds from index
    // `from` on: how many, and the rectangle around them (zero when none).
    static int vertexCount(const ImDrawList &list, int from, ImU32 colour)
    {
        int n = 0;
        for (int i = from; i < list.VtxBuffer.Size; ++i)
            n += list.VtxBuffer[i].col == colour;
        return n;
    }
    static ImRect vertexBounds(const ImDrawList &list, int from, ImU32 colour)
    {
        ImRect box(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        for (int i = from; i < list.VtxBuffer.Size; ++i)
            if (list.VtxBuffer[i].col == colour)
                box.Add(list.VtxBuffer[i].pos);
        return box.Min.x <= box.Max.x ? box : ImRect();
    }

    void mouseMove(float x, float y) { ImGui::GetIO().AddMousePosEvent(x, y); }
    void mouseButton(int button, bool down) { ImGui::GetIO().AddMouseButtonEvent(button, down); }
    // The vertical wheel turned by dy notches (positive is up, away from the
    // user), seen by the next frame.
    void mouseWheel(float dy) { ImGui::GetIO().AddMouseWheelEvent(0.0f, dy); }
    // A left click at the point as a user makes it: the pointer moves there
    // in one frame, the button is down in the next and up in the one after.
    // Each frame is drawn by calling drawFrame.
    template <class DrawFrame>
    void clickAt(ImVec2 point, DrawFrame &&drawFrame)
    {
        mouseMove(point.x, point.y);
        drawFrame();
        mouseButton(0, true);
        drawFrame();
        mouseButton(0, false);
        drawFrame();
    }
    void key(ImGuiKey key, bool down) { ImGui::GetIO().AddKeyEvent(key, down); }

    // The first item of the frame with this label (Dear ImGui's label text,
    // with any "##" suffix), or null.
    const Item *find(const std::string &label) const
    {
        for (const Item &item : items)
            if (item.label == label)
                return &item;
        return nullptr;
    }
    int count(const std::string &label) const
    {
        int n = 0;
        for (const Item &item : items)
            n += item.label == label;
        return n;
    }
    // The rectangle of an item the frame added, found by its id: also items
    // that report no label (combos, for one).
    bool rectOf(ImGuiID id, ImRect &out, ImGuiItemFlags *flags = nullptr) const
    {
        const auto it = added.find(id);
        if (it == added.end())
            return false;
        out = it->second.first;
        if (flags)
            *flags = it->second.second;
        return true;
    }
    // A window of that name was drawn in the current or last frame.
    static bool windowShown(const char *name)
    {
        ImGuiWindow *window = ImGui::FindWindowByName(name);
        return window && (window->Active || window->WasActive);
    }

    std::vector<Item> items;

private:
    void itemAdd(ImGuiID id, const ImRect &bb, ImGuiItemFlags itemFlags) override
    {
        added[id] = {bb, itemFlags};
    }
    void itemInfo(ImGuiID id, const char *label, ImGuiItemStatusFlags statusFlags) override
    {
        Item item;
        item.id = id;
        item.label = label ? label : "";
        item.status = statusFlags;
        const auto it = added.find(id);
        if (it != added.end()) {
            item.rect = it->second.first;
            item.flags = it->second.second;
        }
        items.push_back(item);
    }

    ImGuiContext *context = nullptr;
    ImGuiContext *previous = nullptr;
    bool inFrame = false;
    std::map<ImGuiID, std::pair<ImRect, ImGuiItemFlags>> added;
};
