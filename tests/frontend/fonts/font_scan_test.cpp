#include "fonts/fonts_system.h"
#include "tests/frontend/fonts/font_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using cx::fonts::Os;
using cx::fonts::SystemFont;
using Dirs = std::vector<std::string>;

cx::fonts::Probe ScanEnvProbe(const std::map<std::string, std::string> &vars)
{
    cx::fonts::Probe probe;
    probe.env = [vars](const std::string &name) {
        const auto it = vars.find(name);
        return it == vars.end() ? std::string() : it->second;
    };
    return probe;
}

TEST(FontSystemDirs, Linux)
{
    const struct {
        const char *name;
        std::map<std::string, std::string> env;
        Dirs dirs;
    } cases[] = {
        {"nothing set", {}, {"/usr/share/fonts/", "/usr/local/share/fonts/"}},
        {"data dirs repeating the fixed folders",
         {{"XDG_DATA_DIRS", "/usr/local/share:/usr/share:/opt/x"}},
         {"/usr/share/fonts/", "/usr/local/share/fonts/", "/opt/x/fonts/"}},
        {"a data dir written with a final slash", {{"XDG_DATA_DIRS", "/usr/share/::/opt/y/"}},
         {"/usr/share/fonts/", "/usr/local/share/fonts/", "/opt/y/fonts/"}},
        {"HOME without XDG_DATA_HOME",
         {{"HOME", "/home/u"}},
         {"/usr/share/fonts/", "/usr/local/share/fonts/", "/home/u/.local/share/fonts/", "/home/u/.fonts/"}},
        {"HOME with a slash and XDG_DATA_HOME",
         {{"HOME", "/home/u/"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/data:/opt/z"}},
         {"/usr/share/fonts/", "/usr/local/share/fonts/", "/data/fonts/", "/home/u/.fonts/", "/opt/z/fonts/"}},
        {"XDG_DATA_HOME without HOME", {{"XDG_DATA_HOME", "/d/"}},
         {"/usr/share/fonts/", "/usr/local/share/fonts/", "/d/fonts/"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::fonts::systemFontDirs(Os::Linux, ScanEnvProbe(c.env)), c.dirs) << c.name;
}

TEST(FontSystemDirs, WindowsAndMac)
{
    const struct {
        const char *name;
        Os os;
        std::map<std::string, std::string> env;
        Dirs dirs;
    } cases[] = {
        {"WINDIR only", Os::Windows, {{"WINDIR", "C:\\WINDOWS"}}, {"C:\\WINDOWS/Fonts/"}},
        {"nothing set", Os::Windows, {}, {"C:\\Windows/Fonts/"}},
        {"SystemRoot when WINDIR is empty",
         Os::Windows,
         {{"SystemRoot", "D:\\Win"}, {"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}},
         {"D:\\Win/Fonts/", "C:\\Users\\u\\AppData\\Local/Microsoft/Windows/Fonts/"}},
        {"WINDIR ending in a backslash", Os::Windows, {{"WINDIR", "C:\\W\\"}}, {"C:\\W\\Fonts/"}},
        {"mac without HOME",
         Os::Mac,
         {},
         {"/System/Library/Fonts/", "/System/Library/Fonts/Supplemental/", "/Library/Fonts/"}},
        {"mac with HOME",
         Os::Mac,
         {{"HOME", "/Users/u"}},
         {"/System/Library/Fonts/", "/System/Library/Fonts/Supplemental/", "/Library/Fonts/",
          "/Users/u/Library/Fonts/"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::fonts::systemFontDirs(c.os, ScanEnvProbe(c.env)), c.dirs) << c.name;
}

TEST(FontSystemDirs, NoEnvironmentFunctionOrUnknownSystem)
{
    const cx::fonts::Probe none;
    EXPECT_EQ(cx::fonts::systemFontDirs(Os::Linux, none), (Dirs{"/usr/share/fonts/", "/usr/local/share/fonts/"}));
    EXPECT_EQ(cx::fonts::systemFontDirs(Os::Windows, none), (Dirs{"C:\\Windows/Fonts/"}));
    EXPECT_TRUE(cx::fonts::systemFontDirs((Os)7, ScanEnvProbe({{"HOME", "/h"}})).empty());
}

class FontScan : public TempDirTest
{
protected:
    // A font file at dir/rel (folders made as needed) whose one face is
    // called `family`.
    void Font(const std::string &rel, const std::string &family, const std::string &style = "Regular")
    {
        Bytes(rel, fontfix::SingleFont(fontfix::FamilyTables(family, style)));
    }

    void Bytes(const std::string &rel, const std::string &bytes)
    {
        const std::string path = Path(rel);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, bytes);
    }

    std::vector<SystemFont> Scan(const Dirs &dirs, uint64_t budget = 8000)
    {
        return cx::fonts::scanFontDirs(dirs, budget);
    }

    // The families of the faces found, in list order.
    static std::vector<std::string> Families(const std::vector<SystemFont> &faces)
    {
        std::vector<std::string> out;
        for (const SystemFont &f : faces)
            out.push_back(f.family);
        return out;
    }

    std::string Root(const std::string &rel = "root") const { return Path(rel); }
};

TEST_F(FontScan, FourLevelsDownAreWalkedButNotFive)
{
    Font("root/top.ttf", "Depth0");
    Font("root/1/2/3/4/four.ttf", "Depth4");
    Font("root/1/2/3/4/5/five.ttf", "Depth5");
    EXPECT_EQ(Families(Scan({Root()})), (std::vector<std::string>{"Depth0", "Depth4"}));
    // The root may be given with its slash.
    EXPECT_EQ(Families(Scan({Root() + "/"})), (std::vector<std::string>{"Depth0", "Depth4"}));
}

TEST_F(FontScan, DotNamesAreSkippedAtEveryLevel)
{
    Font("root/.hidden.ttf", "HiddenFile");
    Font("root/.dir/x.ttf", "HiddenDir");
    Font("root/sub/.y.ttf", "HiddenDeep");
    Font("root/sub/shown.ttf", "Shown");
    EXPECT_EQ(Families(Scan({Root()})), (std::vector<std::string>{"Shown"}));
}

TEST_F(FontScan, OnlyFontExtensionsInAnyCase)
{
    Font("root/A.TTF", "Upper");
    Font("root/b.Otc", "Mixed");
    Font("root/c.woff", "Woff");
    Font("root/d.ttf.bak", "Backup");
    Font("root/e", "NoDot");
    Font("root/f.ttfx", "Longer");
    Font("root/g.otf", "Otf");
    std::filesystem::create_directories(Path("root/h.ttf")); // a folder, not a file
    EXPECT_EQ(Families(Scan({Root()})), (std::vector<std::string>{"Mixed", "Otf", "Upper"}));
}

TEST_F(FontScan, BudgetTakesTheFirstFilesInWalkOrder)
{
    Font("one/c.ttf", "C");
    Font("one/a.ttf", "A");
    Font("one/b.ttf", "B");
    Font("one/sub/s.ttf", "S");
    Font("two/d.ttf", "D");
    EXPECT_EQ(Families(Scan({Root("one"), Root("two")}, 2)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Families(Scan({Root("one"), Root("two")}, 4)), (std::vector<std::string>{"A", "B", "C", "S"}));
    EXPECT_TRUE(Scan({Root("one")}, 0).empty());
}

TEST_F(FontScan, EachPathCountsOnceAgainstTheBudget)
{
    Font("one/a.ttf", "A");
    Font("two/b.ttf", "B");
    // The second mention of "one" adds no file, so "two" still fits.
    EXPECT_EQ(Families(Scan({Root("one"), Root("one"), Root("two")}, 2)), (std::vector<std::string>{"A", "B"}));
}

TEST_F(FontScan, MissingFoldersAndBadFilesOnlyShortenTheList)
{
    Font("root/good.ttf", "Good");
    Bytes("root/junk.ttf", std::string(400, 'j'));
    Bytes("root/empty.otf", "");
    EXPECT_EQ(Families(Scan({Path("nowhere"), "", Root()})), (std::vector<std::string>{"Good"}));
    EXPECT_TRUE(Scan({}).empty());
}

TEST_F(FontScan, CollectionsCountOnceAndGiveEveryFace)
{
    using fontfix::FamilyTables;
    Bytes("root/a.ttc", fontfix::Collection({FamilyTables("Coll", "Regular"), FamilyTables("Coll", "Bold"),
                                             FamilyTables("Coll", "Light")}));
    Font("root/b.ttf", "After");
    const std::vector<SystemFont> faces = Scan({Root()}, 1);
    ASSERT_EQ(faces.size(), 3u);
    for (const SystemFont &f : faces)
        EXPECT_EQ(f.path, Root() + "/a.ttc");
    // A collection whose first face is refused gives nothing.
    Bytes("skip/a.ttc", fontfix::Collection({FamilyTables(".Hidden"), FamilyTables("Later")}));
    EXPECT_TRUE(Scan({Root("skip")}).empty());
}

TEST_F(FontScan, FirstFaceInWalkOrderWinsAmongNamesDifferingInCase)
{
    using fontfix::WinName;
    // A folder's own files come before its subfolders, whatever the names.
    Bytes("root/sub/a.ttf", fontfix::SingleFont(fontfix::FaceTables({WinName(1, "Sub"), WinName(4, "Foo Bold")})));
    Bytes("root/z.ttf", fontfix::SingleFont(fontfix::FaceTables({WinName(1, "Zed"), WinName(4, "FOO BOLD")})));
    const std::vector<SystemFont> faces = Scan({Root()});
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].family, "Zed");
    EXPECT_EQ(faces[0].path, Root() + "/z.ttf");
}

TEST_F(FontScan, ListOrderUprightBeforeItalicThenLighterFirst)
{
    using fontfix::WinName;
    auto face = [&](const std::string &file, const std::string &family, const std::string &full, uint32_t weight,
                    bool italic) {
        Bytes("root/" + file, fontfix::SingleFont(fontfix::FaceTables({WinName(1, family), WinName(4, full)}, weight,
                                                                       italic ? 1 : 0)));
    };
    face("1.ttf", "Fam", "Fam Italic", 400, true);
    face("2.ttf", "Fam", "Fam Bold", 700, false);
    face("3.ttf", "fam", "Fam Light", 300, false);
    face("4.ttf", "Alpha", "Alpha", 900, true);
    const std::vector<SystemFont> faces = Scan({Root()});
    std::vector<std::string> names;
    for (const SystemFont &f : faces)
        names.push_back(f.fullName);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Fam Light", "Fam Bold", "Fam Italic"}));
}

TEST_F(FontScan, FolderLoopsEndAtTheDepthLimit)
{
    Font("root/a.ttf", "Looped");
    std::error_code ec;
    std::filesystem::create_directory_symlink(Root(), Path("root/loop"), ec);
    if (ec)
        GTEST_SKIP() << "cannot make a symbolic link here: " << ec.message();
    // The same file under five path names; the repeats share its display
    // name and are dropped.
    const std::vector<SystemFont> faces = Scan({Root()});
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].path, Root() + "/a.ttf");
}

}  // namespace
