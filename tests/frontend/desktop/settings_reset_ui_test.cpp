// The settings reset controls on a headless App with a real settings file in
// a temporary data folder and the scripted core's options: the tab, core
// option category and "Reset all settings" resets with their re-application,
// saves and notices, the texts of their tooltips, and the three controls
// drawn and pressed in a Dear ImGui context without a renderer.
#include "desktop/settings_reset_ui.h"

#include "desktop/theme.h"
#include "desktop/ui_options.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"

#include "shell/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The third line, about the secondary copy, is added only when the second argument is true.
// groupLine must be non-empty for each of the six tabs and empty for a value past them.
TEST(SettingsResetTexts, TabTooltipNamesTheGroupAndItsLine)
{
    const std::vector<std::string> video = cx::reset_ui::appGroupTooltip(cx::AppGroup::Video, false);
    const std::vector<std::string> expected = {
        "Put every Video setting back to its default.",
        "Picture options and the shader switch and preset (the shader folder is kept)."};
    EXPECT_EQ(video, expected);
    const std::vector<std::string> discord = cx::reset_ui::appGroupTooltip(cx::AppGroup::Discord, true);
    ASSERT_EQ(discord.size(), 3u);
    EXPECT_EQ(discord[0], "Put every Discord setting back to its default.");
    EXPECT_EQ(discord[1], "Show what I'm playing, game artwork and buttons (the application ID override is kept).");
    EXPECT_EQ(discord[2], "This window is a secondary copy: the change lasts for this session only.");
    for (int g = 0; g < 6; ++g)
        EXPECT_STRNE(cx::reset_ui::groupLine((cx::AppGroup)g), "") << g;
    EXPECT_STREQ(cx::reset_ui::groupLine((cx::AppGroup)7), "");
}

// Builds a plan with the given list sizes. Its names are made from the index alone, since the
// texts checked below carry only counts and the restart flag.
cx::OptionResetPlan SettingsResetUiPlan(size_t reset, size_t overridden, size_t locked, bool restart)
{
    cx::OptionResetPlan plan;
    for (size_t i = 0; i < reset; ++i)
        plan.reset.push_back("r" + std::to_string(i));
    for (size_t i = 0; i < overridden; ++i)
        plan.overridden.push_back("o" + std::to_string(i));
    for (size_t i = 0; i < locked; ++i)
        plan.locked.push_back("l" + std::to_string(i));
    plan.needsRestart = restart;
    return plan;
}

// Per these rows, the counts choose singular or plural ("1 changed option", "2 changed options").
// A zero reset count gives the "already at its default" line. The filter line appears only with
// the filter set, and a skipped line appears only for a non-zero count. The lines run as reset,
// filter, overridden, locked, secondary.
TEST(SettingsResetTexts, CategoryTooltipCountsWhatIsResetAndSkipped)
{
    const struct {
        size_t reset, overridden, locked;
        bool filter, secondary;
        std::vector<std::string> lines;
    } cases[] = {
        {0, 0, 0, false, false, {"Every option in this group is already at its default."}},
        {1, 0, 0, false, false, {"Put the 1 changed option in this group back to the default."}},
        {2, 1, 0, true, false,
         {"Put the 2 changed options in this group back to the default.",
          "The whole group is reset, not only the options the filter shows.",
          "1 option set by the Netplay window (or --option) for this session is skipped."}},
        {3, 2, 1, false, true,
         {"Put the 3 changed options in this group back to the default.",
          "2 options set by the Netplay window (or --option) for this session are skipped.",
          "1 option managed by the app (Input tabs) is skipped.",
          "This window is a secondary copy: the change lasts for this session only."}},
        {0, 0, 4, false, false,
         {"Every option in this group is already at its default.",
          "4 options managed by the app (Input tabs) are skipped."}},
    };
    for (const auto &c : cases) {
        const cx::OptionResetPlan plan = SettingsResetUiPlan(c.reset, c.overridden, c.locked, false);
        EXPECT_EQ(cx::reset_ui::coreGroupTooltip(plan, c.filter, c.secondary), c.lines) << c.reset;
    }
}

// The kept clause appears only when something is overridden, even with 0 reset. The restart tail
// is added only when needsRestart and loaded are both true: {2, 0, true, false} gets no tail.
TEST(SettingsResetTexts, NoticesCountAndAddTheRestartSentenceOnlyWhileLoaded)
{
    const char tail[] = " 'Restart required' options apply on the next load.";
    const struct {
        size_t reset, overridden;
        bool restart, loaded;
        std::string notice;
    } cases[] = {
        {3, 1, false, false, "Reset 3 options, kept 1 set for this session."},
        {1, 0, false, false, "Reset 1 option."},
        {0, 2, false, false, "Reset 0 options, kept 2 set for this session."},
        {2, 0, true, false, "Reset 2 options."},
        {2, 0, true, true, std::string("Reset 2 options.") + tail},
        {2, 0, false, true, "Reset 2 options."},
    };
    for (const auto &c : cases) {
        const cx::OptionResetPlan plan = SettingsResetUiPlan(c.reset, c.overridden, 0, c.restart);
        EXPECT_EQ(cx::reset_ui::coreResetNotice(plan, c.loaded), c.notice);
    }
    // The reset-all notice ignores the counts and follows the same restart rule.
    EXPECT_EQ(cx::reset_ui::resetAllNotice(SettingsResetUiPlan(1, 0, 0, true), false),
              "All settings reset to their defaults.");
    EXPECT_EQ(cx::reset_ui::resetAllNotice(SettingsResetUiPlan(1, 0, 0, true), true),
              std::string("All settings reset to their defaults.") + tail);
}

// Runs the scripted core with V2 options in two categories: three video options and one net
// option. This lets a category reset be checked against options it must not touch.
class SettingsResetApp : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // Typed option state and the theme mode are shared by all tests, so both are cleared on
        // entry and again in TearDown.
        cx::forgetTypedOptionState(nullptr);
        cx::theme::setMode(cx::theme::System);
        scripted::Script &s = scripted::script();
        s.options = scripted::Script::Options::V2;
        s.categories = {"video", "net"};
        s.table = {
            {"scripted_a", "off", {"off", "on"}, "video"},
            {"scripted_b", "off", {"off", "on"}, "video"},
            {"scripted_c", "off", {"off", "on"}, "video"},
            {"scripted_n", "off", {"off", "on"}, "net"},
        };
    }
    void TearDown() override
    {
        // owned is empty when a test never called Start, so shutdown runs only on an App that was
        // made.
        if (owned)
            owned->shutdown();
        owned.reset();
        cx::forgetTypedOptionState(nullptr);
        cx::theme::setMode(cx::theme::System);
        CoreHostTest::TearDown();
    }

    // Starts the App on a settings file with these lines and a core session.
    void Start(const std::string &configText)
    {
        // The settings file is written before the App is made, so the headless start reads it. The
        // core session starts after that.
        std::filesystem::create_directories(Path("data"));
        WriteFile(Path("data/config.ini"), configText);
        owned = std::make_unique<cx::App>();
        StartHeadlessApp(app(), Path("data"));
        std::string error;
        // As an ASSERT inside a helper, a failure returns only from Start. The test then goes on
        // with the session missing.
        ASSERT_TRUE(host().startSession(error)) << error;
    }
    // The settings file as it is on disk now.
    cx::Config Saved()
    {
        cx::Config saved;
        // Reads the file back from disk, so the checks see what was saved and not the App's
        // memory.
        saved.load(app().paths.configFile);
        return saved;
    }
    std::string LastNotice()
    {
        // Returns a placeholder text when there are no notices, so comparisons fail with a
        // readable value instead of reading past an empty list.
        return app().notices.empty() ? std::string("<none>") : app().notices.back().text;
    }
    // The scripted core labels every option alike: give one the core's
    // restart mark.
    void MarkRestart(const std::string &key)
    {
        for (cx::OptionDef &def : host().defs)
            if (def.key == key)
                def.desc = "Scripted (Restart)";
        // Bumps the table version after editing the definitions in place, so the edit counts as a
        // table change.
        host().tableVersion++;
    }

    // One frame with the drawing function in a large window.
    template <class Draw>
    void Frame(ImGuiHarness &ui, Draw &&draw)
    {
        // A fixed position and size of 1000 by 600 keep item rectangles the same from frame to
        // frame, which is what the right-alignment check relies on.
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1000, 600));
            ImGui::Begin("Settings");
            draw();
            ImGui::End();
        });
    }
    // Presses the item with the label: pointer over it, down for a frame,
    // up in the next.
    template <class Draw>
    void Click(ImGuiHarness &ui, const std::string &label, Draw &&draw)
    {
        // One frame is drawn first so the harness knows where the item is; the press then happens
        // at the centre of that rectangle. A failed ASSERT here leaves only this helper.
        Frame(ui, draw);
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        const ImVec2 centre = item->rect.GetCenter();
        ui.clickAt(centre, [&] { Frame(ui, draw); });
    }

    cx::App &app() { return *owned; }
    std::unique_ptr<cx::App> owned;
};

TEST_F(SettingsResetApp, TheVideoTabButtonErasesOnlyVideoAndShaderRowsAndSavesTheDefaults)
{
    Start("video.integer=1\nvideo.linear=1\nvideo.vsync=0\nvideo.aspect=1.5\nvideo.pacing=display\n"
          "shader.enabled=1\nshader.preset=/nowhere/my.slangp\nshader.chosen=1\nshader.hint_shown=1\n"
          "shader.folder=/nowhere/presets\naudio.volume=0.5\nui.show_fps=1\nopt.scripted_a=on\n");
    ASSERT_TRUE(app().settings.videoInteger);
    // Set in memory so that the reset can be seen clearing it.
    app().shaderHintShown = true;

    ImGuiHarness ui;
    auto draw = [&] { cx::drawAppGroupReset(app(), cx::AppGroup::Video); };
    Click(ui, "Reset group", draw);

    EXPECT_EQ(LastNotice(), "Video settings reset to their defaults.");
    // A tab reset gives a notice lasting 3.0 with kind 1.
    EXPECT_EQ(app().notices.back().duration, 3.0);
    EXPECT_EQ(app().notices.back().kind, 1);
    EXPECT_FALSE(app().settings.videoInteger);
    EXPECT_FALSE(app().settings.videoLinear);
    EXPECT_TRUE(app().settings.vsync);
    EXPECT_EQ(app().settings.videoAspect, 0.0f);
    EXPECT_FALSE(app().settings.displayPacing);
    EXPECT_NE(app().video.chain.presetPath, "/nowhere/my.slangp");
    EXPECT_FALSE(app().shaderHintShown);
    // Besides the settings, the reset also asks the video chain to be rebuilt and drops the preset
    // path.
    EXPECT_TRUE(app().video.chain.rebuildChain);

    const cx::Config saved = Saved();
    EXPECT_EQ(saved.get("video.integer"), "0");
    EXPECT_EQ(saved.get("video.linear"), "0");
    EXPECT_EQ(saved.get("video.vsync"), "1");
    EXPECT_EQ(saved.get("video.pacing"), "jaguar");
    EXPECT_NE(saved.get("shader.preset"), "/nowhere/my.slangp");
    // Video keys are written back at their defaults ("0", "1", "jaguar"), while
    // "shader.hint_shown" is left out of the file.
    EXPECT_FALSE(saved.has("shader.hint_shown"));
    // Not the tab's: kept as they were.
    EXPECT_EQ(saved.get("shader.folder"), "/nowhere/presets");
    EXPECT_EQ(saved.get("audio.volume"), "0.5");
    EXPECT_EQ(saved.get("ui.show_fps"), "1");
    EXPECT_EQ(saved.get("opt.scripted_a"), "on");
    // Core option values in the host stay as they were after a tab reset.
    EXPECT_EQ(host().userValues.count("scripted_a"), 1u);
}

TEST_F(SettingsResetApp, TheTabButtonShowsItsTooltipOnHover)
{
    Start("");
    ImGuiHarness ui;
    auto draw = [&] { cx::drawAppGroupReset(app(), cx::AppGroup::Audio); };
    Frame(ui, draw);
    const ImGuiHarness::Item *item = ui.find("Reset group");
    ASSERT_NE(item, nullptr);
    // Right-aligned: it ends at the window's right content edge.
    EXPECT_GT(item->rect.Min.x, 800.0f);
    ui.mouseMove(item->rect.GetCenter().x, item->rect.GetCenter().y);
    // Forty frames with the pointer held still let ImGui's hover delay pass before the tooltip
    // window opens.
    for (int i = 0; i < 40; ++i)
        Frame(ui, draw);
    EXPECT_TRUE(ImGuiHarness::windowShown("##Tooltip_00"));
    // Hovering alone presses nothing, so no notice is given.
    EXPECT_TRUE(app().notices.empty());
}

TEST_F(SettingsResetApp, TheInterfaceResetReturnsTheThemeToSystemAndKeepsFontsAndLibraryFolders)
{
    Start("ui.theme=dark\nui.font.size=21\nlibrary.dir.0=/games\nlibrary.size=2.5\nlibrary.section=1\n"
          "library.favorites.show=1\nui.show_fps=1\nsaves.resume=2\nui.tv_hint_shown=1\ndiscord.app_id=123\n");
    ASSERT_EQ(cx::theme::choiceKey(), "dark");
    // The library fields are set in memory so that the reset can be seen bringing each back to its
    // default.
    app().library.tileScale = 2.5f;
    app().library.section = 1;
    app().library.favoritesShow = 1;
    app().library.hideOnLaunch = false;
    app().tvHintGiven = true;

    cx::resetAppGroup(app(), cx::AppGroup::Interface);

    EXPECT_EQ(LastNotice(), "Interface settings reset to their defaults.");
    EXPECT_EQ(cx::theme::choiceKey(), "system");
    EXPECT_FALSE(app().settings.showFps);
    EXPECT_EQ(app().settings.resumeMode, 1);
    EXPECT_FALSE(app().tvHintGiven);
    EXPECT_EQ(app().library.tileScale, 1.0f);
    EXPECT_EQ(app().library.section, 0);
    EXPECT_EQ(app().library.favoritesShow, 3);
    EXPECT_TRUE(app().library.hideOnLaunch);
    // After the reset the library fields hold their defaults: tile scale 1.0, section 0, favorites
    // 3, hide on launch and art download on.
    EXPECT_TRUE(app().library.downloadArt.load());

    const cx::Config saved = Saved();
    EXPECT_EQ(saved.get("ui.theme"), "system");
    // The font size, library folders and Discord ID are Other keys, so they stay in the file
    // untouched.
    EXPECT_EQ(saved.get("ui.font.size"), "21");
    EXPECT_EQ(saved.get("library.dir.0"), "/games");
    EXPECT_EQ(saved.get("discord.app_id"), "123");
    EXPECT_NE(saved.get("library.size"), "2.5");
    EXPECT_FALSE(saved.has("ui.tv_hint_shown"));
}

TEST_F(SettingsResetApp, TheInputTabResetsDevicesButNoBinding)
{
    Start("input.kb.a=key:Z\ninput.kb.port=1\ninput.pad.xbox.a=btn:a\ninput.stick_dpad=0\n"
          "input.game.ABC.pad.0.a=btn:b\ninput.game.ABC.port.1=2\n"
          "input.port.0=2\nport.1=3\ninput.slot.0=kb\ninput.dev.sens=0.5\n");
    cx::resetAppGroup(app(), cx::AppGroup::Input);

    EXPECT_EQ(LastNotice(), "Input settings reset to their defaults.");
    const cx::Config saved = Saved();
    for (const char *kept : {"input.kb.a", "input.kb.port", "input.pad.xbox.a", "input.game.ABC.pad.0.a",
                             "input.game.ABC.port.1"})
        EXPECT_TRUE(saved.has(kept)) << kept;
    // "input.stick_dpad" is a ControllerMappings key, so the Input tab keeps both the key and its
    // value.
    EXPECT_EQ(saved.get("input.stick_dpad"), "0");
    // "input.dev.sens" goes as an InputDevices key, just as "input.dev.0" does in the classify
    // table.
    for (const char *gone : {"input.port.0", "port.1", "input.slot.0", "input.dev.sens"})
        EXPECT_FALSE(saved.has(gone)) << gone;
}

// The three resets run one after another on the same App. After each one, the Other key
// "discord.app_id" and the Video key "video.integer" must still be in the file.
TEST_F(SettingsResetApp, TheAudioStorageAndDiscordTabsResetTheirOwnKeys)
{
    const struct {
        cx::AppGroup group;
        const char *notice;
        std::vector<const char *> gone;
    } cases[] = {
        {cx::AppGroup::Audio, "Audio settings reset to their defaults.", {}},
        {cx::AppGroup::Storage, "Storage settings reset to their defaults.", {}},
        {cx::AppGroup::Discord, "Discord settings reset to their defaults.",
         {"discord.enabled", "discord.art", "discord.buttons"}},
    };
    Start("audio.volume=0.25\naudio.mute=1\naudio.target_ms=90\nsaves.autosave=0\ndiscord.enabled=0\n"
          "discord.art=0\ndiscord.buttons=0\ndiscord.app_id=42\nvideo.integer=1\n");
    for (const auto &c : cases) {
        cx::resetAppGroup(app(), c.group);
        EXPECT_EQ(LastNotice(), c.notice);
        const cx::Config saved = Saved();
        for (const char *key : c.gone)
            EXPECT_FALSE(saved.has(key)) << key;
        // The Discord ID override survives even the Discord reset, because it is an Other key.
        EXPECT_EQ(saved.get("discord.app_id"), "42");
        EXPECT_EQ(saved.get("video.integer"), "1");
    }
    // Re-read at their defaults and written back by the closing save.
    EXPECT_EQ(app().settings.volume, 1.0f);
    EXPECT_FALSE(app().settings.mute);
    EXPECT_EQ(app().settings.audioTargetMs, 64.0f);
    EXPECT_TRUE(app().settings.autosave);
    EXPECT_EQ(Saved().get("audio.volume"), "1");
    EXPECT_EQ(Saved().get("audio.mute"), "0");
    EXPECT_EQ(Saved().get("saves.autosave"), "1");
}

// The button comes out disabled here. The check is that ImGui still shows its tooltip on hover.
TEST_F(SettingsResetApp, ADisabledCategoryButtonStillShowsItsTooltip)
{
    Start("");
    ImGuiHarness ui;
    auto draw = [&] { cx::drawCoreGroupReset(app(), "net", true); };
    Frame(ui, draw);
    const ImGuiHarness::Item *button = ui.find("Reset group");
    ASSERT_NE(button, nullptr);
    // In this state the button is drawn disabled.
    EXPECT_TRUE(button->disabled());
    ui.mouseMove(button->rect.GetCenter().x, button->rect.GetCenter().y);
    for (int i = 0; i < 40; ++i)
        Frame(ui, draw);
    EXPECT_TRUE(ImGuiHarness::windowShown("##Tooltip_00"));
}

TEST_F(SettingsResetApp, ACategoryResetKeepsTheOverriddenOptionAndCountsIt)
{
    Start("opt.scripted_a=on\nopt.scripted_b=on\nopt.scripted_n=on\n");
    ASSERT_EQ(host().userValues.size(), 3u);
    // scripted_c has no saved value but is set for the session. It is counted as kept and is never
    // reset.
    host().overrideOption("scripted_c", "on");
    // Marks the typed state as custom so that the reset can be seen clearing it.
    cx::ui::typedState("scripted_a").custom = true;

    ImGuiHarness ui;
    auto draw = [&] { cx::drawCoreGroupReset(app(), "video", false); };
    Frame(ui, draw);
    const ImGuiHarness::Item *button = ui.find("Reset group");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->disabled());
    Click(ui, "Reset group", draw);

    // In the video category, scripted_a and scripted_b are reset (2), and the override on
    // scripted_c is kept (1). scripted_n belongs to net and is left as it was.
    EXPECT_EQ(LastNotice(), "Reset 2 options, kept 1 set for this session.");
    EXPECT_EQ(host().userValues.count("scripted_a"), 0u);
    EXPECT_EQ(host().userValues.count("scripted_b"), 0u);
    EXPECT_EQ(host().userValues.count("scripted_n"), 1u);
    EXPECT_EQ(host().overrides.count("scripted_c"), 1u);
    EXPECT_FALSE(cx::ui::typedState("scripted_a").custom);
    const cx::Config saved = Saved();
    EXPECT_FALSE(saved.has("opt.scripted_a"));
    EXPECT_FALSE(saved.has("opt.scripted_b"));
    EXPECT_EQ(saved.get("opt.scripted_n"), "on");

    // Nothing left to reset: the button is disabled and a press does nothing.
    const size_t notices = app().notices.size();
    // Only the override is left in the category, so the button is disabled and the press adds no
    // notice.
    Click(ui, "Reset group", draw);
    button = ui.find("Reset group");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->disabled());
    EXPECT_EQ(app().notices.size(), notices);
}

TEST_F(SettingsResetApp, ALockedOptionIsKeptAndOnlyCounted)
{
    Start("opt.scripted_a=on\nopt.scripted_b=on\n");
    // A lock on scripted_b makes the plan list it as locked. Its saved value stays both in the
    // host and in the file.
    host().locks["scripted_b"] = "off";
    // A null category plans over all options.
    const cx::OptionResetPlan plan = cx::resetCoreOptionGroup(app(), nullptr);
    EXPECT_EQ(plan.reset, std::vector<std::string>{"scripted_a"});
    EXPECT_EQ(plan.locked, std::vector<std::string>{"scripted_b"});
    EXPECT_EQ(host().userValues.count("scripted_b"), 1u);
    EXPECT_EQ(Saved().get("opt.scripted_b"), "on");
    EXPECT_FALSE(Saved().has("opt.scripted_a"));
}

TEST_F(SettingsResetApp, TheRestartSentenceAppearsOnlyWhileContentIsLoaded)
{
    Start("opt.scripted_a=on\n");
    // The first press comes before any content is loaded, so the mark gives no restart sentence.
    MarkRestart("scripted_a");
    ImGuiHarness ui;
    auto draw = [&] { cx::drawCoreGroupReset(app(), "video", false); };
    Click(ui, "Reset group", draw);
    EXPECT_EQ(LastNotice(), "Reset 1 option.");

    OpenQuietly(app(), cartridge("game.j64"));
    ASSERT_TRUE(host().isLoaded());
    // The mark is set again after the load, so that it is on the table in use while content is
    // loaded.
    MarkRestart("scripted_a");
    host().setOptionValue("scripted_a", "on");
    host().setOptionValue("scripted_b", "on");
    Click(ui, "Reset group", draw);
    // scripted_a carries the mark and is among the two reset, so the restart sentence is added.
    EXPECT_EQ(LastNotice(), "Reset 2 options. 'Restart required' options apply on the next load.");

    // Options without the mark: no sentence, even while loaded.
    host().setOptionValue("scripted_b", "on");
    // Only scripted_b is reset this time. It has no mark, so the notice has no sentence.
    Click(ui, "Reset group", draw);
    EXPECT_EQ(LastNotice(), "Reset 1 option.");
}

// Per these calls, the first two fields of ResetAllRequest are the boxes and the last is the
// confirmation.
TEST_F(SettingsResetApp, ResetAllWithoutTheBoxesKeepsBindingsAndPerGameChoices)
{
    Start("input.kb.a=key:Z\ninput.stick_dpad=0\ninput.game.ABC.pad.0.a=btn:b\ninput.game.ABC.port.1=2\n"
          "input.port.0=2\nvideo.integer=1\naudio.mute=1\ndiscord.enabled=0\ndiscord.app_id=42\n"
          "opt.scripted_a=on\nopt.scripted_n=on\nshader.folder=/keep\n");
    host().overrideOption("scripted_c", "on");
    cx::ui::typedState("scripted_n").custom = true;

    // Unconfirmed: no notice is given, and both saved core options remain in the host.
    cx::resetEverything(app(), cx::ResetAllRequest{false, false, false});
    EXPECT_TRUE(app().notices.empty());
    EXPECT_EQ(host().userValues.size(), 2u);

    // Confirmed: every saved core option goes, while the session override and the two unticked
    // classes stay.
    cx::resetEverything(app(), cx::ResetAllRequest{false, false, true});
    EXPECT_EQ(LastNotice(), "All settings reset to their defaults.");
    EXPECT_TRUE(host().userValues.empty());
    EXPECT_EQ(host().overrides.count("scripted_c"), 1u);
    EXPECT_FALSE(cx::ui::typedState("scripted_n").custom);
    EXPECT_FALSE(app().settings.videoInteger);
    EXPECT_FALSE(app().settings.mute);

    const cx::Config saved = Saved();
    EXPECT_EQ(saved.get("input.kb.a"), "key:Z");
    EXPECT_EQ(saved.get("input.stick_dpad"), "0");
    EXPECT_EQ(saved.get("input.game.ABC.pad.0.a"), "btn:b");
    EXPECT_EQ(saved.get("input.game.ABC.port.1"), "2");
    EXPECT_FALSE(saved.has("input.port.0"));
    EXPECT_FALSE(saved.has("opt.scripted_a"));
    EXPECT_FALSE(saved.has("opt.scripted_n"));
    EXPECT_FALSE(saved.has("discord.enabled"));
    EXPECT_EQ(saved.get("discord.app_id"), "42");
    EXPECT_EQ(saved.get("shader.folder"), "/keep");
    // Video is written back at its default, "0", and not simply left out of the file.
    EXPECT_EQ(saved.get("video.integer"), "0");
}

TEST_F(SettingsResetApp, ResetAllWithTheBoxesAlsoErasesBindingsAndPerGameChoices)
{
    Start("input.kb.a=key:Z\ninput.stick_dpad=0\ninput.game.ABC.pad.0.a=btn:b\ninput.game.ABC.port.1=2\n"
          "input.pad.xbox.a=btn:a\n");
    // The saved "0" was read at start, so the re-read to the default below is a real change.
    ASSERT_FALSE(app().input.stickDpad);
    cx::resetEverything(app(), cx::ResetAllRequest{true, true, true});
    const cx::Config saved = Saved();
    for (const char *gone : {"input.kb.a", "input.game.ABC.pad.0.a", "input.game.ABC.port.1", "input.pad.xbox.a"})
        EXPECT_FALSE(saved.has(gone)) << gone;
    // Re-read at its default and written back.
    EXPECT_TRUE(app().input.stickDpad);
    EXPECT_EQ(saved.get("input.stick_dpad"), "1");
}

// Over TV mode the button is also taken out of navigation. In both modes it never takes the first
// focus.
TEST_F(SettingsResetApp, ResetAllNeverTakesFirstFocusAndIsOutOfNavigationOverTvMode)
{
    Start("");
    ImGuiHarness ui;
    auto draw = [&] { cx::drawResetAllSettings(app()); };
    for (const bool overTv : {false, true}) {
        SCOPED_TRACE(overTv ? "Settings over TV mode" : "desktop Settings");
        app().settingsFromTv = overTv;
        app().settingsWindowOpen = overTv;
        app().tvMode.setOn(overTv);
        Frame(ui, draw);
        const ImGuiHarness::Item *button = ui.find("Reset all settings...");
        ASSERT_NE(button, nullptr);
        EXPECT_NE(button->flags & ImGuiItemFlags_NoNavDefaultFocus, 0);
        EXPECT_EQ((button->flags & ImGuiItemFlags_NoNav) != 0, overTv);
    }
    // Puts the three TV flags back as they were before TearDown shuts the App down.
    app().settingsFromTv = false;
    app().settingsWindowOpen = false;
    app().tvMode.setOn(false);
}

// Per this test, the boxes are cleared each time the window opens, so a tick is forgotten on
// close. Closing, by Cancel or by Escape, touches neither the file nor the notices.
TEST_F(SettingsResetApp, TheResetAllWindowOpensWithClearedBoxesAndCancelChangesNothing)
{
    Start("input.kb.a=key:Z\ninput.port.0=2\nopt.scripted_a=on\n");
    ImGuiHarness ui;
    auto draw = [&] { cx::drawResetAllSettings(app()); };
    Click(ui, "Reset all settings...", draw);
    Frame(ui, draw);
    EXPECT_TRUE(ImGuiHarness::windowShown("Reset all settings"));
    const ImGuiHarness::Item *box = ui.find("Also reset controller mappings");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->checked());
    ASSERT_NE(ui.find("Also reset per-game overrides"), nullptr);
    ASSERT_NE(ui.find("Reset"), nullptr);

    Click(ui, "Also reset controller mappings", draw);
    Frame(ui, draw);
    box = ui.find("Also reset controller mappings");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->checked());

    // After Cancel the window is gone, and the ticked box has erased nothing.
    Click(ui, "Cancel", draw);
    Frame(ui, draw);
    EXPECT_EQ(ui.find("Also reset controller mappings"), nullptr);
    EXPECT_TRUE(Saved().has("input.port.0"));
    EXPECT_TRUE(Saved().has("opt.scripted_a"));
    EXPECT_TRUE(app().notices.empty());

    // Opened again: the box is clear; Escape closes without change.
    Click(ui, "Reset all settings...", draw);
    Frame(ui, draw);
    box = ui.find("Also reset controller mappings");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->checked());
    // Escape is held down for one frame and let go in the next. Two more frames follow so the
    // window can be seen as closed.
    ui.key(ImGuiKey_Escape, true);
    Frame(ui, draw);
    ui.key(ImGuiKey_Escape, false);
    Frame(ui, draw);
    Frame(ui, draw);
    EXPECT_EQ(ui.find("Also reset controller mappings"), nullptr);
    EXPECT_TRUE(Saved().has("input.port.0"));
    EXPECT_TRUE(app().notices.empty());
}

// Only the controller mappings box is ticked here.
TEST_F(SettingsResetApp, TheResetAllWindowResetsWithTheChosenBox)
{
    Start("input.kb.a=key:Z\ninput.game.ABC.port.1=2\ninput.port.0=2\nopt.scripted_a=on\n");
    ImGuiHarness ui;
    auto draw = [&] { cx::drawResetAllSettings(app()); };
    Click(ui, "Reset all settings...", draw);
    Click(ui, "Also reset controller mappings", draw);
    // The window closes after Reset, which erases the key binding, the device choice and the core
    // option.
    Click(ui, "Reset", draw);
    Frame(ui, draw);
    EXPECT_EQ(ui.find("Also reset controller mappings"), nullptr);
    EXPECT_EQ(LastNotice(), "All settings reset to their defaults.");
    const cx::Config saved = Saved();
    EXPECT_FALSE(saved.has("input.kb.a"));
    EXPECT_FALSE(saved.has("input.port.0"));
    EXPECT_FALSE(saved.has("opt.scripted_a"));
    // The per-game box was not ticked, so the per-game port choice stays.
    EXPECT_EQ(saved.get("input.game.ABC.port.1"), "2");
}

}  // namespace
