// Custom colour themes: the record (eleven colours, a rounding and a spacing
// under a name, based on the dark or the light scheme), the palette derived
// from it, its text file, the store of theme files in the data folder's
// "themes" folder, and the contrast checks the theme editor shows.
// Operations that can fail return false with one sentence for the user in
// their error text and write their output only on success. UI thread only.
#pragma once

#include "desktop/theme.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cx {
namespace theme {

// The eleven colours of a custom theme, in file and editor order.
enum class Key : int32_t { Background, Window, Frame, Text, Muted, Accent, Warning, Error, Success, Gold, Card };
constexpr int kKeyCount = 11;

struct KeyInfo {
    const char *word;  // in theme files, after "color."
    const char *label; // in the theme editor
};
// Keys are 0 to 10.
const KeyInfo &keyInfo(Key key);

// A theme file is refused above this size.
constexpr size_t kMaxThemeFileBytes = 65536;

struct Custom {
    std::string name; // as stored: sanitizeName's form
    Scheme base = Scheme::Dark;
    Color background = rgba(0, 0, 0);
    Color window = rgba(0, 0, 0);
    Color frame = rgba(0, 0, 0);
    Color text = rgba(0, 0, 0);
    Color muted = rgba(0, 0, 0);
    Color accent = rgba(0, 0, 0);
    Color warning = rgba(0, 0, 0);
    Color error = rgba(0, 0, 0);
    Color success = rgba(0, 0, 0);
    Color gold = rgba(0, 0, 0);
    Color card = rgba(0, 0, 0);
    float rounding = 4.0f; // pixels before scaling, 0 to 12
    float spacing = 1.0f;  // factor on paddings and spacings, 0.75 to 1.5

    // The defaults of a base; the name is kept as given.
    static Custom fromBase(Scheme base, const std::string &name);

    Color &color(Key key);
    Color color(Key key) const;

    // Names byte-equal, same base, rounding and spacing within 0.0001, and
    // the same red, green and blue of every colour (alpha not compared).
    bool operator==(const Custom &other) const;
    bool operator!=(const Custom &other) const { return !(*this == other); }
};

struct Warning {
    std::string text;
    double ratio;
    double minimum;
};

// The full palette of a custom theme, starting from its base's.
Palette paletteFor(const Custom &custom);
// Light when the window colour is light enough; the declared base does not
// decide.
Scheme schemeOf(const Custom &custom);
// What a theme's name may be when stored and used as a file name: at most 40
// bytes of letters, digits, space, "()-._", no leading dots; possibly empty.
std::string sanitizeName(const std::string &name);

std::string serializeTheme(const Custom &custom);
bool parseTheme(const std::string &text, Custom &out, std::string &error);
bool loadThemeFile(const std::string &path, Custom &out, std::string &error);
bool saveThemeFile(const Custom &custom, const std::string &path, std::string &error);

// The pairs of colours that read badly, in a fixed order; empty when every
// pair passes.
std::vector<Warning> contrastWarnings(const Custom &custom);

// The notice when a chosen custom theme is not in the store: the system
// theme is used instead.
std::string missingThemeText(const std::string &name, const std::string &dir);

// The theme files of one folder, one theme per ".ini" file. The themes are
// known by the names inside their files, compared ignoring case. No cache:
// every call reads the folder again. A read-only store (a secondary running
// copy of the program) lists and loads but changes nothing.
struct Store {
    Store() = default;
    Store(std::string dir, bool readOnly) : dir(std::move(dir)), readOnly(readOnly) {}

    // dir, the sanitized name and ".ini".
    std::string fileFor(const std::string &name) const;
    // Stores the theme under its sanitized name: a stored theme of that name
    // (any case) is replaced in its own file.
    bool save(const Custom &custom, std::string &error) const;
    // Every readable theme, sorted by name ignoring case, each name once.
    std::vector<Custom> list() const;
    // The listed theme of that name, ignoring case.
    bool load(const std::string &name, Custom &out) const;
    // The ".ini" files of the folder that the list leaves out, each as its
    // path, ": " and the reason the file cannot be read as a theme.
    std::vector<std::string> unusable() const;
    bool exists(const std::string &name) const;
    // Deletes the file the theme was read from.
    bool remove(const std::string &name, std::string &error) const;
    // The sanitized name, or it followed by " 2" up to " 999", that no
    // stored theme has ("Custom theme" for an unusable name).
    std::string uniqueName(const std::string &name) const;
    // Stores a copy named "<name> copy", made unique.
    bool duplicate(const std::string &name, Custom &out, std::string &error) const;
    // Reads a theme file from anywhere and stores it under a unique name.
    bool importFile(const std::string &path, Custom &out, std::string &error) const;

    std::string dir;
    bool readOnly = false;
};

}  // namespace theme
}  // namespace cx
