// The "Core options" tab's groups over the real core's option table as the
// core host captured it: the headers follow the core's category order, and
// the filter "ntsc" leaves only the PAL switch under "Video".
#include "desktop/ui_settings_model.h"
#include "host/core_options.h"
#include "libretro/libretro_option_defs.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

cx::CoreHost &groupsHost() { return cx::CoreHost::instance(); }

class SettingsGroupsRealCore : public ProbedRealCoreAppTest
{
protected:
    std::vector<cx::ui::CoreOptionGroup> Groups(const std::string &filter)
    {
        const cx::OptionTable &table = groupsHost().uiTable();
        return cx::ui::groupCoreOptions(table.defs, table.categories, filter, nullptr);
    }
};

TEST_F(SettingsGroupsRealCore, HeadersFollowTheCoresCategoryOrder)
{
    const cx::OptionTable &table = groupsHost().uiTable();
    ASSERT_EQ(table.categories.size(), 10u);
    const std::vector<cx::ui::CoreOptionGroup> groups = Groups("");
    // Every option has a category: no "General", no leftovers.
    std::vector<std::string> titles;
    for (const cx::ui::CoreOptionGroup &g : groups)
        titles.push_back(g.title);
    std::vector<std::string> expected;
    for (size_t i = 0; option_cats_us[i].key; ++i)
        expected.push_back(option_cats_us[i].desc);
    EXPECT_EQ(titles, expected);
    size_t rows = 0;
    for (const cx::ui::CoreOptionGroup &g : groups)
        rows += g.rows.size();
    EXPECT_EQ(rows, table.defs.size());
}

TEST_F(SettingsGroupsRealCore, NtscLeavesOnlyThePalSwitchUnderVideo)
{
    const cx::OptionTable &table = groupsHost().uiTable();
    for (const char *filter : {"ntsc", "NTSC"}) {
        const std::vector<cx::ui::CoreOptionGroup> groups = Groups(cx::ui::optionFilterText(filter));
        ASSERT_EQ(groups.size(), 1u) << filter;
        EXPECT_EQ(groups[0].title, "Video");
        EXPECT_EQ(groups[0].key, "video");
        ASSERT_EQ(groups[0].rows.size(), 1u);
        const cx::OptionDef &def = table.defs[groups[0].rows[0]];
        const std::string label = def.descCategorized.empty() ? def.desc : def.descCategorized;
        EXPECT_EQ(label, "PAL (Restart)");
    }
}

TEST_F(SettingsGroupsRealCore, AFilterWithoutMatchesLeavesNoGroup)
{
    EXPECT_TRUE(Groups("no option is called this").empty());
}

}  // namespace
