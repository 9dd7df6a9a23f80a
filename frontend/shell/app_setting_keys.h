// The settings the App keeps, one row per key of the settings file: the key,
// its reset class, how its text is read, its default, and how the App holds
// it. Loading, saving, the App's starting values, the reset classes and the
// Settings window all read the rows (the table is in app_settings.cpp), so a
// key is written in one place. Keys with a number in them (recent.N,
// input.pads.N) and those of other services (shaders, fonts, library,
// Discord, bindings) are kept by their own code.
#pragma once

#include "desktop/settings_reset.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace cx {

class App;
class Config;

// A value as the settings file holds it; monostate: the key is absent.
using SettingValue = std::variant<std::monostate, bool, int32_t, float, std::string>;

// How a key's text is read and written.
enum class SettingType : int32_t { Bool, Int, Float, Text };

// Where the App holds the value.
enum class SettingHeld : int32_t {
    Member, // a plain member of the App: the constructor gives it its default
    Live,   // running state (the theme, TV mode being on, the last folder): set on load only
    Store,  // only the settings store: read from it each time it is wanted
};

struct AppSetting {
    const char *key;
    KeyClass resetClass;
    SettingType type;
    SettingHeld held;
    SettingValue fallback; // the default: what an absent key reads as
    // The App's value (monostate: the key is left out of the file), and
    // setting it from a value read from the file, held to its range.
    SettingValue (*get)(const App &app, const AppSetting &row);
    void (*set)(App &app, const AppSetting &row, const SettingValue &value);
    // Whether App::saveConfig writes the value now; null: always. Keys that
    // are written when they change, not on every save, answer false.
    bool (*saved)(const App &app);
};

// The rows, in load order.
const std::vector<AppSetting> &appSettings();
// The row of a key of the table; null for any other key.
const AppSetting *findAppSetting(const std::string &key);

// The keys that code outside the table reads or writes by name.
extern const char kWindowWidthKey[];
extern const char kWindowHeightKey[];
extern const char kBreakAtBootKey[];
extern const char kReloadOnChangeKey[];
extern const char kTvModeKey[];
extern const char kTvManualOnKey[];
extern const char kTvAutoFullscreenKey[];
extern const char kTvAutoControllerKey[];
extern const char kTvHintShownKey[];

// The row's value as the store holds it (its default when absent).
SettingValue readSetting(const Config &config, const AppSetting &row);
// Writes a value by the row's type; monostate erases the key.
void storeSetting(Config &config, const AppSetting &row, const SettingValue &value);

// By key, for keys of the table: the App's current value written to the
// store; a value written to the store; the App's value of a switch.
void storeAppSetting(App &app, const char *key);
void storeSettingValue(Config &config, const char *key, const SettingValue &value);
bool appSettingOn(const App &app, const char *key);

}  // namespace cx
