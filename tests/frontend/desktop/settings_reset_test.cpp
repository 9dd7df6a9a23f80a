// The settings reset model on its own: the reset class of keys, the tabs and
// their classes, erasing a class from a store, the classes of "Reset all
// settings", the restart mark of options, and the split of saved core option
// values into reset, locked and overridden.
#include "desktop/settings_reset.h"

#include "host/config.h"
#include "host/core_options.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using cx::KeyClass;

// Each row pairs a key with the class classifyKey must give. The rows show how overlapping
// prefixes are settled. "input.game.ABC.pad.0.a", "input.game.ABC.padguid.x" and
// "input.game.ABC.kb.a" land in ControllerMappings, not PerGameOverrides. "input.game.ABC.port.1"
// is a per-game override. A per-game key with any other tail, or with no tail, is Other. "opt."
// counts as a core option even with nothing after the dot, but "opt" alone does not, and
// "input.pads.0" is not taken for "input.pad.".
TEST(SettingsResetClassify, KeysTakeTheClassOfTheFirstRuleThatApplies)
{
    const struct {
        const char *key;
        KeyClass expected;
    } cases[] = {
        {"", KeyClass::Other},
        {"opt.corvane_pal", KeyClass::CoreOption},
        {"opt.", KeyClass::CoreOption},
        {"opt", KeyClass::Other},
        {"input.kb.port", KeyClass::ControllerMappings},
        {"input.stick_dpad", KeyClass::ControllerMappings},
        {"input.kb.a", KeyClass::ControllerMappings},
        {"input.pad.xbox.a", KeyClass::ControllerMappings},
        {"input.padguid.0300", KeyClass::ControllerMappings},
        {"input.game.ABC.port.1", KeyClass::PerGameOverrides},
        {"input.game.ABC.slot.0", KeyClass::PerGameOverrides},
        {"input.game.ABC.dev.sens", KeyClass::PerGameOverrides},
        {"input.game.ABC.pad.0.a", KeyClass::ControllerMappings},
        {"input.game.ABC.padguid.x", KeyClass::ControllerMappings},
        {"input.game.ABC.kb.a", KeyClass::ControllerMappings},
        {"input.game.ABC.other", KeyClass::Other},
        {"input.game.ABC", KeyClass::Other},
        {"input.game.ABC.", KeyClass::Other},
        {"input.game.", KeyClass::Other},
        {"port.1", KeyClass::InputDevices},
        {"input.dev.0", KeyClass::InputDevices},
        {"input.port.0", KeyClass::InputDevices},
        {"input.slot.3", KeyClass::InputDevices},
        {"input.pads.0", KeyClass::Other},
        {"discord.app_id", KeyClass::Other},
        {"shader.folder", KeyClass::Other},
        {"ui.font.size", KeyClass::Other},
        {"library.dir.0", KeyClass::Other},
        {"ui.theme", KeyClass::Interface},
        {"saves.autosave", KeyClass::Storage},
        {"saves.resume", KeyClass::Interface},
        {"video.integer", KeyClass::Video},
        {"shader.preset", KeyClass::Shader},
        {"audio.volume", KeyClass::Audio},
        {"discord.enabled", KeyClass::Discord},
        {"VIDEO.integer", KeyClass::Other}, // case-sensitive
        {"video.integer ", KeyClass::Other}, // whole keys only
        {"window.w", KeyClass::Other},
    };
    // The key is printed between quotes so that a failing row with the empty key or a trailing
    // space can be told apart in the message.
    for (const auto &c : cases)
        EXPECT_EQ(cx::classifyKey(c.key), c.expected) << '"' << c.key << '"';
}

// The per-class counts 6+4+3+2+1+23+3 add up to 42. So every exact row falls in one of these seven
// classes and none is Other or CoreOption. Each row must also come back from classifyKey as its
// own class, so no prefix rule may outrank an exact row.
TEST(SettingsResetClassify, TheExactTableHasFortyTwoDistinctRowsEachClassifiedAsItsRow)
{
    std::set<std::string> keys;
    std::map<KeyClass, int> perClass;
    for (const cx::KeyClassRow &row : cx::exactKeyRows()) {
        // Checked before the insert, because building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(row.key, nullptr);
        keys.insert(row.key);
        perClass[row.keyClass]++;
        EXPECT_EQ(cx::classifyKey(row.key), row.keyClass) << row.key;
    }
    // The table size and the set size must both be 42: equal sizes mean no key appears in two
    // rows.
    EXPECT_EQ(cx::exactKeyRows().size(), 42u);
    EXPECT_EQ(keys.size(), 42u);
    EXPECT_EQ(perClass[KeyClass::Video], 6);
    EXPECT_EQ(perClass[KeyClass::Shader], 4);
    EXPECT_EQ(perClass[KeyClass::Audio], 3);
    EXPECT_EQ(perClass[KeyClass::ControllerMappings], 2);
    EXPECT_EQ(perClass[KeyClass::Storage], 1);
    EXPECT_EQ(perClass[KeyClass::Interface], 23);
    EXPECT_EQ(perClass[KeyClass::Discord], 3);
}

// Video is the only tab with two classes, Video and Shader. The casts to 6 and -1 check that
// values outside the enum give an empty name and no classes.
TEST(SettingsResetGroups, NamesAndClassesOfTheTabs)
{
    using cx::AppGroup;
    const struct {
        AppGroup group;
        const char *name;
        std::vector<KeyClass> classes;
    } cases[] = {
        {AppGroup::Video, "Video", {KeyClass::Video, KeyClass::Shader}},
        {AppGroup::Audio, "Audio", {KeyClass::Audio}},
        {AppGroup::Input, "Input", {KeyClass::InputDevices}},
        {AppGroup::Storage, "Storage", {KeyClass::Storage}},
        {AppGroup::Interface, "Interface", {KeyClass::Interface}},
        {AppGroup::Discord, "Discord", {KeyClass::Discord}},
        {(AppGroup)6, "", {}},
        {(AppGroup)-1, "", {}},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(cx::groupName(c.group), c.name) << (int)c.group;
        EXPECT_EQ(cx::groupClasses(c.group), c.classes) << (int)c.group;
    }
}

// A store with keys of every class, two of some.
cx::Config SettingsResetStore()
{
    // Per the classify test, the two opt. keys are CoreOption. "shader.folder", "library.dir.0",
    // "ui.font.size", "discord.app_id", "recent.0" and "zzz.unknown" are Other. Both counts matter
    // to the erase tests, which must leave all of these in place.
    cx::Config config;
    for (const char *key : {"opt.corvane_pal", "opt.corvane_bios", "video.integer", "video.vsync", "shader.enabled",
                            "shader.folder", "audio.volume", "input.port.0", "port.1", "saves.autosave", "ui.theme",
                            "library.art", "library.dir.0", "ui.font.size", "discord.enabled", "discord.app_id",
                            "input.kb.a", "input.stick_dpad", "input.game.ABC.pad.0.a", "input.game.ABC.port.1",
                            "input.game.ABC.slot.0", "recent.0", "zzz.unknown"})
        config.set(key, "1");
    // Starts the store clean, so the erase tests see the dirty flag set by the erase itself and by
    // nothing before it.
    config.dirty = false;
    return config;
}

// Each class is erased from a fresh store. The keys of the earlier copy that are now missing are
// gathered in the order the loop walks entries, which the expected lists give sorted by key. Other
// and CoreOption erase nothing even though the store holds keys of both. Shader erases 1 because
// "shader.folder" is Other.
TEST(SettingsResetErase, AClassIsErasedWholeAndNothingElse)
{
    const struct {
        KeyClass keyClass;
        size_t erased;
        std::vector<std::string> gone;
    } cases[] = {
        {KeyClass::Other, 0, {}},
        {KeyClass::CoreOption, 0, {}},
        {KeyClass::Video, 2, {"video.integer", "video.vsync"}},
        {KeyClass::Shader, 1, {"shader.enabled"}},
        {KeyClass::InputDevices, 2, {"input.port.0", "port.1"}},
        {KeyClass::Interface, 2, {"library.art", "ui.theme"}},
        {KeyClass::ControllerMappings, 3, {"input.game.ABC.pad.0.a", "input.kb.a", "input.stick_dpad"}},
        {KeyClass::PerGameOverrides, 2, {"input.game.ABC.port.1", "input.game.ABC.slot.0"}},
    };
    for (const auto &c : cases) {
        cx::Config config = SettingsResetStore();
        const cx::Config before = config;
        EXPECT_EQ(cx::eraseKeyClass(config, c.keyClass), c.erased) << (int)c.keyClass;
        std::vector<std::string> gone;
        for (const auto &[key, value] : before.entries)
            if (!config.has(key))
                gone.push_back(key);
        EXPECT_EQ(gone, c.gone) << (int)c.keyClass;
        // A store is marked changed only when at least one key was removed, so erasing an empty
        // class leaves it clean.
        EXPECT_EQ(config.dirty, c.erased != 0) << (int)c.keyClass;
    }
}

// Video 2 plus Shader 1 gives 3. "shader.folder" survives because it is Other, not Shader.
TEST(SettingsResetErase, AGroupErasesEachOfItsClasses)
{
    cx::Config config = SettingsResetStore();
    EXPECT_EQ(cx::resetGroupKeys(config, cx::AppGroup::Video), 3u);
    EXPECT_FALSE(config.has("video.integer"));
    EXPECT_FALSE(config.has("shader.enabled"));
    EXPECT_TRUE(config.has("shader.folder"));
    // A second reset finds nothing left and returns 0. An out-of-range group erases nothing.
    EXPECT_EQ(cx::resetGroupKeys(config, cx::AppGroup::Video), 0u);
    EXPECT_EQ(cx::resetGroupKeys(config, (cx::AppGroup)9), 0u);
}

// The seven base classes come in a fixed order. The boxes append ControllerMappings and then
// PerGameOverrides, and that order holds for each combination. CoreOption and Other never appear.
TEST(SettingsResetAll, ClassesFollowTheTwoChoices)
{
    const std::vector<KeyClass> base = {KeyClass::Video,   KeyClass::Shader,    KeyClass::Audio, KeyClass::InputDevices,
                                        KeyClass::Storage, KeyClass::Interface, KeyClass::Discord};
    cx::ResetAllRequest request;
    EXPECT_EQ(cx::classesFor(request), base);
    request.alsoMappings = true;
    std::vector<KeyClass> withMappings = base;
    withMappings.push_back(KeyClass::ControllerMappings);
    EXPECT_EQ(cx::classesFor(request), withMappings);
    request.alsoPerGame = true;
    withMappings.push_back(KeyClass::PerGameOverrides);
    EXPECT_EQ(cx::classesFor(request), withMappings);
    request.alsoMappings = false;
    std::vector<KeyClass> withPerGame = base;
    withPerGame.push_back(KeyClass::PerGameOverrides);
    EXPECT_EQ(cx::classesFor(request), withPerGame);
}

// confirmed stays at its default in all four combinations of the two boxes.
TEST(SettingsResetAll, NothingIsErasedUntilConfirmed)
{
    for (const bool mappings : {false, true}) {
        for (const bool perGame : {false, true}) {
            cx::Config config = SettingsResetStore();
            const auto before = config.entries;
            cx::ResetAllRequest request;
            request.alsoMappings = mappings;
            request.alsoPerGame = perGame;
            // Without confirmation nothing is counted, no entry changes and the store is not
            // marked dirty, whatever the boxes say.
            EXPECT_EQ(cx::resetAllAppKeys(config, request), 0u);
            EXPECT_EQ(config.entries, before);
            EXPECT_FALSE(config.dirty);
        }
    }
}

TEST(SettingsResetAll, ConfirmedEraseKeepsCoreOptionsUnknownKeysAndUnchosenClasses)
{
    cx::Config config = SettingsResetStore();
    cx::ResetAllRequest request;
    request.confirmed = true;
    // Video 2, Shader 1, Audio 1, InputDevices 2, Storage 1, Interface 2, Discord 1.
    EXPECT_EQ(cx::resetAllAppKeys(config, request), 10u);
    // The remaining keys are the core options, the Other keys, and the mapping and per-game keys,
    // whose boxes were not ticked.
    std::vector<std::string> left;
    for (const auto &[key, value] : config.entries)
        left.push_back(key);
    const std::vector<std::string> expected = {
        "discord.app_id",        "input.game.ABC.pad.0.a", "input.game.ABC.port.1", "input.game.ABC.slot.0",
        "input.kb.a",            "input.stick_dpad",       "library.dir.0",         "opt.corvane_bios",
        "opt.corvane_pal",       "recent.0",               "shader.folder",         "ui.font.size",
        "zzz.unknown"};
    EXPECT_EQ(left, expected);

    // Ticking both boxes on the already-reset store erases only the new classes:
    // ControllerMappings 3 plus PerGameOverrides 2 gives 5. The seven base classes are already
    // empty and add 0.
    request.alsoMappings = true;
    request.alsoPerGame = true;
    EXPECT_EQ(cx::resetAllAppKeys(config, request), 5u);
    EXPECT_FALSE(config.has("input.kb.a"));
    EXPECT_FALSE(config.has("input.game.ABC.slot.0"));
    EXPECT_TRUE(config.has("opt.corvane_pal"));
    EXPECT_TRUE(config.has("discord.app_id"));
}

// Builds an off/on definition whose default is "off". The description defaults to "x", so the
// option carries no restart mark unless one is passed in.
cx::OptionDef SettingsResetDef(const std::string &key, const std::string &category, const std::string &desc = "x",
                               const std::string &info = "")
{
    cx::OptionDef def;
    def.key = key;
    def.category = category;
    def.desc = desc;
    def.info = info;
    def.defaultValue = "off";
    def.values = {{"off", ""}, {"on", ""}};
    return def;
}

// The mark is looked for in all four texts and without regard to case, as "(RESTART)" and "RESTART
// REQUIRED" show. Per these rows, it counts in a description only in parentheses, and in an info
// text only at the very start. Because of this, "Restart the game", "no restart needed" and a
// "Restart required" after a leading space do not count.
TEST(SettingsResetRestart, OnlyTheCoresTwoMarksCount)
{
    const struct {
        const char *desc, *descCat, *info, *infoCat;
        bool restart;
    } cases[] = {
        {"PAL (Restart)", "", "", "", true},
        {"Internal Resolution (Restart Required)", "", "", "", true},
        {"", "Boot ROM (RESTART)", "", "", true},
        {"Boot ROM", "", "Restart required: applied when content is loaded.", "", true},
        {"Boot ROM", "", "", "RESTART REQUIRED when changed", true},
        {"Volume", "", "Takes effect immediately, no restart needed.", "", false},
        {"Restart the game", "", "", "", false},
        {"Volume", "", " Restart required (leading space)", "", false},
        {"", "", "", "", false},
    };
    for (const auto &c : cases) {
        cx::OptionDef def;
        def.desc = c.desc;
        def.descCategorized = c.descCat;
        def.info = c.info;
        def.infoCategorized = c.infoCat;
        EXPECT_EQ(cx::optionNeedsRestart(def), c.restart) << c.desc << " | " << c.descCat << " | " << c.info;
    }
}

// A null category means every option. With withPredicates false the two key tests stay empty. The
// last four members are the expected plan.
struct SettingsResetPlanCase {
    const char *name;
    std::map<std::string, std::string> saved;
    const std::string *category;
    std::set<std::string> locked;
    std::set<std::string> overridden;
    bool withPredicates;
    std::vector<std::string> reset, lockedOut, overriddenOut;
    bool needsRestart;
};

// Per these rows, a locked key goes only to locked, even when it is also overridden. Overridden
// keys are listed whether saved or not: saved ones first, then unsaved ones in definition order. A
// restart mark counts only for an option that is actually reset.
TEST(SettingsResetPlan, SplitsSavedValuesIntoResetLockedAndOverridden)
{
    // b_video_restart carries the mark in its description and c_net carries it in its info.
    // a_video and d_video have none.
    const std::vector<cx::OptionDef> defs = {
        SettingsResetDef("a_video", "video"),
        SettingsResetDef("b_video_restart", "video", "Res (Restart)"),
        SettingsResetDef("c_net", "net", "Port", "Restart required: at the next load."),
        SettingsResetDef("d_video", "video"),
    };
    // Named locals, because the cases hold pointers to them, and those must stay valid for the
    // whole loop.
    const std::string video = "video";
    const std::string net = "net";
    // Order example: the overridden set {a_video, c_net, d_video} with only d_video saved comes
    // out as d_video, then a_video and c_net in definition order. Keys without a definition, such
    // as zz_unknown, are reset only when no category is given.
    const SettingsResetPlanCase cases[] = {
        {"all options, no predicates",
         {{"a_video", "on"}, {"c_net", "on"}, {"zz_unknown", "1"}},
         nullptr, {}, {}, false,
         {"a_video", "c_net", "zz_unknown"}, {}, {}, true},
        {"one category leaves other categories and unknown keys",
         {{"a_video", "on"}, {"c_net", "on"}, {"zz_unknown", "1"}},
         &video, {}, {}, true,
         {"a_video"}, {}, {}, false},
        {"restart from a reset option of the category",
         {{"b_video_restart", "on"}, {"c_net", "on"}},
         &video, {}, {}, true,
         {"b_video_restart"}, {}, {}, true},
        {"locked and overridden with a saved value: locked only",
         {{"a_video", "on"}},
         nullptr, {"a_video"}, {"a_video"}, true,
         {}, {"a_video"}, {}, false},
        {"locked and overridden without a saved value: in no list",
         {},
         nullptr, {"a_video"}, {"a_video"}, true,
         {}, {}, {}, false},
        {"overridden without a saved value is listed",
         {{"d_video", "on"}},
         nullptr, {}, {"a_video"}, true,
         {"d_video"}, {}, {"a_video"}, false},
        {"overridden saved first, then unsaved in definition order",
         {{"d_video", "on"}},
         nullptr, {}, {"d_video", "c_net", "a_video"}, true,
         {}, {}, {"d_video", "a_video", "c_net"}, false},
        {"overridden outside the category is not listed",
         {{"a_video", "on"}},
         &net, {}, {"a_video", "d_video"}, true,
         {}, {}, {}, false},
        {"a restart option held for the run needs no restart",
         {{"b_video_restart", "on"}, {"a_video", "on"}},
         &video, {}, {"b_video_restart"}, true,
         {"a_video"}, {}, {"b_video_restart"}, false},
        {"three changed and one overridden",
         {{"a_video", "on"}, {"b_video_restart", "on"}, {"d_video", "on"}, {"c_net", "on"}},
         nullptr, {}, {"c_net"}, true,
         {"a_video", "b_video_restart", "d_video"}, {}, {"c_net"}, true},
    };
    for (const SettingsResetPlanCase &c : cases) {
        cx::OptionKeyTest isLocked, isOverridden;
        if (c.withPredicates) {
            // The lambdas capture the case by reference. That holds only because the plan is
            // computed in the same iteration, before c changes.
            isLocked = [&c](const std::string &k) { return c.locked.count(k) != 0; };
            isOverridden = [&c](const std::string &k) { return c.overridden.count(k) != 0; };
        }
        const cx::OptionResetPlan plan = cx::planOptionReset(defs, c.saved, c.category, isLocked, isOverridden);
        EXPECT_EQ(plan.reset, c.reset) << c.name;
        EXPECT_EQ(plan.locked, c.lockedOut) << c.name;
        EXPECT_EQ(plan.overridden, c.overriddenOut) << c.name;
        EXPECT_EQ(plan.needsRestart, c.needsRestart) << c.name;
    }
}

}  // namespace
