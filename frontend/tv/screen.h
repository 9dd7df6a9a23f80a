// A TV screen: one page of TV mode (Home, Library, Details ...) that takes
// navigation intents and typed characters, draws itself into the draw list
// it is given and names its button hints. Screens are always owned through a
// unique pointer by the shell, which never destroys one while it may still
// run: a screen that leaves view is retired and destroyed at the next frame.
#pragma once

#include "tv/intent.h"
#include "tv/style.h"
#include "tv/widgets.h"

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace tv {

// The four sections of the base layer, each a stack of screens.
enum class Section : int32_t { Home = 0, Library = 1, Achievements = 2, Settings = 3 };

// What the shell draws: the full-screen base layer or the in-game menu.
enum class Layer : int32_t { Base = 0, Menu = 1 };

// What a screen's draw receives, built anew each frame by the layer's drawer.
struct DrawCtx {
    ImDrawList *drawList = nullptr; // the hosting window's list
    Metrics metrics{};
    ImVec2 origin;                  // top-left corner of the screen's area
    ImVec2 size;
    bool hovered = false;           // the hosting window is hovered
    ImVec2 mouse;
    bool clicked = false;           // left click this frame over the window
    bool rightClicked = false;
    float wheel = 0.0f;             // this frame's wheel delta over the window, else 0
    double now = 0.0;               // Host::now
};

class Screen
{
public:
    virtual ~Screen() = default;
    // The screen kind: "home", "library", "letters", "details",
    // "achievements", "overlays" or "settings".
    virtual const char *id() const = 0;
    virtual void intent(Intent intent) = 0;
    // True when the character was taken.
    virtual bool typed(char) { return false; }
    virtual std::string focusLabel() { return {}; }
    // The key of the focused group.
    virtual std::string focusGroup() { return {}; }
    // True when the screen handled Back itself.
    virtual bool back() { return false; }
    virtual void draw(const DrawCtx &ctx) = 0;
    virtual std::vector<widgets::Hint> hints() const = 0;
    // A picker over the screen beneath it, which the base layer draws too.
    virtual bool modal() const { return false; }
    // In the in-game menu it takes the panel's whole width.
    virtual bool wide() const { return false; }

    // Placed inside the in-game menu (set by the shell).
    bool inMenu = false;
};

}  // namespace tv
}  // namespace cx
