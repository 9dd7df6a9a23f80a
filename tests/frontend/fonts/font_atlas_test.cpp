// The font atlas builder on a Dear ImGui context without a renderer: when
// settings rebuild the atlas and when they only change sizes, the faces and
// loaders of a build, and the fallback to the built-in pixel font with its
// warning.
#include "tests/frontend/fonts/font_atlas_fixture.h"
#include "tests/frontend/fonts/font_outline_fixture.h"

#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The context's default font, which these tests treat as the interface face installed by the last
// build.
ImFont *AtlasUiFont()
{
    return ImGui::GetIO().FontDefault;
}

// How many sources of the font carry the name.
int AtlasSourcesNamed(const ImFont *font, const std::string &name)
{
    // Each matching source adds the bool result of the comparison, 1 or 0. A font with two sources
    // named "X" returns 2. The font must not be null.
    int n = 0;
    for (const ImFontConfig *src : font->Sources)
        n += name == src->Name;
    return n;
}

size_t AtlasCount(const std::string &text, const std::string &part)
{
    size_t n = 0;
    // The search resumes one past each hit, so overlapping hits count: "aaa" holds "aa" twice. An
    // empty part matches at every position, which gives text.size() + 1.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace

// With no request made yet, the first applyPending builds the default Retro face at 13 with the
// stb_truetype loader. It sets no interface file and no warning, and the debugger font is the same
// ImFont as the interface font.
TEST_F(FontAtlasTest, TheFirstCallBuildsTheRetroFontAt13)
{
    const uint64_t before = cx::fonts::atlasBuilds();
    EXPECT_TRUE(cx::fonts::applyPending());
    EXPECT_EQ(cx::fonts::atlasBuilds() - before, 1u);
    EXPECT_EQ(cx::fonts::active().family, cx::fonts::Family::Retro);
    EXPECT_EQ(cx::fonts::active().size, 13.0f);
    EXPECT_EQ(ImGui::GetStyle().FontSizeBase, 13.0f);
    ASSERT_NE(AtlasUiFont(), nullptr);
    EXPECT_EQ(cx::fonts::mono(), AtlasUiFont());
    EXPECT_TRUE(cx::fonts::warning().empty());
    EXPECT_TRUE(cx::fonts::uiFile().path.empty());
    EXPECT_EQ(ImGui::GetIO().Fonts->FontLoader, ImFontAtlasGetFontLoaderForStbTruetype());
    DrawFrame();
    // Nothing waits: the next call changes nothing.
    EXPECT_FALSE(cx::fonts::applyPending());
    EXPECT_EQ(cx::fonts::atlasBuilds() - before, 1u);
}

// With no current context, applyPending returns false and keeps the request. Restoring the context
// before the second call is what lets it apply.
TEST_F(FontAtlasTest, WithoutAContextTheRequestWaits)
{
    ImGuiContext *context = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(nullptr);
    cx::fonts::request(Choose(cx::fonts::Family::Retro, 16.0f));
    EXPECT_FALSE(cx::fonts::applyPending());
    ImGui::SetCurrentContext(context);
    EXPECT_TRUE(cx::fonts::applyPending());
    EXPECT_EQ(cx::fonts::active().size, 16.0f);
    EXPECT_EQ(ImGui::GetStyle().FontSizeBase, 16.0f);
}

// Only the last request before applyPending is applied. The 20 is never active, and a single call
// brings in the sanitized 24.
TEST_F(FontAtlasTest, RequestsInOneFrameCollapseIntoTheLast)
{
    cx::fonts::request(Choose(cx::fonts::Family::Retro, 20.0f));
    cx::fonts::request(Choose(cx::fonts::Family::Retro, 30.0f)); // sanitized to 24
    EXPECT_TRUE(cx::fonts::applyPending());
    EXPECT_EQ(cx::fonts::active().size, 24.0f);
}

// Changing only the size of a system face updates FontSizeBase and active().size with no new
// atlas. The first apply installs the FreeType loader and the resolved interface file.
TEST_F(FontAtlasTest, ASystemFaceChangesSizeWithoutRebuilding)
{
    REQUIRE_SYSTEM_FONTS();
    EXPECT_EQ(Apply(Choose(cx::fonts::Family::System, 13.0f)), 1u);
    EXPECT_EQ(cx::fonts::uiFile().path, SystemUi().path);
    EXPECT_EQ(ImGui::GetIO().Fonts->FontLoader, ImGuiFreeType::GetFontLoader());
    DrawFrame();
    EXPECT_EQ(Apply(Choose(cx::fonts::Family::System, 20.0f)), 0u);
    EXPECT_EQ(ImGui::GetStyle().FontSizeBase, 20.0f);
    EXPECT_EQ(cx::fonts::active().size, 20.0f);
    DrawFrame();
}

// A rebuild happens only when the scaled size moves across 15. 13→14 and 11→13 stay below, 15→24
// stays at or above, and 14→15 and 15→14 cross. Each case first applies its from size, which may
// rebuild by itself, and only the second apply is checked.
TEST_F(FontAtlasTest, TheRetroFontRebuildsWhereItsScaledSizeCrosses15)
{
    struct Case {
        float from, to;
        uint64_t builds;
    };
    const Case cases[] = {{13, 14, 0}, {14, 15, 1}, {15, 14, 1}, {15, 24, 0}, {11, 13, 0}};
    for (const Case &c : cases) {
        Apply(Choose(cx::fonts::Family::Retro, c.from));
        EXPECT_EQ(Apply(Choose(cx::fonts::Family::Retro, c.to)), c.builds) << c.from << " -> " << c.to;
        EXPECT_EQ(ImGui::GetStyle().FontSizeBase, c.to);
        DrawFrame();
    }
    // The scale factors count: 13 at twice the density is 26 scaled pixels.
    Apply(Choose(cx::fonts::Family::Retro, 13.0f));
    // The density is set on the style directly, and re-applying unchanged settings still rebuilds.
    // So applying reads the current scale factor each time instead of caching it.
    ImGui::GetStyle().FontScaleDpi = 2.0f;
    EXPECT_EQ(Apply(Choose(cx::fonts::Family::Retro, 13.0f)), 1u);
}

TEST_F(FontAtlasTest, DearImGui1922HasOnlyTheProggyCleanBuiltInFace)
{
    // Past 15 scaled pixels the rebuild still adds the one built-in face: this
    // Dear ImGui has no separate vector version of it.
    Apply(Choose(cx::fonts::Family::Retro, 14.0f));
    // 14 to 16 crosses the threshold, so one build happens, but the first source is still the same
    // built-in face.
    EXPECT_EQ(Apply(Choose(cx::fonts::Family::Retro, 16.0f)), 1u);
    ASSERT_NE(AtlasUiFont(), nullptr);
    ASSERT_GT(AtlasUiFont()->Sources.Size, 0);
    EXPECT_STREQ(AtlasUiFont()->Sources[0]->Name, "ProggyClean.ttf");
}

// For the Retro family, hinting and antialiasing are only recorded in active(); no rebuild
// follows.
TEST_F(FontAtlasTest, RetroHintingAndAntialiasingChangeWithoutRebuilding)
{
    Apply(Choose(cx::fonts::Family::Retro));
    cx::fonts::Settings s = Choose(cx::fonts::Family::Retro);
    s.hinting = cx::fonts::Hinting::Full;
    s.antialias = false;
    EXPECT_EQ(Apply(s), 0u);
    EXPECT_EQ(cx::fonts::active().hinting, cx::fonts::Hinting::Full);
    EXPECT_FALSE(cx::fonts::active().antialias);
}

TEST_F(FontAtlasTest, FavouritesAndRecentsAloneNeverRebuild)
{
    Apply(Choose(cx::fonts::Family::Retro));
    cx::fonts::Settings s = Choose(cx::fonts::Family::Retro);
    s.favorites = {"@system"};
    s.recents = {"@custom:a.ttf"};
    EXPECT_EQ(Apply(s), 0u);
}

// Assigning FontSizeBase from outside is reverted to the active 17 even though applyPending
// reports no change. Every call reapplies the active size.
TEST_F(FontAtlasTest, AForeignFontSizeIsUndoneWithoutARequest)
{
    Apply(Choose(cx::fonts::Family::Retro, 17.0f));
    ImGui::GetStyle().FontSizeBase = 30.0f;
    EXPECT_FALSE(cx::fonts::applyPending());
    EXPECT_EQ(ImGui::GetStyle().FontSizeBase, 17.0f);
}

TEST_F(FontAtlasTest, FreeTypeFlagsFollowHintingAndAntialiasing)
{
    REQUIRE_SYSTEM_FONTS();
    struct Case {
        cx::fonts::Hinting hinting;
        bool antialias;
        unsigned int flags;
    };
    // Monochrome output adds both mono flags to whatever the hinting mode gives. Full hinting sets
    // no hinting flag at all, so Full with antialias off yields exactly these two bits.
    const unsigned int mono = ImGuiFreeTypeLoaderFlags_MonoHinting | ImGuiFreeTypeLoaderFlags_Monochrome;
    const Case cases[] = {
        {cx::fonts::Hinting::None, true, ImGuiFreeTypeLoaderFlags_NoHinting},
        {cx::fonts::Hinting::None, false, ImGuiFreeTypeLoaderFlags_NoHinting | mono},
        {cx::fonts::Hinting::Light, true, ImGuiFreeTypeLoaderFlags_LightHinting},
        {cx::fonts::Hinting::Light, false, ImGuiFreeTypeLoaderFlags_LightHinting | mono},
        {cx::fonts::Hinting::Full, true, 0},
        {cx::fonts::Hinting::Full, false, mono},
    };
    for (const Case &c : cases) {
        cx::fonts::Settings s = Choose(cx::fonts::Family::System);
        s.hinting = c.hinting;
        s.antialias = c.antialias;
        // Each case applies the System family, and the flags are read from the first source of the
        // resulting interface font.
        Apply(s);
        ASSERT_NE(AtlasUiFont(), nullptr);
        ASSERT_GT(AtlasUiFont()->Sources.Size, 0);
        EXPECT_EQ(AtlasUiFont()->Sources[0]->FontLoaderFlags, c.flags)
            << (int)c.hinting << " " << c.antialias;
        EXPECT_EQ(cx::fonts::active().hinting, c.hinting);
    }
}

// A missing installed face falls back to Retro with a fixed warning. Applying the same settings
// again rebuilds again instead of remembering the failure.
TEST_F(FontAtlasTest, AGoneInstalledFontFallsBackAndIsTriedAgainOnRequest)
{
    const std::string gone = Path("gone.ttf");
    cx::fonts::Settings s = Choose(cx::fonts::Family::Installed);
    // An installed id is a path and a face index joined by '|'.
    s.installedId = gone + "|0";
    const char *expected = "The chosen installed font is no longer available; showing the built-in pixel font.";
    EXPECT_EQ(Apply(s), 1u);
    EXPECT_EQ(cx::fonts::warning(), expected);
    EXPECT_EQ(cx::fonts::active().family, cx::fonts::Family::Retro);
    EXPECT_TRUE(cx::fonts::uiFile().path.empty());
    DrawFrame();
    EXPECT_EQ(Apply(s), 1u);
    EXPECT_EQ(cx::fonts::warning(), expected);
}

TEST_F(FontAtlasTest, UnusableCustomFilesFallBackWithOneWarning)
{
    std::vector<uint32_t> noLatin = {'x', 'y'};
    std::string web = "wOFF";
    // The "wOFF" head is padded to 300 bytes, so the expected reason is the web-font one rather
    // than the too-small one given for the three-byte "tiny.ttf".
    web.resize(300, '\x01');
    struct Case {
        const char *file;
        std::string bytes; // empty: the file is not written
        std::string warning;
    };
    const std::string tail = " -- showing the built-in pixel font.";
    const Case cases[] = {
        {"missing.ttf", "", "Could not use missing (The font file cannot be read.)" + tail},
        {"web.ttf", web, "Could not use web (Web fonts (.woff / .woff2) are not supported; use a .ttf or .otf file.)" + tail},
        {"symbols.ttf", fontfix::SingleFont(fontfix::OutlineTables(noLatin)),
         "Could not use symbols (The font has no Latin letters, so the interface could not be drawn with it.)" + tail},
        {"tiny.ttf", "ttf", "Could not use tiny (The file is too small to be a font.)" + tail},
        {"../outside.ttf", "", "The custom font file is missing; showing the built-in pixel font."},
    };
    for (const Case &c : cases) {
        if (!c.bytes.empty())
            WriteFile(Path(c.file), c.bytes);
        cx::fonts::Settings s = Choose(cx::fonts::Family::Custom);
        s.customFile = c.file;
        testing::internal::CaptureStderr();
        // stderr is captured around the apply alone, so only the lines from this fallback are
        // counted.
        EXPECT_EQ(Apply(s), 1u) << c.file;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(cx::fonts::warning(), c.warning);
        // The warning must appear exactly once as a "[fonts] " line, and no other "[fonts] " line
        // may appear, so the fallback logs just once.
        EXPECT_EQ(AtlasCount(err, "[fonts] " + c.warning + "\n"), 1u) << err;
        EXPECT_EQ(AtlasCount(err, "[fonts] "), 1u) << err;
        EXPECT_EQ(cx::fonts::active().family, cx::fonts::Family::Retro) << c.file;
        EXPECT_TRUE(cx::fonts::uiFile().path.empty());
        ASSERT_NE(AtlasUiFont(), nullptr);
        EXPECT_STREQ(AtlasUiFont()->Sources[0]->Name, "ProggyClean.ttf");
        DrawFrame();
    }
}

TEST_F(FontAtlasTest, AUsableCustomFileIsTheInterfaceFace)
{
    const std::string dejavu = DejaVu();
    if (dejavu.empty())
        GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
    // The copy is placed under the test's own directory, and customFile names it relative to that
    // directory. copy_file throws if "Mine.ttf" already exists.
    std::filesystem::copy_file(dejavu, Path("Mine.ttf"));
    cx::fonts::Settings s = Choose(cx::fonts::Family::Custom, 18.0f);
    s.customFile = "Mine.ttf";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Apply(s), 1u);
    // A usable file writes no "[fonts]" line at all.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("[fonts]"), std::string::npos);
    EXPECT_TRUE(cx::fonts::warning().empty());
    EXPECT_EQ(cx::fonts::active().family, cx::fonts::Family::Custom);
    EXPECT_EQ(cx::fonts::uiFile().path, Path("Mine.ttf"));
    ASSERT_NE(AtlasUiFont(), nullptr);
    // The source is named by the file's display name, which is the base name without its
    // extension.
    EXPECT_STREQ(AtlasUiFont()->Sources[0]->Name, "Mine");
    // The built-in face is merged last for what the file lacks.
    EXPECT_STREQ(AtlasUiFont()->Sources[AtlasUiFont()->Sources.Size - 1]->Name, "ProggyClean.ttf");
    DrawFrame();
}

// With the Mono family, the debugger font is the interface ImFont itself, and both report the
// system monospace file.
TEST_F(FontAtlasTest, TheMonoFamilySharesItsFaceWithTheDebugger)
{
    REQUIRE_SYSTEM_FONTS();
    Apply(Choose(cx::fonts::Family::Mono));
    ASSERT_NE(AtlasUiFont(), nullptr);
    EXPECT_EQ(cx::fonts::mono(), AtlasUiFont());
    EXPECT_EQ(cx::fonts::monoFile().path, cx::fonts::uiFile().path);
    EXPECT_EQ(cx::fonts::uiFile().path, SystemMono().path);
}

TEST_F(FontAtlasTest, TheDebuggerFontFollowsItsIdOrTheFamily)
{
    REQUIRE_SYSTEM_FONTS();
    // "@retro" beside a system face: the pixel font as a font of its own.
    cx::fonts::Settings s = Choose(cx::fonts::Family::System);
    s.debugFont = "@retro";
    Apply(s);
    ASSERT_NE(cx::fonts::mono(), nullptr);
    EXPECT_NE(cx::fonts::mono(), AtlasUiFont());
    // The separate pixel font has no file, so monoFile's path is empty.
    EXPECT_TRUE(cx::fonts::monoFile().path.empty());
    EXPECT_STREQ(cx::fonts::mono()->Sources[0]->Name, "ProggyClean.ttf");
    DrawFrame();
    // "@retro" with the retro family: the interface face itself.
    s.family = cx::fonts::Family::Retro;
    Apply(s);
    EXPECT_EQ(cx::fonts::mono(), AtlasUiFont());
    // Automatic beside a system face: the system's monospace face.
    s = Choose(cx::fonts::Family::System);
    Apply(s);
    EXPECT_NE(cx::fonts::mono(), AtlasUiFont());
    EXPECT_EQ(cx::fonts::monoFile().path, SystemMono().path);
    // An installed face by id, also beside the retro family.
    s = Choose(cx::fonts::Family::Retro);
    s.debugFont = SystemMono().path + "|0";
    // A debugger id in path|face form beside Retro needs a second face in the atlas, so this apply
    // builds once.
    EXPECT_EQ(Apply(s), 1u);
    EXPECT_NE(cx::fonts::mono(), AtlasUiFont());
    EXPECT_EQ(cx::fonts::monoFile().path, SystemMono().path);
    DrawFrame();
    // A debugger id whose file is gone: the family's choice, silently.
    s.debugFont = Path("gone.ttf") + "|0";
    // Unlike a gone interface font, a gone debugger file sets no warning; mono() falls back to the
    // interface face.
    EXPECT_EQ(Apply(s), 1u);
    EXPECT_EQ(cx::fonts::mono(), AtlasUiFont());
    EXPECT_TRUE(cx::fonts::monoFile().path.empty());
    EXPECT_TRUE(cx::fonts::warning().empty());
}

TEST_F(FontAtlasTest, TheInterfaceFileIsNotMergedAgainAsASymbolFont)
{
    REQUIRE_SYSTEM_FONTS();
    const cx::fonts::FontFile ui = SystemUi();
    // The test runs only where the system interface file is also a symbol candidate, since only
    // then could it be merged twice.
    bool listed = false;
    for (const cx::fonts::FontFile &f :
         cx::fonts::candidates(cx::fonts::Role::Symbols, cx::fonts::hostOs(), cx::fonts::systemProbe()))
        listed |= f.path == ui.path;
    if (!listed)
        GTEST_SKIP() << "the system interface font is not among the symbol fonts here";
    Apply(Choose(cx::fonts::Family::System));
    ASSERT_NE(AtlasUiFont(), nullptr);
    // Exactly one source each: the interface file is not added again as a symbol source, and the
    // built-in face is merged once.
    EXPECT_EQ(AtlasSourcesNamed(AtlasUiFont(), cx::fonts::displayName(ui)), 1);
    EXPECT_EQ(AtlasSourcesNamed(AtlasUiFont(), "ProggyClean.ttf"), 1);
}

TEST_F(FontAtlasTest, TheRetroFontTakesTheSystemFaceForMissingCharacters)
{
    REQUIRE_SYSTEM_FONTS();
    Apply(Choose(cx::fonts::Family::Retro));
    ASSERT_NE(AtlasUiFont(), nullptr);
    EXPECT_STREQ(AtlasUiFont()->Sources[0]->Name, "ProggyClean.ttf");
    // The pixel face comes first, and the system interface face is merged in at least once. Every
    // source snaps horizontally to whole pixels.
    EXPECT_GE(AtlasSourcesNamed(AtlasUiFont(), cx::fonts::displayName(SystemUi())), 1);
    for (const ImFontConfig *src : AtlasUiFont()->Sources)
        EXPECT_TRUE(src->PixelSnapH) << src->Name;
}

TEST_F(FontAtlasTest, ANewContextGetsAFreshBuildWithTheWaitingSettings)
{
    Apply(Choose(cx::fonts::Family::Retro, 14.0f));
    cx::fonts::preview("kept?", cx::fonts::FontFile{DejaVu(), 0}, "x");
    cx::fonts::applyPending();
    // The end of a context forgets its faces; the settings stay.
    harness.reset();
    harness = std::make_unique<ImGuiHarness>();
    const uint64_t before = cx::fonts::atlasBuilds();
    EXPECT_TRUE(cx::fonts::applyPending());
    EXPECT_EQ(cx::fonts::atlasBuilds() - before, 1u);
    EXPECT_EQ(ImGui::GetStyle().FontSizeBase, 14.0f);
    EXPECT_EQ(cx::fonts::previewStats().ready + cx::fonts::previewStats().failed, 0u);
    ASSERT_NE(ImGui::GetIO().FontDefault, nullptr);
    EXPECT_EQ(cx::fonts::mono(), ImGui::GetIO().FontDefault);
    DrawFrame();
}
