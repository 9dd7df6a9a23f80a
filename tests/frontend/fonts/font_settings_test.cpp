#include "fonts/fonts.h"
#include "host/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using cx::Config;
using cx::fonts::Family;
using cx::fonts::Hinting;
using cx::fonts::Settings;

// Every key of the store, with its value, as one text per entry.
std::vector<std::string> SettingsEntries(const Config &config)
{
    std::vector<std::string> out;
    for (const auto &[key, value] : config.entries)
        out.push_back(key + "=" + value);
    return out;
}

// Settings carrying a non-default value in every field.
Settings SettingsFull()
{
    Settings s;
    s.family = Family::Installed;
    s.size = 17.5f;
    s.hinting = Hinting::Full;
    s.antialias = false;
    s.customFile = "pixel.ttf";
    s.installedId = "/usr/share/fonts/a.ttc|2";
    s.debugFont = "@retro";
    s.favorites = {"@custom:pixel.ttf", "/usr/share/fonts/a.ttc|2", "@mono"};
    s.recents = {"/usr/share/fonts/a.ttc|2", "@custom:pixel.ttf"};
    return s;
}

void ExpectSameSettings(const Settings &a, const Settings &b)
{
    EXPECT_EQ(a.family, b.family);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.hinting, b.hinting);
    EXPECT_EQ(a.antialias, b.antialias);
    EXPECT_EQ(a.customFile, b.customFile);
    EXPECT_EQ(a.installedId, b.installedId);
    EXPECT_EQ(a.debugFont, b.debugFont);
    EXPECT_EQ(a.favorites, b.favorites);
    EXPECT_EQ(a.recents, b.recents);
}

TEST(FontSettings, LabelsAndKeyWords)
{
    const struct {
        int value;
        const char *key;
        const char *label;
    } families[] = {
        {0, "retro", "Retro (pixel font)"}, {1, "system", "System UI"},    {2, "mono", "Monospace (system)"},
        {3, "custom", "Custom file..."},    {4, "installed", "Installed font"}, {5, "retro", "Retro"},
        {-1, "retro", "Retro"},
    };
    for (const auto &f : families) {
        EXPECT_STREQ(cx::fonts::familyKey((Family)f.value), f.key) << f.value;
        EXPECT_STREQ(cx::fonts::familyLabel((Family)f.value), f.label) << f.value;
    }
    const struct {
        int value;
        const char *key;
        const char *label;
    } hintings[] = {
        {0, "none", "None (smoothest)"}, {1, "light", "Light (recommended)"}, {2, "full", "Full (sharpest)"},
        {3, "light", "Light"},           {-2, "light", "Light"},
    };
    for (const auto &h : hintings) {
        EXPECT_STREQ(cx::fonts::hintingKey((Hinting)h.value), h.key) << h.value;
        EXPECT_STREQ(cx::fonts::hintingLabel((Hinting)h.value), h.label) << h.value;
    }
}

TEST(FontSettings, ParseKeyWords)
{
    Family family = Family::Mono;
    EXPECT_TRUE(cx::fonts::parseFamily("installed", family));
    EXPECT_EQ(family, Family::Installed);
    for (const char *bad : {"Retro", "", "System UI", "mono ", "retro:12"}) {
        family = Family::Mono;
        EXPECT_FALSE(cx::fonts::parseFamily(bad, family)) << bad;
        EXPECT_EQ(family, Family::Mono) << bad;
    }
    Hinting hinting = Hinting::None;
    EXPECT_TRUE(cx::fonts::parseHinting("full", hinting));
    EXPECT_EQ(hinting, Hinting::Full);
    for (const char *bad : {"Full", "", "Light (recommended)"}) {
        hinting = Hinting::None;
        EXPECT_FALSE(cx::fonts::parseHinting(bad, hinting)) << bad;
        EXPECT_EQ(hinting, Hinting::None) << bad;
    }
}

TEST(FontSettings, EmptyStoreLoadsTheDefaultsAndStoresFourKeys)
{
    Config config;
    const Settings s = cx::fonts::load(config);
    ExpectSameSettings(s, Settings{});
    EXPECT_EQ(s.family, Family::Retro);
    EXPECT_EQ(s.size, 13.0f);
    EXPECT_EQ(s.hinting, Hinting::Light);
    EXPECT_TRUE(s.antialias);

    cx::fonts::store(config, s);
    EXPECT_EQ(SettingsEntries(config), (std::vector<std::string>{"ui.font.aa=1", "ui.font.family=retro",
                                                                  "ui.font.hint=light", "ui.font.size=13"}));
}

TEST(FontSettings, StoreAndLoadRoundTrip)
{
    Config config;
    const Settings full = SettingsFull();
    cx::fonts::store(config, full);
    EXPECT_EQ(SettingsEntries(config),
              (std::vector<std::string>{
                  "ui.font.aa=0", "ui.font.custom=pixel.ttf", "ui.font.debug=@retro", "ui.font.family=installed",
                  "ui.font.fav.0=@custom:pixel.ttf", "ui.font.fav.1=/usr/share/fonts/a.ttc|2", "ui.font.fav.2=@mono",
                  "ui.font.hint=full", "ui.font.os=/usr/share/fonts/a.ttc|2",
                  "ui.font.recent.0=/usr/share/fonts/a.ttc|2", "ui.font.recent.1=@custom:pixel.ttf",
                  "ui.font.size=17.5"}));
    ExpectSameSettings(cx::fonts::load(config), full);

    // Storing the same settings again changes nothing.
    config.dirty = false;
    cx::fonts::store(config, full);
    EXPECT_FALSE(config.dirty);

    // Emptied texts remove their keys.
    Settings plain = full;
    plain.family = Family::Custom;
    plain.installedId.clear();
    plain.debugFont.clear();
    cx::fonts::store(config, plain);
    EXPECT_EQ(config.entries.count("ui.font.os"), 0u);
    EXPECT_EQ(config.entries.count("ui.font.debug"), 0u);
    EXPECT_EQ(config.get("ui.font.family"), "custom");
    ExpectSameSettings(cx::fonts::load(config), plain);
}

TEST(FontSettings, StoredSizesAreRepaired)
{
    const struct {
        const char *stored;
        float size;
    } cases[] = {
        {"50", 24.0f}, {"3", 11.0f},    {"11", 11.0f},  {"24", 24.0f}, {"12.5", 12.5f}, {"nan", 13.0f},
        {"NAN", 13.0f}, {"inf", 13.0f}, {"-inf", 13.0f}, {"1e999", 13.0f}, {"abc", 11.0f}, {"-4", 11.0f},
        {"16px", 16.0f},
    };
    for (const auto &c : cases) {
        Config config;
        config.set("ui.font.size", c.stored);
        EXPECT_EQ(cx::fonts::load(config).size, c.size) << c.stored;
    }
}

TEST(FontSettings, StoredFamiliesAndIdsAreRepaired)
{
    const struct {
        std::vector<std::pair<std::string, std::string>> keys;
        Family family;
        const char *installedId;
        const char *debugFont;
    } cases[] = {
        {{{"ui.font.family", "installed"}, {"ui.font.os", "/f/a.ttf"}}, Family::Retro, "", ""},
        {{{"ui.font.family", "installed"}, {"ui.font.os", "/f/a.ttf|1"}}, Family::Installed, "/f/a.ttf|1", ""},
        {{{"ui.font.family", "system"}, {"ui.font.os", "/f/a.ttf|x"}}, Family::System, "", ""},
        {{{"ui.font.family", "custom"}}, Family::Retro, "", ""},
        {{{"ui.font.family", "Mono"}}, Family::Retro, "", ""},
        {{{"ui.font.family", "mono"}, {"ui.font.hint", "sharp"}}, Family::Mono, "", ""},
        {{{"ui.font.debug", "@retro"}}, Family::Retro, "", "@retro"},
        {{{"ui.font.debug", "@auto"}}, Family::Retro, "", ""},
        {{{"ui.font.debug", "/f/m.ttf|0"}}, Family::Retro, "", "/f/m.ttf|0"},
        {{{"ui.font.debug", "/f/m.ttf"}}, Family::Retro, "", ""},
    };
    for (const auto &c : cases) {
        Config config;
        for (const auto &[key, value] : c.keys)
            config.set(key, value);
        const Settings s = cx::fonts::load(config);
        EXPECT_EQ(s.family, c.family) << c.keys[0].second;
        EXPECT_EQ(s.installedId, c.installedId) << c.keys[0].second;
        EXPECT_EQ(s.debugFont, c.debugFont) << c.keys[0].second;
        EXPECT_EQ(s.hinting, Hinting::Light);
    }
}

TEST(FontSettings, ListsStopAtTheFirstGap)
{
    Config config;
    config.set("ui.font.fav.0", "@custom:a.ttf");
    config.set("ui.font.fav.2", "@custom:c.ttf");
    Settings s = cx::fonts::load(config);
    EXPECT_EQ(s.favorites, std::vector<std::string>{"@custom:a.ttf"});

    // The same list stored again leaves every key, the stray one included.
    config.dirty = false;
    cx::fonts::store(config, s);
    EXPECT_EQ(config.get("ui.font.fav.2"), "@custom:c.ttf");

    // A different list is written afresh, the stray key gone.
    s.favorites = {"@custom:b.ttf"};
    cx::fonts::store(config, s);
    EXPECT_EQ(config.withPrefix("ui.font.fav."),
              (std::vector<std::pair<std::string, std::string>>{{"0", "@custom:b.ttf"}}));
}

TEST(FontSettings, ListsAreTidiedOnLoad)
{
    Config config;
    for (int i = 0; i < 300; i++)
        config.set("ui.font.fav." + std::to_string(i), "@custom:f" + std::to_string(i) + ".ttf");
    for (int i = 0; i < 20; i++)
        config.set("ui.font.recent." + std::to_string(i), "/r/" + std::to_string(i) + ".ttf|0");
    Settings s = cx::fonts::load(config);
    ASSERT_EQ(s.favorites.size(), 200u);
    EXPECT_EQ(s.favorites.front(), "@custom:f0.ttf");
    EXPECT_EQ(s.favorites.back(), "@custom:f199.ttf");
    ASSERT_EQ(s.recents.size(), 8u);
    EXPECT_EQ(s.recents.back(), "/r/7.ttf|0");

    // Storing the cut lists rewrites them: the keys beyond are gone.
    cx::fonts::store(config, s);
    EXPECT_EQ(config.withPrefix("ui.font.fav.").size(), 200u);
    EXPECT_EQ(config.withPrefix("ui.font.recent.").size(), 8u);
}

TEST(FontSettings, SanitizedDropsUnusableAndRepeatedEntries)
{
    Settings s;
    s.favorites = {"a|1", "", "b\nc|1", "a|1", "d\r|2", std::string("e\0|3", 4), "f|1", "a|1"};
    s.recents = {"x", "x", "y"};
    const Settings clean = cx::fonts::sanitized(s);
    EXPECT_EQ(clean.favorites, (std::vector<std::string>{"a|1", "f|1"}));
    EXPECT_EQ(clean.recents, (std::vector<std::string>{"x", "y"}));

    // A store that had such entries loads without them.
    Config config;
    config.set("ui.font.recent.0", "@custom:k.ttf");
    config.set("ui.font.recent.1", "@custom:k.ttf");
    config.set("ui.font.recent.2", "/k.ttf|0");
    EXPECT_EQ(cx::fonts::load(config).recents, (std::vector<std::string>{"@custom:k.ttf", "/k.ttf|0"}));
}

TEST(FontSettings, SanitizedSizes)
{
    const struct {
        float in;
        float out;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 13.0f},
        {std::numeric_limits<float>::infinity(), 13.0f},
        {-std::numeric_limits<float>::infinity(), 13.0f},
        {-1.0f, 11.0f},
        {10.99f, 11.0f},
        {11.01f, 11.01f},
        {23.9f, 23.9f},
        {24.01f, 24.0f},
        {std::numeric_limits<float>::max(), 24.0f},
    };
    for (const auto &c : cases) {
        Settings s;
        s.size = c.in;
        EXPECT_EQ(cx::fonts::sanitized(s).size, c.out) << c.in;
    }
}

TEST(FontSettings, TextsTheFileCannotHoldAreNotStored)
{
    Config config;
    config.set("ui.font.custom", "old.ttf");
    Settings s;
    s.family = Family::Custom;
    s.customFile = "new\n.ttf";
    cx::fonts::store(config, s);
    EXPECT_EQ(config.entries.count("ui.font.custom"), 0u);
    // Without its file the custom choice reads back as the pixel font.
    EXPECT_EQ(cx::fonts::load(config).family, Family::Retro);
}

TEST(FontSettings, Erase)
{
    Config config;
    cx::fonts::store(config, SettingsFull());
    config.set("ui.font.fav.9", "@custom:stray.ttf");
    config.set("ui.scale", "1.5");
    cx::fonts::erase(config);
    EXPECT_EQ(SettingsEntries(config), std::vector<std::string>{"ui.scale=1.5"});

    // Numbered keys that already read back as an empty list stay.
    Config gap;
    gap.set("ui.font.recent.1", "@custom:b.ttf");
    gap.dirty = false;
    cx::fonts::erase(gap);
    EXPECT_EQ(gap.get("ui.font.recent.1"), "@custom:b.ttf");
    EXPECT_FALSE(gap.dirty);
}

TEST(FontSettings, ChoiceIds)
{
    const struct {
        Family family;
        const char *id;
    } cases[] = {
        {Family::Retro, "@retro"},
        {Family::System, "@system"},
        {Family::Mono, "@mono"},
        {Family::Custom, "@custom:pix.ttf"},
        {Family::Installed, "/f/a.ttc|1"},
        {(Family)9, "@retro"},
    };
    for (const auto &c : cases) {
        Settings s;
        s.family = c.family;
        s.customFile = "pix.ttf";
        s.installedId = "/f/a.ttc|1";
        EXPECT_EQ(cx::fonts::choiceId(s), c.id);
    }
    Settings none;
    none.family = Family::Installed;
    EXPECT_EQ(cx::fonts::choiceId(none), "");
}

TEST(FontSettings, ApplyChoice)
{
    const struct {
        const char *id;
        bool ok;
        Family family;
        const char *customFile;
        const char *installedId;
    } cases[] = {
        {"@retro", true, Family::Retro, "old.ttf", "/old.ttf|0"},
        {"@system", true, Family::System, "old.ttf", "/old.ttf|0"},
        {"@mono", true, Family::Mono, "old.ttf", "/old.ttf|0"},
        {"@custom:new.ttf", true, Family::Custom, "new.ttf", "/old.ttf|0"},
        {"/f/x.ttc|3", true, Family::Installed, "old.ttf", "/f/x.ttc|3"},
        {"@custom:", false, Family::Mono, "old.ttf", "/old.ttf|0"},
        {"", false, Family::Mono, "old.ttf", "/old.ttf|0"},
        {"@auto", false, Family::Mono, "old.ttf", "/old.ttf|0"},
        {"@Retro", false, Family::Mono, "old.ttf", "/old.ttf|0"},
        {"/f/x.ttc", false, Family::Mono, "old.ttf", "/old.ttf|0"},
    };
    for (const auto &c : cases) {
        Settings s;
        s.family = Family::Mono;
        s.size = 20.0f;
        s.customFile = "old.ttf";
        s.installedId = "/old.ttf|0";
        s.favorites = {"@custom:old.ttf"};
        EXPECT_EQ(cx::fonts::applyChoice(s, c.id), c.ok) << c.id;
        EXPECT_EQ(s.family, c.family) << c.id;
        EXPECT_EQ(s.customFile, c.customFile) << c.id;
        EXPECT_EQ(s.installedId, c.installedId) << c.id;
        EXPECT_EQ(s.size, 20.0f);
        EXPECT_EQ(s.favorites, std::vector<std::string>{"@custom:old.ttf"});
    }
}

TEST(FontSettings, Favorites)
{
    Settings s;
    cx::fonts::setFavorite(s, "a|0", true);
    cx::fonts::setFavorite(s, "b|0", true);
    cx::fonts::setFavorite(s, "a|0", true); // already there: keeps its place
    cx::fonts::setFavorite(s, "", true);
    EXPECT_EQ(s.favorites, (std::vector<std::string>{"b|0", "a|0"}));
    EXPECT_TRUE(cx::fonts::isFavorite(s, "a|0"));
    EXPECT_FALSE(cx::fonts::isFavorite(s, "A|0"));
    cx::fonts::setFavorite(s, "b|0", false);
    cx::fonts::setFavorite(s, "zz|0", false);
    EXPECT_EQ(s.favorites, std::vector<std::string>{"a|0"});

    for (int i = 0; i < 250; i++)
        cx::fonts::setFavorite(s, "f" + std::to_string(i) + "|0", true);
    ASSERT_EQ(s.favorites.size(), 200u);
    EXPECT_EQ(s.favorites.front(), "f249|0");
    EXPECT_EQ(s.favorites.back(), "f50|0");
}

TEST(FontSettings, RecentsAndForget)
{
    Settings s;
    for (const char *id : {"@retro", "@system", "@mono", ""})
        cx::fonts::noteRecent(s, id);
    EXPECT_TRUE(s.recents.empty());
    for (int i = 0; i < 20; i++)
        cx::fonts::noteRecent(s, "@custom:" + std::to_string(i) + ".ttf");
    ASSERT_EQ(s.recents.size(), 8u);
    EXPECT_EQ(s.recents.front(), "@custom:19.ttf");
    cx::fonts::noteRecent(s, "@custom:15.ttf"); // moves to the front
    EXPECT_EQ(s.recents.front(), "@custom:15.ttf");
    EXPECT_EQ(s.recents.size(), 8u);
    EXPECT_EQ(std::count(s.recents.begin(), s.recents.end(), "@custom:15.ttf"), 1);

    s.favorites = {"@custom:15.ttf", "x|0"};
    cx::fonts::forgetChoice(s, "@custom:15.ttf");
    EXPECT_EQ(s.favorites, std::vector<std::string>{"x|0"});
    EXPECT_EQ(std::count(s.recents.begin(), s.recents.end(), "@custom:15.ttf"), 0);
    EXPECT_EQ(s.recents.size(), 7u);
}

TEST(FontSettings, CustomPath)
{
    const struct {
        const char *name;
        const char *path;
    } cases[] = {
        {"pixel.ttf", "/data/fonts/pixel.ttf"},
        {"my font.otf", "/data/fonts/my font.otf"},
        {"", ""},
        {"../x.ttf", ""},
        {"a..b.ttf", ""},
        {"sub/x.ttf", ""},
        {"sub\\x.ttf", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::fonts::customPath("/data/fonts/", c.name), c.path) << c.name;
}

TEST(FontSettings, ApplySpecAccepted)
{
    const struct {
        const char *spec;
        Family family;
        float size;
        const char *customFile;
        const char *installedId;
    } cases[] = {
        {"mono:30", Family::Mono, 24.0f, "keep.ttf", "/keep.ttc|1"},
        {"retro:5", Family::Retro, 11.0f, "keep.ttf", "/keep.ttc|1"},
        {"system", Family::System, 15.0f, "keep.ttf", "/keep.ttc|1"},
        {"system:", Family::System, 15.0f, "keep.ttf", "/keep.ttc|1"},
        {"system:14.5pt", Family::System, 14.5f, "keep.ttf", "/keep.ttc|1"},
        {"mono: 12", Family::Mono, 12.0f, "keep.ttf", "/keep.ttc|1"},
        {"custom", Family::Custom, 15.0f, "keep.ttf", "/keep.ttc|1"},
        {"custom:Pixel Font.ttf", Family::Custom, 15.0f, "Pixel Font.ttf", "/keep.ttc|1"},
        {"custom:16", Family::Custom, 16.0f, "keep.ttf", "/keep.ttc|1"},
        {"installed", Family::Installed, 15.0f, "keep.ttf", "/keep.ttc|1"},
        {"installed:14", Family::Installed, 14.0f, "keep.ttf", "/keep.ttc|1"},
        {"installed:/f/new.ttc|2", Family::Installed, 15.0f, "keep.ttf", "/f/new.ttc|2"},
        {"installed:/f/plain.ttf", Family::Installed, 15.0f, "keep.ttf", "/f/plain.ttf|0"},
        {"installed:C:\\Fonts\\a.ttf", Family::Installed, 15.0f, "keep.ttf", "C:\\Fonts\\a.ttf|0"},
    };
    for (const auto &c : cases) {
        Settings s;
        s.size = 15.0f;
        s.customFile = "keep.ttf";
        s.installedId = "/keep.ttc|1";
        s.recents = {"@custom:keep.ttf"};
        ASSERT_TRUE(cx::fonts::applySpec(c.spec, s)) << c.spec;
        EXPECT_EQ(s.family, c.family) << c.spec;
        EXPECT_EQ(s.size, c.size) << c.spec;
        EXPECT_EQ(s.customFile, c.customFile) << c.spec;
        EXPECT_EQ(s.installedId, c.installedId) << c.spec;
        EXPECT_EQ(s.recents, std::vector<std::string>{"@custom:keep.ttf"}) << c.spec;
    }

    // Custom or installed with nothing on record ends as the pixel font,
    // and still counts as read.
    Settings bare;
    bare.family = Family::Mono;
    ASSERT_TRUE(cx::fonts::applySpec("custom", bare));
    EXPECT_EQ(bare.family, Family::Retro);
    bare.family = Family::Mono;
    ASSERT_TRUE(cx::fonts::applySpec("installed:20", bare));
    EXPECT_EQ(bare.family, Family::Retro);
    EXPECT_EQ(bare.size, 20.0f);
}

TEST(FontSettings, ApplySpecRefused)
{
    for (const char *spec : {"system:abc", "Mono", "", ":12", "bogus", "mono:nan", "mono:inf", "retro:1e999",
                             "mono:-", "custom:1e999", "installed:1e99", "retro :12", "RETRO"}) {
        Settings s = SettingsFull();
        EXPECT_FALSE(cx::fonts::applySpec(spec, s)) << spec;
        ExpectSameSettings(s, SettingsFull());
    }
}

}  // namespace
