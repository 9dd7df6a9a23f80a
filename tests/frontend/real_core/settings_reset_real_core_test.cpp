// The restart mark of the settings reset over the real core's option table:
// exactly the options that only apply when content is loaded again count.
#include "desktop/settings_reset.h"
#include "host/core_options.h"

#include "libretro/libretro_option_defs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Turns a possibly null C string from the core's table into a std::string, empty for null, since
// building a std::string from a null pointer is undefined and the categorized and info fields may
// be left null.
std::string SettingsResetText(const char *text)
{
    return text ? std::string(text) : std::string();
}

TEST(SettingsResetRealCore, TwelveOptionsNeedARestart)
{
    std::set<std::string> restart;
    // The core's definition array ends with an entry whose key is null, so the walk stops there.
    for (const retro_core_option_v2_definition *d = option_defs_us; d->key; d++) {
        // Copies every text field the restart check may read, so the outcome matches what the host
        // builds from the same table.
        cx::OptionDef def;
        def.key = d->key;
        def.desc = SettingsResetText(d->desc);
        def.descCategorized = SettingsResetText(d->desc_categorized);
        def.info = SettingsResetText(d->info);
        def.infoCategorized = SettingsResetText(d->info_categorized);
        def.category = SettingsResetText(d->category_key);
        if (cx::optionNeedsRestart(def))
            restart.insert(def.key);
    }
    // Comparing sets ignores order and reports both missing and extra keys.
    const std::set<std::string> expected = {
        "corvane_internal_resolution", "corvane_enhancement_hooks", "corvane_bios",     "corvane_bios_type",
        "corvane_gdb_stub",            "corvane_gdb_port",          "corvane_gdb_wait", "corvane_jgd",
        "corvane_pal",                 "corvane_cd_bios_type",      "corvane_cd_boot_mode",
        "corvane_memory_track"};
    EXPECT_EQ(restart, expected);
}

TEST(SettingsResetRealCore, AHelpTextSayingNoRestartIsNeededDoesNotCount)
{
    cx::OptionDef def;
    def.desc = "Volume";
    // The text contains the word "restart" yet must not mark the option, so a check that only
    // searched for that word would fail here.
    def.info = "Takes effect immediately, no restart needed.";
    EXPECT_FALSE(cx::optionNeedsRestart(def));
}

}  // namespace
