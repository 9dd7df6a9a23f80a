/*
 * Checks the fixed and discovered font lists that candidates builds for each role and operating
 * system, and how resolve picks the first existing file from them. A Probe carries three optional
 * callbacks: env for environment lookups, match for a pattern query answering "path|face", and
 * exists for file checks. CandidateFakeHost fills env and match from maps and records every match
 * pattern, so tests can tell when the matcher was consulted. On Linux the lists are name-major
 * over twelve folders, and a usable matcher answer is put in front. The last tests run against the
 * real host through systemProbe.
 */
#include "fonts/fonts.h"
#include "tests/frontend/fonts/font_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

using cx::fonts::FontFile;
using cx::fonts::Os;
using cx::fonts::Probe;
using cx::fonts::Role;

// Order matters. The expected Linux lists go through all twelve folders for one file name before
// the next name, so Ui (4 names) gives 48 paths and Mono or Symbols (3 names) gives 36.
const char *const kCandidateLinuxFolders[] = {
    "/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/",
    "/usr/share/fonts/dejavu/",          "/usr/share/fonts/dejavu-sans-fonts/",
    "/usr/share/fonts/truetype/noto/",   "/usr/share/fonts/noto/",
    "/usr/share/fonts/google-noto/",     "/usr/share/fonts/opentype/noto/",
    "/usr/share/fonts/truetype/liberation/", "/usr/share/fonts/liberation/",
    "/usr/share/fonts/liberation-sans/", "/usr/share/fonts/liberation-mono/",
};

// A probe whose environment is a fixed map and whose matcher answers fixed
// texts; every matcher question is recorded.
struct CandidateFakeHost {
    // Variable values for env. A missing name reads as an empty string.
    std::map<std::string, std::string> environment;
    // Match answers keyed by pattern. An unknown pattern answers an empty string.
    std::map<std::string, std::string> answers;
    // Every pattern passed to match, in call order, including ones with no answer.
    std::vector<std::string> asked;

    // Passing false leaves that callback empty, so tests can show the behaviour without an
    // environment lookup or a matcher. The lambdas capture this, so the host must outlive the
    // probe.
    Probe probe(bool withEnv = true, bool withMatch = true)
    {
        Probe p;
        if (withEnv)
            p.env = [this](const std::string &name) {
                auto it = environment.find(name);
                return it == environment.end() ? std::string() : it->second;
            };
        if (withMatch)
            p.match = [this](const std::string &pattern) {
                asked.push_back(pattern);
                auto it = answers.find(pattern);
                return it == answers.end() ? std::string() : it->second;
            };
        return p;
    }
};

std::vector<std::string> CandidatePaths(const std::vector<FontFile> &files)
{
    std::vector<std::string> paths;
    for (const FontFile &f : files)
        paths.push_back(f.path);
    return paths;
}

// The environment map is empty, so the folder is the default one. An out-of-range role gets the
// same list as Symbols, every Windows candidate is face 0, and Windows never calls the matcher.
TEST(FontCandidates, WindowsTablesInOrderUnderTheDefaultFolder)
{
    CandidateFakeHost host;
    const struct {
        Role role;
        std::vector<std::string> paths;
    } cases[] = {
        {Role::Ui,
         {"C:\\Windows\\Fonts\\segoeui.ttf", "C:\\Windows\\Fonts\\tahoma.ttf", "C:\\Windows\\Fonts\\arial.ttf",
          "C:\\Windows\\Fonts\\verdana.ttf"}},
        {Role::Mono, {"C:\\Windows\\Fonts\\consola.ttf", "C:\\Windows\\Fonts\\lucon.ttf", "C:\\Windows\\Fonts\\cour.ttf"}},
        {Role::Symbols, {"C:\\Windows\\Fonts\\seguisym.ttf", "C:\\Windows\\Fonts\\segoeui.ttf"}},
        {(Role)7, {"C:\\Windows\\Fonts\\seguisym.ttf", "C:\\Windows\\Fonts\\segoeui.ttf"}},
    };
    for (const auto &c : cases) {
        const std::vector<FontFile> files = cx::fonts::candidates(c.role, Os::Windows, host.probe());
        EXPECT_EQ(CandidatePaths(files), c.paths) << (int)c.role;
        for (const FontFile &f : files)
            EXPECT_EQ(f.face, 0);
    }
    EXPECT_TRUE(host.asked.empty());
}

// WINDIR wins over SystemRoot, and an empty WINDIR falls through to SystemRoot. A trailing '\' or
// '/' is not doubled, but the rest of the path always uses '\', as "D:/Win/Fonts\segoeui.ttf"
// shows.
TEST(FontCandidates, WindowsFolderFromTheEnvironment)
{
    const struct {
        const char *windir;
        const char *systemRoot;
        const char *first;
    } cases[] = {
        {"C:\\WINDOWS\\", "", "C:\\WINDOWS\\Fonts\\segoeui.ttf"},
        {"C:\\WINDOWS", "", "C:\\WINDOWS\\Fonts\\segoeui.ttf"},
        {"D:/Win/", "", "D:/Win/Fonts\\segoeui.ttf"},
        {"", "E:\\Root", "E:\\Root\\Fonts\\segoeui.ttf"},
        {"F:\\W", "E:\\Root", "F:\\W\\Fonts\\segoeui.ttf"},
    };
    for (const auto &c : cases) {
        CandidateFakeHost host;
        host.environment = {{"WINDIR", c.windir}, {"SystemRoot", c.systemRoot}};
        const std::vector<FontFile> files = cx::fonts::candidates(Role::Ui, Os::Windows, host.probe());
        ASSERT_EQ(files.size(), 4u);
        EXPECT_EQ(files[0].path, c.first) << c.windir << " / " << c.systemRoot;
    }
}

TEST(FontCandidates, WindowsWithoutAnEnvironmentLookupUsesTheDefaultFolder)
{
    CandidateFakeHost host;
    host.environment = {{"WINDIR", "Z:\\Elsewhere"}};
    // probe(false) has no env, so the WINDIR in the map is never read and the default C:\Windows
    // folder is used.
    const std::vector<FontFile> files = cx::fonts::candidates(Role::Ui, Os::Windows, host.probe(false));
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files[0].path, "C:\\Windows\\Fonts\\segoeui.ttf");
}

TEST(FontCandidates, MacTables)
{
    CandidateFakeHost host;
    EXPECT_EQ(CandidatePaths(cx::fonts::candidates(Role::Ui, Os::Mac, host.probe())),
              (std::vector<std::string>{"/System/Library/Fonts/SFNS.ttf", "/System/Library/Fonts/HelveticaNeue.ttc",
                                        "/System/Library/Fonts/Helvetica.ttc",
                                        "/System/Library/Fonts/Supplemental/Arial.ttf",
                                        "/System/Library/Fonts/Geneva.ttf"}));
    EXPECT_EQ(CandidatePaths(cx::fonts::candidates(Role::Mono, Os::Mac, host.probe())),
              (std::vector<std::string>{"/System/Library/Fonts/SFNSMono.ttf", "/System/Library/Fonts/Menlo.ttc",
                                        "/System/Library/Fonts/Monaco.ttf", "/System/Library/Fonts/Courier.ttc"}));
    EXPECT_EQ(CandidatePaths(cx::fonts::candidates(Role::Symbols, Os::Mac, host.probe())),
              (std::vector<std::string>{"/System/Library/Fonts/Apple Symbols.ttf",
                                        "/System/Library/Fonts/ZapfDingbats.ttf"}));
    EXPECT_TRUE(host.asked.empty());
}

TEST(FontCandidates, LinuxListsAreNameMajorOverTheTwelveFolders)
{
    const struct {
        Role role;
        std::vector<std::string> names;
    } cases[] = {
        {Role::Ui, {"DejaVuSans.ttf", "NotoSans-Regular.ttf", "LiberationSans-Regular.ttf", "Roboto-Regular.ttf"}},
        {Role::Mono, {"DejaVuSansMono.ttf", "NotoSansMono-Regular.ttf", "LiberationMono-Regular.ttf"}},
        {Role::Symbols, {"DejaVuSans.ttf", "NotoSansSymbols2-Regular.ttf", "NotoSansSymbols-Regular.ttf"}},
    };
    for (const auto &c : cases) {
        CandidateFakeHost host; // the matcher answers nothing
        std::vector<std::string> expected;
        for (const std::string &name : c.names)
            for (const char *folder : kCandidateLinuxFolders)
                expected.push_back(folder + name);
        EXPECT_EQ(CandidatePaths(cx::fonts::candidates(c.role, Os::Linux, host.probe())), expected) << (int)c.role;
    }
}

// The answer splits at its last '|'. "/x/b|c.otf|1" gives path "/x/b|c.otf" and face 1, a negative
// face becomes 0, and no bar at all means face 0. The extension is case-insensitive. A .pfb file,
// an empty answer or an empty path ("|3") adds nothing, and the fixed list then starts with
// DejaVuSans in the first folder.
TEST(FontCandidates, LinuxMatcherAnswerComesFirst)
{
    const struct {
        Role role;
        const char *pattern;
        const char *answer;
        bool added;
        const char *path;
        int face;
    } cases[] = {
        {Role::Ui, "sans-serif", "/x/a.ttc|2", true, "/x/a.ttc", 2},
        {Role::Ui, "sans-serif", "/x/a.ttc|-1", true, "/x/a.ttc", 0},
        {Role::Ui, "sans-serif", "/x/a.TTF", true, "/x/a.TTF", 0},
        {Role::Ui, "sans-serif", "/x/b|c.otf|1", true, "/x/b|c.otf", 1},
        {Role::Mono, "monospace", "/m/mono.otf|0", true, "/m/mono.otf", 0},
        {Role::Ui, "sans-serif", "/x/a.pfb", false, "", 0},
        {Role::Ui, "sans-serif", "/x/a.pfb|0", false, "", 0},
        {Role::Ui, "sans-serif", "", false, "", 0},
        {Role::Ui, "sans-serif", "|3", false, "", 0},
    };
    for (const auto &c : cases) {
        CandidateFakeHost host;
        host.answers[c.pattern] = c.answer;
        const std::vector<FontFile> files = cx::fonts::candidates(c.role, Os::Linux, host.probe());
        // 4 Ui names × 12 folders = 48; 3 Mono names × 12 = 36.
        const size_t fixed = c.role == Role::Ui ? 48u : 36u;
        ASSERT_EQ(files.size(), fixed + (c.added ? 1u : 0u)) << c.answer;
        // The matcher is asked exactly once per call, with "sans-serif" for Ui and "monospace" for
        // Mono.
        EXPECT_EQ(host.asked, std::vector<std::string>{c.pattern});
        if (c.added) {
            EXPECT_EQ(files[0].path, c.path) << c.answer;
            EXPECT_EQ(files[0].face, c.face) << c.answer;
        } else {
            EXPECT_EQ(files[0].path, std::string(kCandidateLinuxFolders[0]) +
                                         (c.role == Role::Ui ? "DejaVuSans.ttf" : "DejaVuSansMono.ttf"));
        }
    }
}

// An answer identical to a fixed entry (same path, face 0) moves to the front without a duplicate,
// so the size stays 48. Face 1 of the same file counts as a new entry: 49, with the answer at
// index 0 and the fixed face 0 at index 1.
TEST(FontCandidates, LinuxMatcherAnswerEqualToAFixedCandidate)
{
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    CandidateFakeHost host;
    host.answers["sans-serif"] = dejavu + "|0";
    std::vector<FontFile> files = cx::fonts::candidates(Role::Ui, Os::Linux, host.probe());
    EXPECT_EQ(files.size(), 48u);
    EXPECT_EQ(files[0].path, dejavu);
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [&](const FontFile &f) { return f.path == dejavu; }), 1);

    // Another face of the same file is a different candidate: both stay.
    host.answers["sans-serif"] = dejavu + "|1";
    files = cx::fonts::candidates(Role::Ui, Os::Linux, host.probe());
    ASSERT_EQ(files.size(), 49u);
    EXPECT_EQ(files[0].path, dejavu);
    EXPECT_EQ(files[0].face, 1);
    EXPECT_EQ(files[1].path, dejavu);
    EXPECT_EQ(files[1].face, 0);
}

// Symbols skips the matcher even when answers exist. Its first twelve entries are DejaVuSans.ttf,
// one per folder.
TEST(FontCandidates, LinuxSymbolsNeverAskTheMatcher)
{
    CandidateFakeHost host;
    host.answers["sans-serif"] = "/x/a.ttf";
    host.answers["monospace"] = "/x/m.ttf";
    const std::vector<FontFile> files = cx::fonts::candidates(Role::Symbols, Os::Linux, host.probe());
    EXPECT_TRUE(host.asked.empty());
    ASSERT_EQ(files.size(), 36u);
    for (size_t i = 0; i < 12; i++)
        EXPECT_EQ(files[i].path, std::string(kCandidateLinuxFolders[i]) + "DejaVuSans.ttf");
}

TEST(FontCandidates, LinuxWithoutAMatcherHasOnlyTheFixedList)
{
    CandidateFakeHost host;
    EXPECT_EQ(cx::fonts::candidates(Role::Ui, Os::Linux, host.probe(true, false)).size(), 48u);
    EXPECT_EQ(cx::fonts::candidates(Role::Mono, Os::Linux, host.probe(true, false)).size(), 36u);
}

// An out-of-range Os gives an empty list. resolve then finds nothing even with an exists that
// always says yes, and the matcher is never called.
TEST(FontCandidates, UnknownOsHasNone)
{
    CandidateFakeHost host;
    Probe probe = host.probe();
    probe.exists = [](const std::string &) { return true; };
    for (Role role : {Role::Ui, Role::Mono, Role::Symbols}) {
        EXPECT_TRUE(cx::fonts::candidates(role, (Os)3, probe).empty());
        EXPECT_TRUE(cx::fonts::resolve(role, (Os)3, probe).path.empty());
    }
    EXPECT_TRUE(host.asked.empty());
}

// resolve checks candidates in list order and stops at the first that exists. arial is third on
// Windows, so exactly three paths are checked. On Linux the matcher answer is checked first and
// keeps its face 2.
TEST(FontCandidates, ResolveTakesTheFirstThatExists)
{
    CandidateFakeHost host;
    Probe probe = host.probe();
    std::vector<std::string> checked;
    probe.exists = [&](const std::string &path) {
        checked.push_back(path);
        return path == "C:\\Windows\\Fonts\\arial.ttf";
    };
    const FontFile found = cx::fonts::resolve(Role::Ui, Os::Windows, probe);
    EXPECT_EQ(found.path, "C:\\Windows\\Fonts\\arial.ttf");
    EXPECT_EQ(found.face, 0);
    EXPECT_EQ(checked.size(), 3u); // stops at the third

    host.answers["sans-serif"] = "/x/a.ttc|2";
    probe = host.probe();
    probe.exists = [](const std::string &path) { return path == "/x/a.ttc"; };
    const FontFile matched = cx::fonts::resolve(Role::Ui, Os::Linux, probe);
    EXPECT_EQ(matched.path, "/x/a.ttc");
    EXPECT_EQ(matched.face, 2);
}

// Nothing found gives an empty path with face 0. host.probe() sets no exists, and then resolve
// returns nothing without even asking the matcher, so it checks for exists before building any
// list.
TEST(FontCandidates, ResolveFindsNothing)
{
    CandidateFakeHost host;
    Probe probe = host.probe();
    probe.exists = [](const std::string &) { return false; };
    FontFile none = cx::fonts::resolve(Role::Mono, Os::Windows, probe);
    EXPECT_TRUE(none.path.empty());
    EXPECT_EQ(none.face, 0);

    // Without an existence check nothing is resolved, and nothing is asked.
    host.answers["sans-serif"] = "/x/a.ttf";
    none = cx::fonts::resolve(Role::Ui, Os::Linux, host.probe());
    EXPECT_TRUE(none.path.empty());
    EXPECT_TRUE(host.asked.empty());
}

// Only .ttf, .otf and .ttc in any case, and only as the last component's suffix. "ttf" with no
// dot, "font." and a ".ttf" directory earlier in the path are all rejected.
TEST(FontCandidates, HasFontExtension)
{
    const struct {
        const char *path;
        bool font;
    } cases[] = {
        {"FONT.TTF", true},      {"x.OtC", true},     {"a.otf", true},      {"/p/a.ttc", true},
        {"font.woff", false},    {"font", false},     {"font.", false},     {"a.ttf.bak", false},
        {"", false},             {"ttf", false},      {"a.ttff", false},    {"/dir.ttf/file", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::fonts::hasFontExtension(c.path), c.font) << c.path;
}

// Takes the last component after either '\' or '/' and removes only the final extension, so
// "a.b.ttc" gives "a.b". A name with no dot, and the empty path, come back unchanged.
TEST(FontCandidates, DisplayName)
{
    const struct {
        const char *path;
        const char *name;
    } cases[] = {
        {"C:\\Windows\\Fonts\\segoeui.ttf", "segoeui"},
        {"/usr/share/fonts/DejaVuSans.ttf", "DejaVuSans"},
        {"a.b.ttc", "a.b"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::fonts::displayName(FontFile{c.path, 0}), c.name) << c.path;
}

// This machine's own fonts, as the program finds them.
TEST(FontCandidates, HostResolvesAnInstalledInterfaceFont)
{
    // Runs against the real machine, which must be Linux. Every role must resolve to an existing
    // file with a font extension once DejaVu Sans is present.
    ASSERT_EQ(cx::fonts::hostOs(), Os::Linux);
    if (fontfix::InstalledFont(Role::Ui, "DejaVuSans.ttf").empty())
        GTEST_SKIP() << "DejaVuSans.ttf is not installed (scripts/deps.sh installs fonts-dejavu-core)";
    for (Role role : {Role::Ui, Role::Mono, Role::Symbols}) {
        const FontFile found = cx::fonts::resolve(role, cx::fonts::hostOs(), cx::fonts::systemProbe());
        EXPECT_FALSE(found.path.empty()) << (int)role;
        EXPECT_TRUE(cx::fileExists(found.path)) << found.path;
        EXPECT_TRUE(cx::fonts::hasFontExtension(found.path)) << found.path;
    }
}

TEST(FontCandidates, FontconfigAnswersAnExistingFile)
{
    if (fontfix::InstalledFont(Role::Ui, "DejaVuSans.ttf").empty())
        GTEST_SKIP() << "DejaVuSans.ttf is not installed (scripts/deps.sh installs fonts-dejavu-core)";
    const Probe probe = cx::fonts::systemProbe();
    ASSERT_TRUE(probe.match);
    // Real answers use the same "path|face" form as the fake. The part before the last bar is an
    // existing file, and the face number is not negative.
    for (const char *pattern : {"sans-serif", "monospace"}) {
        const std::string answer = probe.match(pattern);
        ASSERT_FALSE(answer.empty()) << pattern;
        const size_t bar = answer.rfind('|');
        ASSERT_NE(bar, std::string::npos) << answer;
        EXPECT_TRUE(cx::fileExists(answer.substr(0, bar))) << answer;
        EXPECT_GE(atoi(answer.c_str() + bar + 1), 0) << answer;
    }
}

TEST(FontCandidates, SystemProbeEnvironment)
{
    const Probe probe = cx::fonts::systemProbe();
    ASSERT_TRUE(probe.env);
    ASSERT_TRUE(probe.exists);
    // env reads the live process environment: a variable set here is seen at once, and after
    // unsetenv it reads as an empty string.
    setenv("CX_FONT_TEST_VARIABLE", "C:\\Somewhere", 1);
    EXPECT_EQ(probe.env("CX_FONT_TEST_VARIABLE"), "C:\\Somewhere");
    unsetenv("CX_FONT_TEST_VARIABLE");
    EXPECT_EQ(probe.env("CX_FONT_TEST_VARIABLE"), "");
    EXPECT_FALSE(probe.exists("/no/such/font/file.ttf"));
}

}  // namespace
