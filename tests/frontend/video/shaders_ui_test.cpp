// The shader settings section drawn in a bare Dear ImGui window on a
// headless App: the runtime status and its buttons, "Use shader", the preset
// row, the built-in and folder lists with their shared filter and the OpenGL
// 4.3 rule, the folder row's layout, the parameter sliders, choosing a
// preset, the per-frame hook (dialog results from another thread, the
// chain's notice, the one-time hint) and the preset paths the TV rows use.
// The runtime is a copy of the fake one (libra_fake/).
#include "video/shaders_ui.h"

#include "shell/app.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/shell/dialog_failures.h"
#include "tests/frontend/video/libra_fake_fixture.h"
#include "tests/support/imgui_harness.h"
#include "video/present_util.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_thread.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each preset MakePreset writes names pass.slang, which MakePreset writes beside it.
const char kShadersUiPresetText[] = "shaders = 1\nshader0 = pass.slang\n";
// The exact text of the one-time hint; the last test tells the hint from other notices by
// comparing with this.
const char kShadersUiHint[] = "Filter: cx-scanlines is on (Settings > Video > Shader to change it or turn it off)";

// What the dialog stand-ins were handed; one test at a time.
struct ShadersUiDialogCall {
    // Kept so the test can answer the dialog later, from a thread of its own, as SDL may.
    SDL_DialogFileCallback callback = nullptr;
    bool folder = false;
    std::string location; // "<none>" for a null location
    int filterCount = 0;
    std::string firstPattern;
    bool many = true;
};
// A function-local static so the list exists on first use; it outlives each test, so SetUp clears
// it.
std::vector<ShadersUiDialogCall> &ShadersUiDialogCalls()
{
    static std::vector<ShadersUiDialogCall> calls;
    return calls;
}
// Records the call instead of opening a dialog; the callback is not run here, so the test decides
// when and on which thread results arrive.
void SDLCALL ShadersUiFileDialog(SDL_DialogFileCallback callback, void *, SDL_Window *,
                                 const SDL_DialogFileFilter *filters, int count, const char *location, bool many)
{
    // Only the first filter's pattern is read, and only when count is positive, so filters is
    // never read for count 0.
    ShadersUiDialogCalls().push_back(
        {callback, false, location ? location : "<none>", count, count > 0 ? filters[0].pattern : "", many});
}
void SDLCALL ShadersUiFolderDialog(SDL_DialogFileCallback callback, void *, SDL_Window *, const char *location,
                                   bool many)
{
    // A folder dialog has no filters, so count 0 and an empty pattern are recorded.
    ShadersUiDialogCalls().push_back({callback, true, location ? location : "<none>", 0, "", many});
}
std::vector<std::string> &ShadersUiUrls()
{
    static std::vector<std::string> urls;
    return urls;
}
// Records the address and reports success, so the panel opens nothing.
bool SDLCALL ShadersUiOpenUrl(const char *url)
{
    ShadersUiUrls().push_back(url);
    return true;
}

class ShadersUiTest : public LibraFakeFixture<CoreHostTest>
{
protected:
    void SetUp() override
    {
        LibraFakeFixture<CoreHostTest>::SetUp();
        // Panel state kept between frames is forgotten before and after each test, so a listing or
        // filter text from one test cannot reach the next.
        cx::forgetShaderPanelState();
        ShadersUiDialogCalls().clear();
        ShadersUiUrls().clear();
        builtin = Path("shaders") + "/";
        // Four built-in presets, two under slang-shaders/crt, so list counts are 4 and a "crt"
        // filter matches two.
        MakePreset(builtin + "cx-scanlines.slangp");
        MakePreset(builtin + "slang-shaders/crt/crt-geom.slangp");
        MakePreset(builtin + "slang-shaders/handheld/lcd-grid.slangp");
        MakePreset(builtin + "slang-shaders/crt/crt-easymode.slangp");
        cx::ShaderChain::setBuiltinPresetDir(builtin);
        // No runtime anywhere unless a test installs one.
        runtimeVar.set(Path("no-runtime"));
    }
    void TearDown() override
    {
        cx::forgetShaderPanelState();
        cx::ShaderChain::setBuiltinPresetDir("");
        LibraFakeFixture<CoreHostTest>::TearDown();
    }

    // A preset that passes the file check, with its pass beside it.
    void MakePreset(const std::string &path)
    {
        // create_directories makes each missing parent, so nested paths such as slang-shaders/crt
        // work.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, kShadersUiPresetText);
        WriteFile((std::filesystem::path(path).parent_path() / "pass.slang").string(), "#version 450\n");
    }

    void Start(cx::App &app)
    {
        // The App's dialog and URL hooks are pointed at the recorders above, so clicks record
        // calls instead of opening anything.
        StartHeadlessApp(app, Path("data"));
        app.openFileDialog = ShadersUiFileDialog;
        app.openFolderDialog = ShadersUiFolderDialog;
        app.openUrl = ShadersUiOpenUrl;
    }

    // A hidden window of SDL's dummy video driver (the App destroys it).
    static void GiveWindow(cx::App &app)
    {
        // The dialog buttons need a main window to act;
        // WithoutAMainWindowTheDialogButtonsDoNothing covers the case without one.
        app.window = SDL_CreateWindow("shaders", 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_NE(app.window, nullptr) << SDL_GetError();
    }

    // The fake runtime, found through CX_LIBRASHADER.
    LibraFakeControl *GiveRuntime()
    {
        // Install puts the runtime into the rt folder and runtimeVar points the search there;
        // Control returns the handle used to set parameters and read call counts.
        const std::string library = Install("abi2", Path("rt"));
        runtimeVar.set(Path("rt"));
        return Control(library);
    }

    // One frame of the section in a window of the given width; returns the
    // text the frame rendered (tooltips included).
    std::string Frame(ImGuiHarness &ui, cx::App &app, float width = 1000.0f)
    {
        std::string text;
        ui.frame([&] {
            // The window is pinned at the origin with a fixed size so item rectangles match from
            // frame to frame; the height of 1550 fits the whole section.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(width, 1550));
            ImGui::Begin("shader section");
            // Logging captures every text the section draws in this frame; the buffer is copied
            // before LogFinish ends the capture.
            ImGui::LogToBuffer();
            cx::drawShaderSettings(app);
            text = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
        });
        return text;
    }
    // Two frames (a new window shows its items from its second frame).
    std::string Show(ImGuiHarness &ui, cx::App &app, float width = 1000.0f)
    {
        Frame(ui, app, width);
        return Frame(ui, app, width);
    }
    void Hover(ImGuiHarness &ui, cx::App &app, const std::string &label)
    {
        // Asserts when the label was not drawn in the last frame; the extra frame lets hover state
        // and tooltips take effect.
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        const ImVec2 centre = item->rect.GetCenter();
        ui.mouseMove(centre.x, centre.y);
        Frame(ui, app);
    }
    void Click(ImGuiHarness &ui, cx::App &app, const std::string &label)
    {
        Hover(ui, app, label);
        // Press and release go on separate frames because ImGui reports the click on release over
        // the hovered item.
        ui.mouseButton(0, true);
        Frame(ui, app);
        ui.mouseButton(0, false);
        Frame(ui, app);
    }
    // Types into a text field (clicked first).
    void Type(ImGuiHarness &ui, cx::App &app, const std::string &label, const std::string &text)
    {
        Click(ui, app, label);
        // Queued after the click has focused the field; two frames let the input be taken and its
        // effect drawn.
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        Frame(ui, app);
        Frame(ui, app);
    }
    // The labels of the frame's list entries that end in ".slangp" (or the
    // 4.3 note after it).
    static std::vector<std::string> Entries(const ImGuiHarness &ui)
    {
        std::vector<std::string> out;
        auto endsWith = [](const std::string &text, const std::string &tail) {
            // The size check keeps compare from starting before the text's beginning.
            return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
        };
        for (const ImGuiHarness::Item &item : ui.items)
            if (endsWith(item.label, ".slangp") || endsWith(item.label, "(needs OpenGL 4.3)"))
                out.push_back(item.label);
        return out;
    }
    // A fill of the given colour inside the rectangle in the frame drawn
    // last.
    static bool FilledWith(ImU32 colour, const ImRect &rect)
    {
        // No draw data means nothing was rendered, so nothing counts as filled.
        const ImDrawData *data = ImGui::GetDrawData();
        if (!data)
            return false;
        for (const ImDrawList *list : data->CmdLists)
            for (const ImDrawVert &v : list->VtxBuffer)
                if (v.col == colour && v.pos.x >= rect.Min.x - 1 && v.pos.x <= rect.Max.x + 1 &&
                    v.pos.y >= rect.Min.y - 1 && v.pos.y <= rect.Max.y + 1)
                    return true;
        return false;
    }
    static bool DrawnInColour(ImU32 colour)
    {
        const ImDrawData *data = ImGui::GetDrawData();
        // Any vertex anywhere in the last frame in that colour counts.
        for (const ImDrawList *list : data->CmdLists)
            for (const ImDrawVert &v : list->VtxBuffer)
                if (v.col == colour)
                    return true;
        return false;
    }

    std::string builtin;
};

TEST_F(ShadersUiTest, SmokeFramesDrawWithoutAndWithARuntimeWithParametersAndAnEmptyFolder)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280, 1600);
    // No runtime.
    std::string text = Show(ui, app);
    // The section's header is drawn even with no runtime.
    EXPECT_NE(text.find("Shader (Quillmere .slangp presets)"), std::string::npos);
    EXPECT_FALSE(app.video.chain.libraryLoaded());

    // The fake runtime with a preset that has parameters, the header open.
    LibraFakeControl *fake = GiveRuntime();
    ASSERT_NE(fake, nullptr);
    // The second parameter has all three of its first values equal and a last value of zero, an
    // edge case for its slider.
    const LibraFakeParam params[] = {{"gamma", "Gamma", 2.2f, 1.0f, 3.0f, 0.1f},
                                     {"flat", "Flat", 1.0f, 1.0f, 1.0f, 0.0f}};
    fake->params = params;
    fake->paramCount = 2;
    // Clearing probed makes the runtime be looked for again instead of the earlier "not found"
    // being reused.
    app.video.chain.probed = false;
    cx::applyShaderPreset(app, builtin + "cx-scanlines.slangp");
    ASSERT_TRUE(app.video.chain.libraryLoaded());
    ASSERT_EQ(app.video.chain.params.size(), 2u);
    text = Show(ui, app);
    EXPECT_NE(text.find("librashader API "), std::string::npos);
    // The parameters are under a collapsed header; the extra frame draws its contents once opened.
    Click(ui, app, "Preset parameters");
    Frame(ui, app);
    EXPECT_NE(ui.find("Gamma"), nullptr);

    // An empty folder.
    std::filesystem::create_directories(Path("empty"));
    app.video.chain.presetFolder = Path("empty");
    text = Show(ui, app);
    EXPECT_NE(text.find("No .slangp presets found in that folder."), std::string::npos);
    // An empty folder shows its message instead of a list, so the filter field is not drawn.
    EXPECT_EQ(ui.find("##filter"), nullptr);
}

TEST_F(ShadersUiTest, TheStatusOfAMissingOrBrokenRuntimeIsShownInTheWarningColour)
{
    struct Case {
        int status;
        std::string expected;
    };
    // Two statuses the panel reports as a problem; the detail text follows the message in both.
    const Case cases[] = {
        {2, "No shader runtime was found (librashader.so). where it looked"},
        {3, "Shader runtime failed to load: where it looked"},
    };
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280, 1600);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        cx::ShaderChain &chain = app.video.chain;
        chain.probed = true; // the panel asks without forcing: the record answers
        chain.libraryStatus = c.status;
        chain.libraryDetail = "where it looked";
        const std::string text = Show(ui, app);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        // Both cases must show the where-to-get-one guidance, not the wording for a bundled
        // runtime.
        EXPECT_EQ(text.find("ships with this build"), std::string::npos);
        EXPECT_NE(text.find("put librashader.so next to the app, in the librashader folder of the data "
                            "directory, or on the system library path. Where to get one:"),
                  std::string::npos);
        EXPECT_NE(text.find("https://"), std::string::npos);
        EXPECT_NE(ui.find("Open documentation"), nullptr);
        EXPECT_NE(ui.find("Check again"), nullptr);
        // The status line is drawn in the theme's warning colour.
        EXPECT_TRUE(DrawnInColour((ImU32)cx::theme::pal().warning));
    }
    // The button goes through app.openUrl, so the recorder gets exactly one https address.
    Click(ui, app, "Open documentation");
    ASSERT_EQ(ShadersUiUrls().size(), 1u);
    EXPECT_EQ(ShadersUiUrls()[0].rfind("https://", 0), 0u);
}

TEST_F(ShadersUiTest, CheckAgainLoadsARuntimePutInPlaceOrAsksAgainNextFrame)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280, 1600);
    cx::ShaderChain &chain = app.video.chain;
    Show(ui, app);
    // The first frames looked for the runtime and recorded that none was there.
    ASSERT_TRUE(chain.probed);
    ASSERT_FALSE(chain.libraryLoaded());

    // Still missing: the flags are cleared and the next frame probes again.
    chain.runtimeNoticeShown = true;
    chain.presetFailed = true;
    chain.rebuildChain = false;
    const ImGuiHarness::Item *button = ui.find("Check again");
    ASSERT_NE(button, nullptr);
    // The click is done by hand so the section can be drawn in the frame of the release and
    // checked before endFrame, before any later frame looks again.
    ui.mouseMove(button->rect.GetCenter().x, button->rect.GetCenter().y);
    Frame(ui, app);
    ui.mouseButton(0, true);
    Frame(ui, app);
    ui.mouseButton(0, false);
    ui.beginFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1000, 1550));
    ImGui::Begin("shader section");
    cx::drawShaderSettings(app);
    ImGui::End();
    // Right after the click, before any further frame.
    EXPECT_FALSE(chain.probed);
    EXPECT_FALSE(chain.runtimeNoticeShown);
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_TRUE(chain.rebuildChain);
    ui.endFrame();

    // The next frame looks once more and records that it is still missing.
    Frame(ui, app);
    EXPECT_TRUE(chain.probed);
    EXPECT_FALSE(chain.libraryLoaded());

    // The runtime put in place: frames without forcing do not see it, one
    // click on "Check again" loads it.
    GiveRuntime();
    // Drawing alone does not look again once probed is set, so the new runtime stays unseen until
    // forced.
    Frame(ui, app);
    EXPECT_FALSE(chain.libraryLoaded());
    Click(ui, app, "Check again");
    EXPECT_TRUE(chain.libraryLoaded());
    const std::string text = Frame(ui, app);
    EXPECT_NE(text.find("librashader API "), std::string::npos);
    // With the runtime loaded the Check again button is no longer drawn.
    EXPECT_EQ(ui.find("Check again"), nullptr);
}

TEST_F(ShadersUiTest, UseShaderFlipsAndRetriesAndShowsItsTooltip)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280, 1600);
    cx::ShaderChain &chain = app.video.chain;
    chain.enabled = false;
    Show(ui, app);
    // Set after the first frames so the click, not the drawing, is what resets them.
    chain.presetFailed = true;
    chain.runtimeNoticeShown = true;
    chain.rebuildChain = false;
    chain.probed = true;
    Click(ui, app, "Use shader");
    EXPECT_TRUE(chain.enabled);
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_FALSE(chain.runtimeNoticeShown);
    EXPECT_TRUE(chain.rebuildChain);
    const ImGuiHarness::Item *box = ui.find("Use shader");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->checked());
    const std::string text = Frame(ui, app);
    // The mouse is still over the box, so the next frame shows its tooltip.
    EXPECT_NE(text.find("Integer scaling and the aspect ratio above still apply."), std::string::npos);
    Click(ui, app, "Use shader");
    EXPECT_FALSE(chain.enabled);
}

TEST_F(ShadersUiTest, ThePresetRowShowsThePathOrNoneAndNoneClearsThePresetAndItsError)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280, 1600);
    cx::ShaderChain &chain = app.video.chain;
    // With no preset the row shows "(none)".
    chain.clearPreset();
    std::string text = Show(ui, app);
    EXPECT_NE(text.find("Preset:"), std::string::npos);
    EXPECT_NE(text.find("(none)"), std::string::npos);

    const std::string preset = builtin + "cx-scanlines.slangp";
    cx::applyShaderPreset(app, preset);
    cx::applyShaderPreset(app, Path("missing.slangp")); // refused: the error line shows it
    // The refused preset leaves the one before it in place.
    EXPECT_EQ(chain.presetPath, preset);
    text = Frame(ui, app);
    EXPECT_NE(text.find(preset), std::string::npos);
    EXPECT_TRUE(DrawnInColour((ImU32)cx::theme::pal().error));
    // Searching after the path checks that the error line, naming the refused file, comes after
    // the preset row.
    const std::string errorText = text.substr(text.find(preset) + preset.size());
    EXPECT_NE(errorText.find("missing.slangp"), std::string::npos) << text;

    // None clears the preset and the error line with it.
    Click(ui, app, "None");
    EXPECT_TRUE(chain.presetPath.empty());
    text = Frame(ui, app);
    EXPECT_NE(text.find("(none)"), std::string::npos);
    EXPECT_EQ(text.find("missing.slangp"), std::string::npos);
}

TEST_F(ShadersUiTest, TheFilterIsCaseInsensitiveAndSharedByBothLists)
{
    MakePreset(Path("user/crt/crt-royale-ish.slangp"));
    MakePreset(Path("user/ntsc/composite.slangp"));
    cx::App app;
    Start(app);
    app.video.chain.presetFolder = Path("user");
    ImGuiHarness ui(1280, 1600);
    std::string text = Show(ui, app);
    // Built-in and folder headers count their own presets: 4 and 2, six entries in all.
    EXPECT_NE(text.find("Built-in (4 presets)"), std::string::npos);
    EXPECT_NE(text.find("2 presets"), std::string::npos);
    EXPECT_EQ(Entries(ui).size(), 6u);

    // The built-in list's field filters both lists, and the upper-case "CRT" matches lower-case
    // paths.
    Type(ui, app, "##bfilter", "CRT");
    // Built-in matches come first in path order, then the folder's, shown relative to their
    // folders.
    const std::vector<std::string> expected = {"slang-shaders/crt/crt-easymode.slangp",
                                               "slang-shaders/crt/crt-geom.slangp", "crt/crt-royale-ish.slangp"};
    EXPECT_EQ(Entries(ui), expected);
    // The user list's field holds the same text.
    const ImGuiHarness::Item *field = ui.find("##filter");
    ASSERT_NE(field, nullptr);
    // The user list's field edits the same filter, case again ignored, leaving only crt-geom.
    Type(ui, app, "##filter", "-GEOM");
    EXPECT_EQ(Entries(ui), std::vector<std::string>{"slang-shaders/crt/crt-geom.slangp"});
}

TEST_F(ShadersUiTest, TheSelectedEntryIsTheOneWithTheCurrentFullPath)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280, 1600);
    cx::applyShaderPreset(app, builtin + "slang-shaders/handheld/lcd-grid.slangp");
    Show(ui, app);
    // The selected entry is filled in the Header colour; only the one whose full path equals
    // presetPath gets it, though the list shows relative names.
    const ImU32 header = ImGui::GetColorU32(ImGuiCol_Header);
    const ImGuiHarness::Item *selected = ui.find("slang-shaders/handheld/lcd-grid.slangp");
    const ImGuiHarness::Item *other = ui.find("cx-scanlines.slangp");
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(FilledWith(header, selected->rect));
    EXPECT_FALSE(FilledWith(header, other->rect));
}

TEST_F(ShadersUiTest, PresetsNeedingOpenGl43AreDisabledOnlyWhenTheProbeFoundNoSupport)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280, 1600);
    cx::ShaderChain &chain = app.video.chain;
    const std::string geom = builtin + "slang-shaders/crt/crt-geom.slangp";
    // The rest of the test only means something if crt-geom is one that needs 4.3.
    ASSERT_TRUE(cx::presetNeedsArraysOfArrays(geom));

    // -1 (not probed) disables nothing, and the preset stays in shaderPresetPaths.
    chain.arraysOfArrays = -1;
    Show(ui, app);
    const ImGuiHarness::Item *item = ui.find("slang-shaders/crt/crt-geom.slangp");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->disabled());
    std::vector<std::string> paths = cx::shaderPresetPaths(app);
    EXPECT_NE(std::find(paths.begin(), paths.end(), geom), paths.end());

    // Only 0, a probe that found no support, disables it; the label gains the note and the tooltip
    // quotes glVersion.
    chain.arraysOfArrays = 0;
    chain.glVersion = "3.3 (Core Profile) Mesa";
    Frame(ui, app);
    item = ui.find("slang-shaders/crt/crt-geom.slangp  (needs OpenGL 4.3)");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->disabled());
    EXPECT_EQ(ui.find("slang-shaders/crt/crt-geom.slangp"), nullptr);
    Hover(ui, app, "slang-shaders/crt/crt-geom.slangp  (needs OpenGL 4.3)");
    const std::string text = Frame(ui, app);
    EXPECT_NE(text.find("This preset uses arrays of arrays, which need OpenGL 4.3.\nThis system has OpenGL 3.3 "
                        "(Core Profile) Mesa (macOS stops at 4.1)."),
              std::string::npos)
        << text;
    // A click on it chooses nothing.
    Click(ui, app, "slang-shaders/crt/crt-geom.slangp  (needs OpenGL 4.3)");
    EXPECT_NE(chain.presetPath, geom);

    // shaderPresetPaths leaves it out too, keeping the other three built-in presets in order.
    paths = cx::shaderPresetPaths(app);
    EXPECT_EQ(std::find(paths.begin(), paths.end(), geom), paths.end());
    const std::vector<std::string> expected = {builtin + "cx-scanlines.slangp",
                                               builtin + "slang-shaders/crt/crt-easymode.slangp",
                                               builtin + "slang-shaders/handheld/lcd-grid.slangp"};
    EXPECT_EQ(paths, expected);
}

TEST_F(ShadersUiTest, PresetPathsListBuiltInFirstThenTheFolderWithOrWithoutATrailingSlash)
{
    MakePreset(Path("user/a.slangp"));
    MakePreset(Path("user/sub/b.slangp"));
    cx::App app;
    Start(app);
    cx::ShaderChain &chain = app.video.chain;
    // Built-in presets first in path order, then the folder's, subfolders included, as full paths.
    const std::vector<std::string> expected = {
        builtin + "cx-scanlines.slangp", builtin + "slang-shaders/crt/crt-easymode.slangp",
        builtin + "slang-shaders/crt/crt-geom.slangp", builtin + "slang-shaders/handheld/lcd-grid.slangp",
        Path("user") + "/a.slangp", Path("user") + "/sub/b.slangp"};
    // Both spellings of the folder give the same paths, with no doubled separator.
    for (const std::string &folder : {Path("user"), Path("user") + "/"}) {
        SCOPED_TRACE(folder);
        chain.presetFolder = folder;
        EXPECT_EQ(cx::shaderPresetPaths(app), expected);
    }
    // Without a folder only the built-in ones.
    chain.presetFolder.clear();
    EXPECT_EQ(cx::shaderPresetPaths(app).size(), 4u);
}

TEST_F(ShadersUiTest, AFolderOfMoreThan5000PresetsShows5000AndSaysTheListIsCutShort)
{
    std::filesystem::create_directories(Path("many"));
    // 5003 files, three over the cap; numbering from 10000 gives every name five digits. Empty
    // files are enough for the listing.
    for (int i = 0; i < 5003; ++i)
        WriteFile(Path("many/p" + std::to_string(10000 + i) + ".slangp"), "");
    cx::App app;
    Start(app);
    app.video.chain.presetFolder = Path("many");
    ImGuiHarness ui(1280, 1600);
    const std::string text = Show(ui, app);
    EXPECT_NE(text.find("5000 presets (list cut short)"), std::string::npos);
    const std::vector<std::string> paths = cx::shaderPresetPaths(app);
    // 4 built-in plus the 5000 kept from the folder.
    EXPECT_EQ(paths.size(), 4u + 5000u);
}

TEST_F(ShadersUiTest, TheFolderFieldRescansAsItIsTypedAndRescanRereadsTheFolder)
{
    MakePreset(Path("user/a.slangp"));
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280, 1600);
    Show(ui, app);
    EXPECT_EQ(ui.find("##filter"), nullptr); // no folder, no list
    // Each edit of the field is stored in presetFolder and the new folder is listed at once.
    Type(ui, app, "##folder", Path("user"));
    EXPECT_EQ(app.video.chain.presetFolder, Path("user"));
    EXPECT_NE(ui.find("a.slangp"), nullptr);

    MakePreset(Path("user/b.slangp"));
    Frame(ui, app);
    EXPECT_EQ(ui.find("b.slangp"), nullptr); // the listing is cached
    // Rescan reads the folder again, so b.slangp appears.
    Click(ui, app, "Rescan");
    EXPECT_NE(ui.find("b.slangp"), nullptr);
}

TEST_F(ShadersUiTest, AFolderLongerThanTheFieldIsCutAtACharacterAndKeptUntilEdited)
{
    cx::App app;
    Start(app);
    cx::ShaderChain &chain = app.video.chain;
    // 510 bytes, then a two-byte character across the field's 511-byte limit.
    const std::string longFolder = std::string(510, 'a') + "\xC3\xA9/more";
    chain.presetFolder = longFolder;
    ImGuiHarness ui(1280, 1600);
    Show(ui, app);
    EXPECT_EQ(chain.presetFolder, longFolder); // drawing alone changes nothing

    // End moves the cursor to the end of what the field holds: the 510 'a' bytes, since the
    // two-byte character does not fit whole in 511 and is dropped. Typing "b" then stores 510 'a's
    // plus "b", losing the rest of the long folder only now.
    Click(ui, app, "##folder");
    ui.key(ImGuiKey_End, true);
    Frame(ui, app);
    ui.key(ImGuiKey_End, false);
    ImGui::GetIO().AddInputCharactersUTF8("b");
    Frame(ui, app); // the queued release of End goes first
    Frame(ui, app);
    EXPECT_EQ(chain.presetFolder, std::string(510, 'a') + "b");
}

TEST_F(ShadersUiTest, TheFolderButtonsShareTheFieldsRowOnlyWhenTheFieldKeepsTenFontSizes)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280, 1600);
    struct Case {
        float width;
        bool oneRow;
    };
    // At 1000 the field keeps at least ten font sizes beside the buttons; at 200 it would not, so
    // the buttons move to the next row.
    for (const Case c : {Case{1000.0f, true}, Case{200.0f, false}}) {
        SCOPED_TRACE(c.width);
        Show(ui, app, c.width);
        const ImGuiHarness::Item *field = ui.find("##folder");
        const ImGuiHarness::Item *browse = ui.find("Browse...");
        const ImGuiHarness::Item *rescan = ui.find("Rescan");
        ASSERT_NE(field, nullptr);
        ASSERT_NE(browse, nullptr);
        ASSERT_NE(rescan, nullptr);
        EXPECT_EQ(browse->rect.Min.y == field->rect.Min.y, c.oneRow);
        // The two buttons stay on one row with each other in both layouts.
        EXPECT_FLOAT_EQ(rescan->rect.Min.y, browse->rect.Min.y);
        if (c.oneRow) {
            // The two buttons end at the row's end.
            EXPECT_NEAR(rescan->rect.Max.x, c.width - ImGui::GetStyle().WindowPadding.x, 1.0f);
            EXPECT_GE(field->rect.GetWidth(), 10.0f * ImGui::GetFontSize());
        } else {
            EXPECT_GT(browse->rect.Min.y, field->rect.Min.y);
        }
    }
}

TEST_F(ShadersUiTest, ParametersShowOnlyUnderTheirHeaderAndResetPutsThemBack)
{
    cx::App app;
    Start(app);
    LibraFakeControl *fake = GiveRuntime();
    ASSERT_NE(fake, nullptr);
    const LibraFakeParam params[] = {{"gamma", "Gamma", 2.2f, 1.0f, 3.0f, 0.1f},
                                     {"mask", "Mask strength", 0.5f, 0.0f, 1.0f, 0.05f}};
    fake->params = params;
    fake->paramCount = 2;
    cx::applyShaderPreset(app, builtin + "cx-scanlines.slangp");
    cx::ShaderChain &chain = app.video.chain;
    ASSERT_EQ(chain.params.size(), 2u);
    ImGuiHarness ui(1280, 1600);
    Show(ui, app);
    // Parameters and their reset button are hidden until the header opens.
    EXPECT_EQ(ui.find("Gamma"), nullptr);
    EXPECT_EQ(ui.find("Reset parameters"), nullptr);
    Click(ui, app, "Preset parameters");
    Frame(ui, app);
    ASSERT_NE(ui.find("Gamma"), nullptr);
    ASSERT_NE(ui.find("Mask strength"), nullptr);

    // Reset puts back each parameter's first value: 2.2 and 0.5.
    chain.params[0].value = 2.9f;
    chain.params[1].value = 0.1f;
    Click(ui, app, "Reset parameters");
    EXPECT_EQ(chain.params[0].value, 2.2f);
    EXPECT_EQ(chain.params[1].value, 0.5f);
}

TEST_F(ShadersUiTest, ClickingAPresetUsesItAndClickingItAgainKeepsItsValues)
{
    cx::App app;
    Start(app);
    LibraFakeControl *fake = GiveRuntime();
    ASSERT_NE(fake, nullptr);
    const LibraFakeParam params[] = {{"gamma", "Gamma", 2.2f, 1.0f, 3.0f, 0.1f}};
    fake->params = params;
    fake->paramCount = 1;
    cx::ShaderChain &chain = app.video.chain;
    // Off first, to see that choosing a preset switches shaders on.
    chain.enabled = false;
    ImGuiHarness ui(1280, 1600);
    Show(ui, app);
    Click(ui, app, "slang-shaders/handheld/lcd-grid.slangp");
    const std::string path = builtin + "slang-shaders/handheld/lcd-grid.slangp";
    EXPECT_EQ(chain.presetPath, path);
    EXPECT_TRUE(chain.enabled);
    ASSERT_EQ(chain.params.size(), 1u);
    // The count of preset creations so far, to show the second click reads the file again.
    const uint64_t created = fake->calls[LibraFakePresetCreate];

    chain.params[0].value = 1.5f;
    Click(ui, app, "slang-shaders/handheld/lcd-grid.slangp");
    EXPECT_EQ(fake->calls[LibraFakePresetCreate], created + 1); // read from disk again
    ASSERT_EQ(chain.params.size(), 1u);
    // Clicking the current preset keeps the values already set, as usePreset does for the same
    // path.
    EXPECT_EQ(chain.params[0].value, 1.5f);
}

TEST_F(ShadersUiTest, ApplyingAPresetSwitchesShadersOnOrKeepsThePreviousOneWithANotice)
{
    cx::App app;
    Start(app);
    cx::ShaderChain &chain = app.video.chain;
    const std::string good = builtin + "cx-scanlines.slangp";
    // Without a runtime the preset still becomes the active one.
    chain.enabled = false;
    chain.presetFailed = true;
    chain.runtimeNoticeShown = true;
    chain.rebuildChain = false;
    chain.probed = true;
    // Taken even without a runtime: shaders on, failure flags reset, rebuild asked and probed
    // cleared so the runtime is looked for again; no notice.
    cx::applyShaderPreset(app, good);
    EXPECT_EQ(chain.presetPath, good);
    EXPECT_TRUE(chain.enabled);
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_FALSE(chain.runtimeNoticeShown);
    EXPECT_TRUE(chain.rebuildChain);
    EXPECT_FALSE(chain.probed);
    EXPECT_TRUE(app.notices.empty());

    // A refused one: notice, error line, previous preset kept.
    testing::internal::CaptureStderr();
    cx::applyShaderPreset(app, Path("missing.slangp"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[shader]"), std::string::npos);
    EXPECT_EQ(chain.presetPath, good);
    ASSERT_EQ(app.notices.size(), 1u);
    // The notice starts with the fixed prefix and carries a reason after it.
    EXPECT_EQ(app.notices.back().text.rfind("Shader preset not used: ", 0), 0u);
    EXPECT_GT(app.notices.back().text.size(), std::string("Shader preset not used: ").size());
    // Six seconds, kind 3, unlike kind 2 for the chain's own notice tested below.
    EXPECT_EQ(app.notices.back().duration, 6.0);
    EXPECT_EQ(app.notices.back().kind, 3);
}

// Named for the thread-checking pass: the callbacks run on a thread of their
// own, as SDL may run them.
using ShadersUiThreads = ShadersUiTest;

TEST_F(ShadersUiThreads, DialogResultsPostedFromAnotherThreadApplyOnTheNextFrame)
{
    MakePreset(Path("picked/x.slangp"));
    cx::App app;
    Start(app);
    // Without a window the dialog buttons do nothing.
    GiveWindow(app);
    cx::ShaderChain &chain = app.video.chain;
    chain.clearPreset();
    // Both dialogs open at the current folder.
    chain.presetFolder = Path("start");
    ImGuiHarness ui(1280, 1600);
    Show(ui, app);
    Click(ui, app, "Load preset file...");
    Click(ui, app, "Browse...");
    ASSERT_EQ(ShadersUiDialogCalls().size(), 2u);
    const ShadersUiDialogCall file = ShadersUiDialogCalls()[0];
    const ShadersUiDialogCall folder = ShadersUiDialogCalls()[1];
    EXPECT_FALSE(file.folder);
    EXPECT_EQ(file.location, Path("start"));
    // Two filters for the preset dialog, the first matching "slangp"; neither dialog allows more
    // than one pick.
    EXPECT_EQ(file.filterCount, 2);
    EXPECT_EQ(file.firstPattern, "slangp");
    EXPECT_FALSE(file.many);
    EXPECT_TRUE(folder.folder);
    EXPECT_EQ(folder.location, Path("start"));
    EXPECT_FALSE(folder.many);

    // A cancelled and a failed dialog change nothing; the failure says
    // how else to give the file or folder.
    const char *none[] = {nullptr};
    std::thread([&] {
        file.callback(nullptr, none, 0);
        SDL_SetError("no dialog here");
        folder.callback(nullptr, nullptr, -1);
        SDL_SetError("no dialog here");
        file.callback(nullptr, nullptr, -1);
        // SDL's error text is kept per thread; a thread of its own frees it.
        SDL_CleanupTLS();
    }).join();
    // Results posted on the other thread are applied only here, on this one.
    cx::shaderFrameHook(app);
    EXPECT_EQ(chain.presetFolder, Path("start"));
    EXPECT_TRUE(chain.presetPath.empty());
    // The cancel adds nothing; the two failures come in call order, folder first, each saying how
    // else to give the value.
    EXPECT_EQ(TakeDialogFailures(),
              (std::vector<std::string>{
                  "Could not open a file dialog: no dialog here. Type the folder into the field beside Browse.",
                  "Could not open a file dialog: no dialog here. Give the preset on the command line with --shader."}));

    const std::string presetText = Path("picked/x.slangp");
    const std::string folderText = Path("picked");
    std::thread([&] {
        const char *preset[] = {presetText.c_str(), nullptr};
        const char *dirs[] = {folderText.c_str(), nullptr};
        // Filter index 0; the folder dialog has no filters, hence -1.
        file.callback(nullptr, preset, 0);
        folder.callback(nullptr, dirs, -1);
    }).join();
    EXPECT_TRUE(chain.presetPath.empty()); // nothing before the frame
    cx::shaderFrameHook(app);
    EXPECT_EQ(chain.presetPath, presetText);
    EXPECT_TRUE(chain.enabled);
    // The picked folder is stored with a trailing separator.
    EXPECT_EQ(chain.presetFolder, folderText + "/");
    // The mailbox is empty afterwards.
    chain.clearPreset();
    cx::shaderFrameHook(app);
    EXPECT_TRUE(chain.presetPath.empty());
    // The folder's list shows the picked folder's preset, with its full path.
    const std::vector<std::string> paths = cx::shaderPresetPaths(app);
    ASSERT_FALSE(paths.empty());
    // The folder's preset comes last, after the built-in ones.
    EXPECT_EQ(paths.back(), presetText);
}

TEST_F(ShadersUiTest, WithoutAMainWindowTheDialogButtonsDoNothing)
{
    cx::App app;
    Start(app);
    ASSERT_EQ(app.window, nullptr);
    ImGuiHarness ui(1280, 1600);
    Show(ui, app);
    Click(ui, app, "Load preset file...");
    Click(ui, app, "Browse...");
    // Neither button opened a dialog without a window.
    EXPECT_TRUE(ShadersUiDialogCalls().empty());
}

TEST_F(ShadersUiTest, TheChainsPendingNoticeShowsForSixSecondsAsAWarning)
{
    cx::App app;
    Start(app);
    // The frame hook moves the chain's pending notice into app.notices, six seconds, kind 2; the
    // second call finds nothing pending.
    app.video.chain.setNotice("the preset failed");
    cx::shaderFrameHook(app);
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].text, "the preset failed");
    EXPECT_EQ(app.notices[0].duration, 6.0);
    EXPECT_EQ(app.notices[0].kind, 2);
    cx::shaderFrameHook(app);
    EXPECT_EQ(app.notices.size(), 1u);
}

TEST_F(ShadersUiTest, TheOneTimeHintNeedsEveryConditionAndIsStoredOnce)
{
    struct Case {
        const char *what;
        void (*change)(cx::App &);
        bool shown;
    };
    // The first case holds every condition; each other case breaks exactly one, and then no hint
    // may show.
    const Case cases[] = {
        {"all conditions hold", [](cx::App &) {}, true},
        {"already shown in this run", [](cx::App &a) { a.shaderHintShown = true; }, false},
        {"--shader given", [](cx::App &a) { a.settings.shaderOverride = "off"; }, false},
        {"settings chose", [](cx::App &a) { a.video.chain.followsDefault = false; }, false},
        {"switched off since", [](cx::App &a) { a.video.chain.enabled = false; }, false},
        {"switched on after loading off",
         [](cx::App &a) { a.video.chain.loadedEnabled = false; }, false},
        {"another preset", [](cx::App &a) { a.video.chain.presetPath += "x"; }, false},
        {"no preset", [](cx::App &a) { a.video.chain.presetPath.clear(); a.video.chain.loadedPreset.clear(); }, false},
        {"failed", [](cx::App &a) { a.video.chain.presetFailed = true; }, false},
        {"nothing drawn yet", [](cx::App &a) { a.video.chain.chainRuns = 0; }, false},
        {"key stored", [](cx::App &a) { a.config.setBool("shader.hint_shown", true); }, false},
    };
    const std::string preset = builtin + "cx-scanlines.slangp";
    LibraFakeControl *fake = GiveRuntime();
    ASSERT_NE(fake, nullptr);
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A data folder per case: a stored key must not reach the next case.
        const std::string data = Path("data" + std::to_string(run++));
        cx::App app;
        StartHeadlessApp(app, data);
        ASSERT_FALSE(app.config.getBool("shader.hint_shown", false));
        cx::ShaderChain &chain = app.video.chain;
        chain.probed = false;
        // A forced look must find the runtime, since the hint also needs one (see the last case).
        ASSERT_TRUE(chain.probeLibrary(true));
        // Every condition set to hold: the untouched default, on and loaded on, its preset, no
        // failure, one chain run and no --shader.
        chain.followsDefault = true;
        chain.enabled = chain.loadedEnabled = true;
        chain.presetPath = chain.loadedPreset = preset;
        chain.presetFailed = false;
        chain.chainRuns = 1;
        app.settings.shaderOverride.clear();
        c.change(app);
        cx::shaderFrameHook(app);
        const bool shown = !app.notices.empty() && app.notices.back().text == kShadersUiHint;
        EXPECT_EQ(shown, c.shown);
        if (!c.shown) {
            // The first hidden case sets shaderHintShown itself, so it is left out of the check
            // that the flag stays false.
            if (std::string(c.what) != "already shown in this run") {
                EXPECT_FALSE(app.shaderHintShown);
            }
            continue;
        }
        EXPECT_EQ(app.notices.back().duration, 6.0);
        EXPECT_EQ(app.notices.back().kind, 1);
        EXPECT_TRUE(app.shaderHintShown);
        // The hint is stored in the config and saved to config.ini in this case's data folder.
        EXPECT_TRUE(app.config.getBool("shader.hint_shown", false));
        EXPECT_NE(ReadFile(data + "/config.ini").find("shader.hint_shown=1"), std::string::npos);
        // Once only.
        app.notices.clear();
        cx::shaderFrameHook(app);
        EXPECT_TRUE(app.notices.empty());
    }
    // Without a runtime.
    runtimeVar.set(Path("no-runtime"));
    cx::App app;
    StartHeadlessApp(app, Path("data-none"));
    cx::ShaderChain &chain = app.video.chain;
    chain.followsDefault = true;
    chain.enabled = chain.loadedEnabled = true;
    chain.presetPath = chain.loadedPreset = preset;
    chain.chainRuns = 1;
    cx::shaderFrameHook(app);
    EXPECT_TRUE(app.notices.empty());
}

}  // namespace
