/*
 * Draws a texture as an ImGui image. When a renderer backend is set and both GL entry points are
 * loaded, callbacks around the image switch the texture to nearest filtering and then reset the
 * render state.
 */
#include "debug/nearest_image.h"

#include "video/gl_context.h"

namespace cx {

void setBitmapNearest(const ImDrawList *, const ImDrawCmd *cmd)
{
    // The texture id arrives as an integer in the command's user data.
    glBindTexture(GL_TEXTURE_2D, (GLuint)(uintptr_t)cmd->UserCallbackData);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void drawNearestImage(uint32_t texture, float width, float height)
{
    // The texture filters linearly; zoomed console pixels must stay sharp.
    const bool callbacks = ImGui::GetIO().BackendRendererUserData != nullptr && glBindTexture && glTexParameteri;
    ImDrawList *list = ImGui::GetWindowDrawList();
    if (callbacks)
        list->AddCallback(setBitmapNearest, (void *)(uintptr_t)texture);
    ImGui::Image((ImTextureID)(uintptr_t)texture, ImVec2(width, height), ImVec2(0, 0), ImVec2(1, 1));
    if (callbacks)
        list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

}  // namespace cx
