// Checking a preset before it goes to the shader runtime: each failed check
// with its message in check order, the passes and textures gathered, and the
// preset extension and arrays-of-arrays tests on paths.
#include "video/present_util.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Written in place of file bytes, this turns the row's entry into a folder. It shows that a folder
// named like a preset or a shader is refused.
const char kInspectFolderMark[] = "@folder";

// Each row gets a folder of its own, so one row's files never satisfy a lookup in another row.
struct InspectRow {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // relative name, bytes ("@folder": a folder)
    // The name is joined to the row's folder. An empty name keeps the path empty, so the "no
    // preset selected" check is the one reached.
    std::string preset; // relative to the row's folder; "" inspects the empty path
    std::string error;  // "$D" is the row's folder with its "/"; empty means ok
    std::vector<std::string> shaders;
    std::vector<std::string> textures;
    // This list is only compared when a row lists any references, so rows without them do not pin
    // the list.
    std::vector<std::string> references;
};

// Replaces each "$D" with dir. The next search starts after the inserted text, so a dir that
// itself contains "$D" is not expanded again and the loop ends.
std::string InspectExpand(const std::string &text, const std::string &dir)
{
    std::string out = text;
    for (size_t at = out.find("$D"); at != std::string::npos; at = out.find("$D", at + dir.size()))
        out.replace(at, 2, dir);
    return out;
}

// A preset with the given text and the shader files a.slang, b.slang, c.slang
// and the picture lut.png beside it.
std::vector<std::pair<std::string, std::string>> InspectWith(const std::string &preset)
{
    // Every row built with this shares the same shader and picture names. Such a row can only fail
    // through its preset text or a name that is not here, such as gone.slang.
    return {{"p.slangp", preset}, {"a.slang", "a"}, {"b.slang", "b"}, {"c.slang", "c"}, {"lut.png", "png"}};
}

// The count is echoed as written, not as parsed: "abc", "" and "4294967297" appear verbatim.
std::string InspectCountMessage(const std::string &text)
{
    return "preset says shaders = " + text + " (expected 1 to 64)";
}

// Rows follow the check order: empty path, then existence (a missing .glslp is not found before
// its extension is judged), file kind, and extension, where .glslp and .cgp in any case get their
// own message. After that come the reader's error, the shaders count and its range 1 to 64, each
// pass in index order, and each texture. A count is read from its leading digits, so "2abc" is 2,
// and from inside quotes. A pass key must be spelt exactly, so "shader01" is not pass 1, and an
// empty value counts as no line.
const InspectRow kInspectRows[] = {
    {"no path", {}, "", "no preset selected", {}, {}, {}},
    {"missing slangp", {}, "x.slangp", "preset not found: $Dx.slangp", {}, {}, {}},
    {"missing glslp is not found before its extension is judged", {}, "x.glslp", "preset not found: $Dx.glslp", {},
     {}, {}},
    {"a folder named like a preset", {{"x.slangp", kInspectFolderMark}}, "x.slangp", "not a preset file: $Dx.slangp",
     {}, {}, {}},
    {"glslp in capitals", {{"X.GLSLP", "shaders = 1\n"}}, "X.GLSLP",
     "only .slangp (Slang) presets are supported, not .glslp", {}, {}, {}},
    {"cgp", {{"x.cgp", "shaders = 1\n"}}, "x.cgp", "only .slangp (Slang) presets are supported, not .cgp", {}, {}, {}},
    {"another extension", {{"x.txt", "shaders = 1\n"}}, "x.txt", "not a .slangp preset: $Dx.txt", {}, {}, {}},
    {"no extension", {{"preset", "shaders = 1\n"}}, "preset", "not a .slangp preset: $Dpreset", {}, {}, {}},
    {"the reader's message", InspectWith("shaders = 1\n#reference gone.slangp\n"), "p.slangp",
     "cannot read $Dgone.slangp", {}, {}, {}},
    {"no pass count", InspectWith("shader0 = a.slang\n"), "p.slangp", "preset has no 'shaders = N' line", {}, {}, {}},
    {"zero passes", InspectWith("shaders = 0\n"), "p.slangp", InspectCountMessage("0"), {}, {}, {}},
    {"65 passes", InspectWith("shaders = 65\n"), "p.slangp", InspectCountMessage("65"), {}, {}, {}},
    {"negative passes", InspectWith("shaders = -1\n"), "p.slangp", InspectCountMessage("-1"), {}, {}, {}},
    {"a count without digits", InspectWith("shaders = abc\n"), "p.slangp", InspectCountMessage("abc"), {}, {}, {}},
    {"a count beyond an int", InspectWith("shaders = 4294967297\n"), "p.slangp", InspectCountMessage("4294967297"), {},
     {}, {}},
    {"an empty count", InspectWith("shaders =\n"), "p.slangp", InspectCountMessage(""), {}, {}, {}},
    {"a count counts by its digits", InspectWith("shaders = 2abc\nshader0 = a.slang\nshader1 = b.slang\n"),
     "p.slangp", "", {"$Da.slang", "$Db.slang"}, {}, {}},
    {"a quoted count", InspectWith("shaders = \"2\"\nshader0 = a.slang\nshader1 = b.slang\n"), "p.slangp", "",
     {"$Da.slang", "$Db.slang"}, {}, {}},
    {"64 passes is the most", InspectWith([] {
         // Builds 64 pass lines, all naming a.slang, which is the largest count accepted.
         std::string text = "shaders = 64\n";
         for (int i = 0; i < 64; ++i)
             text += "shader" + std::to_string(i) + " = a.slang\n";
         return text;
     }()),
     "p.slangp", "", std::vector<std::string>(64, "$Da.slang"), {}, {}},
    {"capitals in the extension", {{"P.SLANGP", "shaders = 1\nshader0 = a.slang\n"}, {"a.slang", "a"}}, "P.SLANGP", "",
     {"$Da.slang"}, {}, {}},
    {"a pass key with a leading zero does not count",
     InspectWith("shaders = 2\nshader0 = a.slang\nshader01 = b.slang\n"), "p.slangp", "pass 1 has no shader1 line",
     {"$Da.slang"}, {}, {}},
    {"an empty pass value", InspectWith("shaders = 1\nshader0 = \"\"\n"), "p.slangp", "pass 0 has no shader0 line", {},
     {}, {}},
    {"a missing shader file after two good passes",
     InspectWith("shaders = 3\nshader0 = a.slang\nshader1 = b.slang\nshader2 = gone.slang\n"), "p.slangp",
     "pass 2: shader file not found: $Dgone.slang", {"$Da.slang", "$Db.slang"}, {}, {}},
    {"a shader name with a zero byte", InspectWith(std::string("shaders = 1\nshader0 = a.slang\0x\n", 32)), "p.slangp",
     std::string("pass 0: shader file not found: $Da.slang\0x", 42), {}, {}, {}},
    {"a shader that is a folder", {{"p.slangp", "shaders = 1\nshader0 = d.slang\n"}, {"d.slang", kInspectFolderMark}},
     "p.slangp", "pass 0: shader file not found: $Dd.slang", {}, {}, {}},
    {"pass keys beyond the count are ignored", InspectWith("shaders = 1\nshader0 = a.slang\nshader1 = gone.slang\n"),
     "p.slangp", "", {"$Da.slang"}, {}, {}},
    {"a texture without a path", InspectWith("shaders = 1\nshader0 = a.slang\ntextures = lut\n"), "p.slangp",
     "texture 'lut' is listed but has no path", {"$Da.slang"}, {}, {}},
    {"a texture with an empty path names the folder",
     InspectWith("shaders = 1\nshader0 = a.slang\ntextures = lut\nlut = \"\"\n"), "p.slangp", "texture 'lut' not found: $D",
     {"$Da.slang"}, {}, {}},
    {"a missing texture file after a good one",
     InspectWith("shaders = 1\nshader0 = a.slang\ntextures = \"lut; other\"\nlut = lut.png\nother = gone.png\n"),
     "p.slangp", "texture 'other' not found: $Dgone.png", {"$Da.slang"}, {"$Dlut.png"}, {}},
    {"an empty texture list", InspectWith("shaders = 1\nshader0 = a.slang\ntextures = \n"), "p.slangp", "",
     {"$Da.slang"}, {}, {}},
    {"a texture list of separators", InspectWith("shaders = 1\nshader0 = a.slang\ntextures = ;;\n"), "p.slangp", "",
     {"$Da.slang"}, {}, {}},
    {"a texture listed twice is listed twice",
     InspectWith("shaders = 1\nshader0 = a.slang\ntextures = \" lut ;; lut\"\nlut = lut.png\n"), "p.slangp", "",
     {"$Da.slang"}, {"$Dlut.png", "$Dlut.png"}, {}},
    {"keys of a referenced file resolve in its folder",
     {{"p.slangp", "#reference sub/base.slangp\ntextures = lut\nlut = lut.png\n"},
      {"sub/base.slangp", "shaders = 1\nshader0 = pass.slang\n"},
      {"sub/pass.slang", "p"},
      {"lut.png", "png"}},
     "p.slangp", "", {"$Dsub/pass.slang"}, {"$Dlut.png"}, {"$Dsub/base.slangp"}},
    {"the top file overrides a referenced pass",
     {{"p.slangp", "#reference sub/base.slangp\nshader0 = a.slang\n"},
      {"sub/base.slangp", "shaders = 1\nshader0 = gone.slang\n"},
      {"a.slang", "a"}},
     "p.slangp", "", {"$Da.slang"}, {}, {"$Dsub/base.slangp"}},
};

class PresetInspectTest : public TempDirTest
{
};

// Results gathered before a failure stay in the info: a missing third pass leaves the first two
// shaders listed, and a missing second texture leaves lut.png listed. Texture lists split on ";",
// with spaces trimmed, empty entries dropped and duplicates kept. An empty texture path resolves
// to the row's folder itself, which then fails as not found. A zero byte inside a shader name
// stays part of the name, both in the lookup and in the message.
TEST_F(PresetInspectTest, ChecksInOrderWithTheirMessages)
{
    size_t index = 0;
    for (const InspectRow &row : kInspectRows) {
        SCOPED_TRACE(row.name);
        // Numbering by position keeps each row's files apart. The trailing "/" lets "$D" plus a
        // name form the full path.
        const std::string folder = dir + "/row" + std::to_string(index++) + "/";
        std::filesystem::create_directories(folder);
        for (const auto &[name, bytes] : row.files) {
            const std::string path = folder + name;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            if (bytes == kInspectFolderMark)
                std::filesystem::create_directory(path);
            else
                WriteFile(path, bytes);
        }
        // An empty row preset is passed as an empty string rather than as the bare folder, so the
        // first check sees no path at all.
        const std::string path = row.preset.empty() ? std::string() : folder + row.preset;
        const cx::PresetInfo info = cx::inspectPreset(path);
        EXPECT_EQ(info.path, path);
        // ok must agree with an empty error. The message is streamed so that a wrong verdict shows
        // why.
        EXPECT_EQ(info.ok, row.error.empty()) << info.error;
        EXPECT_EQ(info.error, InspectExpand(row.error, folder));
        // Expands "$D" in each expected path so the lists can be compared whole, order included.
        auto expand = [&](const std::vector<std::string> &list) {
            std::vector<std::string> out;
            for (const std::string &item : list)
                out.push_back(InspectExpand(item, folder));
            return out;
        };
        EXPECT_EQ(info.shaders, expand(row.shaders));
        EXPECT_EQ(info.textures, expand(row.textures));
        if (!row.references.empty()) {
            EXPECT_EQ(info.references, expand(row.references));
        }
    }
}

// A default PresetInfo must read as failed with no message, so a result never filled in cannot
// pass as a good preset.
TEST_F(PresetInspectTest, AFreshResultIsNotOk)
{
    const cx::PresetInfo info;
    EXPECT_FALSE(info.ok);
    EXPECT_TRUE(info.error.empty());
    EXPECT_TRUE(info.shaders.empty() && info.textures.empty() && info.references.empty());
}

TEST_F(PresetInspectTest, ALinkToAPresetIsFollowed)
{
    WriteFile(Path("real.slangp"), "shaders = 1\nshader0 = a.slang\n");
    WriteFile(Path("a.slang"), "a");
    std::filesystem::create_symlink(Path("real.slangp"), Path("link.slangp"));
    const cx::PresetInfo info = cx::inspectPreset(Path("link.slangp"));
    EXPECT_TRUE(info.ok) << info.error;
    // Files are resolved against the folder of the path as given.
    EXPECT_EQ(info.shaders, std::vector<std::string>{Path("a.slang")});

    // A link whose target does not exist counts as a missing preset, and the message names the
    // link rather than its target.
    std::filesystem::create_symlink(Path("nowhere.slangp"), Path("dangling.slangp"));
    EXPECT_EQ(cx::inspectPreset(Path("dangling.slangp")).error, "preset not found: " + Path("dangling.slangp"));
}

// ".slangp" matches in any letter case, but only at the end of the last path part. Both "/" and
// "\\" end a folder, and a name of just ".slangp" counts. "slangp" without the dot does not count,
// and neither does "x.slangp/y".
TEST(PresetExtension, SlangpInAnyCaseAfterTheLastFolder)
{
    struct Case {
        const char *path;
        bool expected;
    };
    const Case cases[] = {
        {"x.slangp", true},        {"X.SLANGP", true},       {"a.b/x.slangp", true},  {"a.b\\x.SlangP", true},
        {"x.slangp.bak", false},   {"x.", false},            {"x.slangp/y", false},   {"x.slang", false},
        {"x.glslp", false},        {"slangp", false},        {"", false},             {".slangp", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::hasPresetExtension(c.path), c.expected) << c.path;
}

TEST(PresetArraysOfArrays, TheFifteenPresetsInOrder)
{
    // Bound by reference, because the function hands back one list for the whole program, which
    // the address check below relies on.
    const std::vector<const char *> &list = cx::presetsNeedingArraysOfArrays();
    // Fifteen entries, with spot checks at fixed positions that pin the order as well as the
    // contents.
    ASSERT_EQ(list.size(), 15u);
    EXPECT_STREQ(list.front(), "crt/crt-geom-deluxe.slangp");
    EXPECT_STREQ(list[2], "crt/crt-geom.slangp");
    EXPECT_STREQ(list[9], "crt/vt220.slangp");
    EXPECT_STREQ(list[10], "denoisers/crt-fast-bilateral-super-xbr.slangp");
    EXPECT_STREQ(list.back(), "scanlines/res-independent-scanlines.slangp");
    // One object for the whole program.
    EXPECT_EQ(&cx::presetsNeedingArraysOfArrays(), &list);
    for (const char *path : list)
        EXPECT_TRUE(cx::presetNeedsArraysOfArrays(path)) << path;
}

TEST(PresetArraysOfArrays, MatchesWholeTrailingComponents)
{
    struct Case {
        const char *path;
        bool expected;
    };
    // A path matches when it ends with a listed entry on a folder boundary. "xcrt/crt-geom.slangp"
    // fails because "xcrt" is not "crt", and "crt-geom.slangp" alone lacks the folder part. "CRT"
    // shows the match is case-sensitive. The Windows-style path shows that backslashes count as
    // folder separators.
    const Case cases[] = {
        {"C:\\x\\crt\\crt-geom.slangp", true},
        {"crt/crt-geom.slangp", true},
        {"/home/u/slang-shaders/misc/img_mod.slangp", true},
        {"xcrt/crt-geom.slangp", false},
        {"CRT/crt-geom.slangp", false},
        {"crt/crt-geom.slangp.bak", false},
        {"crt/crt-easymode.slangp", false},
        {"crt-geom.slangp", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::presetNeedsArraysOfArrays(c.path), c.expected) << c.path;
}

}  // namespace
