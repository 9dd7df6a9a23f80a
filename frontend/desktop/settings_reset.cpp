/*
 * Sorts settings keys into reset classes and erases whole classes from the Config store.
 * classifyKey tests the "opt." prefix first, then the exact-key table, then the input prefix
 * rules. The exact-key table is built once from the App's settings table and the service keys.
 * eraseKeyClass, the group reset and the reset-all request all build on classifyKey. For core
 * options, planOptionReset sorts saved values into reset, locked and overridden lists.
 * planHostOptionReset feeds it the host tables the calling thread may read, and resetCoreOptions
 * drops the reset list through the host.
 */
#include "desktop/settings_reset.h"

#include "host/config.h"
#include "host/core_host.h"
#include "host/core_options.h"
#include "input/binding_store.h"
#include "input/cheatsheet.h"
#include "integrations/discord.h"
#include "library/library_service.h"
#include "shell/app_setting_keys.h"
#include "video/shaders.h"
#include "video/shaders_ui.h"

#include <cctype>
#include <iterator>

namespace cx {

namespace {

// The whole keys of the services; the App's own come from its table.
const KeyClassRow kServiceKeys[] = {
    {kShaderEnabledKey, KeyClass::Shader},
    {kShaderPresetKey, KeyClass::Shader},
    {kShaderChosenKey, KeyClass::Shader},
    {kShaderHintShownKey, KeyClass::Shader},
    {kKeyboardPortKey, KeyClass::ControllerMappings},
    {kControlsAutoshowKey, KeyClass::Interface},
    {"updates.windows.background", KeyClass::Interface},
    {kLibraryArtKey, KeyClass::Interface},
    {kLibraryHideOnLaunchKey, KeyClass::Interface},
    {kLibrarySizeKey, KeyClass::Interface},
    {kLibrarySectionKey, KeyClass::Interface},
    {kLibraryFavoritesShowKey, KeyClass::Interface},
    {kLibraryRecentsShowKey, KeyClass::Interface},
    {kDiscordEnabledKey, KeyClass::Discord},
    {kDiscordArtKey, KeyClass::Discord},
    {kDiscordButtonsKey, KeyClass::Discord},
};

// App settings marked Other are left out, so they fall through to the prefix rules. Service rows
// come after the App rows, and classifyKey stops at the first match, so a key listed in both keeps
// the App's class.
std::vector<KeyClassRow> makeExactKeyRows()
{
    std::vector<KeyClassRow> rows;
    for (const AppSetting &setting : appSettings())
        if (setting.resetClass != KeyClass::Other)
            rows.push_back({setting.key, setting.resetClass});
    rows.insert(rows.end(), std::begin(kServiceKeys), std::end(kServiceKeys));
    return rows;
}

}  // namespace

const std::vector<KeyClassRow> &exactKeyRows()
{
    // Built on the first call and kept for the process. Entries added to appSettings() later are
    // not seen.
    static const std::vector<KeyClassRow> rows = makeExactKeyRows();
    return rows;
}

namespace {

// When text is shorter than the prefix, compare just reports inequality, so short keys are never
// an error.
bool resetKeyBegins(const std::string &text, const char *prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string resetLowered(const std::string &text)
{
    std::string out = text;
    // Each byte goes through unsigned char, because std::tolower on a negative char value is
    // undefined.
    for (char &c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

}  // namespace

KeyClass classifyKey(const std::string &key)
{
    if (key.empty())
        return KeyClass::Other;
    // Every "opt." key is a core option, even one that also appears in the exact table.
    if (resetKeyBegins(key, "opt."))
        return KeyClass::CoreOption;
    for (const KeyClassRow &row : exactKeyRows())
        if (key == row.key)
            return row.keyClass;

    static const char kGame[] = "input.game.";
    constexpr size_t kGameLength = sizeof(kGame) - 1;
    if (resetKeyBegins(key, kGame)) {
        // The game id runs to the next dot; what follows it decides.
        const size_t dot = key.find('.', kGameLength);
        // A key with no dot after the game id, such as input.game.abc, stays Other.
        if (dot == std::string::npos)
            return KeyClass::Other;
        const std::string rest = key.substr(dot + 1);
        if (rest.empty())
            return KeyClass::Other;
        // For example, input.game.abc.kb.up is ControllerMappings, input.game.abc.slot.1 is
        // PerGameOverrides, and input.game.abc.other is Other.
        if (resetKeyBegins(rest, "pad.") || resetKeyBegins(rest, "padguid.") || resetKeyBegins(rest, "kb."))
            return KeyClass::ControllerMappings;
        if (resetKeyBegins(rest, "port.") || resetKeyBegins(rest, "slot.") || resetKeyBegins(rest, "dev."))
            return KeyClass::PerGameOverrides;
        return KeyClass::Other;
    }
    if (resetKeyBegins(key, "input.pad.") || resetKeyBegins(key, "input.padguid.") ||
        resetKeyBegins(key, "input.kb."))
        return KeyClass::ControllerMappings;
    // Global device keys, including the bare "port." prefix, are InputDevices. Their per-game
    // forms were already sent to PerGameOverrides above.
    if (resetKeyBegins(key, "input.port.") || resetKeyBegins(key, "input.slot.") ||
        resetKeyBegins(key, "input.dev.") || resetKeyBegins(key, "port."))
        return KeyClass::InputDevices;
    return KeyClass::Other;
}

const char *groupName(AppGroup group)
{
    switch (group) {
    case AppGroup::Video: return "Video";
    case AppGroup::Audio: return "Audio";
    case AppGroup::Input: return "Input";
    case AppGroup::Storage: return "Storage";
    case AppGroup::Interface: return "Interface";
    case AppGroup::Discord: return "Discord";
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return "";
}

std::vector<KeyClass> groupClasses(AppGroup group)
{
    switch (group) {
    // Video is the only tab that spans two classes, so resetting the Video group also clears the
    // shader keys.
    case AppGroup::Video: return {KeyClass::Video, KeyClass::Shader};
    case AppGroup::Audio: return {KeyClass::Audio};
    case AppGroup::Input: return {KeyClass::InputDevices};
    case AppGroup::Storage: return {KeyClass::Storage};
    case AppGroup::Interface: return {KeyClass::Interface};
    case AppGroup::Discord: return {KeyClass::Discord};
    }
    return {};
}

bool optionNeedsRestart(const OptionDef &def)
{
    // The core marks such options in two fixed ways; a free search for the
    // word would also match help texts that say no restart is needed.
    for (const std::string *label : {&def.desc, &def.descCategorized})
        if (resetLowered(*label).find("(restart") != std::string::npos)
            return true;
    // An information text must start with the phrase once lowered. The "(restart" mark in a label
    // may sit anywhere, for example "Renderer (Restart)".
    for (const std::string *info : {&def.info, &def.infoCategorized})
        if (resetKeyBegins(resetLowered(*info), "restart required"))
            return true;
    return false;
}

size_t eraseKeyClass(Config &config, KeyClass keyClass)
{
    // Other is never erased, and CoreOption keys are reset only through the core host, so both
    // return 0 here.
    if (keyClass == KeyClass::Other || keyClass == KeyClass::CoreOption)
        return 0;
    // Collected first: erasing while walking the listing would skip keys.
    std::vector<std::string> doomed;
    for (const auto &[key, value] : config.withPrefix(std::string()))
        if (classifyKey(key) == keyClass)
            doomed.push_back(key);
    for (const std::string &key : doomed)
        config.erase(key);
    // classifyKey gives each key one class, so the sums in the callers count every erased key
    // once.
    return doomed.size();
}

size_t resetGroupKeys(Config &config, AppGroup group)
{
    size_t erased = 0;
    for (KeyClass keyClass : groupClasses(group))
        erased += eraseKeyClass(config, keyClass);
    return erased;
}

// Walks userValues in map order, so each list comes out sorted by key. Locked beats overridden,
// which beats reset, and only reset keys can set needsRestart. Without a category, a key with no
// definition is still reset. Example: with category "video", saved a (video) and b (audio), and c
// (video, overridden, unsaved), the plan has reset {a} and overridden {c}.
OptionResetPlan planOptionReset(const std::vector<OptionDef> &defs,
                                const std::map<std::string, std::string> &userValues, const std::string *category,
                                const OptionKeyTest &isLocked, const OptionKeyTest &isOverridden)
{
    OptionResetPlan plan;
    // A linear search for each saved key; the first definition with that key wins.
    auto definitionOf = [&defs](const std::string &key) -> const OptionDef * {
        for (const OptionDef &def : defs)
            if (def.key == key)
                return &def;
        return nullptr;
    };
    for (const auto &[key, value] : userValues) {
        const OptionDef *def = definitionOf(key);
        if (category && (!def || def->category != *category))
            continue;
        if (isLocked && isLocked(key)) {
            plan.locked.push_back(key);
        } else if (isOverridden && isOverridden(key)) {
            plan.overridden.push_back(key);
        } else {
            plan.reset.push_back(key);
            if (def && optionNeedsRestart(*def))
                plan.needsRestart = true;
        }
    }
    if (isOverridden) {
        // Overridden options count whether or not a value was saved for them.
        for (const OptionDef &def : defs) {
            if (category && def.category != *category)
                continue;
            // Saved keys were already placed by the first loop and locked keys stay out, so a
            // saved key is never listed twice.
            if (userValues.count(def.key) || (isLocked && isLocked(def.key)) || !isOverridden(def.key))
                continue;
            plan.overridden.push_back(def.key);
        }
    }
    return plan;
}

OptionResetPlan planHostOptionReset(CoreHost &host, const std::string *category)
{
    // The live tables are read only on the owner thread or before any owner is set; every other
    // thread plans from the UI copies.
    const bool live = host.onOwner() || !host.ownerSet();
    if (!live) {
        // Off the owner: the table the UI thread pinned and its copies of
        // the saved values and overrides.
        const OptionTable &table = host.uiTable();
        const std::map<std::string, std::string> &locks = table.locks;
        const std::map<std::string, std::string> &overrides = host.uiOverrides;
        // The lambdas hold references to the maps, which only need to last for this call.
        return planOptionReset(
            table.defs, host.uiUserValues, category, [&locks](const std::string &k) { return locks.count(k) != 0; },
            [&overrides](const std::string &k) { return overrides.count(k) != 0; });
    }
    const std::map<std::string, std::string> &locks = host.locks;
    const std::map<std::string, std::string> &overrides = host.overrides;
    return planOptionReset(
        host.defs, host.userValues, category, [&locks](const std::string &k) { return locks.count(k) != 0; },
        [&overrides](const std::string &k) { return overrides.count(k) != 0; });
}

OptionResetPlan resetCoreOptions(CoreHost &host, const std::string *category)
{
    OptionResetPlan plan = planHostOptionReset(host, category);
    // Only the keys in plan.reset are dropped; locked and overridden keys keep their saved values.
    for (const std::string &key : plan.reset)
        host.resetOptionToDefault(key);
    return plan;
}

std::vector<KeyClass> classesFor(const ResetAllRequest &request)
{
    // The seven classes the tab resets cover. ControllerMappings and PerGameOverrides are added
    // only on request, and Other and CoreOption never appear.
    std::vector<KeyClass> classes = {KeyClass::Video,        KeyClass::Shader,  KeyClass::Audio,
                                     KeyClass::InputDevices, KeyClass::Storage, KeyClass::Interface,
                                     KeyClass::Discord};
    if (request.alsoMappings)
        classes.push_back(KeyClass::ControllerMappings);
    if (request.alsoPerGame)
        classes.push_back(KeyClass::PerGameOverrides);
    return classes;
}

size_t resetAllAppKeys(Config &config, const ResetAllRequest &request)
{
    // An unconfirmed request returns before anything is listed or erased.
    if (!request.confirmed)
        return 0;
    size_t erased = 0;
    for (KeyClass keyClass : classesFor(request))
        erased += eraseKeyClass(config, keyClass);
    return erased;
}

}  // namespace cx
