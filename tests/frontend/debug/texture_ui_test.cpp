// The Textures window drawn in the Dear ImGui harness over the fake
// debugger table (jobs run inline) and clicked as a user does: the tool
// entry, what a disabled session shows, a dump listed with its counts and
// filter, art written from a preview and from a picked file through a
// dialog stand-in with the Replace popup, a FIFO or a folder refused, the
// pack check's slices, "Reload pack"'s answers and thumbnails made through
// counted hooks. The close hook is in tool_close_reasons_test.cpp.
#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "debug/texture_pack.h"
#include "debug/texture_ui.h"
#include "host/core_host.h"
#include "host/paths.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Draws the Textures tool in ImGuiHarness and clicks it as a user would, against fakedebug's table
// and the temporary folder. SetUp sets a fixed title crc and name, texture hooks that record each
// create and check each free, and a dialog hook that keeps the callback so tests can answer it
// later. It then makes a DebugSession, starts the tool on it and marks content loaded. Each test
// opens the tool, draws frames, and reads back either the logged text or cx::texture_test's
// message. TearDown shuts the tool down first, so every thumbnail is freed through the hooks
// before the check.
const uint32_t kTexUiCrc = 0x1A2B3C4D;

// shade makes pictures of the same size differ in their bytes, so a file's content shows which
// picture was written.
pngfix::Bytes TexUiRgb(uint32_t w, uint32_t h, uint8_t shade = 0x40)
{
    return pngfix::File(pngfix::Ihdr(w, h, 2), pngfix::Raw(pngfix::Bytes((size_t)w * h * 3, shade), w * 3));
}

// Holds the last dialog request. A test calls done(user, files, filter) to act as the user's pick,
// and calls counts how many times the window asked for a dialog.
struct TexUiDialog {
    int calls = 0;
    SDL_DialogFileCallback done = nullptr;
    void *user = nullptr;
    SDL_Window *window = nullptr;
    std::vector<std::pair<std::string, std::string>> filters;
};

class TextureUiTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fakedebug::reset();
        cx::texture_test::reset();
        paths.systemDir = Path("sys");
        // The crc fixed here is what makes DumpDir and PackDir end in 1a2b3c4d.
        cx::texture_test::setTitleReader([] { return std::make_pair(kTexUiCrc, std::string("Some Game")); });
        // Each create records its size and returns the next id. Each free must remove a live id
        // exactly once, so a double free or a free of an unknown id fails the test.
        cx::debug_textures_test::replace({[this](const void *, int w, int h) {
                                              made.push_back({w, h});
                                              const uint32_t id = next++;
                                              live.insert(id);
                                              return id;
                                          },
                                          [this](uint32_t id) { EXPECT_EQ(live.erase(id), 1u) << "freed once"; }});
        cx::texture_test::setDialog([this](SDL_DialogFileCallback done, void *user, SDL_Window *window,
                                           const SDL_DialogFileFilter *filters, int count) {
            ++dialog.calls;
            dialog.done = done;
            dialog.user = user;
            dialog.window = window;
            dialog.filters.clear();
            // The filter array is copied now, because the pointer the tool passed need not outlive
            // the call.
            for (int i = 0; i < count; ++i)
                dialog.filters.push_back({filters[i].name, filters[i].pattern});
        });
        session = std::make_unique<cx::DebugSession>();
        // The window getter hands back fakeWindow, which is only compared with what the dialog
        // hook receives and is never dereferenced.
        cx::textureToolInit(*session, cx::CoreHost::instance(), paths, [this] { return fakeWindow; });
        session->setIface(&fakedebug::state().table);
        session->setContentLoaded(true);
    }
    void TearDown() override
    {
        // Shutdown comes before the live check so thumbnails are freed through the hooks installed
        // in SetUp; the hooks are then cleared.
        cx::textureToolShutdown();
        EXPECT_TRUE(live.empty()) << "every texture freed";
        cx::texture_test::reset();
        cx::debug_textures_test::replace({});
        session.reset();
        fakedebug::reset();
        TempDirTest::TearDown();
    }

    // The title's folders under paths.systemDir, named with the crc as 8 lowercase hex digits.
    std::string DumpDir() { return Path("sys/cx_texdump/1a2b3c4d"); }
    std::string PackDir() { return Path("sys/cx_texpacks/1a2b3c4d"); }
    void PutFile(const std::string &path, const pngfix::Bytes &bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
    }
    // A dump of two 16-bit tiles (a1 with a preview, b2 with a -cry one)
    // and an 8-bit tile c3.
    void MakeDump()
    {
        // The palette row for c3 gives 1 palette sighting, and "what is this" gives 1 line not
        // understood. Of the 3 tiles, 2 have 16 bits.
        const std::string text = "# texdump v1\tcrc=1a2b3c4d\ttitle=Some Game\n"
                                 "00000000000000a1\t8x4\t16\tframe=3\tsrc=100000\tclut=-\tflags=-\n"
                                 "00000000000000b2\t4x4\t16\tframe=4\tsrc=100100\tclut=-\tflags=-\n"
                                 "00000000000000c3\t8x8\t8\tframe=5\tsrc=100200\tclut=00000001\tflags=-\n"
                                 "00000000000000c3\tclut=00000002\tframe=6\n"
                                 "what is this\n";
        std::filesystem::create_directories(DumpDir());
        WriteFile(DumpDir() + "/manifest.tsv", text);
        PutFile(DumpDir() + "/00000000000000a1.png", TexUiRgb(8, 4));
        PutFile(DumpDir() + "/00000000000000b2-cry.png", TexUiRgb(4, 4));
    }

    std::string Frame(bool withText = false)
    {
        std::string text;
        // LogToBuffer captures the text drawn in this frame, which the tests search with Has.
        ui.frame([&] {
            if (withText)
                ImGui::LogToBuffer();
            cx::textureToolDraw();
            if (withText) {
                text = GImGui->LogBuffer.c_str();
                ImGui::LogFinish();
            }
        });
        return text;
    }
    void Click(const std::string &label)
    {
        // The frame before finding the item gives it a current rectangle. The frame after the
        // click lets the click's effect be drawn.
        Frame();
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        ASSERT_FALSE(item->disabled()) << label;
        // Near the left end: a row's selectable spans the whole table.
        ui.clickAt(ImVec2(item->rect.Min.x + 6.0f, item->rect.GetCenter().y), [&] { Frame(); });
        Frame();
    }
    void Open()
    {
        cx::DebugTool *tool = session->findTool("textures");
        ASSERT_NE(tool, nullptr);
        // toggle flips the state, so it is called only when the tool is closed.
        if (!tool->isOpen())
            tool->toggle();
        Frame();
        Frame();
    }
    void ShowPackTab()
    {
        // Index 1 selects the pack tab. Two frames follow so its items exist before they are
        // looked up.
        cx::texture_test::showTab(1);
        Frame();
        Frame();
    }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

    ImGuiHarness ui{1280.0f, 1000.0f};
    std::unique_ptr<cx::DebugSession> session;
    cx::Paths paths;
    SDL_Window *fakeWindow = reinterpret_cast<SDL_Window *>(0x1234);
    std::vector<std::pair<int, int>> made;
    std::set<uint32_t> live;
    uint32_t next = 1;
    // Textures made by a second pair of functions.
    std::set<uint32_t> liveAfter;
    TexUiDialog dialog;
};

TEST_F(TextureUiTest, TheEntryOpensTheWindowAndADisabledSessionShowsOnlyWhy)
{
    const cx::DebugTool *tool = session->findTool("textures");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->label, "Textures...");
    ASSERT_TRUE(tool->isOpen && tool->toggle);
    EXPECT_FALSE(tool->needsHalt);
    EXPECT_FALSE(tool->isOpen());
    // textureToolInit registers one close listener on the session.
    EXPECT_EQ(session->closeListeners.size(), 1u);

    // With content not loaded, the window shows the session's disabledReason and nothing of the
    // title, and has no "Reload pack" button.
    session->setContentLoaded(false);
    Open();
    EXPECT_TRUE(ImGuiHarness::windowShown("Textures"));
    const std::string text = Frame(true);
    EXPECT_TRUE(Has(text, session->disabledReason())) << text;
    EXPECT_FALSE(Has(text, "Title")) << text;
    EXPECT_EQ(ui.find("Reload pack"), nullptr);

    session->setContentLoaded(true);
    const std::string usable = Frame(true);
    EXPECT_TRUE(Has(usable, "Title 1A2B3C4D")) << usable;
    EXPECT_TRUE(Has(usable, "Some Game")) << usable;
    EXPECT_TRUE(Has(usable, DumpDir())) << usable;
    EXPECT_TRUE(Has(usable, PackDir())) << usable;
}

TEST_F(TextureUiTest, TheDumpIsListedWithItsCountsFilterAndThumbnails)
{
    MakeDump();
    // 8x8 art for the 4x4 tile b2 is twice its size, which the Art column shows as "2x art".
    PutFile(PackDir() + "/00000000000000b2.png", TexUiRgb(8, 8));
    Open();
    std::string text = Frame(true);
    EXPECT_TRUE(Has(text, "3 tiles (2 of 16 bits), 1 palette sightings, 1 lines not understood")) << text;
    for (const char *column : {"Preview", "Tile", "Size", "Bits", "Frame", "Source", "Palettes", "Art"})
        EXPECT_TRUE(Has(text, column)) << column;
    EXPECT_TRUE(Has(text, "00000000000000c3")) << text;
    EXPECT_TRUE(Has(text, "$100200")) << text;
    EXPECT_TRUE(Has(text, "2x art")) << "b2's 8x8 art is twice its 4x4";
    // Thumbnails exist for a1's preview and b2's -cry preview only; c3 has none. made lists their
    // sizes in draw order.
    EXPECT_EQ(cx::texture_test::thumbnails(), 2u) << "the two previews, made as their rows were drawn";
    EXPECT_EQ(made, (std::vector<std::pair<int, int>>{{8, 4}, {4, 4}}));

    // The filter hides c3, the 8-bit tile, and keeps a1.
    ASSERT_NO_FATAL_FAILURE(Click("16-bit tiles only"));
    text = Frame(true);
    EXPECT_FALSE(Has(text, "00000000000000c3")) << text;
    EXPECT_TRUE(Has(text, "00000000000000a1")) << text;
}

TEST_F(TextureUiTest, NewTextureFunctionsFreeTheThumbnailsThroughTheOldOnes)
{
    MakeDump();
    Open();
    Frame();
    ASSERT_EQ(cx::texture_test::thumbnails(), 2u);
    // Replacing the hooks frees the existing thumbnails at once through the first pair. They are
    // made again with the new pair on later draws. The new ids start above 100 so they cannot
    // match the first pair's.
    cx::debug_textures_test::replace({[this](const void *, int, int) {
                                          const uint32_t id = 100 + next++;
                                          liveAfter.insert(id);
                                          return id;
                                      },
                                      [this](uint32_t id) {
                                          EXPECT_EQ(liveAfter.erase(id), 1u) << "only its own textures, once";
                                      }});
    EXPECT_TRUE(live.empty()) << "the first pair freed what it made";
    EXPECT_EQ(cx::texture_test::thumbnails(), 0u);
    Frame();
    Frame();
    EXPECT_EQ(cx::texture_test::thumbnails(), 2u) << "made again as the rows are drawn";
    EXPECT_EQ(liveAfter.size(), 2u);
    cx::textureToolShutdown();
    EXPECT_TRUE(liveAfter.empty());
}

TEST_F(TextureUiTest, APreviewBecomesArtAndExistingArtIsReplacedOnlyThroughThePopup)
{
    MakeDump();
    Open();
    // Selecting the row enables the actions for tile a1.
    ASSERT_NO_FATAL_FAILURE(Click("00000000000000a1"));
    ASSERT_NO_FATAL_FAILURE(Click("Use preview as art"));
    EXPECT_EQ(cx::texture_test::message(), "Saved art for 00000000000000a1: Reload pack to see it");
    const std::string art = PackDir() + "/00000000000000a1.png";
    const pngfix::Bytes preview = TexUiRgb(8, 4);
    // The preview's bytes are written unchanged as the tile's art.
    EXPECT_EQ(ReadFile(art), std::string(preview.begin(), preview.end()));

    // A picked file for the same tile: the popup asks first.
    ASSERT_NO_FATAL_FAILURE(Click("Import art..."));
    ASSERT_EQ(dialog.calls, 1);
    EXPECT_EQ(dialog.window, fakeWindow) << "over the main window";
    // The dialog is opened over the window from the getter, with one PNG filter.
    EXPECT_EQ(dialog.filters, (std::vector<std::pair<std::string, std::string>>{{"PNG pictures", "png"}}));
    const pngfix::Bytes big = TexUiRgb(16, 8, 0x80);
    PutFile(Path("big.png"), big);
    const std::string picked = Path("big.png");
    const char *const files[] = {picked.c_str(), nullptr};
    // The file list is null-terminated, as SDL gives it; 0 is the filter that was chosen.
    dialog.done(dialog.user, files, 0);
    Frame();
    std::string text = Frame(true);
    EXPECT_TRUE(Has(text, "Replace the art of 00000000000000a1?")) << text;
    // a1 already has art, so the pick opens the Replace popup and the file is not touched until
    // Replace is pressed.
    EXPECT_EQ(ReadFile(art), std::string(preview.begin(), preview.end())) << "kept until Replace";
    ASSERT_NO_FATAL_FAILURE(Click("Cancel"));
    EXPECT_EQ(ReadFile(art), std::string(preview.begin(), preview.end()));

    // The same pick is answered again after Cancel, so the popup opens once more.
    dialog.done(dialog.user, files, 0);
    Frame();
    ASSERT_NO_FATAL_FAILURE(Click("Replace"));
    EXPECT_EQ(ReadFile(art), std::string(big.begin(), big.end()));
    EXPECT_EQ(cx::texture_test::message(), "Saved art for 00000000000000a1: Reload pack to see it");

    // A cancelled dialog changes nothing; a wrong picture is refused.
    dialog.done(dialog.user, nullptr, -1);
    const pngfix::Bytes wrong = TexUiRgb(5, 5);
    PutFile(Path("wrong.png"), wrong);
    const std::string wrongPath = Path("wrong.png");
    const char *const wrongFiles[] = {wrongPath.c_str(), nullptr};
    dialog.done(dialog.user, wrongFiles, 0);
    Frame();
    // 5x5 matches neither 8x4 nor 16x8, so the pick is refused with the size message, and the art
    // written by Replace stays.
    EXPECT_EQ(cx::texture_test::message(),
              "the picture is 5x5; art for this tile is 8x4, or 16x8 for Internal Resolution 2x");
    EXPECT_EQ(ReadFile(art), std::string(big.begin(), big.end()));
}

TEST_F(TextureUiTest, ReloadPackSaysWhatTheCoreAnswered)
{
    Open();
    ShowPackTab();
    struct Case {
        int answer;
        uint32_t size;
        const char *text;
        int calls;
    };
    const Case cases[] = {
        {1, 192, "Pack reloaded: replacement is on", 1},
        {0, 192, "Pack read again; replacement is off (Replace with pack art)", 1},
        {1, 159, "This core cannot reload packs", 0},
    };
    for (const Case &c : cases) {
        // Each case sets the answer fakedebug's table gives, the table size the window sees, and
        // resets the call counter. With size 159 no call is made and the window reports that the
        // core cannot reload.
        fakedebug::state().texAnswer = c.answer;
        fakedebug::state().table.size = c.size;
        fakedebug::state().texCalls = 0;
        ASSERT_NO_FATAL_FAILURE(Click("Reload pack"));
        EXPECT_EQ(fakedebug::state().texCalls.load(), c.calls) << c.text;
        EXPECT_EQ(cx::texture_test::message(), c.text);
        EXPECT_TRUE(Has(Frame(true), c.text)) << c.text;
    }
}

TEST_F(TextureUiTest, ThePackCheckRunsInSlicesAndGivesItsVerdicts)
{
    MakeDump();
    PutFile(PackDir() + "/00000000000000a1.png", TexUiRgb(8, 4));
    PutFile(PackDir() + "/00000000000000c3.png", TexUiRgb(8, 8));
    // 100 text files plus 2 pictures make 102 files, so the check needs more than one frame. The
    // result is 1 ready (a1) and 101 problems: c3 has 8 bits, and each text file counts as not
    // ready.
    for (int i = 0; i < 100; ++i)
        PutFile(PackDir() + "/notes" + std::to_string(i) + ".txt", pngfix::Bytes(1, 'x'));
    Open();
    ShowPackTab();
    Frame();
    ASSERT_NO_FATAL_FAILURE(Click("Check pack"));
    std::string text;
    bool sawProgress = false;
    // At most 40 frames are drawn; the loop stops as soon as the summary line appears.
    for (int i = 0; i < 40 && !Has(text, "with problems"); ++i) {
        text = Frame(true);
        sawProgress = sawProgress || Has(text, "Checking ");
    }
    EXPECT_TRUE(sawProgress) << "102 files take more than one frame";
    EXPECT_TRUE(Has(text, "1 ready, 101 with problems")) << text;
    EXPECT_TRUE(Has(text, "only 16-bit tiles are replaced; this tile has 8 bits per pixel")) << text;
    EXPECT_TRUE(Has(text, "8x4")) << text;
}

TEST_F(TextureUiTest, AFifoOrAFolderInThePackOrPickedIsRefusedAtOnce)
{
    // Neither has a writer or bytes: opening one to read would wait or fail.
    MakeDump();
    const pngfix::Bytes art = TexUiRgb(8, 4);
    PutFile(PackDir() + "/00000000000000a1.png", art);
    // Both the FIFO and the folder are named like art for existing tiles, so their name alone
    // would pass.
    ASSERT_EQ(mkfifo((PackDir() + "/00000000000000b2.png").c_str(), 0644), 0);
    std::filesystem::create_directories(PackDir() + "/00000000000000c3.png");
    ASSERT_EQ(mkfifo(Path("fifo.png").c_str(), 0644), 0);
    std::filesystem::create_directories(Path("folder.png"));
    Open();

    // Picked with "Import art...": refused with what it is; the art stays.
    ASSERT_NO_FATAL_FAILURE(Click("00000000000000a1"));
    ASSERT_NO_FATAL_FAILURE(Click("Import art..."));
    ASSERT_EQ(dialog.calls, 1);
    // Each pick is refused by what it is, with its path, before any Replace popup, although a1
    // already has art.
    for (const std::string &picked : {Path("fifo.png"), Path("folder.png")}) {
        const char *const files[] = {picked.c_str(), nullptr};
        dialog.done(dialog.user, files, 0);
        const std::string text = Frame(true);
        EXPECT_EQ(cx::texture_test::message(), picked + " is not a regular file");
        EXPECT_TRUE(Has(text, picked + " is not a regular file")) << text;
        EXPECT_FALSE(Has(text, "Replace the art")) << text;
        EXPECT_EQ(ReadFile(PackDir() + "/00000000000000a1.png"), std::string(art.begin(), art.end())) << picked;
    }

    // In the pack folder: "Check pack" lists only the regular file.
    ShowPackTab();
    ASSERT_NO_FATAL_FAILURE(Click("Check pack"));
    std::string text;
    for (int i = 0; i < 40 && !Has(text, "with problems"); ++i)
        text = Frame(true);
    // Only the regular file is listed, so the FIFO and the folder count neither as ready nor as
    // problems.
    EXPECT_TRUE(Has(text, "1 ready, 0 with problems")) << text;
    EXPECT_TRUE(Has(text, "00000000000000a1.png")) << text;
    EXPECT_FALSE(Has(text, "00000000000000b2.png")) << text;
    EXPECT_FALSE(Has(text, "00000000000000c3.png")) << text;
}

TEST_F(TextureUiTest, TheOptionsFollowTheCoreHost)
{
    cx::CoreHost &host = cx::CoreHost::instance();
    // CoreHost is one instance for the whole process, so both options are saved here and restored
    // at the end.
    const std::string dumpBefore = host.optionValueFor("corvane_texture_dump", "disabled");
    const std::string replaceBefore = host.optionValueFor("corvane_texture_replace", "disabled");
    host.setOptionValue("corvane_texture_dump", "disabled");
    host.setOptionValue("corvane_texture_replace", "disabled");
    Open();
    ASSERT_NO_FATAL_FAILURE(Click("Dump new tiles"));
    EXPECT_EQ(host.optionValueFor("corvane_texture_dump", ""), "enabled");
    ASSERT_NO_FATAL_FAILURE(Click("Replace with pack art"));
    EXPECT_EQ(host.optionValueFor("corvane_texture_replace", ""), "enabled");
    // A second click on the same checkbox sets the option back to "disabled".
    ASSERT_NO_FATAL_FAILURE(Click("Dump new tiles"));
    EXPECT_EQ(host.optionValueFor("corvane_texture_dump", ""), "disabled");
    host.setOptionValue("corvane_texture_dump", dumpBefore);
    host.setOptionValue("corvane_texture_replace", replaceBefore);
}

}  // namespace
