// Publishing the option table by API version and the visibility groups,
// through the scripted front-end.
#include "tests/support/libretro_fixture.h"
#include "libretro/libretro_option_defs.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

using libretrotest::LibretroTest;

// Returns the position of the first occurrence of cmd, or cmds.size() when it is absent. An
// ASSERT_LT against the size therefore checks presence, and comparing two results checks call
// order.
size_t IndexOf(const std::vector<unsigned> &cmds, unsigned cmd)
{
    return (size_t)(std::find(cmds.begin(), cmds.end(), cmd) - cmds.begin());
}

class OptionPublishTest : public LibretroTest
{
};

TEST_F(OptionPublishTest, Version2PublishesCategoriesWithTheLanguageAsked)
{
    fe.coreOptionsVersion = 2;
    fe.language = 3;
    const retro_core_options_v2 *us = nullptr;
    // local starts as a non-null marker, so the later check proves the handler overwrote it with
    // nullptr.
    const retro_core_options_v2 *local = reinterpret_cast<const retro_core_options_v2 *>(1);
    fe.Handle(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL, [&](void *data) {
        auto *intl = static_cast<retro_core_options_v2_intl *>(data);
        us = intl->us;
        local = intl->local;
        return true;
    });
    Start();
    const size_t v = IndexOf(fe.commands, RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION);
    const size_t lang = IndexOf(fe.commands, RETRO_ENVIRONMENT_GET_LANGUAGE);
    const size_t pub = IndexOf(fe.commands, RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL);
    const size_t cb = IndexOf(fe.commands, RETRO_ENVIRONMENT_SET_CORE_OPTIONS_UPDATE_DISPLAY_CALLBACK);
    // Publishing must have happened. The version query must come before the language query, that
    // before publishing, and publishing before registering the display callback.
    ASSERT_LT(pub, fe.commands.size());
    EXPECT_LT(v, lang);
    EXPECT_LT(lang, pub);
    EXPECT_LT(pub, cb);
    // With version 2, only the V2 international command is used; neither the v1 table nor legacy
    // variables are sent.
    EXPECT_FALSE(fe.Saw(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL));
    EXPECT_FALSE(fe.Saw(RETRO_ENVIRONMENT_SET_VARIABLES));
    ASSERT_NE(us, nullptr);
    EXPECT_EQ(local, nullptr);  // only English exists
    // Categories are present in the v2 table. Definition index 10 is checked to pin the table's
    // order.
    EXPECT_STREQ(us->categories[0].key, "video");
    EXPECT_STREQ(us->definitions[10].key, "corvane_frameskip_max");
    EXPECT_NE(fe.updateDisplayCallback, nullptr);
}

TEST_F(OptionPublishTest, Version1DropsCategories)
{
    // Version 1 skips the language query and receives the v1 international table, which carries no
    // categories.
    fe.coreOptionsVersion = 1;
    std::vector<std::string> keys;
    std::string frameskipDefault, blitterLabel, blitterValueLabel;
    fe.Handle(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL, [&](void *data) {
        auto *intl = static_cast<retro_core_options_intl *>(data);
        EXPECT_EQ(intl->local, nullptr);
        // Walks the v1 definitions up to the null key, keeping every key plus the default and
        // labels of two options.
        for (const retro_core_option_definition *d = intl->us; d->key; d++) {
            keys.push_back(d->key);
            if (!strcmp(d->key, "corvane_frameskip_max"))
                frameskipDefault = d->default_value;
            if (!strcmp(d->key, "corvane_usefastblitter")) {
                blitterLabel = d->desc;
                blitterValueLabel = d->values[1].label;
            }
        }
        return true;
    });
    Start();
    const size_t v = IndexOf(fe.commands, RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION);
    const size_t pub = IndexOf(fe.commands, RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL);
    ASSERT_LT(pub, fe.commands.size());
    EXPECT_LT(v, pub);
    EXPECT_FALSE(fe.Saw(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL));
    EXPECT_FALSE(fe.Saw(RETRO_ENVIRONMENT_GET_LANGUAGE));
    EXPECT_FALSE(fe.Saw(RETRO_ENVIRONMENT_SET_VARIABLES));
    // Expects 118 keys, running from the fast blitter option to the last player-2 remap option,
    // with the frameskip default and the blitter labels passed through unchanged.
    ASSERT_EQ(keys.size(), 118u);
    EXPECT_EQ(keys[0], "corvane_usefastblitter");
    EXPECT_EQ(keys[117], "corvane_p2_retropad_analog_rr");
    EXPECT_EQ(frameskipDefault, "3");
    EXPECT_EQ(blitterLabel, "Blitter");
    EXPECT_EQ(blitterValueLabel, "Fast");
}

// Version 0 and a refused version query both fall back to legacy variables.
class OptionLegacyPublishTest : public LibretroTest, public testing::WithParamInterface<bool>
{
};

TEST_P(OptionLegacyPublishTest, LegacyFrontEndsGetLabelDefaultAndValues)
{
    // When true, the front-end claims version 5 but refuses the version query; when false, it
    // answers version 0. Both must end in SET_VARIABLES and neither table command.
    const bool refuse = GetParam();
    fe.coreOptionsVersion = refuse ? 5 : 0;
    if (refuse)
        fe.Refuse(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION);
    std::map<std::string, std::string> vars;
    size_t count = 0;
    fe.Handle(RETRO_ENVIRONMENT_SET_VARIABLES, [&](void *data) {
        // The retro_variable array also ends at a null key; count is the number of entries before
        // it.
        for (const retro_variable *v = static_cast<const retro_variable *>(data); v->key; v++, count++)
            vars[v->key] = v->value;
        return true;
    });
    Start();
    EXPECT_FALSE(fe.Saw(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL));
    EXPECT_FALSE(fe.Saw(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL));
    EXPECT_EQ(count, 118u);
    // Each legacy value is the label, a semicolon and a space, then the values separated by bars
    // with the default first. For example, frameskip maximum leads with its default 3 before 1, 2
    // and 4.
    EXPECT_EQ(vars["corvane_frameskip_max"], "Frameskip Maximum; 3|1|2|4");
    EXPECT_EQ(vars["corvane_usefastblitter"], "Blitter; disabled|enabled");
    EXPECT_EQ(vars["corvane_memory_track"], "Memory Track (Restart); enabled|disabled");
}

// testing::Bool() runs the test once with a refused query and once with version 0.
INSTANTIATE_TEST_SUITE_P(VersionZeroOrRefused, OptionLegacyPublishTest, testing::Bool());

// ---- Visibility ----

class OptionVisibilityTest : public LibretroTest
{
protected:
    // The last visibility sent for a key: 1 shown, 0 hidden, -1 never sent.
    int Shown(const std::string &key) const
    {
        // Scans the recorded display calls from the newest, so the result is the most recent
        // visibility sent for the key.
        for (auto it = fe.optionDisplay.rbegin(); it != fe.optionDisplay.rend(); ++it)
            if (it->key == key)
                return it->visible ? 1 : 0;
        return -1;
    }
    void SetContent(bool loaded, bool cd)
    {
        // Writes the core's globals directly instead of loading content, so visibility can be
        // tested without a game.
        content_loaded = loaded ? 1 : 0;
        jaguar_cd_mode = cd ? 1 : 0;
    }
};

TEST_F(OptionVisibilityTest, ContentDecidesBetweenCdAndCartridgeGroups)
{
    // Expected results: with no content, both groups are shown; a cartridge shows only the
    // cartridge group; a disc shows only the CD group. The last case checks that unloading shows
    // both again.
    static const struct
    {
        const char *name;
        bool loaded, cd;
        int cdShown, cartShown;
    } kCases[] = {
        {"no content", false, false, 1, 1},
        {"cartridge", true, false, 0, 1},
        {"disc", true, true, 1, 0},
        {"unloaded again", false, false, 1, 1},
    };
    Start();
    ASSERT_NE(fe.updateDisplayCallback, nullptr);
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        SetContent(c.loaded, c.cd);
        // Calls the display callback as a front-end would; it recomputes visibility from the
        // globals just set.
        fe.updateDisplayCallback();
        for (const char *k : {"corvane_cd_bios_type", "corvane_cd_boot_mode", "corvane_cd_read_speed",
                              "corvane_cd_trace", "corvane_memory_track"})
            EXPECT_EQ(Shown(k), c.cdShown) << k;
        for (const char *k : {"corvane_bios", "corvane_bios_type", "corvane_jgd", "corvane_jgd_sd",
                              "corvane_enhancement_hooks", "corvane_blit_memo"})
            EXPECT_EQ(Shown(k), c.cartShown) << k;
    }
    // Resets the globals so later tests start without content.
    SetContent(false, false);
}

TEST_F(OptionVisibilityTest, OnlyChangedGroupsAreSent)
{
    Start();
    // The first update after clearing sends every group and returns true. A second update with
    // nothing changed sends nothing and returns false.
    fe.optionDisplay.clear();
    EXPECT_TRUE(update_option_visibility());
    EXPECT_FALSE(fe.optionDisplay.empty());
    fe.optionDisplay.clear();
    EXPECT_FALSE(update_option_visibility());
    EXPECT_TRUE(fe.optionDisplay.empty());

    // A cartridge load changes exactly the CD-only group (5 keys).
    SetContent(true, false);
    EXPECT_TRUE(update_option_visibility());
    ASSERT_EQ(fe.optionDisplay.size(), 5u);
    EXPECT_EQ(fe.optionDisplay[0].key, "corvane_cd_bios_type");
    EXPECT_FALSE(fe.optionDisplay[0].visible);

    // A full resend sends every group again, 118 rows' worth minus the
    // options never hidden.
    fe.optionDisplay.clear();
    // option_visibility_resend_all makes the next update send every group even though nothing
    // changed. The expected total adds up to 88 entries.
    option_visibility_resend_all();
    EXPECT_TRUE(update_option_visibility());
    EXPECT_EQ(fe.optionDisplay.size(), 50u + 5 + 6 + 7 + 5 + 6 + 1 + 1 + 1 + 1 + 5);
    SetContent(false, false);
}

TEST_F(OptionVisibilityTest, LinkModeSwitchHidesTheHostAndKeepsThePort)
{
    // Set before Start, so the first update shows both host and port for the client mode.
    fe.SetVariable("corvane_netlink", "tcp_client");
    Start();
    update_option_visibility();
    EXPECT_EQ(Shown("corvane_netlink_host"), 1);
    EXPECT_EQ(Shown("corvane_netlink_port"), 1);

    fe.optionDisplay.clear();
    // Switching to server mode hides the host. Only that one entry is sent, because the port group
    // keeps its previous state.
    fe.SetVariable("corvane_netlink", "tcp_server");
    EXPECT_TRUE(update_option_visibility());
    ASSERT_EQ(fe.optionDisplay.size(), 1u);  // the port group did not change
    EXPECT_EQ(Shown("corvane_netlink_host"), 0);
}

// One case holds an option value set before Start, a key from the group that value controls, and
// the visibility expected for that key. A null key leaves every option unset.
struct GroupCase
{
    const char *key, *value;  // the option set before starting
    const char *probe;        // a key of the group
    int shown;
};

// Two cases set the rotary device: it hides mouse sensitivity but shows the rotary id. A pad on
// port 1 hides the rotary exponent, a lightgun hides the analog dead zone, and 6d shows it.
const GroupCase kGroupCases[] = {
    {"corvane_alt_inputs", "disabled", "corvane_p2_retropad_analog_rr", 0},
    {"corvane_alt_inputs", "enabled", "corvane_p1_numpad_to_kb", 1},
    {nullptr, nullptr, "corvane_p2_numpad_to_kb", 0},  // unset: alternative inputs at their default, off
    {"corvane_p2_device", "mouse_st", "corvane_mouse_exponent_y", 1},
    {"corvane_p2_device", "mouse_amiga", "corvane_mouse_sensitivity", 1},
    {"corvane_p2_device", "rotary", "corvane_mouse_sensitivity", 0},
    {"corvane_p2_device", "rotary", "corvane_rotary_id", 1},
    {"corvane_p1_device", "rotary", "corvane_rotary_exponent", 1},
    {"corvane_p1_device", "pad", "corvane_rotary_exponent", 0},
    {"corvane_p1_device", "lightgun", "corvane_analog_deadzone_x", 0},
    {"corvane_p1_device", "6d", "corvane_analog_deadzone_x", 1},
    {"corvane_p2_device", "paddle", "corvane_analog_exponent_y", 1},
    {"corvane_texture_dump", "enabled", "corvane_texdump_16bpp", 1},
    {"corvane_texture_dump", "disabled", "corvane_texdump_16bpp", 0},
    {"corvane_netlink", "auto", "corvane_netlink_port", 0},
    {"corvane_voice_chat", "enabled", "corvane_voice_chat_monitor", 1},
    {"corvane_voice_chat", "disabled", "corvane_voice_chat_gate", 0},
    {nullptr, nullptr, "corvane_texture_replace", 0},  // no texture pack
};

// Reuses Shown and SetContent from the visibility fixture, with one instance per entry of
// kGroupCases.
class OptionGroupTest : public OptionVisibilityTest, public testing::WithParamInterface<GroupCase>
{
};

TEST_P(OptionGroupTest, GroupFollowsItsOption)
{
    const GroupCase &c = GetParam();
    // The trace names the option, its value and the probed key, so a failing row can be
    // identified.
    SCOPED_TRACE(std::string(c.key ? c.key : "(none)") + "=" + (c.value ? c.value : "") + " -> " + c.probe);
    if (c.key)
        fe.SetVariable(c.key, c.value);
    Start();
    update_option_visibility();
    EXPECT_EQ(Shown(c.probe), c.shown);
}

// testing::ValuesIn runs GroupFollowsItsOption once for each row of kGroupCases.
INSTANTIATE_TEST_SUITE_P(Groups, OptionGroupTest, testing::ValuesIn(kGroupCases));

TEST_F(OptionVisibilityTest, ARefusedVisibilityCallIsNotRetriedUntilDeinit)
{
    // The refusal is counted once and sets option_display_supported to 0. Later updates then
    // return false without calling the front-end again, even after it starts accepting and the
    // content changes.
    fe.Refuse(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY);
    Start();
    EXPECT_FALSE(update_option_visibility());
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY), 1u);
    EXPECT_EQ(option_display_supported, 0);

    SetContent(true, true);
    fe.Accept(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY);
    EXPECT_FALSE(update_option_visibility());
    // The display callback also returns false while the call is marked unsupported.
    EXPECT_FALSE(fe.updateDisplayCallback());
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY), 1u);

    // retro_deinit sets option_display_supported back to 1. After Connect and retro_init, the call
    // is tried again and succeeds.
    retro_deinit();
    EXPECT_EQ(option_display_supported, 1);
    fe.Connect();
    retro_init();
    EXPECT_TRUE(update_option_visibility());
    EXPECT_GT(fe.Count(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY), 1u);
}

}  // namespace

// The front-end's start-up probe: retro_set_environment registers the table,
// the display callback runs once, then retro_deinit without retro_init. That
// must leave the core as it was, ready for an ordinary session.
TEST_F(OptionVisibilityTest, AProbeWithoutInitLeavesTheCoreReady)
{
    // Connect registers the environment, which publishes the table once through the V2
    // international command and registers the display callback.
    fe.coreOptionsVersion = 2;
    fe.Connect();
    ASSERT_EQ(fe.optionTableCommands.size(), 1u);
    EXPECT_EQ(fe.optionTableCommands[0], (unsigned)RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL);
    ASSERT_NE(fe.updateDisplayCallback, nullptr);
    fe.updateDisplayCallback();
    EXPECT_FALSE(fe.optionDisplay.empty()) << "the flags are sent without retro_init";
    // This retro_deinit follows no retro_init, just as in the front-end's probe.
    retro_deinit();

    // The table is published once more for the real session, and one retro_run produces exactly
    // one frame.
    fe.optionTableCommands.clear();
    START_WITH_CART();
    EXPECT_EQ(fe.optionTableCommands.size(), 1u);
    retro_run();
    EXPECT_EQ(fe.frames.size(), 1u);
}
