#include "tv/tv.h"

#include "shell/app.h"

#include <algorithm>
#include <vector>

namespace cx {
namespace tv {

std::string firstUseHint(const std::string &first, const std::string &second, bool mac)
{
    std::vector<std::string> ways;
    if (!first.empty())
        ways.push_back(first);
    if (!second.empty())
        ways.push_back(second);
    if (ways.size() < 2)
        ways.push_back(mac ? "Cmd+Shift+T" : "Ctrl+Shift+T");
    std::string text = "Press ";
    for (size_t i = 0; i < ways.size(); i++) {
        if (i)
            text += " or ";
        text += ways[i];
    }
    return text + " for TV mode";
}

float bodyFontScale(float base, float height)
{
    if (!(base > 0.0f))
        return 1.0f;
    const float target = height > 0.0f ? height / 1080.0f * 30.0f : 30.0f;
    return std::max(1.0f, target / base);
}

bool AppHost::netplayActive() const
{
    return app.netplay.role.load() != 0;
}

void AppHost::noteInput(const SDL_Event &event)
{
    // How far an axis must move before it counts as the pad being used: a
    // resting stick's drift must not make it the pad whose buttons are shown.
    constexpr int32_t kUseTravel = 16000;
    switch (event.type) {
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        app.input.lastPadId = event.gbutton.which;
        lastInputPad = true;
        break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
        if (event.gaxis.value > kUseTravel || event.gaxis.value < -kUseTravel) {
            app.input.lastPadId = event.gaxis.which;
            lastInputPad = true;
        }
        break;
    case SDL_EVENT_KEY_DOWN:
        lastInputPad = false;
        break;
    default:
        break;
    }
}

bool Shell::ownsInput() const
{
    return false;
}

bool Shell::handleEvent(const SDL_Event &, uint64_t)
{
    return false;
}

bool Shell::backAtRoot() const
{
    return true;
}

void Shell::openLibrary() {}

void Shell::openSettings() {}

void Shell::closeMenu()
{
    menuOpen = false;
}

// The in-game menu is not in this build: it never opens.
void Shell::toggleMenu()
{
    if (menuOpen)
        closeMenu();
}

void Shell::noteCapture(bool) {}

void Shell::frame(uint64_t) {}

bool Shell::openMenu()
{
    return false;
}

// TV mode's screens are not in this build: its base layer never shows, so
// the desktop draws its own home, and there is nothing to draw.
bool Shell::baseActive() const
{
    return false;
}

// Without TV mode's screens it never shows its library.
bool Shell::showingLibrary() const
{
    return false;
}

void Shell::draw(int, const ImVec2 &, const ImVec2 &) {}

}  // namespace tv

}  // namespace cx
