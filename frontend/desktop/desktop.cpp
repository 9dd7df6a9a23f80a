#include "desktop/desktop.h"

#include "shell/app.h"

namespace cx {

namespace platform {

bool nativeMenuActive()
{
    return false;
}

void noteRecent(const std::string &) {}

}  // namespace platform

namespace windows_portable_updates {

void stop() {}

std::string poll()
{
    return {};
}

}  // namespace windows_portable_updates

void drawUi(App &, bool &) {}

// The application's platform layer: native menus, tray and title bar.
void App::desktopInit() {}

void App::desktopFrame() {}

void App::desktopShutdown() {}

void App::runNativeCommand(platform::Cmd, int32_t) {}

}  // namespace cx
