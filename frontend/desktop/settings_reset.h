// What the settings window's reset buttons touch, free of any drawing: the
// reset class of every settings key, the settings tabs that can be reset and
// the classes each covers, erasing a class from the store, and planning and
// carrying out the reset of saved core option values with the options that
// the application manages or that this run overrides kept. Erasures change
// the store in memory only; callers save. UI thread in practice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cx {

class Config;
class CoreHost;
struct OptionDef;

// The reset class of a settings key (values fixed).
enum class KeyClass : int32_t {
    Other = 0,              // no reset ever erases it
    CoreOption = 1,         // "opt." keys: only the core option reset drops them
    Video = 2,
    Shader = 3,
    Audio = 4,
    InputDevices = 5,       // ports, player slots and device tuning, for every game
    Storage = 6,
    Interface = 7,
    Discord = 8,
    ControllerMappings = 9, // key and button bindings, everywhere and per game
    PerGameOverrides = 10,  // ports, slots and tuning chosen for one game
};

// The settings tabs with a "Reset group" button (values fixed).
enum class AppGroup : int32_t { Video = 0, Audio = 1, Input = 2, Storage = 3, Interface = 4, Discord = 5 };

// One whole key and its class.
struct KeyClassRow {
    const char *key;
    KeyClass keyClass;
};
// The whole keys a reset erases, searched before the prefix rules: the App's
// own settings (with their class in the App's settings table), then those
// kept by the services (shaders, bindings, library, Discord...).
const std::vector<KeyClassRow> &exactKeyRows();

// The choices of "Reset all settings".
struct ResetAllRequest {
    bool alsoMappings = false; // also erase ControllerMappings
    bool alsoPerGame = false;  // also erase PerGameOverrides
    bool confirmed = false;    // nothing happens while false
};

// The split of the saved core option values by a reset; keys without "opt.".
struct OptionResetPlan {
    std::vector<std::string> reset;      // saved values to drop
    std::vector<std::string> locked;     // kept: the application manages them
    std::vector<std::string> overridden; // kept: held for this run (Netplay window, --option)
    bool needsRestart = false;           // an option in reset applies only at the next load
};

using OptionKeyTest = std::function<bool(const std::string &key)>;

KeyClass classifyKey(const std::string &key);

// "Video", "Audio", "Input", "Storage", "Interface", "Discord"; "" for any
// other value.
const char *groupName(AppGroup group);
// The classes a tab reset erases, in order; none for an unknown group.
std::vector<KeyClass> groupClasses(AppGroup group);

// The option says it only applies when content is loaded again: its label
// or categorised label holds "(restart", or one of its information texts
// begins with "restart required" (both ignoring case). A help text that
// merely mentions a restart ("no restart needed") does not count.
bool optionNeedsRestart(const OptionDef &def);

// Erases every key of the class (collected first, then erased); the number
// erased. Other and CoreOption erase nothing.
size_t eraseKeyClass(Config &config, KeyClass keyClass);
// The sum of eraseKeyClass over the group's classes.
size_t resetGroupKeys(Config &config, AppGroup group);

// Splits the saved values (in key order) into reset, locked and overridden.
// With a category, keys of other categories or without a definition are
// left out entirely. isLocked and isOverridden may be empty. Every
// overridden option of the scope is listed, saved value or not; locked ones
// only with a saved value.
OptionResetPlan planOptionReset(const std::vector<OptionDef> &defs,
                                const std::map<std::string, std::string> &userValues, const std::string *category,
                                const OptionKeyTest &isLocked, const OptionKeyTest &isOverridden);
// The plan over the host's tables as the calling thread may read them (the
// live ones on the owner thread or with no owner, the UI copies elsewhere);
// nothing is changed.
OptionResetPlan planHostOptionReset(CoreHost &host, const std::string *category);
// Plans like planHostOptionReset, then drops every key of reset through the
// host (which tells its value listener); null category = every option.
OptionResetPlan resetCoreOptions(CoreHost &host, const std::string *category);

// Video, Shader, Audio, InputDevices, Storage, Interface, Discord, then
// ControllerMappings and PerGameOverrides when asked for.
std::vector<KeyClass> classesFor(const ResetAllRequest &request);
// 0 and nothing erased unless confirmed; else the keys of classesFor erased.
size_t resetAllAppKeys(Config &config, const ResetAllRequest &request);

}  // namespace cx
