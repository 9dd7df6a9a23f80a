// The Settings window's pure decisions: which tab a request brings to the
// front, the filter text, the option groups of the "Core options" tab under
// a filter, and the aspect choice shown for a stored aspect.
#include "desktop/ui_settings_model.h"

#include "host/core_options.h"
#include "video/aspect_choices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A request is taken only on an exact, case-sensitive match: "video" and "Storage " with its
// trailing space do not match, and an empty request matches no tab. A taken request is emptied so
// that later frames do not bring the tab to the front again.
TEST(SettingsPageRequest, OnlyTheNamedTabTakesTheRequestAndEmptiesIt)
{
    const struct {
        const char *request;
        const char *tab;
        bool taken;
    } cases[] = {
        {"BIOS", "BIOS", true},         {"BIOS", "Video", false},      {"", "Video", false},
        {"Video", "Video", true},       {"video", "Video", false},     {"Interface", "Interface", true},
        {"Discord", "Neuro", false},    {"Neuro", "Neuro", true},      {"Storage ", "Storage", false},
    };
    for (const auto &c : cases) {
        std::string request = c.request;
        EXPECT_EQ(cx::ui::takeRequestedPage(request, c.tab), c.taken) << c.request << " / " << c.tab;
        EXPECT_EQ(request, c.taken ? std::string() : std::string(c.request)) << c.request << " / " << c.tab;
    }
    std::string request = "BIOS";
    // A null tab name never takes the request and leaves it untouched.
    EXPECT_FALSE(cx::ui::takeRequestedPage(request, nullptr));
    EXPECT_EQ(request, "BIOS");
}

TEST(SettingsOptionFilter, TheTypedTextIsLowerCasedAndNullIsEmpty)
{
    EXPECT_EQ(cx::ui::optionFilterText("NTSC Mode"), "ntsc mode");
    EXPECT_EQ(cx::ui::optionFilterText(""), "");
    EXPECT_EQ(cx::ui::optionFilterText(nullptr), "");
}

// Sets only the fields the grouping and the filter read; desc is the label and descCategorized is
// the label shown under a category.
cx::OptionDef SettingsGroupsDef(const char *key, const char *label, const char *category, const char *info = "",
                                const char *catLabel = "")
{
    cx::OptionDef def;
    def.key = key;
    def.desc = label;
    def.category = category;
    def.info = info;
    def.descCategorized = catLabel;
    return def;
}

// The groups as "Title:key=row,row" lines; no title shows as "-".
std::vector<std::string> SettingsGroupsLines(const std::vector<cx::ui::CoreOptionGroup> &groups)
{
    std::vector<std::string> lines;
    for (const cx::ui::CoreOptionGroup &g : groups) {
        // A group with an empty key shows as "General:=", and an untitled group shows as "-".
        std::string line = (g.title.empty() ? std::string("-") : g.title) + ":" + g.key + "=";
        for (size_t i = 0; i < g.rows.size(); ++i)
            line += (i ? "," : "") + std::to_string(g.rows[i]);
        lines.push_back(line);
    }
    return lines;
}

class SettingsGroups : public testing::Test
{
protected:
    // The trailing numbers are the indices that the expected lines list as rows.
    std::vector<cx::OptionDef> defs = {
        SettingsGroupsDef("x_blitter", "Blitter", "video"),                                  // 0
        SettingsGroupsDef("x_free", "Free option", ""),                                      // 1
        SettingsGroupsDef("x_odd", "Odd one", "nowhere"),                                    // 2
        SettingsGroupsDef("x_boot", "Boot", "boot", "Skips the logo."),                      // 3
        SettingsGroupsDef("x_region", "PAL (Restart)", "video", "Emulate PAL instead of NTSC."), // 4
        SettingsGroupsDef("x_hidden", "Hidden", "video"),                                    // 5
        SettingsGroupsDef("x_std", "Std", "boot", "", "Video standard: NTSC"),               // 6
        SettingsGroupsDef("x_ntscfix", "Fix", ""),                                           // 7
    };
    // The core's order: boot before video.
    std::vector<cx::OptionCategory> categories = {{"boot", "BIOS & Boot", ""}, {"video", "Video", ""}};

    std::vector<std::string> Lines(const std::string &filter)
    {
        return SettingsGroupsLines(cx::ui::groupCoreOptions(
            defs, categories, filter, [](const std::string &key) { return key != "x_hidden"; }));
    }
};

TEST_F(SettingsGroups, GeneralThenCategoriesInTheCoresOrderThenLeftoversWithoutHeader)
{
    // Uncategorised options come first under "General", then declared categories in the core's
    // order (boot before video, although video's first option is defined earlier), then options of
    // undeclared categories under no title.
    const std::vector<std::string> expected = {"General:=1,7", "BIOS & Boot:boot=3,6", "Video:video=0,4", "-:=2"};
    EXPECT_EQ(Lines(""), expected);
}

TEST_F(SettingsGroups, TheFilterMatchesKeyLabelCategorisedLabelOrInformationInAnyCase)
{
    // "ntsc": x_ntscfix by its key, x_region by its information text, x_std
    // by its categorised label (capitals); the hidden option never shows.
    const std::vector<std::string> ntsc = {"General:=7", "BIOS & Boot:boot=6", "Video:video=4"};
    EXPECT_EQ(Lines("ntsc"), ntsc);
    // By label, lower-cased.
    const std::vector<std::string> odd = {"-:=2"};
    EXPECT_EQ(Lines("odd one"), odd);
    // By information text only.
    const std::vector<std::string> logo = {"BIOS & Boot:boot=3"};
    EXPECT_EQ(Lines("logo"), logo);
}

TEST_F(SettingsGroups, AFilterWithoutMatchesLeavesNoGroupAtAll)
{
    EXPECT_TRUE(Lines("zzz-nothing").empty());
    // "hidden" matches only x_hidden, which is never visible, so no group is built, not even an
    // empty one.
    EXPECT_TRUE(Lines("hidden").empty());
}

TEST_F(SettingsGroups, ACategoryWithoutATitleIsHeadedByItsKey)
{
    // Once "nowhere" is declared, x_odd moves from the untitled leftovers into its own group,
    // headed by the key because its title is empty.
    categories.push_back({"nowhere", "", ""});
    const std::vector<std::string> expected = {"nowhere:nowhere=2"};
    EXPECT_EQ(Lines("odd"), expected);
}

TEST(SettingsAspectChoice, AStoredAspectOutsideTheTableShowsCoreDefault)
{
    ASSERT_EQ(cx::kAspectChoiceCount, 4);
    EXPECT_STREQ(cx::kAspectChoices[0].label, "Core default");
    EXPECT_EQ(cx::kAspectChoices[0].aspect, 0.0f);
    EXPECT_STREQ(cx::kAspectChoices[3].label, "8:7 (square pixels)");
    const struct {
        float aspect;
        int index;
    } cases[] = {
        {0.0f, 0}, {4.0f / 3.0f, 1}, {1.3335f, 1}, {16.0f / 9.0f, 2}, {8.0f / 7.0f, 3},
        {1.5f, 0}, {1.336f, 0},      {-1.0f, 0},   {100.0f, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::aspectChoiceIndex(c.aspect), c.index) << c.aspect;
}

}  // namespace
