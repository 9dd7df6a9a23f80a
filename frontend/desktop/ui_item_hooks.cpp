// Built into the Dear ImGui library itself (see frontend/CMakeLists.txt): the
// hooks must be defined wherever Dear ImGui is linked.
#include "ui_item_hooks.h"

namespace cx {
namespace ui {

void setItemSink(ImGuiContext *ctx, ItemSink *sink)
{
    if (!ctx)
        return;
    ctx->TestEngine = sink;
    ctx->TestEngineHookItems = sink != nullptr;
}

}  // namespace ui
}  // namespace cx

void ImGuiTestEngineHook_ItemAdd(ImGuiContext *ctx, ImGuiID id, const ImRect &bb, const ImGuiLastItemData *item)
{
    if (ctx && ctx->TestEngine)
        static_cast<cx::ui::ItemSink *>(ctx->TestEngine)->itemAdd(id, bb, item ? item->ItemFlags : 0);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext *ctx, ImGuiID id, const char *label, ImGuiItemStatusFlags flags)
{
    if (ctx && ctx->TestEngine)
        static_cast<cx::ui::ItemSink *>(ctx->TestEngine)->itemInfo(id, label, flags);
}

void ImGuiTestEngineHook_Log(ImGuiContext *, const char *, ...) {}

const char *ImGuiTestEngine_FindItemDebugLabel(ImGuiContext *, ImGuiID)
{
    return nullptr;
}
