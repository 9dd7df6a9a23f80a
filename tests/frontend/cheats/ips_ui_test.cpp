// The "Apply IPS patch" window at application level with the scripted core
// and a synthetic 1 MiB cartridge: a windowed App under Xvfb (the window
// opens only with the application window and its renderer) drawn in the
// Dear ImGui harness, its dialogs replaced by stand-ins whose answers travel
// through SDL's queue as the real ones do. Then the headless refusal and the
// patched boot of a content server's download.
#include "cheats/ips.h"

#include "cheats/sha256.h"
#include "shell/app.h"
#include "shell/events.h"
#include "tests/frontend/cheats/ips_fixture.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/shell/windowed_app_fixture.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the last stand-in dialog was asked.
struct IpsUiDialogCall {
    // Answer later calls callback with userdata, the way the system dialog would deliver its
    // reply.
    SDL_DialogFileCallback callback = nullptr;
    void *userdata = nullptr;
    SDL_Window *parent = nullptr;
    std::string filterName, filterPattern;
    // filters starts at -1 and many at true, the opposite of what the tests expect, so a dialog
    // that never set them fails the checks.
    int filters = -1;
    bool location = false;
    bool many = true;
    int calls = 0;
};
// A global, because the dialog hooks are plain function pointers with no test object to reach.
IpsUiDialogCall g_ipsUiDialog;

// Records the request instead of showing anything; no reply is sent until a test calls Answer.
void SDLCALL IpsUiFileDialog(SDL_DialogFileCallback callback, void *userdata, SDL_Window *window,
                             const SDL_DialogFileFilter *filters, int nfilters, const char *location, bool many)
{
    // The record is reset first, so a filter from an earlier file dialog cannot carry over into a
    // later folder dialog's record.
    g_ipsUiDialog = IpsUiDialogCall();
    g_ipsUiDialog.callback = callback;
    g_ipsUiDialog.userdata = userdata;
    g_ipsUiDialog.parent = window;
    g_ipsUiDialog.filters = nfilters;
    // Only the first filter is kept; the tests expect exactly one.
    if (filters && nfilters > 0) {
        g_ipsUiDialog.filterName = filters[0].name;
        g_ipsUiDialog.filterPattern = filters[0].pattern;
    }
    // Only whether a start location was passed is kept, not its text.
    g_ipsUiDialog.location = location != nullptr;
    g_ipsUiDialog.many = many;
    g_ipsUiDialog.calls = 1;
}

void SDLCALL IpsUiFolderDialog(SDL_DialogFileCallback callback, void *userdata, SDL_Window *window,
                               const char *location, bool many)
{
    // Folder requests share the file record, with zero filters.
    IpsUiFileDialog(callback, userdata, window, nullptr, 0, location, many);
}

// An SDL event filter that returns false only for IPS action events, so SDL drops them before they
// are queued and a dialog's reply is lost. All other events pass through.
bool SDLCALL IpsUiRefuseIpsEvents(void *, SDL_Event *event)
{
    return !(event->type == SDL_EVENT_USER && (uint32_t)event->user.code == cx::kEventIpsAction);
}

std::string IpsUiUpper(std::string text)
{
    for (char &c : text)
        c = (char)toupper((unsigned char)c);
    return text;
}

// A windowed App whose dialogs go to the recorders above, with game.j64 (the 1 MiB cartridge) and
// fix.ips (writing 'Z' at 0x1000) in the temporary folder.
class IpsWindow : public WindowedAppTest
{
protected:
    void SetUp() override
    {
        WindowedAppTest::SetUp();
        // Without a display the base fixture skips the test, app stays null, and TearDown leaves
        // it alone.
        if (IsSkipped())
            return;
        g_ipsUiDialog = IpsUiDialogCall();
        app = std::make_unique<cx::App>();
        StartWindowed(*app, true);
        // stderr from window and ImGui setup is captured and shown only if setup fails.
        testing::internal::CaptureStderr();
        const bool up = app->initWindow() && app->initImGui();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(up) << err;
        // The hooks are replaced once the window exists, so every dialog the IPS window opens is
        // recorded instead.
        app->openFileDialog = IpsUiFileDialog;
        app->openFolderDialog = IpsUiFolderDialog;
        WriteFile(Path("game.j64"), ipsfix::CartImage(false));
        WriteFile(Path("fix.ips"), ipsfix::PatchWriting(0x1000, "Z"));
        ui = std::make_unique<ImGuiHarness>(1280.0f, 1024.0f);
        // The mouse is parked off-screen so no item starts out hovered.
        ui->mouseMove(-100.0f, -100.0f);
    }
    void TearDown() override
    {
        // Any refusing filter is removed first, so the events Route drains reach the app before
        // shutdown.
        SDL_SetEventFilter(nullptr, nullptr);
        if (app) {
            Route();
            ui.reset();
            app->shutdown();
            app.reset();
        }
        WindowedAppTest::TearDown();
    }

    // One frame of the window; text holds what it wrote.
    void Draw()
    {
        ui->frame([&] {
            // ImGui's log buffer collects the text that drawIpsPatch draws, and text copies it
            // before LogFinish ends the capture.
            ImGui::LogToBuffer();
            app->drawIpsPatch();
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
    }
    // A few frames, so an auto-sized popup has its size and places.
    void Settle()
    {
        for (int i = 0; i < 3; i++)
            Draw();
    }
    bool Shows(const std::string &piece) const { return text.find(piece) != std::string::npos; }
    // The popup was drawn in the last frame.
    static bool Open()
    {
        // Active reflects only whether the window was submitted in the latest frame, so a window
        // closed earlier reads as not open.
        ImGuiWindow *window = ImGui::FindWindowByName("Apply IPS patch");
        return window && window->Active;
    }
    const ImGuiHarness::Item *Item(const std::string &label) const { return ui->find(label); }
    bool Enabled(const std::string &label) const
    {
        const ImGuiHarness::Item *item = Item(label);
        return item && !item->disabled();
    }
    void Click(const std::string &label)
    {
        // Item positions come from the last drawn frame, so a fresh frame is drawn before looking
        // up the label.
        Draw();  // the places of what the last change moved
        const ImGuiHarness::Item *item = Item(label);
        ASSERT_NE(item, nullptr) << label << "\n" << text;
        ASSERT_FALSE(item->disabled()) << label;
        // clickAt presses and releases over frames drawn by the callback. The mouse then moves
        // away so later frames see no hover.
        ui->clickAt(item->rect.GetCenter(), [&] { Draw(); });
        ui->mouseMove(-100.0f, -100.0f);
        Draw();
    }
    // Every queued user event through the application's routing.
    void Route()
    {
        SDL_Event event;
        // Takes only SDL_EVENT_USER events, one at a time until none is left, and hands each to
        // handleEvent the way the main loop would.
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) == 1)
            app->handleEvent(event, false);
    }
    // The stand-in dialog answers with one path, or with an empty list.
    void Answer(const std::string &path)
    {
        ASSERT_NE(g_ipsUiDialog.callback, nullptr);
        // SDL hands the callback a null-terminated list, so a list holding only the terminator is
        // a cancelled dialog. A filter index of -1 reports that no filter was chosen.
        const char *one[] = {path.c_str(), nullptr};
        const char *none[] = {nullptr};
        g_ipsUiDialog.callback(g_ipsUiDialog.userdata, path.empty() ? none : one, -1);
    }
    void OpenPatch(const std::string &base = std::string())
    {
        // An empty base lets the app choose one itself: given, then focused, then loaded, as the
        // first test shows.
        app->openIpsPatch(Path("fix.ips"), base);
        Settle();
    }
    std::string Digest(const std::string &bytes) const { return cx::sha256Hex(bytes.data(), bytes.size()); }
    // The expected patched image is the headerless cartridge with 'Z' at 0x1000, the one byte
    // fix.ips writes.
    std::string PatchedDigest() const
    {
        std::string image = ipsfix::CartImage(false);
        image[0x1000] = 'Z';
        return Digest(image);
    }
    // Null while no notice has been posted.
    const cx::App::Notice *LastNotice() const { return app->notices.empty() ? nullptr : &app->notices.back(); }

    std::unique_ptr<cx::App> app;
    std::unique_ptr<ImGuiHarness> ui;
    std::string text;
};

TEST_F(IpsWindow, TheBaseIsTheGivenThenTheFocusedThenTheLoadedCartridge)
{
    for (const char *name : {"given.j64", "focused.jag", "loaded.rom"})
        WriteFile(Path(name), ipsfix::CartImage(false));
    // disc.cue is a cue sheet, loadable content that is not a cartridge.
    WriteFile(Path("disc.cue"), "FILE \"disc.bin\" BINARY\n");
    testing::internal::CaptureStderr();
    // stderr from loading is captured and dropped.
    const bool opened = app->openContent(Path("loaded.rom"));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened);
    cx::DeskLists lists;
    // A library grid with a single item, so the pad's focus rests on focused.jag.
    lists.grid = {{Path("focused.jag"), "Focused"}};
    app->deskPad.nav.setLists("library", lists);
    ASSERT_EQ(app->deskPad.nav.focusedKey(), Path("focused.jag"));

    struct Case {
        const char *name;
        bool padActive;
        std::string given;
        std::string base;  // empty: only the patch is named
    };
    // A given base beats the focused item, which beats the loaded cartridge. Focus counts only
    // while the pad is active.
    const Case cases[] = {
        {"given wins", true, Path("given.j64"), Path("given.j64")},
        {"focused over loaded", true, "", Path("focused.jag")},
        {"focus without the pad", false, "", Path("loaded.rom")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app->deskPad.active = c.padActive;
        OpenPatch(c.given);
        EXPECT_EQ(app->ipsPatchPath, Path("fix.ips"));
        EXPECT_EQ(app->ipsCartridge.basePath, c.base);
        EXPECT_TRUE(Open());
        EXPECT_TRUE(Shows("Patch: " + Path("fix.ips"))) << text;
        // 1048576 is the 1 MiB image; the window shows the base's byte count next to its path.
        EXPECT_TRUE(Shows("Base: " + c.base + " (1048576 bytes)")) << text;
    }

    // A focused item that is no cartridge is passed over; a loaded disc is
    // never a base.
    lists.grid = {{Path("disc.cue"), "Disc"}};
    // A focused disc is skipped, so the loaded cartridge is chosen again.
    app->deskPad.nav.setLists("library", lists);
    app->deskPad.active = true;
    OpenPatch();
    EXPECT_EQ(app->ipsCartridge.basePath, Path("loaded.rom"));
    testing::internal::CaptureStderr();
    // After the disc loads, neither focus nor loaded content gives a cartridge. The window opens
    // with only the patch, and the buttons that need a base stay disabled.
    const bool disc = app->openContent(Path("disc.cue"));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(disc);
    OpenPatch();
    EXPECT_TRUE(app->ipsCartridge.patchedBytes.empty());
    EXPECT_TRUE(app->ipsCartridge.basePath.empty());
    EXPECT_TRUE(Shows("Patch: " + Path("fix.ips"))) << text;
    EXPECT_FALSE(Shows("Base:")) << text;
    EXPECT_FALSE(Enabled("Boot patched"));
    EXPECT_FALSE(Enabled("Save patched copy…"));
    EXPECT_TRUE(Enabled("Choose base cartridge…"));
    EXPECT_TRUE(Enabled("Cancel"));
}

TEST_F(IpsWindow, APatchWhileADialogWaitsIsIgnoredAndAnIdleWindowStartsOver)
{
    WriteFile(Path("other.ips"), ipsfix::PatchWriting(0x1000, "Y"));
    OpenPatch(Path("game.j64"));
    // A value in the expected-base field, so an ignored open can be seen keeping it.
    snprintf(app->ipsExpectedBase, sizeof app->ipsExpectedBase, "%s", "abc");
    Click("Choose base cartridge…");
    // ipsBusy is set while a dialog is out, and every button in the window is disabled until it
    // clears.
    ASSERT_TRUE(app->ipsBusy);
    EXPECT_EQ(g_ipsUiDialog.parent, app->window);
    EXPECT_EQ(g_ipsUiDialog.filters, 1);
    EXPECT_EQ(g_ipsUiDialog.filterName, "Jaguar cartridges");
    EXPECT_EQ(g_ipsUiDialog.filterPattern, "j64;jag;rom;bin");
    EXPECT_FALSE(g_ipsUiDialog.location);
    EXPECT_FALSE(g_ipsUiDialog.many);
    EXPECT_FALSE(Enabled("Cancel")) << "everything waits for the dialog";

    // A second open during the wait changes neither the patch nor the typed field.
    app->openIpsPatch(Path("other.ips"), std::string());
    EXPECT_EQ(app->ipsPatchPath, Path("fix.ips"));
    EXPECT_STREQ(app->ipsExpectedBase, "abc");

    // The cancelled dialog only ends the wait.
    Answer("");
    Route();
    EXPECT_FALSE(app->ipsBusy);
    EXPECT_EQ(app->ipsCartridge.basePath, Path("game.j64"));
    Draw();
    EXPECT_TRUE(Enabled("Cancel"));

    // Once the window is idle, opening another patch starts over: the field is emptied and no base
    // is found.
    app->openIpsPatch(Path("other.ips"), std::string());
    EXPECT_EQ(app->ipsPatchPath, Path("other.ips"));
    EXPECT_STREQ(app->ipsExpectedBase, "");
    EXPECT_TRUE(app->ipsCartridge.patchedBytes.empty()) << "nothing loaded, nothing focused: no base";

    // A chosen base is prepared against the open patch.
    Settle();
    Click("Choose base cartridge…");
    Answer(Path("game.j64"));
    Route();
    EXPECT_FALSE(app->ipsBusy);
    EXPECT_EQ(app->ipsCartridge.basePath, Path("game.j64"));
    ASSERT_EQ(app->ipsCartridge.patchedBytes.size(), 1u << 20);
    // 'Y' shows that other.ips, the patch now open, was applied to the chosen base.
    EXPECT_EQ(app->ipsCartridge.patchedBytes[0x1000], 'Y');
}

TEST_F(IpsWindow, ExpectedDigestsDecideWhetherTheButtonsWork)
{
    OpenPatch(Path("game.j64"));
    // The digest of the unpatched file, shown as the base file SHA-256.
    const std::string base = Digest(ipsfix::CartImage(false));
    EXPECT_TRUE(Shows("Base file SHA-256: " + base)) << text;
    EXPECT_TRUE(Shows("Patched SHA-256: " + PatchedDigest())) << text;
    EXPECT_TRUE(Shows("IPS has no built-in base checksum. Enter expected SHA-256 values if available.")) << text;
    EXPECT_NE(Item("Expected base SHA-256"), nullptr);
    EXPECT_NE(Item("Expected patched SHA-256"), nullptr);
    // game.j64 has no copier header, so no header note is shown.
    EXPECT_FALSE(Shows("copier header")) << text;

    struct Case {
        const char *name;
        std::string base, patched;
        bool ready;
    };
    std::string wrong = base;
    // Exactly one hex digit is changed, at index 10.
    wrong[10] = wrong[10] == '0' ? '1' : '0';
    // An empty field demands nothing. A filled field must equal its own digest, case aside. Any
    // mismatch disables boot and save, while choosing a base and cancelling stay available.
    const Case cases[] = {
        {"empty fields", "", "", true},
        {"upper case", IpsUiUpper(base), IpsUiUpper(PatchedDigest()), true},
        {"one wrong character", wrong, "", false},
        {"patched digest given as base", PatchedDigest(), "", false},
        {"base digest given as patched", "", base, false},
        {"too short", base.substr(0, 63), "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are written straight into the app's char buffers, as typing would leave them.
        snprintf(app->ipsExpectedBase, sizeof app->ipsExpectedBase, "%s", c.base.c_str());
        snprintf(app->ipsExpectedPatched, sizeof app->ipsExpectedPatched, "%s", c.patched.c_str());
        Draw();
        EXPECT_EQ(Shows("An expected SHA-256 does not match."), !c.ready) << text;
        EXPECT_EQ(Enabled("Boot patched"), c.ready);
        EXPECT_EQ(Enabled("Save patched copy…"), c.ready);
        EXPECT_TRUE(Enabled("Choose base cartridge…"));
        EXPECT_TRUE(Enabled("Cancel"));
    }
}

TEST_F(IpsWindow, SavedCopiesAreNamedByTheirDigestAndNeverOverwritten)
{
    std::filesystem::create_directory(Path("out"));
    OpenPatch(Path("game.j64"));
    // The copy is named "IPS-" plus the patched digest plus ".j64", inside the chosen folder.
    const std::string copy = Path("out/IPS-" + PatchedDigest() + ".j64");

    Click("Save patched copy…");
    EXPECT_TRUE(app->ipsBusy);
    EXPECT_EQ(g_ipsUiDialog.parent, app->window);
    EXPECT_FALSE(g_ipsUiDialog.location);
    EXPECT_FALSE(g_ipsUiDialog.many);
    // A cancelled folder dialog writes nothing and leaves the window usable.
    Answer("");
    Route();
    EXPECT_FALSE(app->ipsBusy);
    EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
    Draw();
    EXPECT_TRUE(Open());

    Click("Save patched copy…");
    // A folder reply makes Route write the copy there.
    Answer(Path("out"));
    Route();
    std::string image = ipsfix::CartImage(false);
    image[0x1000] = 'Z';
    EXPECT_EQ(ReadFile(copy), image);
    ASSERT_NE(LastNotice(), nullptr);
    EXPECT_EQ(LastNotice()->text, "Saved patched copy to " + copy);
    EXPECT_EQ(LastNotice()->duration, 6.0);
    EXPECT_EQ(LastNotice()->kind, 1);
    EXPECT_TRUE(app->ipsStatus.empty());
    Draw();
    EXPECT_TRUE(Open()) << "the window stays open";

    // A second save to the same folder finds the copy's name already taken. It is refused with a
    // status line, the first copy stays as it was, and the cartridge stays loaded.
    Click("Save patched copy…");
    Answer(Path("out"));
    Route();
    EXPECT_EQ(app->ipsStatus, "Could not save a new copy. Choose a writable folder without an existing copy.");
    Draw();
    EXPECT_TRUE(Shows(app->ipsStatus)) << text;
    EXPECT_EQ(ReadFile(copy), image);
    EXPECT_FALSE(app->ipsCartridge.patchedBytes.empty()) << "the cartridge is kept";
}

TEST_F(IpsWindow, BootingHandsThePatchedImageToTheGame)
{
    OpenPatch(Path("game.j64"));
    Click("Boot patched");
    EXPECT_TRUE(app->ipsBusy);
    // The window closes as soon as the boot is pressed, before Route has loaded anything.
    EXPECT_FALSE(Open()) << "closed while the boot waits";
    testing::internal::CaptureStderr();
    // Routing the boot event hands the patched bytes to the scripted core under the base's path.
    Route();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app->ipsBusy);
    std::string image = ipsfix::CartImage(false);
    image[0x1000] = 'Z';
    EXPECT_EQ(std::string(scripted::record().lastData.begin(), scripted::record().lastData.end()), image);
    EXPECT_EQ(scripted::record().lastPath, Path("game.j64"));
    ASSERT_NE(LastNotice(), nullptr);
    EXPECT_EQ(LastNotice()->text, "Loaded IPS-" + PatchedDigest());
    // A successful boot empties the window's patch and cartridge. patchedCart keeps only the
    // patched image.
    EXPECT_TRUE(app->ipsPatchPath.empty());
    EXPECT_TRUE(app->ipsCartridge.patchedBytes.empty());
    ASSERT_TRUE(app->patchedCart);
    EXPECT_TRUE(app->patchedCart->baseBytes.empty()) << "the base is released once the game runs";
    EXPECT_EQ(app->patchedCart->patchedBytes.size(), 1u << 20);
    Draw();
    EXPECT_FALSE(Open());
}

TEST_F(IpsWindow, AFailedBootBringsTheWindowBackWithItsState)
{
    OpenPatch(Path("game.j64"));
    const std::string base = Digest(ipsfix::CartImage(false));
    snprintf(app->ipsExpectedBase, sizeof app->ipsExpectedBase, "%s", base.c_str());
    Draw();
    // The scripted core now refuses content, so the boot fails after the window has closed.
    scripted::script().acceptContent = false;
    Click("Boot patched");
    testing::internal::CaptureStderr();
    Route();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app->ipsBusy);
    EXPECT_EQ(app->ipsStatus, "Could not boot the patched cartridge");
    EXPECT_EQ(app->ipsPatchPath, Path("fix.ips"));
    EXPECT_EQ(app->ipsCartridge.basePath, Path("game.j64"));
    EXPECT_EQ(app->ipsCartridge.baseBytes.size(), 1u << 20);
    EXPECT_EQ(app->ipsCartridge.patchedSha256, PatchedDigest());
    EXPECT_STREQ(app->ipsExpectedBase, base.c_str());
    // The window comes back and needs a few frames to size itself.
    Settle();
    EXPECT_TRUE(Open());
    EXPECT_TRUE(Shows("Could not boot the patched cartridge")) << text;
    EXPECT_TRUE(Shows("Base file SHA-256: " + base)) << text;
    EXPECT_TRUE(Enabled("Boot patched"));
}

TEST_F(IpsWindow, ReplacementIsOfferedOnlyWhereItCanWork)
{
    WriteFile(Path("nothing.ips"), "PATCHEOF");
    struct Case {
        const char *name;
        const char *patch;
        std::function<void()> arrange;
        bool offered;
    };
    // Replacement is offered only for a writable base with no recovery copy beside it and a patch
    // that changes its bytes.
    const Case cases[] = {
        {"writable and changed", "fix.ips", [] {}, true},
        {"read-only", "fix.ips", [this] { chmod(Path("game.j64").c_str(), 0444); }, false},
        {"recovery copy exists", "fix.ips",
         [this] { WriteFile(Path("game.j64.ips-original"), "old"); }, false},
        {"patch changes nothing", "nothing.ips", [] {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores the file, its mode and the missing recovery copy, so one case's setup
        // does not leak into the next.
        WriteFile(Path("game.j64"), ipsfix::CartImage(false));
        chmod(Path("game.j64").c_str(), 0644);
        std::filesystem::remove(Path("game.j64.ips-original"));
        c.arrange();
        app->openIpsPatch(Path(c.patch), Path("game.j64"));
        Settle();
        EXPECT_EQ(app->ipsCanReplace, c.offered);
        EXPECT_EQ(Item("Replace original…") != nullptr, c.offered) << text;
        // Boot stays enabled in every case, whether or not replacement is offered.
        ASSERT_TRUE(Enabled("Boot patched"));
    }
}

TEST_F(IpsWindow, ReplacingAsksFirstAndKeepsARecoveryCopy)
{
    // Mode 0640, to check that the replaced file keeps its permissions.
    chmod(Path("game.j64").c_str(), 0640);
    OpenPatch(Path("game.j64"));
    const std::string recovery = Path("game.j64.ips-original");
    Click("Replace original…");
    EXPECT_TRUE(app->ipsConfirmReplace);
    EXPECT_TRUE(Shows("Replace " + Path("game.j64") + "?")) << text;
    EXPECT_TRUE(Shows("The original bytes will be saved to " + recovery + ".")) << text;
    // While confirming, the normal buttons are replaced by the question.
    EXPECT_EQ(Item("Boot patched"), nullptr);
    Click("Keep original");
    EXPECT_FALSE(app->ipsConfirmReplace);
    EXPECT_NE(Item("Boot patched"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(recovery));

    Click("Replace original…");
    // After confirming, the file holds the patched bytes with mode 0640 and the recovery copy
    // holds the original bytes.
    Click("Confirm replacement");
    std::string image = ipsfix::CartImage(false);
    image[0x1000] = 'Z';
    EXPECT_EQ(ReadFile(Path("game.j64")), image);
    EXPECT_EQ(ipsfix::PermsOf(Path("game.j64")), 0640u);
    EXPECT_EQ(ReadFile(recovery), ipsfix::CartImage(false));
    ASSERT_NE(LastNotice(), nullptr);
    EXPECT_EQ(LastNotice()->text, "Replaced cartridge. Recovery copy: " + recovery);
    EXPECT_EQ(LastNotice()->duration, 8.0);
    EXPECT_EQ(LastNotice()->kind, 1);
    EXPECT_TRUE(app->ipsPatchPath.empty());
    EXPECT_TRUE(app->ipsCartridge.patchedBytes.empty());
    Draw();
    EXPECT_FALSE(Open());

    // A refused replacement keeps the window open with the reason.
    WriteFile(Path("again.j64"), ipsfix::CartImage(false));
    OpenPatch(Path("again.j64"));
    Click("Replace original…");
    // A recovery copy that appears between the offer and the confirmation makes the confirmation
    // refuse. Writability and the recovery copy are checked again at that point.
    WriteFile(Path("again.j64.ips-original"), "appeared meanwhile");
    Click("Confirm replacement");
    EXPECT_EQ(app->ipsStatus, "Replacement requires a writable regular file without an existing recovery copy");
    EXPECT_TRUE(Open());
    EXPECT_NE(Item("Boot patched"), nullptr) << "back in the normal view";
    EXPECT_TRUE(Shows(app->ipsStatus)) << text;
}

TEST_F(IpsWindow, ACopierHeaderIsNamedAndLeftOutOfTheCopy)
{
    WriteFile(Path("headed.j64"), ipsfix::CartImage(true));
    std::filesystem::create_directory(Path("out"));
    OpenPatch(Path("headed.j64"));
    // 1049088 is 1048576 plus the 512-byte header.
    EXPECT_TRUE(Shows("Base: " + Path("headed.j64") + " (1049088 bytes)")) << text;
    EXPECT_TRUE(Shows("IPS offsets start after the 512-byte copier header. The output omits that header.")) << text;
    Click("Save patched copy…");
    Answer(Path("out"));
    Route();
    std::string image = ipsfix::CartImage(false);
    image[0x1000] = 'Z';
    // The copy leaves the header out and matches the headerless patched image, name included.
    EXPECT_EQ(ReadFile(Path("out/IPS-" + PatchedDigest() + ".j64")), image);
}

TEST_F(IpsWindow, ALostDialogAnswerLeavesTheWindowUsable)
{
    OpenPatch(Path("game.j64"));
    Click("Choose base cartridge…");
    ASSERT_TRUE(app->ipsBusy);
    // The filter drops the reply event. The next frame finds the window busy with no answer on its
    // way and reports the answer as lost.
    SDL_SetEventFilter(IpsUiRefuseIpsEvents, nullptr);
    Answer(Path("game.j64"));
    SDL_SetEventFilter(nullptr, nullptr);
    Draw();
    EXPECT_FALSE(app->ipsBusy);
    EXPECT_EQ(app->ipsStatus, "The dialog's answer was lost; try again.");
    Draw();
    EXPECT_TRUE(Shows("The dialog's answer was lost; try again.")) << text;
    EXPECT_TRUE(Enabled("Cancel"));
    EXPECT_TRUE(Enabled("Choose base cartridge…"));

    // A refused "Boot patched" is lost as a press: not busy, still open.
    SDL_SetEventFilter(IpsUiRefuseIpsEvents, nullptr);
    // The boot press's event is dropped too, so the window stays open and does not become busy.
    Click("Boot patched");
    SDL_SetEventFilter(nullptr, nullptr);
    EXPECT_FALSE(app->ipsBusy);
    EXPECT_TRUE(Open());

    // Cancel closes the window and drops its patch and cartridge.
    Click("Cancel");
    EXPECT_FALSE(Open());
    EXPECT_TRUE(app->ipsPatchPath.empty());
    EXPECT_TRUE(app->ipsCartridge.patchedBytes.empty());
}

TEST_F(IpsWindow, StrayDialogEventsChangeNothing)
{
    std::filesystem::create_directory(Path("out"));
    // Without an open patch, every kind is ignored.
    app->ipsDialogResult(2, Path("out"));
    app->ipsDialogResult(1, Path("game.j64"));
    EXPECT_TRUE(app->ipsCartridge.patchedBytes.empty());
    OpenPatch(Path("game.j64"));
    const std::string digest = app->ipsCartridge.patchedSha256;
    struct Case {
        int kind;
        const char *path;  // null: no payload
    };
    // Kinds 1 and 2 with no path or an empty one, and kinds 0, 7 and -1 that name no action, must
    // each only clear busy.
    const Case cases[] = {{1, nullptr}, {2, nullptr}, {1, ""}, {2, ""}, {0, "x"}, {7, "x"}, {-1, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        app->ipsBusy = true;
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_USER;
        event.user.code = (Sint32)cx::kEventIpsAction;
        // The path travels as an SDL-allocated string, the way a dialog reply carries it.
        event.user.data1 = c.path ? SDL_strdup(c.path) : nullptr;
        // The kind is packed into data2 as an integer.
        event.user.data2 = (void *)(intptr_t)c.kind;
        app->handleEvent(event, false);
        EXPECT_FALSE(app->ipsBusy);
        EXPECT_EQ(app->ipsCartridge.patchedSha256, digest);
        EXPECT_TRUE(app->ipsStatus.empty());
    }
    // No copy was written and nothing was booted by any stray event.
    EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
    EXPECT_EQ(scripted::record().loadCalls, 0);
}

class IpsHeadless : public CoreHostTest
{
protected:
    void TearDown() override
    {
        if (app) {
            app->shutdown();
            app.reset();
        }
        CoreHostTest::TearDown();
    }
    // Made by each test once the host is reset.
    void Start()
    {
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
    }
    std::unique_ptr<cx::App> app;
};

TEST_F(IpsHeadless, PatchesOpenOnlyInTheStandaloneWindow)
{
    Start();
    WriteFile(Path("fix.ips"), ipsfix::PatchWriting(0x1000, "Z"));
    testing::internal::CaptureStderr();
    app->openIpsPatch(Path("fix.ips"), Path("game.j64"));
    testing::internal::GetCapturedStderr();
    // Headless, the open is turned into a single notice (kind 3, 5 s), and no patch or open
    // request is kept.
    ASSERT_EQ(app->notices.size(), 1u);
    EXPECT_EQ(app->notices[0].text, "Open IPS patches from the standalone window");
    EXPECT_EQ(app->notices[0].duration, 5.0);
    EXPECT_EQ(app->notices[0].kind, 3);
    EXPECT_TRUE(app->ipsPatchPath.empty());
    EXPECT_FALSE(app->ipsOpenRequest);
}

TEST_F(IpsHeadless, AServerPatchBootsOnlyOnTheBaseTheServerNamed)
{
    Start();
    const std::string base = ipsfix::CartImage(false);
    WriteFile(Path("game.j64"), base);
    WriteFile(Path("fix.ips"), ipsfix::PatchWriting(0x1000, "Z"));
    char crc[16];
    // SDL's CRC32 of the base as eight lowercase hex digits.
    snprintf(crc, sizeof crc, "%08x", (unsigned)SDL_crc32(0, base.data(), base.size()));
    const std::string sha = cx::sha256Hex(base.data(), base.size());
    const char kPatchBase[] = "The downloaded cartridge does not match the expected patch base";

    // The window's own state stays as it is.
    app->ipsPatchPath = "/window/patch.ips";
    app->ipsStatus = "window text";

    struct Case {
        const char *name;
        bool hasSize;
        uint64_t size;
        std::string sha256, crc32;
        const char *error;  // empty: boots
    };
    // A CRC32 mismatch has its own message, while size and SHA-256 mismatches share the patch-base
    // message. Only "all match" boots, so the load count reaches 1 only there.
    const Case cases[] = {
        {"wrong CRC32", false, 0, "", "0badf00d", "The downloaded cartridge does not match the expected base CRC32"},
        {"wrong size", true, base.size() + 1, "", "", kPatchBase},
        {"wrong SHA-256", false, 0, std::string(64, '0'), "", kPatchBase},
        {"all match", true, base.size(), sha, crc, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cx::ContentServerTab::PatchLaunch launch;
        launch.cartridge = Path("game.j64");
        launch.patch = Path("fix.ips");
        launch.addon.hasBaseSize = c.hasSize;
        launch.addon.baseSize = c.size;
        launch.addon.baseSha256 = c.sha256;
        launch.addon.baseCrc32 = c.crc32;
        std::string error;
        testing::internal::CaptureStderr();
        const bool booted = app->bootServerPatch(launch, error);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(booted, !*c.error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(scripted::record().loadCalls, *c.error ? 0 : 1);
    }
    std::string image = base;
    image[0x1000] = 'Z';
    EXPECT_EQ(std::string(scripted::record().lastData.begin(), scripted::record().lastData.end()), image);
    ASSERT_TRUE(app->patchedCart);
    // As with a window boot, the base bytes are released once the game runs.
    EXPECT_TRUE(app->patchedCart->baseBytes.empty());
    EXPECT_EQ(app->ipsPatchPath, "/window/patch.ips");
    EXPECT_EQ(app->ipsStatus, "window text");

    // A download the core refuses.
    scripted::script().acceptContent = false;
    cx::ContentServerTab::PatchLaunch launch;
    launch.cartridge = Path("game.j64");
    launch.patch = Path("fix.ips");
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app->bootServerPatch(launch, error));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "Could not boot the patched cartridge");
}

}  // namespace
