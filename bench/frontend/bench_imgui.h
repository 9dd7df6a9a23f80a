// A Dear ImGui context for benchmarks that draw windows without a renderer:
// no settings or log files, one 60 Hz frame step, and font textures that are
// requested and never made.
#pragma once

#include <imgui.h>

inline ImGuiContext *benchImGuiContext(float width, float height)
{
    ImGuiContext *context = ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.Fonts->AddFontDefault();
    return context;
}
