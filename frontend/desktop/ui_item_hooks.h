// Dear ImGui's item-information hooks, compiled into the program so that
// tests can see what a frame submitted: the label, status and item flags of
// every widget. Nothing is recorded unless a sink is installed in the
// context's TestEngine slot and the context's TestEngineHookItems is on,
// which only tests do; the program pays one flag test per item.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace cx {
namespace ui {

class ItemSink
{
public:
    virtual ~ItemSink() = default;
    // An item was added: its id, rectangle and item flags (disabled, ...).
    virtual void itemAdd(ImGuiID id, const ImRect &bb, ImGuiItemFlags itemFlags) = 0;
    // A widget reported its label and status (checkable, checked, ...).
    virtual void itemInfo(ImGuiID id, const char *label, ImGuiItemStatusFlags statusFlags) = 0;
};

// Installs the sink in the context (null removes it) and switches the item
// hooks on or off with it.
void setItemSink(ImGuiContext *ctx, ItemSink *sink);

}  // namespace ui
}  // namespace cx
