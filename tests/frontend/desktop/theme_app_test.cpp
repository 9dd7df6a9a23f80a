// The application's theme choice over a real theme store: a stored custom
// theme is applied by name and saved back as the choice, and a secondary
// copy of the program applies stored themes but cannot change them.
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Each test builds its App over the fixture's temporary directory, and Resolve has to run on an
// App before its paths, config or theme store are used.
class ThemeAppTest : public CoreHostTest
{
protected:
    void TearDown() override
    {
        // The theme calls in these tests are free functions, so an applied theme outlives the App;
        // resetting the mode to System keeps one test's choice out of the next.
        cx::theme::setMode(cx::theme::System);
        CoreHostTest::TearDown();
    }

    // Prepares an App in a fixed order: resolve the data folder, apply the instance number, then
    // load the config. Instance 1 gets a writable theme store, and instance 2 gets a read-only one
    // over the same themes folder.
    void Resolve(cx::App &app, int instance)
    {
        std::filesystem::create_directories(Path("data"));
        // The config is written only when missing, so a second App resolved in the same test
        // shares the first one's file.
        if (!Exists(Path("data/config.ini")))
            WriteFile(Path("data/config.ini"), "");
        std::string error;
        // An ASSERT inside this helper ends only the helper, not the calling test.
        ASSERT_TRUE(app.paths.resolve(Path("data"), error)) << error;
        ASSERT_TRUE(app.paths.applyInstance(instance, error)) << error;
        app.loadConfig();
    }
};

TEST_F(ThemeAppTest, AStoredCustomThemeIsAppliedAndSavedAsTheChoice)
{
    cx::App app;
    Resolve(app, 1);
    cx::theme::Custom ocean = cx::theme::Custom::fromBase(cx::theme::Scheme::Dark, "Ocean");
    ocean.window = cx::theme::rgba(235, 240, 250);
    std::string error;
    ASSERT_TRUE(app.themeStore().save(ocean, error)) << error;
    // The store names the file after the theme, with .ini, under themes/ in the data folder.
    EXPECT_TRUE(std::filesystem::exists(app.paths.dataDir + "themes/Ocean.ini"));

    // Found whatever the case of the saved choice.
    EXPECT_TRUE(app.applyThemeChoice("custom:ocean"));
    ASSERT_NE(cx::theme::activeCustom(), nullptr);
    EXPECT_EQ(*cx::theme::activeCustom(), ocean);
    // The key takes the stored name's case, not the case that was asked for.
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Ocean");
    // Its light window makes it a light theme.
    EXPECT_EQ(cx::theme::state().customScheme, cx::theme::Scheme::Light);
    // The active palette takes its background from the applied record.
    EXPECT_EQ(cx::theme::pal().background, ocean.background);

    ASSERT_TRUE(app.saveConfig());
    // A separate Config reads the file, so the check sees what actually reached the disk.
    cx::Config saved;
    saved.load(app.paths.configFile);
    EXPECT_EQ(saved.get("ui.theme", ""), "custom:Ocean");

    // "custom:" alone names no theme: the system theme.
    EXPECT_TRUE(app.applyThemeChoice("custom:"));
    EXPECT_EQ(cx::theme::choiceKey(), "system");
    EXPECT_EQ(cx::theme::activeCustom(), nullptr);
}

TEST_F(ThemeAppTest, ASecondaryCopyAppliesButDoesNotChangeThemes)
{
    cx::App first;
    Resolve(first, 1);
    std::string error;
    ASSERT_TRUE(first.themeStore().save(cx::theme::Custom::fromBase(cx::theme::Scheme::Light, "Day"), error)) << error;

    cx::App second;
    Resolve(second, 2);
    // Both Apps share one themes folder, and only the second one's store is read-only.
    const cx::theme::Store store = second.themeStore();
    EXPECT_TRUE(store.readOnly);
    EXPECT_EQ(store.dir, first.themeStore().dir);
    EXPECT_TRUE(second.applyThemeChoice("custom:Day"));
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Day");
    // Removing through the read-only store fails with this message, and the file stays, as the
    // first App still finds it.
    EXPECT_FALSE(store.remove("Day", error));
    EXPECT_EQ(error, "This window is a secondary copy of the app: it cannot change the shared themes.");
    EXPECT_TRUE(first.themeStore().exists("Day"));
}

TEST_F(ThemeAppTest, AnUnusableThemeFileAndAMissingThemeAreNamedWithTheirReasons)
{
    cx::App app;
    Resolve(app, 1);
    std::string error;
    ASSERT_TRUE(app.themeStore().save(cx::theme::Custom::fromBase(cx::theme::Scheme::Dark, "Broken"), error)) << error;
    const std::string file = app.paths.dataDir + "themes/Broken.ini";
    std::string text = ReadFile(file);
    // The search hits inside the color.window line of the serialized theme.
    const size_t at = text.find("window=#");
    ASSERT_NE(at, std::string::npos) << text;
    // Replaces 14 characters, "window=#" plus six hex digits, so only the colour value changes and
    // it now holds characters that are not hex.
    text.replace(at, std::string("window=#").size() + 6, "window=#12zz56");
    WriteFile(file, text);
    // The reason is the one an import of that file gives.
    cx::theme::Custom scratch;
    std::string reason;
    // The reason an import gives is worked out here so the notices can be matched against it
    // exactly.
    ASSERT_FALSE(cx::theme::loadThemeFile(file, scratch, reason));
    ASSERT_FALSE(reason.empty());

    // Counts notices that have exactly this text and kind 2.
    const auto noticeCount = [&](const std::string &wanted) {
        int n = 0;
        for (const cx::App::Notice &notice : app.notices)
            n += notice.text == wanted && notice.kind == 2;
        return n;
    };
    const std::string leftOut = "Theme file left out: " + file + ": " + reason;
    const std::string missing =
        "No theme named \"Nope\" in " + app.themeStore().dir + ": using the system theme.";
    // Notices are also written to stderr, and capturing it lets the log lines be checked.
    testing::internal::CaptureStderr();
    // Both custom choices fail and return false; the third succeeds and leaves "dark" as the key.
    EXPECT_FALSE(app.applyThemeChoice("custom:Nope"));
    EXPECT_FALSE(app.applyThemeChoice("custom:Broken"));
    EXPECT_TRUE(app.applyThemeChoice("dark"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
    EXPECT_EQ(noticeCount(leftOut), 1) << "each unusable file is named once";
    EXPECT_EQ(noticeCount(missing), 1);
    // Each notice appears in the log as its text after "[theme] ", on a line of its own.
    EXPECT_NE(log.find("[theme] " + leftOut + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[theme] " + missing + "\n"), std::string::npos) << log;
}

}  // namespace
