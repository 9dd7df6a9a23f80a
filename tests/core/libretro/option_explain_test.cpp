// Option explanations: the once-per-load notices, the help-text sentences and
// republishing the option table only when they change.
#include "tests/support/libretro_fixture.h"
#include "libretro/libretro_load.h"
#include "libretro/libretro_option_defs.h"
#include "content/titledb.h"

#include <string.h>

#include <map>
#include <string>

namespace {

using libretrotest::LibretroTest;

class OptionExplainTest : public LibretroTest
{
protected:
    // Clears the title database content and overrides before the base teardown, so a CRC set by
    // one test does not carry into the next.
    void TearDown() override
    {
        TitleDBSetContent(nullptr, 0);
        TitleDBClearOverrides();
        LibretroTest::TearDown();
    }

    // Records the help texts of each republished table (command 67).
    void RecordTables()
    {
        // Each publish copies the key-to-help map of the table. A null info is stored as an empty
        // string so it can be compared with Help().
        fe.Handle(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, [this](void *data) {
            const auto *opts = (const retro_core_options_v2 *)data;
            std::map<std::string, std::string> help;
            // The definitions array ends at the first entry with a null key.
            for (int i = 0; opts->definitions[i].key; i++)
                help[opts->definitions[i].key] = opts->definitions[i].info ? opts->definitions[i].info : "";
            tables.push_back(help);
            return true;
        });
    }

    // Loaded content of the given title, every option at its default except
    // the ones given, read as a load does.
    bool LoadAs(uint32_t crc, const std::map<std::string, std::string> &values = {})
    {
        RecordTables();
        if (!StartWithCart())
            return false;
        // Every option goes back to its table default first, so only the entries in values differ
        // from a plain load.
        for (int i = 0; option_defs_us[i].key; i++)
            fe.SetVariable(option_defs_us[i].key, option_defs_us[i].default_value);
        for (const auto &kv : values)
            fe.SetVariable(kv.first, kv.second);
        TitleDBSetCRC(crc);
        load_profile_options(nullptr);
        // The message count and the table list are reset after the profile is read, so NewMessages
        // and tables hold only what load_internal_resolution and check_variables produce.
        messagesBefore = fe.messages.size();
        tables.clear();
        load_internal_resolution();
        check_variables();
        return true;
    }

    std::vector<std::string> NewMessages() const
    {
        std::vector<std::string> out;
        for (size_t i = messagesBefore; i < fe.messages.size(); i++)
            out.push_back(fe.messages[i].text);
        return out;
    }

    // Returns the table's own help text for a key, or empty when the key or its text is missing.
    // Explained tables are expected to put their sentence in front of this text.
    static std::string Help(const char *key)
    {
        const retro_core_option_v2_definition *def = option_def_find(key);
        return def && def->info ? def->info : "";
    }

    std::vector<std::map<std::string, std::string>> tables;
    size_t messagesBefore = 0;
};

// If LoadAs returns false after a failure was already recorded, the test ends. Otherwise the
// cartridge could not start, and the test is skipped.
#define LOAD_AS(...)                                                                  \
    do {                                                                              \
        if (!LoadAs(__VA_ARGS__)) {                                                   \
            if (::testing::Test::HasFailure())                                        \
                return;                                                               \
            GTEST_SKIP() << "needs the MOVE/Bcc handlers of the synthetic cartridge"; \
        }                                                                             \
    } while (0)

TEST_F(OptionExplainTest, EnhancementPresetsGiveOneNoticeAndTwoSentences)
{
    LOAD_AS(0x4471BFA0);
    const std::vector<std::string> messages = NewMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string(TitleDBTitleName()) +
                               ": Internal Resolution 2x, True Color on (enhancement presets)");
    ASSERT_EQ(tables.size(), 1u);
    // For both preset options, the preset sentence comes first, followed by the key's plain help
    // text.
    EXPECT_EQ(tables[0]["corvane_internal_resolution"],
              "This game: set to 2x by its per-title preset. Choose a value to override. " +
                  Help("corvane_internal_resolution"));
    EXPECT_EQ(tables[0]["corvane_true_color"],
              "This game: set to on by its per-title preset. Choose a value to override. " + Help("corvane_true_color"));

    // Nothing changed: nothing republished, no second notice.
    check_variables();
    // A second read with nothing changed must neither republish the table nor add a second notice.
    EXPECT_EQ(tables.size(), 1u);
    EXPECT_EQ(NewMessages().size(), 1u);
}

TEST_F(OptionExplainTest, CompatibilityPresetIsSingular)
{
    LOAD_AS(0x14915F20);
    const std::vector<std::string> messages = NewMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string(TitleDBTitleName()) + ": Blitter Bus Timing 68000 only (compatibility preset)");
}

TEST_F(OptionExplainTest, UserOverrideRemovesItsSentenceWithoutASecondNotice)
{
    LOAD_AS(0x4471BFA0);
    ASSERT_EQ(tables.size(), 1u);
    // After the user picks a value, the true-colour sentence is gone from the second table. The
    // resolution sentence stays, and the notice count remains one.
    fe.SetVariable("corvane_true_color", "enabled");  // the user's own choice now
    check_variables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1]["corvane_true_color"], Help("corvane_true_color"));
    EXPECT_NE(tables[1]["corvane_internal_resolution"], Help("corvane_internal_resolution"));
    EXPECT_EQ(NewMessages().size(), 1u);
}

TEST_F(OptionExplainTest, PerformanceProfileExplainsTheSuppressedPresets)
{
    LOAD_AS(0x4471BFA0, {{"corvane_enhancement_profile", "performance"}});
    const std::vector<std::string> messages = NewMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string(TitleDBTitleName()) +
                               ": per-title enhancement presets not applied (performance profile selected)");
    ASSERT_EQ(tables.size(), 1u);
    // rfind(text, 0) returning 0 checks only that the help starts with the sentence; the help text
    // after it is left unchecked.
    EXPECT_EQ(tables[0]["corvane_true_color"].rfind("This game's per-title preset (on) is not applied: performance "
                                                    "profile selected. Choose it yourself to use it anyway. ",
                                                    0),
              0u);
    EXPECT_EQ(tables[0]["corvane_internal_resolution"].rfind("This game's per-title preset (2x) is not applied", 0), 0u);
}

TEST_F(OptionExplainTest, IdleSkipConflictLeadsItsHelpText)
{
    // CRC 0 selects no title, so the only explanation is the idle-skip conflict, and that conflict
    // adds no notice.
    LOAD_AS(0, {{"corvane_risc_idle_skip", "enabled"},
                {"corvane_dram_timing", "enabled"},
                {"corvane_gpu_pipeline_timing", "enabled"}});
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]["corvane_risc_idle_skip"],
              "Inactive: suppressed by DRAM Timing, GPU/DSP Pipeline Timing. " + Help("corvane_risc_idle_skip"));
    EXPECT_TRUE(NewMessages().empty());
}

TEST_F(OptionExplainTest, VersionOneFrontEndNeverGetsARepublishedTable)
{
    fe.coreOptionsVersion = 1;
    // With version 1, the V2 handler recorded here is never called, so tables stays empty. The two
    // explanations are still kept in explain_cur_n.
    LOAD_AS(0x4471BFA0);
    EXPECT_TRUE(tables.empty());
    EXPECT_EQ(explain_cur_n, 2u) << "stored, so not tried again";
}

TEST_F(OptionExplainTest, NothingToExplainPublishesNothing)
{
    LOAD_AS(0);
    EXPECT_TRUE(tables.empty());
    EXPECT_TRUE(NewMessages().empty());
}

TEST_F(OptionExplainTest, AddKeepsRowOrderAppendsAndCuts)
{
    // explain_add keeps entries sorted by row and joins the text of a repeated row with a space.
    // It caps each text's length and adds no new row once EXPLAIN_MAX entries are held.
    ExplainEntry list[EXPLAIN_MAX];
    uint32_t count = 0;
    explain_add(list, &count, 5, "five");
    explain_add(list, &count, 2, "two");
    explain_add(list, &count, 5, "again");
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(list[0].row, 2);
    EXPECT_STREQ(list[1].text, "five again");

    const std::string longText(1000, 'x');
    // Rows 2, 5 and 9 now fill three entries. The 1000-character text is cut to 383 characters,
    // and a later append to that row changes nothing.
    explain_add(list, &count, 9, longText.c_str());
    EXPECT_EQ(strlen(list[2].text), 383u);
    explain_add(list, &count, 9, "more");
    EXPECT_EQ(strlen(list[2].text), 383u) << "a full entry is left alone";
    // Rows 10 to 19 sort after row 9. With count at EXPLAIN_MAX and the last entry at row 14, the
    // list holds rows 2, 5, 9 and 10 to 14. These checks therefore hold when EXPLAIN_MAX is 8,
    // with rows 15 to 19 dropped.
    for (int row = 10; row < 20; row++)
        explain_add(list, &count, row, "x");
    EXPECT_EQ(count, (uint32_t)EXPLAIN_MAX);
    EXPECT_EQ(list[EXPLAIN_MAX - 1].row, 14);
}

TEST_F(OptionExplainTest, UnloadRepublishesThePlainTable)
{
    LOAD_AS(0x4471BFA0);
    ASSERT_EQ(explain_pushed, 1u);
    // Unloading sends the table once more without explanations and resets both the stored
    // explanations and the observation count.
    explain_unload();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1]["corvane_true_color"], Help("corvane_true_color"));
    EXPECT_EQ(explain_cur_n, 0u);
    EXPECT_EQ(explain_obs_count, 0u);
}

}  // namespace
