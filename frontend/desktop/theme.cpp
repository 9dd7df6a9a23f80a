/*
 * Keeps the process-wide theme state and hands drawing code the palette in force. The free
 * functions change the shared g_state, the applied custom record and its precomputed palette, then
 * call every listener in order with the new effective scheme. State's own methods only update that
 * record and report whether the effective scheme moved. pal() returns the custom palette while one
 * is active, else kDark or kLight for the effective scheme. The OS scheme comes from SDL unless a
 * query was installed, and handleEvent refreshes it on SDL's theme-change event. The luminance,
 * contrast and compositing helpers at the end do the colour arithmetic of the theme checks.
 */
#include "desktop/theme.h"

#include "desktop/theme_custom.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace cx {
namespace theme {

// The built-in dark palette: pal() serves it in dark mode, and in system mode whenever the OS does
// not report light. paletteFor starts a dark-based custom theme from it.
const Palette kDark = {
    rgba(11, 11, 14),        // background
    rgba(230, 230, 230),     // text
    rgba(217, 217, 217),     // textSecondary
    rgba(172, 172, 172),     // muted
    rgba(255, 204, 102),     // warning
    rgba(255, 128, 128),     // error
    rgba(115, 217, 128),     // success
    rgba(242, 209, 89),      // gold
    rgba(242, 209, 89),      // hardcoreBar
    rgba(24, 24, 28),        // hardcoreBarText
    rgba(120, 170, 255),     // accent
    rgba(38, 40, 48),        // card
    rgba(60, 64, 76),        // cardHover
    rgba(26, 28, 34),        // imageWell
    rgba(120, 120, 120),     // border
    rgba(60, 60, 70),        // placeholder
    rgba(51, 102, 191),      // accentFill
    0.35f,                   // coverSaturation
    0.42f,                   // coverValue
    0.40f,                   // biosValue
    rgba(255, 255, 255, 235), // coverTitle
    rgba(255, 255, 255, 150), // coverMore
    rgba(20, 20, 20, 200),   // badgeBg
    rgba(255, 255, 255),     // badgeText
    rgba(130, 76, 12, 225),  // tagBg
    rgba(15, 15, 20, 190),   // starBg
    rgba(245, 190, 40),      // starFill
    rgba(255, 220, 90),      // starFillHover
    rgba(60, 40, 0, 230),    // starEdge
    rgba(255, 255, 255, 170), // starEmpty
};

// The built-in light palette; every entry from coverSaturation to the end matches kDark.
const Palette kLight = {
    rgba(240, 242, 246),     // background
    rgba(28, 30, 36),        // text
    rgba(58, 62, 72),        // textSecondary
    rgba(86, 90, 100),       // muted
    rgba(138, 90, 0),        // warning
    rgba(179, 38, 30),       // error
    rgba(26, 110, 45),       // success
    rgba(122, 86, 0),        // gold
    rgba(232, 190, 60),      // hardcoreBar
    rgba(24, 24, 28),        // hardcoreBarText
    rgba(37, 99, 235),       // accent
    rgba(222, 226, 234),     // card
    rgba(206, 213, 226),     // cardHover
    rgba(222, 226, 234),     // imageWell
    rgba(128, 134, 148),     // border
    rgba(120, 128, 146),     // placeholder
    rgba(170, 200, 250),     // accentFill
    0.35f,                   // coverSaturation
    0.42f,                   // coverValue
    0.40f,                   // biosValue
    rgba(255, 255, 255, 235), // coverTitle
    rgba(255, 255, 255, 150), // coverMore
    rgba(20, 20, 20, 200),   // badgeBg
    rgba(255, 255, 255),     // badgeText
    rgba(130, 76, 12, 225),  // tagBg
    rgba(15, 15, 20, 190),   // starBg
    rgba(245, 190, 40),      // starFill
    rgba(255, 220, 90),      // starFillHover
    rgba(60, 40, 0, 230),    // starEdge
    rgba(255, 255, 255, 170), // starEmpty
};

// One set of overlay colours for every scheme: overlay() returns it whatever the mode or custom
// theme.
const OverlayColors kOverlay = {
    rgba(0, 0, 0, 225),      // noticeBg
    rgba(240, 240, 240),     // noticeText
    rgba(255, 210, 110),     // noticeWarning
    rgba(255, 120, 120),     // noticeError
    rgba(18, 18, 24, 225),   // popupBg
    rgba(235, 235, 235),     // popupText
    rgba(60, 60, 70, 120),   // popupPicture
    rgba(240, 200, 60),      // popupGold
    rgba(120, 170, 240),     // popupBlue
    rgba(240, 110, 110),     // popupRed
    rgba(0, 0, 0, 180),      // indicatorBg
    rgba(255, 230, 120),     // indicatorText
    rgba(60, 20, 20, 230),   // alertBg
    rgba(255, 150, 150),     // alertText
    rgba(0, 0, 0, 190),      // bannerBg
    rgba(220, 240, 255),     // bannerText
    rgba(0, 0, 0, 170),      // fpsBg
    rgba(255, 255, 0),       // fpsText
    rgba(16, 16, 20),        // sheetBg
    rgba(240, 240, 240),     // sheetText
    rgba(200, 200, 200),     // sheetMuted
    rgba(153, 217, 255),     // sheetLine
    rgba(255, 230, 115),     // sheetTitle
    rgba(110, 110, 128),     // sheetSeparator
    0.8f,                    // sheetAlpha
};

namespace {

const char kCustomPrefix[] = "custom:";
// sizeof counts the terminating NUL, so this is 7, the length of "custom:" without it.
constexpr size_t kCustomPrefixLength = sizeof kCustomPrefix - 1;

// The module's state; UI thread only. Defined after the palettes above,
// whose values the custom palette starts from.
State g_state;
bool g_customActive = false;
std::unique_ptr<Custom> g_custom;
Palette g_customPal = kDark;
std::vector<std::function<void(Scheme)>> g_listeners;
// Null means querySystem asks SDL.
SystemQuery g_query = nullptr;

// Callers update the module's state before calling this, so a listener that reads pal() or state()
// already sees the new values.
void notify(Scheme scheme)
{
    for (const auto &listener : g_listeners)
        listener(scheme);
}

SystemScheme querySystem()
{
    // An installed query replaces SDL entirely. Any SDL answer other than light or dark becomes
    // Unknown, which effective() treats as dark.
    if (g_query)
        return g_query();
    switch (SDL_GetSystemTheme()) {
    case SDL_SYSTEM_THEME_LIGHT:
        return SystemScheme::Light;
    case SDL_SYSTEM_THEME_DARK:
        return SystemScheme::Dark;
    default:
        return SystemScheme::Unknown;
    }
}

double linearChannel(uint8_t byte)
{
    const double v = byte / 255.0;
    // Undoes the sRGB encoding of one channel. Example: byte 10 gives 0.0392, under the 0.04045
    // knee, so 0.0392 / 12.92 ≈ 0.0030; byte 255 gives 1.0, and the power branch returns 1.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

Scheme State::effective() const
{
    switch (mode) {
    case CustomTheme:
        return customScheme;
    case Dark:
        return Scheme::Dark;
    case Light:
        return Scheme::Light;
    // System mode, and any value outside the enum, end here.
    default:
        return system == SystemScheme::Light ? Scheme::Light : Scheme::Dark;
    }
}

bool State::setMode(Mode m)
{
    // Refused without any change, because entering custom mode needs a scheme and only setCustom
    // supplies one.
    if (m == CustomTheme)
        return false;
    const Scheme before = effective();
    mode = m;
    customName.clear();
    return effective() != before;
}

bool State::setCustom(const std::string &name, Scheme scheme)
{
    const Scheme before = effective();
    mode = CustomTheme;
    customName = name;
    customScheme = scheme;
    // effective() would now return customScheme, so the new scheme is compared with the one before
    // directly.
    return before != scheme;
}

bool State::setSystem(SystemScheme s)
{
    // Only light versus not light matters, because in system mode Unknown and Dark both resolve to
    // dark; going from Unknown to Dark returns false.
    const bool wasLight = system == SystemScheme::Light;
    system = s;
    // The OS scheme is recorded even outside system mode, so a later switch to system mode
    // resolves with it.
    if (mode != System)
        return false;
    return wasLight != (s == SystemScheme::Light);
}

const char *modeKey(Mode mode)
{
    switch (mode) {
    case Dark:
        return "dark";
    case Light:
        return "light";
    case CustomTheme:
        return "custom";
    default:
        return "system";
    }
}

const char *modeLabel(Mode mode)
{
    switch (mode) {
    case Dark:
        return "Dark";
    case Light:
        return "Light";
    case CustomTheme:
        return "Custom";
    default:
        return "System (follow the OS)";
    }
}

Mode parseMode(const std::string &choice)
{
    if (choice == "dark")
        return Dark;
    if (choice == "light")
        return Light;
    // "custom:" alone names no theme.
    if (choice.size() > kCustomPrefixLength && choice.compare(0, kCustomPrefixLength, kCustomPrefix) == 0)
        return CustomTheme;
    // Anything else falls back to System, including the empty string, "Dark" with a capital letter
    // and "custom:" alone.
    return System;
}

std::string customNameOf(const std::string &choice)
{
    // A choice shorter than the prefix compares unequal, so "custom" without the colon gives an
    // empty name, and "custom:" alone gives an empty name too.
    if (choice.compare(0, kCustomPrefixLength, kCustomPrefix) != 0)
        return {};
    return choice.substr(kCustomPrefixLength);
}

std::string choiceKey()
{
    // Both must hold, because setMode drops g_customActive but keeps the record for setCustom to
    // reuse.
    if (g_customActive && g_custom)
        return kCustomPrefix + g_custom->name;
    return modeKey(g_state.mode);
}

Scheme resolve(Mode mode, SystemScheme system)
{
    // Example: System with an Unknown OS scheme gives Dark, and CustomTheme always gives Dark.
    if (mode == Light || (mode == System && system == SystemScheme::Light))
        return Scheme::Light;
    return Scheme::Dark;
}

const State &state()
{
    return g_state;
}

const Palette &palette(Scheme scheme)
{
    return scheme == Scheme::Light ? kLight : kDark;
}

const Palette &pal()
{
    // The custom palette is computed once in setCustom, so this stays a plain reference.
    if (g_customActive)
        return g_customPal;
    return palette(g_state.effective());
}

const OverlayColors &overlay()
{
    return kOverlay;
}

const Custom *activeCustom()
{
    return g_customActive ? g_custom.get() : nullptr;
}

bool setMode(Mode mode)
{
    // Read before the flag is cleared. Leaving a custom theme changes the colours even when the
    // effective scheme stays the same, so the listeners must still be told.
    const bool wasCustom = g_customActive;
    // The custom palette is dropped whatever the new mode.
    g_customActive = false;
    if (mode == CustomTheme) {
        // Custom mode is entered only through setCustom; here the listeners are told only when a
        // custom palette was just switched off.
        if (!wasCustom)
            return false;
        notify(g_state.effective());
        return true;
    }
    const bool changed = g_state.setMode(mode);
    // Example: leaving a dark custom theme for Dark keeps the effective scheme but still notifies,
    // since the palette goes back to kDark.
    if (!changed && !wasCustom)
        return false;
    notify(g_state.effective());
    return true;
}

void setCustom(const Custom &custom)
{
    // Assigning into the existing record keeps the address that activeCustom() hands out.
    if (g_custom)
        *g_custom = custom;
    else
        g_custom = std::make_unique<Custom>(custom);
    g_customPal = paletteFor(custom);
    g_customActive = true;
    // The scheme comes from the luminance of the window colour, not from the theme's base.
    const Scheme scheme = schemeOf(custom);
    g_state.setCustom(custom.name, scheme);
    // Listeners are told even when the scheme did not change, since the colours did.
    notify(scheme);
}

bool setSystem(SystemScheme system)
{
    // Outside system mode, or when the OS scheme stays on the same side of light, nobody is told.
    if (!g_state.setSystem(system))
        return false;
    notify(g_state.effective());
    return true;
}

bool refreshSystem()
{
    return setSystem(querySystem());
}

bool handleEvent(const SDL_Event &event)
{
    if (event.type != SDL_EVENT_SYSTEM_THEME_CHANGED)
        return false;
    // Whether the scheme moved is dropped; the event counts as handled either way.
    refreshSystem();
    return true;
}

void setSystemQuery(SystemQuery query)
{
    g_query = query;
}

void addListener(std::function<void(Scheme)> listener)
{
    g_listeners.push_back(std::move(listener));
}

double relativeLuminance(Color c)
{
    // The weights add up to 1, so white gives 1 and black gives 0.
    return 0.2126 * linearChannel(redOf(c)) + 0.7152 * linearChannel(greenOf(c)) +
           0.0722 * linearChannel(blueOf(c));
}

double contrastRatio(Color a, Color b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Example: white on black is (1 + 0.05) / (0 + 0.05) = 21, and a colour against itself gives
    // 1. The 0.05 keeps the ratio finite when one side is black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color over(Color fg, Color bg)
{
    const double a = alphaOf(fg) / 255.0;
    // Each channel is rounded to the nearest whole number. Example: alpha 102 gives a = 0.4, so
    // red 255 over red 0 becomes 102.
    const auto mix = [a](uint8_t f, uint8_t b) { return (uint32_t)std::lround(f * a + b * (1.0 - a)); };
    // rgba's default alpha makes the result opaque whatever the alpha of bg.
    return rgba(mix(redOf(fg), redOf(bg)), mix(greenOf(fg), greenOf(bg)), mix(blueOf(fg), blueOf(bg)));
}

}  // namespace theme
}  // namespace cx
