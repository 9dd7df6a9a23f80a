// Colour themes: the system, dark and light themes and custom theme files.
// The choice text is what the settings keep ("system", "dark", "light" or
// "custom:" and a theme name). Theme drawing and theme files are not in this
// build yet: no custom theme is stored and the active mode is only recorded.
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

// A custom theme read from a theme file.
struct Custom {
    std::string name;
};

// The custom themes in a themes folder; a secondary instance may not change
// them.
class Store
{
public:
    Store() = default;
    Store(std::string folder, bool readOnly) : folder(std::move(folder)), readOnly(readOnly) {}
    // True and the theme filled when a stored theme of that name (any letter
    // case) exists and reads.
    bool load(const std::string &name, Custom &out) const;

    std::string folder;
    bool readOnly = false;
};

// 1 "dark", 2 "light", 3 a text beginning "custom:", else 0 (system).
Mode parseMode(const std::string &choice);
// The name after "custom:"; empty for other choices.
std::string customNameOf(const std::string &choice);

void setMode(Mode mode);
void setCustom(const Custom &custom);
// The settings value of the current choice.
std::string choiceKey();
void addListener(std::function<void(Scheme)> listener);
void refreshSystem();
void applyStyle(ImGuiStyle &style, float scale);
void handleEvent(const SDL_Event &event);

}  // namespace theme
}  // namespace cx
