#include "tv/tv.h"

#include "shell/app.h"

namespace cx {
namespace tv {

TvSetting defaultSetting(const std::string &text)
{
    if (text == "off")
        return TvSetting::Off;
    if (text == "manual")
        return TvSetting::Manual;
    return TvSetting::Auto;
}

bool settingFromKey(const std::string &text, TvSetting &setting)
{
    if (text == "off")
        setting = TvSetting::Off;
    else if (text == "manual")
        setting = TvSetting::Manual;
    else if (text == "auto")
        setting = TvSetting::Auto;
    else
        return false;
    return true;
}

std::string settingKey(TvSetting setting)
{
    switch (setting) {
    case TvSetting::Off:
        return "off";
    case TvSetting::Manual:
        return "manual";
    default:
        return "auto";
    }
}

bool AppHost::netplayActive() const
{
    return app.netplay.role.load() != 0;
}

void AppHost::noteInput(const SDL_Event &) {}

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

void TvMode::configure(const TvConfig &config, bool)
{
    setting = config.setting;
}

void TvMode::onFullscreen(bool) {}

void TvMode::onMouseMove(float, float) {}

void TvMode::onNonNavKey() {}

void TvMode::onPadPress(bool) {}

bool TvMode::setOn(bool)
{
    return false;
}

bool TvMode::toggle()
{
    return false;
}

}  // namespace tv

void tvMoreSettingsOpen(App &) {}

}  // namespace cx
