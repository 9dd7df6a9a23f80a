// The store of custom theme files in a temporary folder.
#include "desktop/theme_custom.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using cx::theme::Custom;
using cx::theme::rgba;
using cx::theme::Scheme;

// Each test gets a writable store (second argument false) on a themes folder that does not exist
// yet; later tests rely on save creating it and on list coping with its absence.
class ThemeStoreTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        store = cx::theme::Store(Path("themes"), false);
    }

    // A theme file written by hand, whatever its name inside.
    void HandWrite(const std::string &file, const std::string &name, Scheme base = Scheme::Dark)
    {
        // The folder is made here because a hand-written file may come before any save. The file
        // name and the theme name inside can differ, as in foo.ini holding bar, which the save and
        // remove tests need.
        std::filesystem::create_directories(Path("themes"));
        WriteFile(Path("themes/" + file), cx::theme::serializeTheme(Custom::fromBase(base, name)));
    }

    // An ASSERT inside a void helper returns only from the helper, so a failed save is reported
    // but the calling test goes on.
    void Save(const std::string &name, Scheme base = Scheme::Dark)
    {
        std::string error;
        ASSERT_TRUE(store.save(Custom::fromBase(base, name), error)) << name << ": " << error;
    }

    // The names come back in the order list() gives. The tests expect case-insensitive
    // alphabetical order, e.g. apple, banana, Ocean_, Zebra.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Custom &c : store.list())
            names.push_back(c.name);
        return names;
    }

    // The file names in the themes folder, sorted.
    std::vector<std::string> Files() const
    {
        // The error_code overload makes a missing folder give an empty list instead of throwing.
        // std::sort compares bytes, so upper case sorts first: "Bar 2x.ini" comes before "bar
        // 2.ini".
        std::vector<std::string> files;
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(Path("themes"), ec))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    cx::theme::Store store;
};

// The separator is added only when the folder lacks a trailing / or \, and an empty folder gives
// the bare file name. Traced from the cases: "  ..My/Theme*  " is trimmed, loses its leading dots
// and has / and * turned into _, giving My_Theme_. "../../etc/passwd" loses its first two dots and
// ends up as _.._etc_passwd, so it stays inside t.
TEST(ThemeStorePaths, FileFor)
{
    const struct {
        const char *dir;
        const char *name;
        const char *file;
    } cases[] = {
        {"/d/themes", "Ocean", "/d/themes/Ocean.ini"},     {"/d/themes/", "Ocean", "/d/themes/Ocean.ini"},
        {"C:\\themes\\", "Ocean", "C:\\themes\\Ocean.ini"}, {"", "Ocean", "Ocean.ini"},
        {"t", "  ..My/Theme*  ", "t/My_Theme_.ini"},        {"t", "../../etc/passwd", "t/_.._etc_passwd.ini"},
    };
    // None of these folders exist. Each expected value depends only on the folder and name
    // strings.
    for (const auto &c : cases)
        EXPECT_EQ(cx::theme::Store(c.dir, false).fileFor(c.name), c.file) << c.dir << " " << c.name;
}

TEST_F(ThemeStoreTest, SaveListLoad)
{
    // Listing a missing folder yields nothing and, as the next check shows, does not create it.
    EXPECT_TRUE(store.list().empty());
    EXPECT_FALSE(std::filesystem::exists(Path("themes")));
    Custom ocean = Custom::fromBase(Scheme::Dark, "  Ocean*  ");
    ocean.accent = rgba(1, 2, 3);
    std::string error;
    // Save stores the sanitized name, so "  Ocean*  " becomes Ocean_ both in the file name and in
    // the theme.
    ASSERT_TRUE(store.save(ocean, error)) << error;
    EXPECT_EQ(Files(), std::vector<std::string>{"Ocean_.ini"});
    Save("apple", Scheme::Light);
    Save("Zebra");
    Save("banana");
    EXPECT_EQ(Names(), (std::vector<std::string>{"apple", "banana", "Ocean_", "Zebra"}));

    Custom loaded;
    // Load matches names without regard to case. The expected theme is renamed to Ocean_ because
    // that is the name the file now holds.
    ASSERT_TRUE(store.load("OCEAN_", loaded));
    ocean.name = "Ocean_";
    EXPECT_EQ(loaded, ocean);
    EXPECT_TRUE(store.exists("ocean_"));
    // The name asked for is not sanitized.
    EXPECT_FALSE(store.exists("  Ocean*  "));
    // "Ocean" does not match "Ocean_". A failed load leaves the output theme as it was, which the
    // next line checks.
    EXPECT_FALSE(store.load("Ocean", loaded));
    EXPECT_EQ(loaded, ocean);
    // The successful saves above never wrote to error.
    EXPECT_EQ(error, "");
}

// Only regular files whose extension is .ini in either case count, and they must parse as version
// 1 with a known base. The cases left out are a directory named sub.ini, a bad base, a newer
// version, a file of over 70000 bytes, a FIFO, a link to /dev/zero and a dangling link. A link to
// a readable theme file outside the folder is listed.
TEST_F(ThemeStoreTest, ListTakesOnlyReadableThemeFiles)
{
    HandWrite("b.ini", "Beta");
    HandWrite("UPPER.INI", "Upper");
    HandWrite("notes.txt", "Text file");
    HandWrite("noext", "No extension");
    std::filesystem::create_directories(Path("themes/sub.ini"));
    WriteFile(Path("themes/sub.ini/inner.ini"), cx::theme::serializeTheme(Custom::fromBase(Scheme::Dark, "Inner")));
    WriteFile(Path("themes/broken.ini"), "cxtheme=1\nname=Broken\nbase=grey\n");
    WriteFile(Path("themes/newer.ini"), "cxtheme=2\nname=Newer\nbase=dark\n");
    WriteFile(Path("themes/huge.ini"), "cxtheme=1\nname=Huge\nbase=dark\n#" + std::string(70000, 'x') + "\n");
    // Opening a FIFO for reading with no writer blocks, so this entry checks that listing does not
    // hang on it.
    ASSERT_EQ(mkfifo(Path("themes/pipe.ini").c_str(), 0600), 0);
    WriteFile(Path("linked"), cx::theme::serializeTheme(Custom::fromBase(Scheme::Dark, "Linked")));
    std::filesystem::create_symlink(Path("linked"), Path("themes/link.ini"));
    // /dev/zero never ends, so reading it whole would not finish; it must be skipped.
    std::filesystem::create_symlink("/dev/zero", Path("themes/zero.ini"));
    std::filesystem::create_symlink(Path("nowhere"), Path("themes/dangling.ini"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Beta", "Linked", "Upper"}));
}

// Ocean, OCEAN and ocean are one name. Only a.ini's theme survives, and that holds for list and
// load alike.
TEST_F(ThemeStoreTest, NamesDifferingInCaseAreListedOnce)
{
    HandWrite("a.ini", "Ocean");
    HandWrite("b.ini", "OCEAN", Scheme::Light);
    HandWrite("c.ini", "ocean");
    HandWrite("d.ini", "Oceans");
    // The first file by name wins, every time.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Names(), (std::vector<std::string>{"Ocean", "Oceans"}));
        Custom loaded;
        ASSERT_TRUE(store.load("oCeAn", loaded));
        EXPECT_EQ(loaded, Custom::fromBase(Scheme::Dark, "Ocean"));
    }
}

// A store on an empty path, or on a path that is a regular file, lists nothing and finds nothing.
TEST_F(ThemeStoreTest, AFolderThatCannotBeReadListsNothing)
{
    EXPECT_TRUE(cx::theme::Store("", false).list().empty());
    WriteFile(Path("plain"), "not a folder");
    const cx::theme::Store onAFile(Path("plain"), false);
    EXPECT_TRUE(onAFile.list().empty());
    EXPECT_FALSE(onAFile.exists("x"));
}

// Each refusal must set its exact message and leave the disk unchanged. This includes an invalid
// theme reusing the name of the stored Kept, whose file must keep its old contents.
TEST_F(ThemeStoreTest, SaveRefusals)
{
    Save("Kept");
    const std::string before = ReadFile(Path("themes/Kept.ini"));
    Custom kept = Custom::fromBase(Scheme::Light, "Kept");
    kept.rounding = 13.0f;
    Custom tooNarrow = Custom::fromBase(Scheme::Light, "Narrow");
    tooNarrow.spacing = 0.5f;
    WriteFile(Path("plain"), "a file where the folder should be");
    const struct {
        const char *what;
        cx::theme::Store store;
        Custom theme;
        std::string error;
    } cases[] = {
        {"no name", store, Custom::fromBase(Scheme::Dark, " ... "), "Give the theme a name first."},
        {"empty name", store, Custom::fromBase(Scheme::Dark, ""), "Give the theme a name first."},
        {"rounding out of range", store, kept, "style.rounding must be a number from 0 to 12, not '13.00'."},
        {"spacing out of range", store, tooNarrow, "style.spacing must be a number from 0.75 to 1.5, not '0.50'."},
        {"a file for a folder", cx::theme::Store(Path("plain"), false), Custom::fromBase(Scheme::Dark, "x"),
         "Cannot create the themes folder " + Path("plain") + "."},
        {"a folder under a file", cx::theme::Store(Path("plain/themes"), false), Custom::fromBase(Scheme::Dark, "x"),
         "Cannot create the themes folder " + Path("plain/themes") + "."},
        {"no folder at all", cx::theme::Store("", false), Custom::fromBase(Scheme::Dark, "x"),
         "Cannot create the themes folder ."},
    };
    // Each case starts with an empty error so no message can leak in from the case before.
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(c.store.save(c.theme, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    EXPECT_EQ(ReadFile(Path("themes/Kept.ini")), before);
    EXPECT_EQ(Files(), std::vector<std::string>{"Kept.ini"});
    EXPECT_EQ(ReadFile(Path("plain")), "a file where the folder should be");
}

// A directory sitting at the target path makes the write fail. Afterwards only that directory
// remains, so no half-written or temporary file is left beside it.
TEST_F(ThemeStoreTest, AFailedWriteLeavesNothingBehind)
{
    std::filesystem::create_directories(Path("themes/Blocked.ini"));
    std::string error;
    EXPECT_FALSE(store.save(Custom::fromBase(Scheme::Dark, "Blocked"), error));
    EXPECT_EQ(error, "Cannot write " + Path("themes/Blocked.ini") + ".");
    EXPECT_EQ(Files(), std::vector<std::string>{"Blocked.ini"});
    EXPECT_TRUE(std::filesystem::is_directory(Path("themes/Blocked.ini")));
}

TEST_F(ThemeStoreTest, SaveReplacesAStoredThemeInItsOwnFile)
{
    // Saving "ocean" finds the stored "Ocean" regardless of case. It rewrites Ocean.ini rather
    // than creating ocean.ini, and the file now carries the new spelling.
    Save("Ocean");
    Custom changed = Custom::fromBase(Scheme::Light, "ocean");
    std::string error;
    ASSERT_TRUE(store.save(changed, error)) << error;
    // File names are case-sensitive here: still one file, now holding the
    // new spelling.
    EXPECT_EQ(Files(), std::vector<std::string>{"Ocean.ini"});
    EXPECT_EQ(Names(), std::vector<std::string>{"ocean"});

    // A theme whose file is named otherwise is replaced where it is.
    HandWrite("foo.ini", "bar");
    Custom bar = Custom::fromBase(Scheme::Dark, "bar");
    bar.accent = rgba(9, 8, 7);
    // The stored bar lives in foo.ini, so the save rewrites foo.ini and no bar.ini appears.
    ASSERT_TRUE(store.save(bar, error)) << error;
    EXPECT_EQ(Files(), (std::vector<std::string>{"Ocean.ini", "foo.ini"}));
    Custom loaded;
    ASSERT_TRUE(cx::theme::loadThemeFile(Path("themes/foo.ini"), loaded, error));
    EXPECT_EQ(loaded, bar);
}

// bar.ini already holds Other, so saving bar takes the next free file name, "bar 2.ini". "Bar 2x"
// gets its own plain file because "Bar 2x.ini" is free.
TEST_F(ThemeStoreTest, SaveNeverWritesOverAnotherThemesFile)
{
    // bar.ini holds the theme Other: a new theme bar goes beside it.
    HandWrite("bar.ini", "Other");
    Save("bar");
    Save("Bar 2x");
    EXPECT_EQ(Names(), (std::vector<std::string>{"bar", "Bar 2x", "Other"}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"Bar 2x.ini", "bar 2.ini", "bar.ini"}));
    Custom other;
    ASSERT_TRUE(store.load("Other", other));
    EXPECT_EQ(other, Custom::fromBase(Scheme::Dark, "Other"));
    // An unreadable file of the theme's own name is replaced.
    WriteFile(Path("themes/Junk.ini"), "not a theme");
    // Junk.ini does not parse as a theme, so it counts as free and is overwritten.
    Save("Junk");
    EXPECT_TRUE(store.exists("Junk"));
}

TEST_F(ThemeStoreTest, RemoveDeletesTheThemesOwnFile)
{
    // Only foo.ini, holding bar: it is what goes.
    HandWrite("foo.ini", "bar");
    std::string error;
    // Removal finds the theme by name, regardless of case, not by file name. Here it deletes
    // foo.ini.
    ASSERT_TRUE(store.remove("BAR", error)) << error;
    EXPECT_TRUE(Files().empty());
    EXPECT_FALSE(store.exists("bar"));

    // foo.ini holding bar beside a real bar.ini: bar.ini is listed (the file
    // name decides between equal names) and goes first, then foo.ini.
    HandWrite("foo.ini", "bar", Scheme::Light);
    HandWrite("bar.ini", "bar");
    EXPECT_EQ(Files(), (std::vector<std::string>{"bar.ini", "foo.ini"}));
    Custom loaded;
    ASSERT_TRUE(store.load("bar", loaded));
    // The dark copy in bar.ini is the one listed, showing that bar.ini wins over foo.ini. Each
    // remove deletes only the file currently listed.
    EXPECT_EQ(loaded.base, Scheme::Dark);
    ASSERT_TRUE(store.remove("bar", error)) << error;
    EXPECT_EQ(Files(), std::vector<std::string>{"foo.ini"});
    ASSERT_TRUE(store.load("bar", loaded));
    EXPECT_EQ(loaded.base, Scheme::Light);
    ASSERT_TRUE(store.remove("bar", error)) << error;
    EXPECT_TRUE(Files().empty());

    // foo.ini holding bar beside bar.ini holding another theme: that one
    // stays.
    HandWrite("foo.ini", "bar");
    HandWrite("bar.ini", "Other");
    ASSERT_TRUE(store.remove("bar", error)) << error;
    EXPECT_EQ(Files(), std::vector<std::string>{"bar.ini"});
    EXPECT_EQ(Names(), std::vector<std::string>{"Other"});

    // The error is cleared so the check below shows that this failing remove wrote the message
    // itself.
    error.clear();
    EXPECT_FALSE(store.remove("bar", error));
    EXPECT_EQ(error, "There is no saved theme called 'bar'.");
}

// Removing a theme reached through a symlink deletes the link in the folder and leaves its target
// outside untouched.
TEST_F(ThemeStoreTest, RemoveOfALinkRemovesTheLinkOnly)
{
    WriteFile(Path("outside.ini"), cx::theme::serializeTheme(Custom::fromBase(Scheme::Dark, "Outside")));
    std::filesystem::create_directories(Path("themes"));
    std::filesystem::create_symlink(Path("outside.ini"), Path("themes/link.ini"));
    std::string error;
    ASSERT_TRUE(store.remove("Outside", error)) << error;
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(Exists(Path("outside.ini")));
}

// The cases show how a free name is built. The name is sanitized first, then " 2", " 3" and so on
// is added, taking the lowest free number. "ocean" beside Ocean and Ocean 3 gives "ocean 2",
// keeping the caller's spelling. A name that sanitizes to nothing becomes "Custom theme".
TEST_F(ThemeStoreTest, UniqueName)
{
    const struct {
        std::vector<const char *> stored;
        const char *name;
        const char *unique;
    } cases[] = {
        {{}, "  Ocean*", "Ocean_"},
        {{"Ocean"}, "Ocean", "Ocean 2"},
        {{"Ocean", "Ocean 2"}, "Ocean", "Ocean 3"},
        {{"Ocean", "Ocean 3"}, "ocean", "ocean 2"},
        {{}, "...", "Custom theme"},
        {{"Custom theme"}, "", "Custom theme 2"},
    };
    for (const auto &c : cases) {
        // The folder is wiped for each case so stored names from one case do not affect the next.
        std::filesystem::remove_all(Path("themes"));
        for (const char *name : c.stored)
            Save(name);
        EXPECT_EQ(store.uniqueName(c.name), c.unique) << c.name;
    }
}

// Only the name itself is asked for here. With no room for a suffix, the clash is handed back
// unchanged and not resolved.
TEST_F(ThemeStoreTest, UniqueNameGivesUpOnALongName)
{
    // A suffix cannot fit in 40 characters: the name itself comes back.
    const std::string forty(40, 'L');
    Save(forty);
    EXPECT_EQ(store.uniqueName(forty), forty);
}

// The copy is named "<stored name> copy", using the stored spelling even when asked for in lower
// case, and it is saved at once. A second duplicate takes "Ocean copy 2".
TEST_F(ThemeStoreTest, Duplicate)
{
    Custom ocean = Custom::fromBase(Scheme::Light, "Ocean");
    ocean.accent = rgba(5, 6, 7);
    std::string error;
    ASSERT_TRUE(store.save(ocean, error));
    Custom copy;
    ASSERT_TRUE(store.duplicate("ocean", copy, error)) << error;
    EXPECT_EQ(copy.name, "Ocean copy");
    EXPECT_EQ(copy.accent, ocean.accent);
    Custom stored;
    ASSERT_TRUE(store.load("Ocean copy", stored));
    EXPECT_EQ(stored, copy);
    ASSERT_TRUE(store.duplicate("Ocean", copy, error)) << error;
    EXPECT_EQ(copy.name, "Ocean copy 2");

    const Custom before = copy;
    // A failed duplicate leaves the output theme unchanged.
    EXPECT_FALSE(store.duplicate("Nope", copy, error));
    EXPECT_EQ(error, "There is no saved theme called 'Nope'.");
    EXPECT_EQ(copy, before);
}

// An imported theme whose name is already taken is saved under a unique name, "Ocean 2", with its
// colours kept.
TEST_F(ThemeStoreTest, ImportFile)
{
    Save("Ocean");
    Custom outside = Custom::fromBase(Scheme::Light, "Ocean");
    outside.card = rgba(1, 1, 1);
    WriteFile(Path("download.ini"), cx::theme::serializeTheme(outside));
    Custom imported;
    std::string error;
    ASSERT_TRUE(store.importFile(Path("download.ini"), imported, error)) << error;
    EXPECT_EQ(imported.name, "Ocean 2");
    EXPECT_EQ(imported.card, outside.card);
    Custom stored;
    ASSERT_TRUE(store.load("Ocean 2", stored));
    EXPECT_EQ(stored, imported);

    WriteFile(Path("bad.ini"), "cxtheme=9\nname=x\nbase=dark\n");
    const Custom before = imported;
    // A newer version and an unreadable path each give their own message. Neither changes the
    // output or adds a theme.
    EXPECT_FALSE(store.importFile(Path("bad.ini"), imported, error));
    EXPECT_EQ(error, "This theme file is from a newer version (cxtheme=9).");
    EXPECT_FALSE(store.importFile(Path("missing.ini"), imported, error));
    EXPECT_EQ(error, "Cannot read " + Path("missing.ini") + ".");
    EXPECT_EQ(imported, before);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ocean", "Ocean 2"}));
}

// A store opened with true refuses every write with the same message and touches neither the
// output nor the folder. Listing, loading and uniqueName still work.
TEST_F(ThemeStoreTest, ASecondaryCopyOnlyReads)
{
    Save("Ocean");
    WriteFile(Path("download.ini"), cx::theme::serializeTheme(Custom::fromBase(Scheme::Dark, "New")));
    const cx::theme::Store second(Path("themes"), true);
    const std::string message = "This window is a secondary copy of the app: it cannot change the shared themes.";
    Custom out = Custom::fromBase(Scheme::Light, "untouched");
    const Custom before = out;
    const struct {
        const char *what;
        // Captureless lambdas convert to this function pointer type. The shared signature lets one
        // loop drive all four calls, and each ignores the arguments it does not need.
        bool (*call)(const cx::theme::Store &, const std::string &, Custom &, std::string &);
    } refusals[] = {
        {"save", [](const cx::theme::Store &s, const std::string &, Custom &, std::string &e) {
             return s.save(Custom::fromBase(Scheme::Dark, "Ocean"), e);
         }},
        {"remove", [](const cx::theme::Store &s, const std::string &, Custom &, std::string &e) {
             return s.remove("Ocean", e);
         }},
        {"duplicate", [](const cx::theme::Store &s, const std::string &, Custom &c, std::string &e) {
             return s.duplicate("Ocean", c, e);
         }},
        {"import", [](const cx::theme::Store &s, const std::string &path, Custom &c, std::string &e) {
             return s.importFile(path, c, e);
         }},
    };
    for (const auto &r : refusals) {
        std::string error;
        EXPECT_FALSE(r.call(second, Path("download.ini"), out, error)) << r.what;
        EXPECT_EQ(error, message) << r.what;
    }
    EXPECT_EQ(out, before);
    EXPECT_EQ(Files(), std::vector<std::string>{"Ocean.ini"});
    // Reading works.
    EXPECT_EQ(second.list().size(), 1u);
    EXPECT_TRUE(second.load("ocean", out));
    EXPECT_EQ(out.name, "Ocean");
    EXPECT_EQ(second.uniqueName("Ocean"), "Ocean 2");
}

}  // namespace
