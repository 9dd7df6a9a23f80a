// Listing the presets under a folder: the count and level limits with the
// cut-short flag, the folders never searched, links and unreadable folders,
// and the names' form and order.
#include "video/present_util.h"

#include "tests/support/no_permission_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_thread.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh "presets" folder under the temporary folder to use as the scan root.
class PresetScanTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        root = dir + "/presets";
        std::filesystem::create_directory(root);
    }

    // Writes a minimal preset at a path under the root, making its folders first.
    void Preset(const std::string &relative)
    {
        const std::string path = root + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, "shaders = 1\n");
    }

    std::vector<std::string> Scan(uint64_t count, int depth, bool &flag) const
    {
        // Starting at true means a scan that returns without touching the flag looks cut short.
        // Every "false" check therefore proves the scan cleared it.
        flag = true; // the scan must clear it
        return cx::scanPresets(root, count, depth, &flag);
    }

    std::string root;
};

TEST_F(PresetScanTest, CountLimitReturnsAtMostTheLimit)
{
    for (const char *name : {"a.slangp", "b.slangp", "c.slangp"})
        Preset(name);
    bool flag = false;
    EXPECT_EQ(Scan(3, 10, flag), (std::vector<std::string>{"a.slangp", "b.slangp", "c.slangp"}));
    EXPECT_FALSE(flag);

    Preset("d.slangp");
    // With four presets and a limit of 3, the walk stops at whichever three it met first. So only
    // the count, the order and the existence of each name can be checked.
    const std::vector<std::string> cut = Scan(3, 10, flag);
    EXPECT_EQ(cut.size(), 3u);
    EXPECT_TRUE(flag);
    // Whichever three the walk met, they are presets of the folder, sorted.
    EXPECT_TRUE(std::is_sorted(cut.begin(), cut.end()));
    for (const std::string &name : cut)
        EXPECT_TRUE(Exists(root + "/" + name)) << name;

    // A limit of 0 returns nothing and still reports the scan as cut short, since presets were
    // there.
    EXPECT_TRUE(Scan(0, 10, flag).empty());
    EXPECT_TRUE(flag);

    // Without a flag pointer the same scan still works.
    EXPECT_EQ(cx::scanPresets(root, 3, 10, nullptr).size(), 3u);
    EXPECT_EQ(cx::scanPresets(root, 10, 10, nullptr).size(), 4u);
}

TEST_F(PresetScanTest, NoFolderGivesAnEmptyListAndNoFlag)
{
    Preset("a.slangp");
    bool flag = true;
    // An empty root, a file given as root and a missing root all give no names and clear the flag,
    // because nothing was cut short.
    EXPECT_TRUE(cx::scanPresets("", 10, 10, &flag).empty());
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_TRUE(cx::scanPresets(root + "/a.slangp", 10, 10, &flag).empty());
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_TRUE(cx::scanPresets(dir + "/missing", 10, 10, &flag).empty());
    EXPECT_FALSE(flag);
}

TEST_F(PresetScanTest, GitFoldersAreNeverSearched)
{
    Preset("top.slangp");
    Preset(".git/hidden.slangp");
    Preset(".github/hidden.slangp");
    Preset("sub/.git/deeper.slangp");
    Preset(".gitx/found.slangp");
    bool flag = true;
    // Only folders named exactly ".git" or ".github" are passed over, at any level, while ".gitx"
    // is searched. Skipping them does not count as cutting the scan short.
    EXPECT_EQ(Scan(100, 10, flag), (std::vector<std::string>{".gitx/found.slangp", "top.slangp"}));
    EXPECT_FALSE(flag);
}

TEST_F(PresetScanTest, LevelLimitStopsDescentAndSetsTheFlag)
{
    Preset("a.slangp");
    Preset("one/b.slangp");
    Preset("one/two/c.slangp");
    // Depth 0 reads only the root's own files, and depth 1 reads one folder below it. The flag is
    // raised when a folder past the limit is left unread.
    bool flag = false;
    EXPECT_EQ(Scan(100, 2, flag), (std::vector<std::string>{"a.slangp", "one/b.slangp", "one/two/c.slangp"}));
    EXPECT_FALSE(flag);
    EXPECT_EQ(Scan(100, 1, flag), (std::vector<std::string>{"a.slangp", "one/b.slangp"}));
    EXPECT_TRUE(flag);
    EXPECT_EQ(Scan(100, 0, flag), (std::vector<std::string>{"a.slangp"}));
    EXPECT_TRUE(flag);
}

TEST_F(PresetScanTest, GitAtTheLevelLimitDoesNotSetTheFlagButGithubDoes)
{
    Preset("a.slangp");
    std::filesystem::create_directory(root + "/.git");
    bool flag = true;
    // At the limit, ".git" does not raise the flag but ".github" does, even though neither is
    // searched at greater depth.
    EXPECT_EQ(Scan(100, 0, flag), std::vector<std::string>{"a.slangp"});
    EXPECT_FALSE(flag);
    std::filesystem::create_directory(root + "/.github");
    EXPECT_EQ(Scan(100, 0, flag), std::vector<std::string>{"a.slangp"});
    EXPECT_TRUE(flag);
}

TEST_F(PresetScanTest, LinkedFoldersAreNotFollowed)
{
    Preset("a.slangp");
    const std::string outside = dir + "/outside";
    std::filesystem::create_directory(outside);
    WriteFile(outside + "/far.slangp", "shaders = 1\n");
    std::filesystem::create_directory_symlink(outside, root + "/link");
    // A link back to the root would make an endless walk if followed.
    std::filesystem::create_directory_symlink(root, root + "/loop");
    bool flag = true;
    // Neither link is listed or followed, and neither raises the flag.
    EXPECT_EQ(Scan(100, 10, flag), std::vector<std::string>{"a.slangp"});
    EXPECT_FALSE(flag);
}

TEST_F(PresetScanTest, AFolderWithoutPermissionIsSkipped)
{
    Preset("a.slangp");
    Preset("closed/b.slangp");
    Preset("z/c.slangp");
    // The folder is made unreadable, and the scan must skip it while still listing the files
    // around it.
    ASSERT_EQ(chmod((root + "/closed").c_str(), 0), 0);
    bool flag = true;
    std::vector<std::string> names;
    const std::string why = RunWithoutPermissionOverride([&] { names = Scan(100, 10, flag); }, SDL_CleanupTLS);
    // Permission is given back before any assert can end the test, so the folder is readable again
    // even when the scan failed.
    chmod((root + "/closed").c_str(), 0700);
    ASSERT_EQ(why, "");
    EXPECT_EQ(names, (std::vector<std::string>{"a.slangp", "z/c.slangp"}));
    EXPECT_FALSE(flag);
}

TEST_F(PresetScanTest, NamesAreRelativeWithSlashesAndSortedByteWise)
{
    Preset("b.slangp");
    Preset("B.slangp");
    Preset("A.SLANGP");
    Preset("a/c.slangp");
    Preset("a b/d.slangp");
    WriteFile(root + "/x.glslp", "shaders = 1\n");
    WriteFile(root + "/a/pass.slang", "x");
    std::filesystem::create_directory(root + "/dir.slangp");
    // Extensions match in any case (A.SLANGP), while .glslp, .slang and a folder named dir.slangp
    // are left out. Sorting is by bytes: capitals come before small letters, and "a b/" comes
    // before "a/" since a space sorts before "/".
    const std::vector<std::string> expected = {"A.SLANGP", "B.slangp", "a b/d.slangp", "a/c.slangp", "b.slangp"};
    bool flag = true;
    EXPECT_EQ(Scan(100, 10, flag), expected);
    EXPECT_FALSE(flag);

    // The root is taken in canonical form, so a detour in its path or a link
    // to it changes nothing in the names.
    EXPECT_EQ(cx::scanPresets(root + "/a/../", 100, 10, nullptr), expected);
    std::filesystem::create_directory_symlink(root, dir + "/rootlink");
    EXPECT_EQ(cx::scanPresets(dir + "/rootlink", 100, 10, nullptr), expected);
}

}  // namespace
