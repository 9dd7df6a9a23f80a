#include "desktop/theme.h"

namespace cx {
namespace theme {

namespace {

const char kCustomPrefix[] = "custom:";
constexpr size_t kCustomPrefixLength = sizeof kCustomPrefix - 1;

// The choice in force; UI thread only.
Mode g_mode = System;
std::string g_customName;

}  // namespace

bool Store::load(const std::string &, Custom &) const
{
    return false;
}

Mode parseMode(const std::string &choice)
{
    if (choice == "dark")
        return Dark;
    if (choice == "light")
        return Light;
    if (choice.compare(0, kCustomPrefixLength, kCustomPrefix) == 0)
        return CustomTheme;
    return System;
}

std::string customNameOf(const std::string &choice)
{
    if (choice.compare(0, kCustomPrefixLength, kCustomPrefix) != 0)
        return {};
    return choice.substr(kCustomPrefixLength);
}

void setMode(Mode mode)
{
    g_mode = mode == CustomTheme ? System : mode;
    g_customName.clear();
}

void setCustom(const Custom &custom)
{
    g_mode = CustomTheme;
    g_customName = custom.name;
}

std::string choiceKey()
{
    switch (g_mode) {
    case Dark:
        return "dark";
    case Light:
        return "light";
    case CustomTheme:
        return kCustomPrefix + g_customName;
    default:
        return "system";
    }
}

void addListener(std::function<void(Scheme)>) {}

void refreshSystem() {}

void applyStyle(ImGuiStyle &, float) {}

void handleEvent(const SDL_Event &) {}

}  // namespace theme
}  // namespace cx
