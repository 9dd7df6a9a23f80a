// The achievements interface: its pure rules (toast fade and boxes, tracker,
// challenge and progress boxes, the mode and hardcore lines, the tab rule)
// as tables, and the menu, the sign-in dialog, the window's tabs and the
// overlays drawn by the whole interface frame in the Dear ImGui harness
// with a client answered by the mock session's fixtures.
#include "achievements/achievements_ui.h"

#include "desktop/ui.h"
#include "tests/frontend/achievements/ach_fixture.h"
#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

using cx::achui::OverlayArea;
using cx::achui::OverlayRect;

// A 960×720 viewport at the origin with no menu bar inside the window, using 19 as the frame
// height and 13 as the font size. The gap G used by the tests below is 0.6 × 13 = 7.8.
const OverlayArea kUiArea = cx::achui::overlayArea(ImVec2(0.0f, 0.0f), ImVec2(960.0f, 720.0f), 19.0f, false, 13.0f);

// Compares each corner within 1e-3 and labels any failure with what.
void ExpectUiRect(const OverlayRect &got, float x0, float y0, float x1, float y1, const char *what)
{
    EXPECT_NEAR(got.min.x, x0, 1e-3) << what;
    EXPECT_NEAR(got.min.y, y0, 1e-3) << what;
    EXPECT_NEAR(got.max.x, x1, 1e-3) << what;
    EXPECT_NEAR(got.max.y, y1, 1e-3) << what;
}

// Alpha rises linearly from 0.2 to 1 over the first 0.12 s. For example, 0.06 s gives 0.2 + 0.5 ×
// 0.8 = 0.6. It falls to 0 over the last 0.5 s: 6.75 of 7 leaves 0.25 s, giving 0.5. A 0.1 s toast
// at 0.05 s gets 0.1 from the fade-out, below the 0.53 the fade-in would give, so the lower of the
// two applies.
TEST(AchUiRules, AToastFadesInAndOut)
{
    const struct {
        double age, duration;
        float alpha;
    } cases[] = {{0.0, 7.0, 0.2f}, {0.06, 7.0, 0.6f}, {0.12, 7.0, 1.0f}, {3.0, 7.0, 1.0f}, {6.5, 7.0, 1.0f},
                 {6.75, 7.0, 0.5f}, {7.0, 7.0, 0.0f}, {8.0, 7.0, 0.0f}, {0.05, 0.1, 0.1f}};
    for (const auto &c : cases)
        EXPECT_NEAR(cx::achui::toastAlpha(c.age, c.duration), c.alpha, 1e-5) << c.age << " of " << c.duration;
    // Checks the fully opaque plateau between the end of the fade-in and the start of the
    // fade-out, in 0.01 s steps.
    for (double t = 0.12; t <= 6.5; t += 0.01)
        EXPECT_FLOAT_EQ(cx::achui::toastAlpha(t, 7.0), 1.0f) << t;
}

TEST(AchUiRules, ToastsStackDownwardFromTheTopRight)
{
    // G = 7.8, width 338, icon 39.
    std::vector<cx::achui::ToastSize> toasts(2);
    toasts[0].titleHeight = 13.0f;
    toasts[1].icon = true;
    toasts[1].titleHeight = 13.0f;
    toasts[1].hasBody = true;
    toasts[1].bodyHeight = 26.0f;
    const std::vector<cx::achui::ToastBox> boxes = cx::achui::toastBoxes(kUiArea, toasts);
    ASSERT_EQ(boxes.size(), 2u);
    // Right edge 960 − 7.8 = 952.2 and left edge 952.2 − 338 = 614.2. The height is two gaps plus
    // the title: 7.8 + 15.6 + 13 = 36.4.
    ExpectUiRect(boxes[0].box, 614.2f, 7.8f, 952.2f, 36.4f, "plain toast");
    EXPECT_NEAR(boxes[0].title.x - boxes[0].box.min.x, 7.8f, 1e-3) << "no icon area: the text starts at G";
    EXPECT_FLOAT_EQ(boxes[0].icon.max.x - boxes[0].icon.min.x, 0.0f);
    // The second starts half a gap lower; its text block is taller than the icon.
    ExpectUiRect(boxes[1].box, 614.2f, 40.3f, 952.2f, 40.3f + 15.6f + 13.0f + 2.34f + 26.0f, "toast with icon");
    // The icon is inset one gap from the box corner (614.2 + 7.8, 40.3 + 7.8) and is 39 square.
    // Its text then starts at 7.8 + 39 + 7.8 = 54.6 from the box edge.
    ExpectUiRect(boxes[1].icon, 622.0f, 48.1f, 661.0f, 87.1f, "icon");
    EXPECT_NEAR(boxes[1].title.x, 614.2f + 54.6f, 1e-3);
    EXPECT_NEAR(boxes[1].body.y, 48.1f + 13.0f + 2.34f, 1e-3);
    // The wrap width is 338 − 2 × 7.8 = 322.4 without an icon. With one, it loses a further 39 +
    // 7.8, giving 275.6.
    EXPECT_NEAR(cx::achui::toastWrapWidth(kUiArea, false), 322.4f, 1e-3);
    EXPECT_NEAR(cx::achui::toastWrapWidth(kUiArea, true), 275.6f, 1e-3);

    // An icon area never makes a toast shorter than the icon.
    std::vector<cx::achui::ToastSize> iconOnly(1);
    iconOnly[0].icon = true;
    iconOnly[0].titleHeight = 13.0f;
    // With an icon and a 13 title, the height comes from the icon: 7.8 + 15.6 + 39.
    EXPECT_NEAR(cx::achui::toastBoxes(kUiArea, iconOnly)[0].box.max.y, 7.8f + 15.6f + 39.0f, 1e-3);

    // The menu bar inside the window moves the first toast down a frame height.
    const OverlayArea withBar =
        cx::achui::overlayArea(ImVec2(0.0f, 0.0f), ImVec2(960.0f, 720.0f), 19.0f, true, 13.0f);
    // 7.8 + 19 = 26.8.
    EXPECT_NEAR(cx::achui::toastBoxes(withBar, toasts)[0].box.min.y, 26.8f, 1e-3);
    // A narrow viewport narrows the toast to the width less two gaps.
    const OverlayArea narrow = cx::achui::overlayArea(ImVec2(10.0f, 0.0f), ImVec2(200.0f, 300.0f), 19.0f, false, 13.0f);
    // 10 + 7.8 = 17.8 on the left and 210 − 7.8 = 202.2 on the right, so the toast is 184.4 wide
    // instead of 338.
    ExpectUiRect(cx::achui::toastBoxes(narrow, toasts)[0].box, 17.8f, 7.8f, 202.2f, 36.4f, "narrow");
}

TEST(AchUiRules, TrackersStackUpwardAndChallengesStopAtSixtyPercent)
{
    const std::vector<OverlayRect> trackers =
        cx::achui::trackerBoxes(kUiArea, {ImVec2(100.0f, 13.0f), ImVec2(50.0f, 13.0f)});
    ASSERT_EQ(trackers.size(), 2u);
    // Each tracker is its text width plus 13 wide and 19.5 high, right-aligned at 954.8. 100 + 13
    // = 113 gives 841.8. The second sits 3.9 above the first (686.2 − 3.9 = 682.3) and is 63 wide.
    ExpectUiRect(trackers[0], 841.8f, 686.2f, 954.8f, 705.7f, "first tracker");
    ExpectUiRect(trackers[1], 891.8f, 662.8f, 954.8f, 682.3f, "second tracker");

    // Five indicators of 60 pixels on a 300-pixel viewport: the third one's
    // successor would start beyond 180.
    const OverlayArea narrow = cx::achui::overlayArea(ImVec2(0.0f, 0.0f), ImVec2(300.0f, 400.0f), 19.0f, false, 13.0f);
    const std::vector<OverlayRect> challenges =
        cx::achui::challengeBoxes(narrow, std::vector<ImVec2>(5, ImVec2(60.0f, 13.0f)));
    ASSERT_EQ(challenges.size(), 3u);
    // Challenges run left to right from x = 13, each 60 + 13 = 73 wide with 5.2 between them: 13,
    // 91.2, 169.4. The next would start at 247.6, past 60% of 300, so only three are laid out. On
    // the 960 viewport all five fit.
    ExpectUiRect(challenges[0], 13.0f, 366.2f, 86.0f, 385.7f, "first challenge");
    EXPECT_NEAR(challenges[1].min.x, 91.2f, 1e-3);
    EXPECT_NEAR(challenges[2].min.x, 169.4f, 1e-3);
    EXPECT_EQ(cx::achui::challengeBoxes(kUiArea, std::vector<ImVec2>(5, ImVec2(60.0f, 13.0f))).size(), 5u);

    // The progress box is centred horizontally on 480 (113 wide) and shares the second tracker's
    // vertical band.
    ExpectUiRect(cx::achui::progressBox(kUiArea, ImVec2(100.0f, 13.0f)), 423.5f, 662.8f, 536.5f, 682.3f, "progress");
}

TEST(AchUiRules, ToastAccentsExpiryAndTheProgressTimeout)
{
    const cx::theme::OverlayColors &overlay = cx::theme::overlay();
    const struct {
        int kind;
        cx::theme::Color colour;
    } accents[] = {{0, overlay.popupGold}, {1, overlay.popupBlue}, {2, overlay.popupRed}, {3, overlay.popupBlue},
                   {-1, overlay.popupBlue}};
    for (const auto &c : accents)
        EXPECT_EQ(cx::achui::toastAccent(overlay, c.kind), c.colour) << c.kind;

    std::vector<cx::AchToast> toasts(4);
    const double starts[] = {0.0, 5.0, 2.0, 9.0};
    for (size_t i = 0; i < toasts.size(); ++i) {
        toasts[i].title = std::to_string(i);
        toasts[i].shownAt = starts[i];
        toasts[i].seconds = 7.0;
    }
    // At 8.5 s only the toast shown at 0 with 7 s is past its end. The rest keep their order,
    // giving "123".
    cx::achui::expireToasts(toasts, 8.5);
    ASSERT_EQ(toasts.size(), 3u);
    EXPECT_EQ(toasts[0].title + toasts[1].title + toasts[2].title, "123");

    std::string text = "3 / 10";
    // Progress set at 10 s is kept at 13.9 and cleared, with false returned, at 14.1. Once
    // cleared, the empty text also returns false.
    EXPECT_TRUE(cx::achui::keepProgress(text, 10.0, 13.9));
    EXPECT_EQ(text, "3 / 10");
    EXPECT_FALSE(cx::achui::keepProgress(text, 10.0, 14.1));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(cx::achui::keepProgress(text, 14.0, 14.1)) << "nothing to show";
}

TEST(AchUiRules, TheModeLineAndTheMenusHardcoreLine)
{
    using cx::achui::Tone;
    cx::Achievements::Snapshot hardcore;
    hardcore.hardcore = true;
    const cx::Achievements::Snapshot softcore;
    const struct {
        const cx::Achievements::Snapshot *snap;
        bool wanted;
        const char *reason;
        const char *text;
        Tone tone;
    } chips[] = {
        {&hardcore, true, "", "Hardcore: unlocks count for the hardcore ranking", Tone::Gold},
        {&softcore, true, "x is not allowed", "Softcore (hardcore is paused: x is not allowed)", Tone::Warning},
        {&softcore, false, "x is not allowed", "Softcore", Tone::Disabled},
        {&softcore, true, "", "Hardcore turns on when a game is running", Tone::Warning},
    };
    for (const auto &c : chips) {
        // The chip reads gold hardcore when the snapshot is hardcore. Otherwise it reads a warning
        // "paused" when hardcore is wanted with a reason, plain disabled "Softcore" when not
        // wanted, and a warning waiting line when wanted with no reason.
        const cx::achui::ChipLine line = cx::achui::modeChipText(*c.snap, c.wanted, c.reason);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.tone, c.tone) << c.text;
    }
    // A reason of any length is cut to the line's buffer, never overrun.
    EXPECT_EQ(cx::achui::modeChipText(softcore, true, std::string(500, 'r')).text.size(), 199u);

    const char *active = "  active: no save-state loads, cheats, rewind or slow motion";
    const char *later = "  starts with the next game after signing in";
    const struct {
        bool wanted;
        const char *reason;
        bool active;
        bool signedIn;
        const char *line;
    } lines[] = {{true, "opt", true, true, "  paused: opt"},
                 {true, "opt", false, true, "  paused: opt"},
                 {true, "opt", false, false, "  paused: opt"},
                 {true, "", true, true, active},
                 {false, "", true, true, active},
                 {false, "opt", false, true, ""},
                 {true, "", false, true, ""},
                 {true, "", false, false, later},
                 {false, "", false, false, ""}};
    // From the table: a reason shows "paused" only when hardcore is wanted, whatever else is true.
    // An active session shows the active line whether or not hardcore is wanted. The "next game"
    // line appears only when wanted, inactive and signed out.
    for (const auto &c : lines)
        EXPECT_EQ(cx::achui::menuHardcoreLine(c.wanted, c.reason, c.active, c.signedIn), c.line)
            << c.wanted << " [" << c.reason << "] " << c.active << " " << c.signedIn;

    // The switch's notice promises no lock while nobody is signed in.
    EXPECT_EQ(cx::hardcoreOnText(true), "State loading and cheats are off. Enabling it restarts the game.");
    EXPECT_EQ(cx::hardcoreOnText(false).find("State loading and cheats are off"), std::string::npos);
    EXPECT_EQ(cx::hardcoreOnText(false).rfind("Hardcore starts with the next game after signing in.", 0), 0u);

    // A default Achievements gives no reason. A reason appears only while hardcore is wanted and
    // settingsOk is false, and it names blockedSetting.
    cx::Achievements ach;
    EXPECT_EQ(cx::achui::hardcorePauseReason(ach), "");
    ach.hardcoreWanted = true;
    ach.settingsOk = false;
    ach.blockedSetting = "corvane_pal";
    EXPECT_EQ(cx::achui::hardcorePauseReason(ach), "corvane_pal is not allowed in hardcore mode");
    ach.hardcoreWanted = false;
    EXPECT_EQ(cx::achui::hardcorePauseReason(ach), "");
}

TEST(AchUiRules, PlaceholdersAndTheTabRule)
{
    using State = cx::ra::ImageCache::State;
    // A pending picture has a stronger placeholder (90) than an empty or failed one (50); a ready
    // picture has none.
    EXPECT_EQ(cx::achui::picturePlaceholderAlpha(State::Pending), 90);
    EXPECT_EQ(cx::achui::picturePlaceholderAlpha(State::Empty), 50);
    EXPECT_EQ(cx::achui::picturePlaceholderAlpha(State::Failed), 50);
    EXPECT_EQ(cx::achui::picturePlaceholderAlpha(State::Ready), 0);

    const struct {
        int requested, applied, tab;
        bool select;
    } cases[] = {{2, 0, 2, true}, {2, 2, 2, false}, {2, -1, 2, true}, {2, 0, 0, false}, {0, -1, 0, true}};
    // A tab is selected programmatically only when it is the requested tab and the request has not
    // been applied yet. -1 counts as not applied.
    for (const auto &c : cases)
        EXPECT_EQ(cx::achui::tabSelectNow(c.requested, c.applied, c.tab), c.select)
            << c.requested << " " << c.applied << " " << c.tab;
}

// The whole interface frame over a headless App whose achievements client
// is answered by the fixtures.
class AchUiFrames : public AchievementsTest
{
protected:
    void SetUp() override
    {
        AchievementsTest::SetUp();
        // The harness is created after the base fixture and destroyed before it, so the App never
        // outlives its ImGui context in either direction.
        ui = std::make_unique<ImGuiHarness>();
    }
    void TearDown() override
    {
        ui.reset();
        AchievementsTest::TearDown();
    }

    // A mock session (signed in as MockUser) started with --show-window.
    // lateSignIn: nobody signs in during the test.
    void InitUiMock(const std::string &showWindow = std::string(), bool lateSignIn = false)
    {
        cx::CliArgs args;
        args.raMock = std::string(testpaths::kCoreTestData) + "/ra-mock";
        args.showWindow = showWindow;
        // A sign-in time this far ahead keeps the mock session from signing in during the test.
        // Otherwise the client is pumped until the mock sign-in finishes and succeeds.
        if (lateSignIn)
            args.raLoginAt = 1000000;
        Init(args);
        if (lateSignIn)
            return;
        ASSERT_TRUE(AchWaitFor([&] {
            ach().pump();
            return !ach().signingIn.load();
        }));
        ASSERT_TRUE(ach().signedIn());
    }
    // A client with nobody signed in.
    void InitUiPlain() { Init(cx::CliArgs{}); }

    void Frame() { drawUiFrame(*ui, *app); }
    std::string FrameText() { return drawUiFrameText(*ui, *app); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Click(const std::string &label) { clickUiItem(*ui, *app, label); }

    void OpenAchievementsMenu()
    {
        // The click and the extra frame come before the menu item is looked up, so the item exists
        // when Click searches for it.
        ui->clickAt(ImVec2(1200.0f, 700.0f), [&] { Frame(); });
        Frame();
        Click("Achievements");
    }

    // A tab reports its label before its rectangle: found by its id.
    void ClickTab(const std::string &label)
    {
        // The label is found first, then the rectangle is looked up by that item's id, because the
        // label entry carries no usable rectangle.
        const ImGuiHarness::Item *item = ui->find(label);
        ASSERT_NE(item, nullptr) << label;
        ImRect rect;
        ASSERT_TRUE(ui->rectOf(item->id, rect)) << label;
        clickUiAt(*ui, *app, rect.GetCenter());
    }

    bool PasswordWiped()
    {
        // Checks every byte of the buffer, not only the first, so a wipe that only terminates the
        // string fails.
        return std::all_of(std::begin(ach().passwordField), std::end(ach().passwordField),
                           [](char c) { return c == 0; });
    }

    // A button of the window's title bar (close or collapse) clicked.
    void ClickTitleButton(const char *window, const char *button)
    {
        ImGuiWindow *w = ImGui::FindWindowByName(window);
        ASSERT_NE(w, nullptr) << window;
        ImRect rect;
        // Title-bar button ids are hashed from the button name with the window's id as the seed.
        ASSERT_TRUE(ui->rectOf(ImHashStr(button, 0, w->ID), rect)) << button;
        clickUiAt(*ui, *app, rect.GetCenter());
    }

    // Vertices of exactly this colour in the last frame's draw data.
    static int ColourVertices(ImU32 colour, ImRect *bounds = nullptr)
    {
        int n = 0;
        ImRect box(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        const ImDrawData *data = ImGui::GetDrawData();
        for (int i = 0; data && i < data->CmdListsCount; ++i) {
            const ImDrawList &list = *data->CmdLists[i];
            n += ImGuiHarness::vertexCount(list, 0, colour);
            const ImRect part = ImGuiHarness::vertexBounds(list, 0, colour);
            if (part.Min.x < part.Max.x) {
                box.Add(part.Min);
                box.Add(part.Max);
            }
        }
        if (bounds)
            *bounds = box;
        return n;
    }

    static bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

    std::unique_ptr<ImGuiHarness> ui;
};

// With nobody signed in, only the list and profile entries are disabled. "Download pictures"
// defaults to checked. The Jaguar games entry opens the window on tab 1, and "Sign in..." opens
// the dialog, which is shown on the next frame.
TEST_F(AchUiFrames, TheMenuWithoutASignedInUser)
{
    InitUiPlain();
    OpenAchievementsMenu();
    const struct {
        const char *label;
        bool disabled;
    } expected[] = {{"Sign in...", false},
                    {"Enable RetroAchievements", false},
                    {"Hardcore mode", false},
                    {"Include unofficial achievements", false},
                    {"Download pictures", false},
                    {"Achievement list...", true},
                    {"Jaguar games on RetroAchievements...", false},
                    {"Profile...", true}};
    for (const auto &e : expected) {
        const ImGuiHarness::Item *item = ui->find(e.label);
        ASSERT_NE(item, nullptr) << e.label;
        EXPECT_EQ(item->disabled(), e.disabled) << e.label;
    }
    EXPECT_EQ(ui->find("Sign out"), nullptr);
    EXPECT_TRUE(ui->find("Download pictures")->checked());

    Click("Jaguar games on RetroAchievements...");
    EXPECT_TRUE(ach().listWindowOpen);
    EXPECT_EQ(ach().windowTab, 1);
    OpenAchievementsMenu();
    Click("Sign in...");
    EXPECT_TRUE(ach().signInWindowOpen);
    Frame();
    EXPECT_TRUE(ImGuiHarness::windowShown("Sign in to RetroAchievements"));
}

// hardcoreWanted with a blocked setting shows the paused line instead of the active one. Profile
// opens tab 2, where the mock profile's 1200 hardcore points appear.
TEST_F(AchUiFrames, TheMenuOfASignedInUserWithHardcorePaused)
{
    InitUiMock();
    ach().hardcoreWanted = true;
    ach().settingsOk = false;
    ach().blockedSetting = "corvane_pal";
    OpenAchievementsMenu();
    const std::string text = FrameText();
    EXPECT_TRUE(Contains(text, "Signed in as MockUser")) << text;
    EXPECT_TRUE(Contains(text, "  paused: corvane_pal is not allowed in hardcore mode")) << text;
    EXPECT_FALSE(Contains(text, "active:")) << text;
    ASSERT_NE(ui->find("Sign out"), nullptr);
    EXPECT_EQ(ui->find("Sign in..."), nullptr);
    EXPECT_TRUE(ui->find("Hardcore mode")->checked());
    EXPECT_FALSE(ui->find("Profile...")->disabled());

    Click("Profile...");
    EXPECT_TRUE(ach().listWindowOpen);
    EXPECT_EQ(ach().windowTab, 2);
    EXPECT_TRUE(Contains(FrameText(), "Hardcore points: 1200"));
}

TEST_F(AchUiFrames, SigningInFromTheDialogWipesThePasswordAndClosesIt)
{
    InitUiMock();
    ach().logout();
    ach().signInWindowOpen = true;
    Frames(2);
    ASSERT_TRUE(ImGuiHarness::windowShown("Sign in to RetroAchievements"));
    snprintf(ach().passwordField, sizeof ach().passwordField, "%s", "hunter2");
    ASSERT_STREQ(ach().userField, "");
    Click("Sign in");
    // An empty user name stops the sign-in before anything is sent, and the typed password
    // survives.
    EXPECT_FALSE(ach().signingIn) << "no sign-in without a user name";
    EXPECT_STREQ(ach().passwordField, "hunter2");

    snprintf(ach().userField, sizeof ach().userField, "%s", "MockUser");
    Frame();
    Click("Sign in");
    // The password is wiped as soon as the request goes out, before any reply, while the user name
    // is kept.
    EXPECT_TRUE(PasswordWiped());
    EXPECT_STREQ(ach().userField, "MockUser");
    // The reply waits for the pump: the fields are disabled meanwhile.
    ASSERT_TRUE(ach().signingIn);
    Frame();
    for (const char *field : {"User name", "Password", "Sign in"}) {
        ASSERT_NE(ui->find(field), nullptr) << field;
        EXPECT_TRUE(ui->find(field)->disabled()) << field;
    }
    // Cancel stays usable during a pending sign-in while the inputs and the button are disabled.
    EXPECT_FALSE(ui->find("Cancel")->disabled());
    ASSERT_TRUE(AchWaitFor([&] {
        ach().pump();
        return !ach().signingIn.load();
    }));
    EXPECT_TRUE(ach().signedIn());
    EXPECT_FALSE(ach().signInWindowOpen) << "a successful sign-in hides the dialog";
    Frames(2);
    EXPECT_FALSE(ImGuiHarness::windowShown("Sign in to RetroAchievements"));
}

TEST_F(AchUiFrames, EnterInThePasswordFieldSignsInOnlyWithBothFieldsFilled)
{
    InitUiMock();
    ach().logout();
    ach().signInWindowOpen = true;
    snprintf(ach().userField, sizeof ach().userField, "%s", "MockUser");
    Frames(2);
    Click("Password");
    // Enter is held for one frame and released on the next, so the key press is seen on a frame
    // with the password field focused.
    auto pressEnter = [&] {
        ui->key(ImGuiKey_Enter, true);
        Frame();
        ui->key(ImGuiKey_Enter, false);
        Frame();
    };
    pressEnter();
    EXPECT_FALSE(ach().signingIn);
    // Enter with an empty password sends nothing, and the status stays at its signed-out text.
    EXPECT_EQ(ach().statusText, "Signed out.");

    Click("Password");
    ImGui::GetIO().AddInputCharactersUTF8("pw1");
    Frame();
    ASSERT_STREQ(ach().passwordField, "pw1");
    pressEnter();
    EXPECT_TRUE(PasswordWiped());
    ASSERT_TRUE(AchWaitFor([&] {
        ach().pump();
        return !ach().signingIn.load();
    }));
    EXPECT_TRUE(ach().signedIn());
    Frames(2);
    // Two more frames check that the input widget's own copy did not write the typed text back
    // into the wiped buffer.
    EXPECT_TRUE(PasswordWiped()) << "the field did not get its text back";
}

TEST_F(AchUiFrames, EveryWayOfClosingTheDialogWipesThePassword)
{
    InitUiPlain();
    const char *const kDialog = "Sign in to RetroAchievements";
    const char *ways[] = {"Cancel", "close button", "collapsed, then the close button", "shutdown"};
    // Each way starts from a freshly shown dialog with a password typed. Collapsing alone must
    // leave the dialog open; only the close button that follows closes it.
    for (const char *way : ways) {
        ach().signInWindowOpen = true;
        Frames(2);
        ASSERT_TRUE(ImGuiHarness::windowShown(kDialog)) << way;
        snprintf(ach().passwordField, sizeof ach().passwordField, "%s", "hunter2");
        const std::string name = way;
        if (name == "Cancel") {
            Click("Cancel");
        } else if (name == "close button") {
            ClickTitleButton(kDialog, "#CLOSE");
        } else if (name == "shutdown") {
            ach().shutdown();
        } else {
            ClickTitleButton(kDialog, "#COLLAPSE");
            Frame();
            ASSERT_TRUE(ImGui::FindWindowByName(kDialog)->Collapsed);
            ASSERT_TRUE(ach().signInWindowOpen);
            ClickTitleButton(kDialog, "#CLOSE");
        }
        EXPECT_TRUE(PasswordWiped()) << way;
        EXPECT_FALSE(ach().signInWindowOpen) << way;
        // The collapsed state belongs to the ImGui window and outlives the close, so it is reset
        // before the next round reopens the dialog.
        if (ImGuiWindow *w = ImGui::FindWindowByName(kDialog))
            w->Collapsed = false;
    }
}

TEST_F(AchUiFrames, ATabChosenElsewhereComesToTheFrontOnceThenClicksWin)
{
    InitUiMock();
    ach().listWindowOpen = true;
    ach().windowTab = 0;
    Frames(2);
    EXPECT_TRUE(Contains(FrameText(), "The Jaguar games tab lists every game")) << "This game";
    // A tab set from outside the window comes to the front on the next frame and stays there. A
    // click on another tab then replaces it and is not undone by later frames.
    ach().windowTab = 2;  // as the menu's "Profile..." does
    Frame();
    std::string text = FrameText();
    EXPECT_TRUE(Contains(text, "Hardcore points: 1200")) << text;
    EXPECT_TRUE(Contains(text, "Softcore points: 35")) << text;
    EXPECT_TRUE(Contains(text, "2 unread messages on retroachievements.org")) << text;
    EXPECT_TRUE(Contains(text, "Unlocked this session")) << text;
    EXPECT_EQ(ach().windowTab, 2);
    ClickTab("This game");
    Frame();
    EXPECT_EQ(ach().windowTab, 0) << "the user's click changes the tab";
    EXPECT_TRUE(Contains(FrameText(), "The Jaguar games tab lists every game"));
    Frames(2);
    EXPECT_EQ(ach().windowTab, 0);
}

// The fields are the --show-window value, whether the list window and the sign-in dialog open, the
// expected tab and game filter, and a line the frame must show.
struct AchUiShowCase {
    const char *window;
    bool list;
    int tab;
    int filter;
    bool dialog;
    const char *text;  // a line the frame shows
};

class AchUiShowWindow : public AchUiFrames, public testing::WithParamInterface<AchUiShowCase>
{
};

TEST_P(AchUiShowWindow, OpensTheWindowInItsState)
{
    const AchUiShowCase &c = GetParam();
    // The dialog stays open while nobody has signed in.
    InitUiMock(c.window, c.dialog);
    EXPECT_EQ(ach().listWindowOpen, c.list);
    EXPECT_EQ(ach().signInWindowOpen, c.dialog);
    Frames(2);
    const std::string text = FrameText();
    EXPECT_EQ(ImGuiHarness::windowShown("Achievements"), c.list);
    EXPECT_EQ(ImGuiHarness::windowShown("Sign in to RetroAchievements"), c.dialog);
    EXPECT_EQ(ach().windowTab, c.tab) << "the tab stays as chosen";
    EXPECT_EQ(ach().gameFilter, c.filter);
    EXPECT_TRUE(Contains(text, c.text)) << text;
}

// "ra-games-owned" is the only case with filter 1, and "ra-login" the only one that opens the
// dialog without the window.
INSTANTIATE_TEST_SUITE_P(
    Windows, AchUiShowWindow,
    testing::Values(AchUiShowCase{"ra-list", true, 0, 0, false, "The Jaguar games tab lists every game"},
                    AchUiShowCase{"ra-games", true, 1, 0, false, "Loading the list of Atari Jaguar"},
                    AchUiShowCase{"ra-games-owned", true, 1, 1, false, "{ In my library }"},
                    AchUiShowCase{"ra-profile", true, 2, 0, false, "Hardcore points: 1200"},
                    AchUiShowCase{"ra-login", false, 0, 0, true, "Your password is sent once to"}));

TEST_F(AchUiFrames, TheApplicationsOwnStartNamesOpenTheDialogAndTheWindow)
{
    // No Init here: the start names only set the window flags, which need no client.
    app->openStartWindow("login");
    EXPECT_TRUE(ach().signInWindowOpen);
    EXPECT_FALSE(ach().listWindowOpen);
    app->openStartWindow("achievements");
    EXPECT_TRUE(ach().listWindowOpen);
}

TEST_F(AchUiFrames, ThisGameListsTheAchievementsThroughTheFilter)
{
    InitUiPlain();
    ach().listWindowOpen = true;
    Frames(2);
    std::string text = FrameText();
    // Without a signed-in user and game, "This game" shows the empty-state text and offers "Sign
    // in...".
    EXPECT_TRUE(Contains(text, "No tracked game is loaded.")) << text;
    EXPECT_TRUE(Contains(text, "Sign in to track achievements while you play.")) << text;
    ASSERT_NE(ui->find("Sign in..."), nullptr);

    SignInInline();
    LoadGameInline();
    Frames(2);
    text = FrameText();
    EXPECT_TRUE(Contains(text, "Mock Game")) << text;
    EXPECT_TRUE(Contains(text, "0 of 1 achievements   0 of 5 points")) << text;
    EXPECT_TRUE(Contains(text, "Ball Byte  (5)")) << text;
    EXPECT_TRUE(Contains(text, "The watched RAM byte reads 0xAB")) << text;
    EXPECT_TRUE(Contains(text, "Softcore")) << text;
    // The one fixture achievement is locked, so the Unlocked filter leaves nothing to list.
    ach().achFilter = (int)cx::ra::AchFilter::Unlocked;
    Frame();
    text = FrameText();
    EXPECT_TRUE(Contains(text, "Nothing matches the filter.")) << text;
    EXPECT_FALSE(Contains(text, "Ball Byte")) << text;
}

TEST_F(AchUiFrames, TheGamesTableShowsProgressPlayAndPlaying)
{
    InitUiPlain();
    SignInInline();
    LoadGameInline();
    // Every entry is a Jaguar game (console 17) whose hardcore unlock count equals its total
    // unlock count.
    auto game = [](uint32_t id, const char *title, uint32_t count, bool known, uint32_t unlocked) {
        cx::ra::GameEntry g;
        g.id = id;
        g.consoleId = 17;
        g.title = title;
        g.numAchievements = count;
        g.progressKnown = known;
        g.unlocked = unlocked;
        g.unlockedHardcore = unlocked;
        return g;
    };
    ach().games = {game(4000, "Mock Game", 1, true, 0), game(4001, "Complete Game", 4, true, 4),
                   game(4002, "Unknown Game", 8, false, 0)};
    // Only "Complete Game" is matched to a library file. The first entry is shown as "Playing", so
    // the matched game is the only one with a Play button.
    ach().games[1].libraryIndex = 0;
    ach().games[1].hashMatch = true;
    // A list time is set so that the "List updated" line is drawn.
    ach().gamesTime = 1700000000;
    ach().progressApplied = true;
    ach().listWindowOpen = true;
    ach().windowTab = 1;
    Frames(2);
    const std::string text = FrameText();
    EXPECT_TRUE(Contains(text, "3 games have achievements on RetroAchievements; 1 are in your library.")) << text;
    EXPECT_TRUE(Contains(text, "List updated ")) << text;
    EXPECT_TRUE(Contains(text, "Playing")) << text;
    EXPECT_TRUE(Contains(text, "4 / 4")) << text;
    EXPECT_TRUE(Contains(text, "Jaguar games")) << text;
    EXPECT_EQ(ui->count("Play"), 1) << "only the matched game that is not running";
    ASSERT_NE(ui->find("Refresh"), nullptr);
    const cx::theme::Palette &pal = cx::theme::pal();
    // The completed game's 4 / 4 bar is drawn in the hardcore bar colour.
    EXPECT_GT(ColourVertices((ImU32)pal.hardcoreBar), 0) << "the complete game's bar is filled in gold";
    // The list clipper measures its rows in the first frames.
    Frames(2);
    const std::string rows = FrameText();
    // A game whose progress is not known shows "-" in the progress column instead of a number.
    EXPECT_TRUE(Contains(rows, "Unknown Game\nCartridge\n| 8 | 0 | - |")) << "no known progress: \"-\"\n" << rows;
}

TEST_F(AchUiFrames, OverlaysDrawOverTheGameAndExpire)
{
    InitUiPlain();
    const double now = app->now();
    cx::AchToast unlocked;
    // The title holds printf directives; the frame has to draw it as plain text.
    unlocked.title = "Achievement unlocked: Ball Byte %s %n";
    unlocked.text = "5 points";
    unlocked.shownAt = now - 1.0;
    unlocked.seconds = 7.0;
    unlocked.kind = 0;
    cx::AchToast old = unlocked;
    // 9 s old with a 7 s lifetime, so the first frame removes it and no red vertices are drawn.
    old.shownAt = now - 9.0;
    old.kind = 2;
    ach().toasts = {old, unlocked};
    ach().trackers = {{2, "00:12.3"}};
    ach().challenges = {{101, "Ball Byte"}};
    ach().progressText = "3 / 10";
    ach().progressTime = now - 10.0;
    Frame();
    ASSERT_EQ(ach().toasts.size(), 1u) << "the expired toast is gone";
    EXPECT_EQ(ach().progressText, "") << "a progress indicator older than 4 s is cleared";
    const cx::theme::OverlayColors &overlay = cx::theme::overlay();
    ImRect gold;
    EXPECT_GT(ColourVertices(cx::ui::colorWithAlpha(overlay.popupGold, 1.0f), &gold), 0);
    const float fs = ImGui::GetFontSize();
    const float top = app->inWindowMenuBar() ? ImGui::GetFrameHeight() : 0.0f;
    // The harness display is 1280 wide, so the gold toast sits one gap (0.6 × font size) in from
    // the top-right corner, below the menu bar when it is drawn inside the window.
    EXPECT_NEAR(gold.Max.x, 1280.0f - 0.6f * fs, 2.0f) << "top right";
    EXPECT_NEAR(gold.Min.y, top + 0.6f * fs, 2.0f);
    EXPECT_EQ(ColourVertices(cx::ui::colorWithAlpha(overlay.popupRed, 1.0f)), 0);
    EXPECT_GT(ColourVertices((ImU32)overlay.indicatorBg), 0);
    EXPECT_GT(ColourVertices((ImU32)overlay.alertBg), 0);
    EXPECT_EQ(ColourVertices((ImU32)overlay.bannerBg), 0);

    // Fresh progress is kept and drawn on the banner background, unlike the 10 s old text cleared
    // above.
    ach().progressText = "4 / 10";
    ach().progressTime = app->now();
    Frame();
    EXPECT_GT(ColourVertices((ImU32)overlay.bannerBg), 0);
    EXPECT_EQ(ach().progressText, "4 / 10");
}

// No Init, so there is no client. Open flags and a queued toast still draw no window, no toast and
// no Achievements menu.
TEST_F(AchUiFrames, WithoutAClientNothingIsDrawn)
{
    ach().listWindowOpen = true;
    ach().signInWindowOpen = true;
    cx::AchToast toast;
    toast.title = "t";
    toast.shownAt = app->now();
    toast.seconds = 7.0;
    ach().toasts = {toast};
    Frames(2);
    EXPECT_FALSE(ImGuiHarness::windowShown("Achievements"));
    EXPECT_FALSE(ImGuiHarness::windowShown("Sign in to RetroAchievements"));
    EXPECT_EQ(ColourVertices(cx::ui::colorWithAlpha(cx::theme::overlay().popupGold, 1.0f)), 0);
    EXPECT_EQ(ui->find("Achievements"), nullptr) << "no menu either";
}

}  // namespace
