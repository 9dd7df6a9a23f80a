// The TV host's settings catalogue: the application's settings and the
// core's options as TV rows, and a choice applied at once. Not in this build
// yet: there are no rows, a choice changes nothing and no custom theme name
// is read.
#include "tv/app_host.h"

namespace cx {
namespace tv {

std::vector<SettingRow> AppHost::settingRows()
{
    return {};
}

void AppHost::setSetting(const std::string &, int) {}

const std::vector<std::string> &AppHost::themeNames()
{
    return themeCache;
}

}  // namespace tv
}  // namespace cx
