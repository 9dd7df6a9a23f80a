// Colour themes: the user's choice (follow the system, dark, light or a
// custom theme), the colour scheme the operating system reports, the
// palettes that drawing code reads every frame, the listeners told when the
// effective scheme changes, and the contrast arithmetic of the theme checks.
// The choice text is what the settings keep ("system", "dark", "light" or
// "custom:" and a theme name). Custom theme records, files and the theme
// store are in theme_custom.h; the Dear ImGui style in theme_style.h.
// Everything here runs on the UI thread; there is no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ImGuiStyle;
union SDL_Event;

namespace cx {
namespace theme {

enum Mode : int32_t { System = 0, Dark = 1, Light = 2, CustomTheme = 3 };

// The scheme a mode resolves to.
enum class Scheme : int32_t { Dark = 0, Light = 1 };

// What the operating system reports; numbered like SDL's system themes.
enum class SystemScheme : int32_t { Unknown = 0, Light = 1, Dark = 2 };

// A colour packed like Dear ImGui's ImU32: red in bits 0-7, green 8-15, blue
// 16-23, alpha 24-31.
using Color = uint32_t;

constexpr Color rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | (a & 0xFF) << 24;
}
constexpr uint8_t redOf(Color c) { return (uint8_t)(c & 0xFF); }
constexpr uint8_t greenOf(Color c) { return (uint8_t)(c >> 8 & 0xFF); }
constexpr uint8_t blueOf(Color c) { return (uint8_t)(c >> 16 & 0xFF); }
constexpr uint8_t alphaOf(Color c) { return (uint8_t)(c >> 24); }

// The colours of the program's own drawing (library, TV mode, tools).
struct Palette {
    Color background;      // home-screen, TV-mode and library background
    Color text;            // main text on those surfaces
    Color textSecondary;   // subtitles and detail lines
    Color muted;           // hints and inactive text
    Color warning;
    Color error;
    Color success;
    Color gold;            // hardcore and completed marks
    Color hardcoreBar;     // fill of the achievement bars of the games list
    Color hardcoreBarText; // the count text on those bars
    Color accent;          // selection borders, highlights
    Color card;            // game card fill
    Color cardHover;       // hovered or focused card
    Color imageWell;       // behind a picture that is not loaded
    Color border;          // thin frames around previews and pictures
    Color placeholder;     // where an achievement badge is missing
    Color accentFill;      // a held key of the on-screen keypad
    float coverSaturation; // HSV saturation of generated covers
    float coverValue;      // HSV value of generated covers
    float biosValue;       // HSV value of BIOS tiles in the library
    Color coverTitle;
    Color coverMore;       // the "..." mark on a generated cover
    Color badgeBg;         // media badge box ("Cart", "CD")
    Color badgeText;       // badge text and identification-tag text
    Color tagBg;           // identification tag box ("?", "??")
    Color starBg;          // disc behind the favourite star
    Color starFill;
    Color starFillHover;
    Color starEdge;
    Color starEmpty;
};

// What is drawn over the game picture; it does not follow the theme.
struct OverlayColors {
    Color noticeBg;
    Color noticeText;
    Color noticeWarning;
    Color noticeError;
    Color popupBg;
    Color popupText;
    Color popupPicture;
    Color popupGold;
    Color popupBlue;
    Color popupRed;
    Color indicatorBg;
    Color indicatorText;
    Color alertBg;
    Color alertText;
    Color bannerBg;
    Color bannerText;
    Color fpsBg;
    Color fpsText;
    Color sheetBg;
    Color sheetText;
    Color sheetMuted;
    Color sheetLine;
    Color sheetTitle;
    Color sheetSeparator;
    float sheetAlpha;
};

extern const Palette kDark;
extern const Palette kLight;
extern const OverlayColors kOverlay;

// A theme state. The member transitions change only this record and tell
// nobody; the module's own state goes through the free functions below.
struct State {
    Mode mode = System;
    SystemScheme system = SystemScheme::Unknown;
    Scheme customScheme = Scheme::Dark; // meaningful in custom mode
    std::string customName;             // emptied by a non-custom mode

    // Custom mode: customScheme; system mode: light only when the OS says
    // light (an unknown OS scheme counts as dark).
    Scheme effective() const;
    // True when the effective scheme changed; custom mode is refused.
    bool setMode(Mode m);
    // True when the effective scheme before differs from the given one.
    bool setCustom(const std::string &name, Scheme scheme);
    // Always records the OS scheme; true only in system mode when it crossed
    // between light and not light.
    bool setSystem(SystemScheme s);
};

struct Custom;

const char *modeKey(Mode mode);
const char *modeLabel(Mode mode);
// 1 "dark", 2 "light", 3 "custom:" and at least one more character, else 0
// (system). Byte-exact.
Mode parseMode(const std::string &choice);
// The name after "custom:"; empty for other choices.
std::string customNameOf(const std::string &choice);
// The settings value of the current choice.
std::string choiceKey();
// Mode 3 resolves to dark here: holders of a State use its customScheme.
Scheme resolve(Mode mode, SystemScheme system);

const State &state();
const Palette &palette(Scheme scheme);
// The palette in force. Called many times a frame: a reference, no work.
const Palette &pal();
const OverlayColors &overlay();
// The applied custom theme while one is active, else null.
const Custom *activeCustom();

// The changes: true when the listeners were told. Listeners run at once, in
// the order they were added, with the new effective scheme.
bool setMode(Mode mode);
void setCustom(const Custom &custom);
bool setSystem(SystemScheme system);
bool refreshSystem();
// True for SDL's system-theme event (whether or not the scheme moved).
bool handleEvent(const SDL_Event &event);
using SystemQuery = SystemScheme (*)();
// Replaces the operating-system query (tests); null restores SDL's.
void setSystemQuery(SystemQuery query);
// Listeners are never removed.
void addListener(std::function<void(Scheme)> listener);

// sRGB relative luminance, 0 to 1; the alpha is ignored.
double relativeLuminance(Color c);
// 1 to 21, symmetric.
double contrastRatio(Color a, Color b);
// fg composited over bg; the result is opaque.
Color over(Color fg, Color bg);

// Applies the theme in force to a Dear ImGui style (theme_style.cpp).
void applyStyle(ImGuiStyle &style, float scale);

}  // namespace theme
}  // namespace cx
