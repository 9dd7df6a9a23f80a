// The font panel's lists without drawing: the rows a stored id becomes, the
// sections of the interface and debugger lists, the search rule, the key the
// lists are rebuilt on, and what a pick in a list does to the settings.
#include "fonts/fonts_ui.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fui = cx::fonts_ui; // also in the other font panel tests

// A list as text: headers as "# label", rows as their label, plus " [missing]"
// and " [retro]" for those flags.
std::vector<std::string> FontRowsText(const std::vector<fui::Row> &rows)
{
    // Turns rows into plain strings so a whole list can be compared with one EXPECT_EQ. The flags
    // are added in a fixed order, missing before retro.
    std::vector<std::string> out;
    for (const fui::Row &row : rows) {
        std::string line = row.header ? "# " + row.label : row.label;
        if (row.missing)
            line += " [missing]";
        if (row.retro)
            line += " [retro]";
        out.push_back(line);
    }
    return out;
}

// Both family and full name get the same text, so the tests can recognise a row label whichever of
// the two the list shows.
cx::fonts::SystemFont FontRowsFace(const std::string &path, const std::string &fullName, bool mono)
{
    cx::fonts::SystemFont font;
    font.path = path;
    font.family = fullName;
    font.fullName = fullName;
    font.mono = mono;
    return font;
}

// The fixture holds two system faces, which supply the " - DejaVuSans" style suffixes, and an
// existing but empty custom folder. It also holds three installed faces, of which only beta and
// gamma are flagged monospace.
class FontListRows : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        faces.ui = {"/fonts/DejaVuSans.ttf", 0};
        faces.mono = {"/fonts/DejaVuSansMono.ttf", 0};
        custom = dir + "/custom/";
        std::filesystem::create_directories(custom);
        // A proportional face in a folder whose name says mono, and two
        // monospace faces.
        alpha = FontRowsFace(dir + "/monospaced/alpha.ttf", "Alpha Sans", false);
        beta = FontRowsFace(dir + "/beta.ttf", "Beta Mono", true);
        gamma = FontRowsFace(dir + "/gamma.ttc", "Gamma Code Bold", true);
        // Face 2 makes gamma's id end in "|2", which the row for it must carry back as file.face.
        gamma.face = 2;
        installed = std::make_shared<const std::vector<cx::fonts::SystemFont>>(
            std::vector<cx::fonts::SystemFont>{alpha, beta, gamma});
    }

    // Each call builds into a fresh ListCache, so nothing from an earlier build can leak into the
    // rows compared.
    std::vector<std::string> Interface(const cx::fonts::Settings &s, const cx::fonts::FontList &list,
                                       const std::string &query = "")
    {
        fui::ListCache cache;
        fui::buildInterfaceRows(cache, s, query, list, custom, faces);
        return FontRowsText(cache.rows);
    }
    std::vector<std::string> Debug(const cx::fonts::Settings &s, const cx::fonts::FontList &list,
                                   const std::string &query = "")
    {
        fui::ListCache cache;
        fui::buildDebugRows(cache, s, query, list, custom, faces);
        return FontRowsText(cache.rows);
    }

    fui::SystemFaces faces;
    std::string custom;
    cx::fonts::SystemFont alpha, beta, gamma;
    cx::fonts::FontList installed;
};

// The expected key is the query, then 'U' or 'D' by the debug flag, then the installed count, then
// each favorite, with fixed separator bytes between fields and after each list entry. Only the
// interface key ('U') goes on to the recents and the custom file, so changing those rebuilds the
// interface list but not the debugger list.
TEST_F(FontListRows, TheKeyHoldsQueryListReadinessFavouritesRecentsAndCustomFile)
{
    cx::fonts::Settings s;
    s.favorites = {"a|0", "@retro"};
    s.recents = {"r|1"};
    s.customFile = "x.ttf";
    EXPECT_EQ(fui::listKey("ab", false, installed, s),
              std::string("ab\x01" "U3\x01" "a|0\x02" "@retro\x02" "\x01" "r|1\x02" "\x01" "x.ttf"));
    EXPECT_EQ(fui::listKey("ab", true, installed, s), std::string("ab\x01" "D3\x01" "a|0\x02" "@retro\x02"));
    // While scanning the count is "-", so a scan that finds no face at all
    // still gives another key than the one before it.
    const cx::fonts::FontList none = std::make_shared<const std::vector<cx::fonts::SystemFont>>();
    // A null list (still scanning) gives "-" while an empty published list gives "0", so the keys
    // differ and the list is rebuilt when the scan ends.
    EXPECT_EQ(fui::listKey("", true, nullptr, cx::fonts::Settings()), std::string("\x01" "D-\x01"));
    EXPECT_EQ(fui::listKey("", true, none, cx::fonts::Settings()), std::string("\x01" "D0\x01"));
    EXPECT_EQ(fui::listKey("", false, nullptr, cx::fonts::Settings()), std::string("\x01" "U-\x01\x01\x01"));
}

// The custom file appears as a Built-in row, and also in Recent, only because customFile is set,
// and it is missing because the folder has no such file. While scanning, installed favorites and
// recents are named by their file stem ("beta", "alpha"); after the scan they use their full
// names.
TEST_F(FontListRows, SectionsComeInOrderWithTheScanningLineOrTheInstalledFonts)
{
    cx::fonts::Settings s;
    s.customFile = "mine.ttf";
    s.favorites = {beta.id()};
    s.recents = {"@custom:mine.ttf", alpha.id()};
    const std::vector<std::string> head = {
        "# Built-in",
        "Retro (pixel font) [retro]",
        "System UI - DejaVuSans",
        "Monospace (system) - DejaVuSansMono",
        "Custom: mine.ttf [missing]",
        "# Favorites",
    };
    std::vector<std::string> scanning = head;
    scanning.insert(scanning.end(), {"beta", "# Recent", "Custom: mine.ttf [missing]", "alpha",
                                     "# Scanning installed fonts..."});
    EXPECT_EQ(Interface(s, nullptr), scanning);

    std::vector<std::string> done = head;
    done.insert(done.end(), {"Beta Mono", "# Recent", "Custom: mine.ttf [missing]", "Alpha Sans",
                             "# Installed fonts (3)", "Alpha Sans", "Beta Mono", "Gamma Code Bold"});
    // The installed count includes the proportional face, so all three are listed.
    EXPECT_EQ(Interface(s, installed), done);

    // Empty lists and no custom file: only the built-in section and the
    // installed one.
    const std::vector<std::string> bare = {"# Built-in",
                                           "Retro (pixel font) [retro]",
                                           "System UI - DejaVuSans",
                                           "Monospace (system) - DejaVuSansMono",
                                           "# Installed fonts (3)",
                                           "Alpha Sans",
                                           "Beta Mono",
                                           "Gamma Code Bold"};
    // Empty favorites and recents, and no custom file, leave out their sections and the custom row
    // entirely.
    EXPECT_EQ(Interface(cx::fonts::Settings(), installed), bare);

    // The debugger list starts with the Automatic row naming the monospace system face and then
    // the pixel font. It has no Recent section, and the monospace section leaves out Alpha,
    // because the mono flag decides, not the "monospaced" folder name.
    const std::vector<std::string> debug = {"Automatic - DejaVuSansMono",
                                            "Pixel font (built-in) [retro]",
                                            "# Favorites",
                                            "Beta Mono",
                                            "# Monospace fonts (2)",
                                            "Beta Mono",
                                            "Gamma Code Bold"};
    EXPECT_EQ(Debug(s, installed), debug);
    const std::vector<std::string> debugScanning = {"Automatic - DejaVuSansMono", "Pixel font (built-in) [retro]",
                                                    "# Scanning installed fonts..."};
    // While scanning, the debugger list shows no Favorites section, even though beta is a
    // favorite.
    EXPECT_EQ(Debug(s, nullptr), debugScanning);
}

// matches is a plain substring test on an already-folded query: an empty query matches anything, a
// trailing space stops "mono " from matching, and a non-empty query never matches an empty label.
TEST_F(FontListRows, SearchLooksAtLabelsOnlyIgnoringAsciiCase)
{
    EXPECT_TRUE(fui::matches("", "anything"));
    EXPECT_TRUE(fui::matches("mono", "Monospace (system)"));
    EXPECT_FALSE(fui::matches("mono ", "Monospace (system)"));
    EXPECT_TRUE(fui::matches("e (s", "Monospace (system)"));
    EXPECT_FALSE(fui::matches("mono", ""));
    // The caller lower-cases the query: "MONO" typed becomes "mono".
    const std::string query = cx::fonts::foldAscii("MONO");
    // Only matching rows stay, and a section header stays only if a row below it matched, with the
    // installed count becoming the number of matches (1).
    const std::vector<std::string> rows = {"# Built-in", "Monospace (system) - DejaVuSansMono", "# Installed fonts (1)",
                                           "Beta Mono"};
    // Alpha's folder is called monospaced: paths and ids are never searched.
    EXPECT_EQ(Interface(cx::fonts::Settings(), installed, query), rows);
}

// With no match, the debugger list still shows its monospace header with count 0, while the
// interface list drops everything, including the built-in rows.
TEST_F(FontListRows, ASearchWithoutMatchesKeepsOnlyTheMonospaceCount)
{
    const std::vector<std::string> debug = {"# Monospace fonts (0)"};
    EXPECT_EQ(Debug(cx::fonts::Settings(), installed, "zzz"), debug);
    EXPECT_TRUE(Interface(cx::fonts::Settings(), installed, "zzz").empty());
}

// A custom row's path is the custom folder plus the name, and missing is decided by whether that
// file exists, checked again on each call.
TEST_F(FontListRows, ACustomFileThatIsGoneIsMissing)
{
    WriteFile(custom + "kept.ttf", "font bytes");
    fui::Row row;
    ASSERT_TRUE(fui::rowForId("@custom:kept.ttf", nullptr, custom, row, faces));
    EXPECT_EQ(row.label, "Custom: kept.ttf");
    EXPECT_EQ(row.file.path, custom + "kept.ttf");
    EXPECT_FALSE(row.missing);
    std::filesystem::remove(custom + "kept.ttf");
    ASSERT_TRUE(fui::rowForId("@custom:kept.ttf", nullptr, custom, row, faces));
    EXPECT_TRUE(row.missing);
    // A name that would leave the folder has no path and is missing.
    ASSERT_TRUE(fui::rowForId("@custom:../kept.ttf", nullptr, custom, row, faces));
    EXPECT_EQ(row.file.path, "");
    EXPECT_TRUE(row.missing);
}

// With no published list, an installed id is labelled by its file stem and never checked on disk.
// With a list, an id not in it is checked on disk and here is missing, while an id in it takes its
// full name, path and face from the list.
TEST_F(FontListRows, AnInstalledIdIsNamedByItsFileWhileScanningAndNeverMissingThen)
{
    const std::string gone = dir + "/gone.ttf|0";
    fui::Row row;
    ASSERT_TRUE(fui::rowForId(gone, nullptr, custom, row, faces));
    EXPECT_EQ(row.label, "gone");
    EXPECT_FALSE(row.missing);
    // After the scan: not installed and the file gone.
    ASSERT_TRUE(fui::rowForId(gone, installed.get(), custom, row, faces));
    EXPECT_EQ(row.label, "gone");
    EXPECT_TRUE(row.missing);
    // Installed: its full name, and the file is not looked at.
    ASSERT_TRUE(fui::rowForId(gamma.id(), installed.get(), custom, row, faces));
    EXPECT_EQ(row.label, "Gamma Code Bold");
    EXPECT_EQ(row.file.path, gamma.path);
    EXPECT_EQ(row.file.face, 2);
    EXPECT_FALSE(row.missing);

    cx::fonts::Settings s;
    s.favorites = {gone};
    const std::vector<std::string> scanning = {"# Built-in",
                                               "Retro (pixel font) [retro]",
                                               "System UI - DejaVuSans",
                                               "Monospace (system) - DejaVuSansMono",
                                               "# Favorites",
                                               "gone",
                                               "# Scanning installed fonts..."};
    EXPECT_EQ(Interface(s, nullptr), scanning);
}

// Built-in ids must match exactly (case and trailing space count), "@auto" is not an interface id,
// and installed ids must parse under the id rules. row.id is set to the input even when no row is
// made.
TEST_F(FontListRows, OnlyReadableIdsMakeRows)
{
    const struct {
        const char *id;
        bool row;
    } cases[] = {
        {"@retro", true},   {"@system", true}, {"@mono", true},   {"@custom:a.ttf", true}, {"/f/a.ttf|3", true},
        {"@Retro", false},  {"@retro ", false}, {"@auto", false}, {"", false},             {"|0", false},
        {"/f/a.ttf", false}, {"/f/a.ttf|x", false}, {"/f/a.ttf|1024", false},
    };
    for (const auto &c : cases) {
        fui::Row row;
        EXPECT_EQ(fui::rowForId(c.id, nullptr, custom, row, faces), c.row) << c.id;
        EXPECT_EQ(row.id, c.id);
    }
}

// Without system faces the Automatic row falls back to the pixel font, and the System UI and
// Monospace rows lose their file suffix and are marked missing.
TEST_F(FontListRows, WithoutSystemFacesTheAutomaticRowIsThePixelFont)
{
    faces = fui::SystemFaces();
    const std::vector<std::string> debug = {"Automatic (built-in pixel font) [retro]", "Pixel font (built-in) [retro]",
                                            "# Monospace fonts (2)", "Beta Mono", "Gamma Code Bold"};
    EXPECT_EQ(Debug(cx::fonts::Settings(), installed), debug);
    const std::vector<std::string> builtIn = {"# Built-in", "Retro (pixel font) [retro]", "System UI [missing]",
                                              "Monospace (system) [missing]", "# Scanning installed fonts..."};
    EXPECT_EQ(Interface(cx::fonts::Settings(), nullptr), builtIn);
}

// In the debugger list, favorites keep only monospace installed faces: gamma stays, while alpha,
// "@retro" and the custom file are dropped. The interface list keeps all four in their stored
// order.
TEST_F(FontListRows, ProportionalFavouritesStayOutOfTheDebuggerList)
{
    cx::fonts::Settings s;
    s.customFile = "x.ttf";
    s.favorites = {alpha.id(), gamma.id(), "@retro", "@custom:x.ttf"};
    const std::vector<std::string> debug = {"Automatic - DejaVuSansMono", "Pixel font (built-in) [retro]",
                                            "# Favorites",                "Gamma Code Bold",
                                            "# Monospace fonts (2)",      "Beta Mono",
                                            "Gamma Code Bold"};
    EXPECT_EQ(Debug(s, installed), debug);
    const std::vector<std::string> favourites = {"# Favorites", "Alpha Sans", "Gamma Code Bold",
                                                 "Retro (pixel font) [retro]", "Custom: x.ttf [missing]"};
    const std::vector<std::string> all = Interface(s, installed);
    const auto at = std::find(all.begin(), all.end(), "# Favorites");
    ASSERT_NE(at, all.end());
    // The four favorites plus the header make five entries; the next entry would start another
    // section.
    EXPECT_EQ(std::vector<std::string>(at, at + 5), favourites);
}

// ---- Picks --------------------------------------------------------------------

TEST(FontListPicks, TheStarAndTheChoiceOfOneFrameBothApply)
{
    cx::fonts::Settings s;
    fui::Pick pick;
    pick.starred = "/f/a.ttf|0";
    pick.chosen = "/f/a.ttf|0";
    // In one pick, the star toggles the favorite and the choice applies. An installed id sets the
    // Installed family and installedId and goes to the front of the recents; the return value says
    // whether anything changed.
    EXPECT_TRUE(fui::applyInterfacePick(s, pick));
    EXPECT_EQ(s.favorites, std::vector<std::string>({"/f/a.ttf|0"}));
    EXPECT_EQ(s.family, cx::fonts::Family::Installed);
    EXPECT_EQ(s.installedId, "/f/a.ttf|0");
    EXPECT_EQ(s.recents, std::vector<std::string>({"/f/a.ttf|0"}));
    // A second star removes it; a choice that cannot be applied changes
    // nothing else.
    pick.chosen = "not an id";
    EXPECT_TRUE(fui::applyInterfacePick(s, pick));
    EXPECT_TRUE(s.favorites.empty());
    EXPECT_EQ(s.installedId, "/f/a.ttf|0");
    EXPECT_EQ(s.recents.size(), 1u);
    pick.starred.clear();
    // With no star and an unusable choice, nothing changes and the result is false; an empty Pick
    // is false as well.
    EXPECT_FALSE(fui::applyInterfacePick(s, pick));
    EXPECT_FALSE(fui::applyInterfacePick(s, fui::Pick()));
}

// Choosing "@retro", "@system" or "@mono" switches family but leaves the recents as they were. A
// custom or installed choice is put in front of the existing recent.
TEST(FontListPicks, BuiltInFamiliesLeaveTheRecentsAlone)
{
    const struct {
        const char *id;
        cx::fonts::Family family;
        std::vector<std::string> recents;
    } cases[] = {
        {"@retro", cx::fonts::Family::Retro, {"/f/b.ttf|0"}},
        {"@system", cx::fonts::Family::System, {"/f/b.ttf|0"}},
        {"@mono", cx::fonts::Family::Mono, {"/f/b.ttf|0"}},
        {"@custom:c.ttf", cx::fonts::Family::Custom, {"@custom:c.ttf", "/f/b.ttf|0"}},
        {"/f/a.ttf|1", cx::fonts::Family::Installed, {"/f/a.ttf|1", "/f/b.ttf|0"}},
    };
    for (const auto &c : cases) {
        cx::fonts::Settings s;
        s.family = cx::fonts::Family::Installed;
        s.installedId = "/f/b.ttf|0";
        s.recents = {"/f/b.ttf|0"};
        fui::Pick pick;
        pick.chosen = c.id;
        EXPECT_TRUE(fui::applyInterfacePick(s, pick)) << c.id;
        EXPECT_EQ(s.family, c.family) << c.id;
        EXPECT_EQ(s.recents, c.recents) << c.id;
    }
}

// "@auto" is stored as an empty debugFont. Other ids are stored as given, without touching the
// interface family or the recents.
TEST(FontListPicks, TheDebuggerListStoresItsChoiceWithAutomaticAsEmpty)
{
    const struct {
        const char *chosen;
        const char *debugFont;
    } cases[] = {{"@auto", ""}, {"@retro", "@retro"}, {"/f/m.ttf|0", "/f/m.ttf|0"}};
    for (const auto &c : cases) {
        cx::fonts::Settings s;
        s.debugFont = "/f/old.ttf|0";
        fui::Pick pick;
        pick.chosen = c.chosen;
        EXPECT_TRUE(fui::applyDebugPick(s, pick));
        EXPECT_EQ(s.debugFont, c.debugFont);
        EXPECT_EQ(s.family, cx::fonts::Family::Retro) << "the interface face is not touched";
        EXPECT_TRUE(s.recents.empty());
    }
    cx::fonts::Settings s;
    fui::Pick star;
    // A star alone adds the favorite but chooses nothing, so debugFont stays empty.
    star.starred = "/f/m.ttf|0";
    EXPECT_TRUE(fui::applyDebugPick(s, star));
    EXPECT_EQ(s.favorites, std::vector<std::string>({"/f/m.ttf|0"}));
    EXPECT_EQ(s.debugFont, "");
}

TEST(FontListPicks, DefaultFontKeepsFilesIdsAndLists)
{
    cx::fonts::Settings s;
    s.family = cx::fonts::Family::Custom;
    s.size = 20.0f;
    s.hinting = cx::fonts::Hinting::Full;
    s.antialias = false;
    s.customFile = "c.ttf";
    s.installedId = "/f/a.ttf|0";
    s.debugFont = "@retro";
    s.favorites = {"/f/a.ttf|0"};
    s.recents = {"@custom:c.ttf"};
    // resetLook restores only the look: Retro family, size 13, Light hinting and antialiasing. The
    // custom file, installed id, debug font, favorites and recents survive.
    fui::resetLook(s);
    EXPECT_EQ(s.family, cx::fonts::Family::Retro);
    EXPECT_EQ(s.size, 13.0f);
    EXPECT_EQ(s.hinting, cx::fonts::Hinting::Light);
    EXPECT_TRUE(s.antialias);
    EXPECT_EQ(s.customFile, "c.ttf");
    EXPECT_EQ(s.installedId, "/f/a.ttf|0");
    EXPECT_EQ(s.debugFont, "@retro");
    EXPECT_EQ(s.favorites, std::vector<std::string>({"/f/a.ttf|0"}));
    EXPECT_EQ(s.recents, std::vector<std::string>({"@custom:c.ttf"}));
}

// The chosen face failed to load when the settings in force (fellBack, the default Retro) differ
// from the chosen family. With a non-empty message, the failed id is removed from favorites and
// recents, but the family and file stay chosen.
TEST(FontListPicks, AFaceThatFailedToLoadLeavesTheListsButStaysChosen)
{
    cx::fonts::Settings fellBack; // the retro family in force
    cx::fonts::Settings s;
    s.family = cx::fonts::Family::Custom;
    s.customFile = "bad.ttf";
    s.favorites = {"@custom:bad.ttf", "/f/a.ttf|0"};
    s.recents = {"@custom:bad.ttf"};
    // An empty message means no failure, so nothing is dropped.
    EXPECT_FALSE(fui::dropFailedChoice(s, fellBack, ""));
    EXPECT_EQ(s.recents.size(), 1u);
    EXPECT_TRUE(fui::dropFailedChoice(s, fellBack, "The custom font file is missing."));
    EXPECT_EQ(s.favorites, std::vector<std::string>({"/f/a.ttf|0"}));
    EXPECT_TRUE(s.recents.empty());
    EXPECT_EQ(s.family, cx::fonts::Family::Custom);
    EXPECT_EQ(s.customFile, "bad.ttf");
    // Nothing left to drop, and nothing to do for a face that loaded.
    EXPECT_FALSE(fui::dropFailedChoice(s, fellBack, "The custom font file is missing."));
    s.favorites = {"@custom:bad.ttf"};
    cx::fonts::Settings loaded = s;
    // Settings in force that equal the chosen ones mean the face loaded, so a stale message drops
    // nothing.
    EXPECT_FALSE(fui::dropFailedChoice(s, loaded, "stale"));
    s.family = cx::fonts::Family::System;
    // The failing choice is now the system family, whose id is in neither list, so nothing is
    // removed and the custom favorite stays.
    EXPECT_FALSE(fui::dropFailedChoice(s, fellBack, "No system font was found."));
    EXPECT_EQ(s.favorites.size(), 1u);
}

TEST(FontListPicks, AnImportedFileBecomesTheCustomChoiceAndFirstRecent)
{
    cx::fonts::Settings s;
    s.recents = {"/f/a.ttf|0", "@custom:new.ttf"};
    // The imported file becomes the custom choice, and its id moves to the front of the recents
    // instead of being listed twice.
    fui::useImportedFile(s, "new.ttf");
    EXPECT_EQ(s.family, cx::fonts::Family::Custom);
    EXPECT_EQ(s.customFile, "new.ttf");
    EXPECT_EQ(s.recents, std::vector<std::string>({"@custom:new.ttf", "/f/a.ttf|0"}));
}

}  // namespace
