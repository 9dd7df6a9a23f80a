// The desktop interface frame: everything drawn in a UI frame around and
// over the game picture, in a fixed order, from the application's state.
#include "cheats/cheats_ui.h"
#include "debug/debug_ui.h"
#include "desktop/desktop.h"
#include "desktop/theme.h"
#include "desktop/theme_ui.h"
#include "desktop/ui.h"
#include "achievements/achievements_ui.h"
#include "desktop/ui_hooks.h"
#include "netplay/netplay_window.h"
#include "desktop/ui_menu_bar.h"
#include "desktop/ui_settings.h"
#include "desktop/ui_windows.h"
#include "input/cheatsheet_ui.h"
#include "input/remap_ui.h"
#include "library/library_ui.h"
#include "shell/app.h"
#include "shell/host_reads.h"
#include "video/shaders_ui.h"

#include <imgui.h>

#include <SDL3/SDL_version.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace cx {

namespace {

// The popup's id and its title at once: the same string opens it, tests whether it is open and
// begins the modal, so all three uses must stay the same text.
constexpr const char *kResumePopup = "Resume where you left off?";

// The work area below the menu bar.
struct FrameArea {
    // Screen coordinates of the area's top-left corner, then its size; y and h already leave out
    // the menu bar's height when the bar shows.
    float x, y, w, h;
};

// Chooses one backdrop in this order: a loaded game's picture, TV mode's base layer, the library
// home screen, or the two centred lines of the empty window. A loaded game whose texture is still
// 0 wide draws nothing at all this frame.
void frameDrawPicture(App &app, bool loaded, bool tvBase, const FrameArea &area)
{
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    if (loaded) {
        if (app.video.texWidth == 0)
            return;
        // The host's aspect is the default; while the emulation thread runs, the aspect stored
        // with the frame now on screen takes precedence when it is above 0, so a value of 0 or
        // less keeps the host's.
        float aspect = hostAspect(app.host);
        if (app.emu.active()) {
            // The aspect recorded with the frame on screen.
            const float shown = app.frames.shown(app.frameEpoch.load()).aspect;
            if (shown > 0.0f)
                aspect = shown;
        }
        PresentOptions options;
        options.integer = app.settings.videoInteger;
        options.linear = app.settings.videoLinear;
        options.aspect = app.settings.videoAspect;
        options.stretch = app.settings.videoStretch;
        // The returned rectangle is in screen coordinates; subtracting the viewport's position
        // makes it relative to the main viewport, e.g. a picture drawn at (160, 80) in a viewport
        // at (100, 50) is stored as (60, 30).
        PresentRect drawn = app.video.draw(list, ImVec2(area.x, area.y), ImVec2(area.w, area.h), aspect, options,
                                           ImGui::GetIO().DisplayFramebufferScale.x);
        drawn.x -= viewport->Pos.x;
        drawn.y -= viewport->Pos.y;
        app.pictureRect = drawn;
        // The light gun and the mouse's click-to-capture aim at this.
        app.input.pictureRect = PicRect{drawn.x, drawn.y, drawn.w, drawn.h};
        return;
    }
    if (tvBase) {
        // TV mode's base layer covers the whole viewport, not only the area below the menu bar.
        app.tvShell->draw(tv::Layer::Base, viewport->Pos, viewport->Size);
        return;
    }
    if (app.settings.homeLibrary) {
        drawLibraryHome(app, area.x, area.y, area.w, area.h);
        return;
    }
    const float fs = ImGui::GetFontSize();
    // The hint wraps 4 font sizes narrower than the area but never below 10 font sizes: with fs
    // 16, an area 600 wide wraps at 536, while one 100 wide still wraps at 160.
    const float wrap = std::max(area.w - 4.0f * fs, 10.0f * fs);
    const float cx = area.x + area.w * 0.5f;
    const float cy = area.y + area.h * 0.5f;
    const theme::Palette &palette = theme::pal();
    const ImVec2 title = ImGui::CalcTextSize(ui::kEmptyTitle);
    // The title's top sits 1.5 lines above the centre, so its bottom is half a line above it; the
    // hint starts 0.2 of its own height below the centre, leaving a gap between the two.
    list->AddText(ImVec2(cx - title.x * 0.5f, cy - 1.5f * title.y), ui::colorWithAlpha(palette.text, 1.0f),
                  ui::kEmptyTitle);
    const ImVec2 line = ImGui::CalcTextSize(ui::kEmptyHint, nullptr, false, wrap);
    list->AddText(ImGui::GetFont(), fs, ImVec2(cx - line.x * 0.5f, cy + 0.2f * line.y),
                  ui::colorWithAlpha(palette.muted, 1.0f), ui::kEmptyHint, nullptr, wrap);
}

// The readout sits 8 px right of and 6 px below the area's corner, on a rounded box 4 px wider on
// each side and 2 px taller above and below. It uses the background draw list, so every window
// covers it.
void frameDrawFps(App &app, const FrameArea &area)
{
    const std::string text = ui::fpsText(app.fps, app.fastForward);
    const ImVec2 pos(area.x + 8.0f, area.y + 6.0f);
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    const theme::OverlayColors &overlay = theme::overlay();
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    list->AddRectFilled(ImVec2(pos.x - 4.0f, pos.y - 2.0f), ImVec2(pos.x + size.x + 4.0f, pos.y + size.y + 2.0f),
                        ui::colorWithAlpha(overlay.fpsBg, 1.0f), 3.0f);
    list->AddText(pos, ui::colorWithAlpha(overlay.fpsText, 1.0f), text.c_str());
}

// One cell of the save-state grid. The group makes the whole cell one item, so the caller's
// SameLine places cells side by side. PushID(slot) keeps the ten cells' Save and Load buttons
// distinct, although their labels are identical.
void frameDrawSlot(App &app, int slot, float pictureWidth)
{
    // 4:3 picture: a width of 160 gives a height of 120.
    const ImVec2 picture(pictureWidth, 0.75f * pictureWidth);
    const theme::Palette &palette = theme::pal();
    ImGui::BeginGroup();
    ImGui::PushID(slot);
    const bool exists = app.slotExists(slot);
    // A thumbnail is only asked for when the slot exists; a missing thumbnail, or one whose
    // texture is 0, falls back to an outlined box with a centred word.
    const SlotThumb *thumb = exists ? app.slotThumb(slot) : nullptr;
    if (thumb && thumb->texture != 0) {
        ImGui::Image((ImTextureID)(intptr_t)thumb->texture, picture, ImVec2(0, 0), ImVec2(1, 1));
    } else {
        // Dummy reserves the picture's space in the layout, so the label follows below it; the
        // outline and the word are then drawn at the corner taken before it.
        const ImVec2 corner = ImGui::GetCursorScreenPos();
        ImGui::Dummy(picture);
        ImDrawList *list = ImGui::GetWindowDrawList();
        list->AddRect(corner, ImVec2(corner.x + picture.x, corner.y + picture.y),
                      ui::colorWithAlpha(palette.border, 1.0f), 0.0f, 0, 1.0f);
        const char *text = exists ? "no preview" : "empty";
        const ImVec2 size = ImGui::CalcTextSize(text);
        list->AddText(ImVec2(corner.x + (picture.x - size.x) * 0.5f, corner.y + (picture.y - size.y) * 0.5f),
                      ui::colorWithAlpha(palette.muted, 1.0f), text);
    }
    ImGui::TextUnformatted(ui::slotLabel(slot, app.currentSlot).c_str());
    if (!exists) {
        // A blank disabled line keeps an empty cell's buttons at the same height as those of a
        // cell that shows its time.
        ImGui::TextDisabled(" ");
    } else {
        const std::string time = ui::stateTimeText(app.slotTime(slot));
        if (!time.empty())
            ImGui::TextDisabled("%s", time.c_str());
    }
    if (ImGui::SmallButton("Save")) {
        // The current slot changes before saving, so the slot label's "  <" marker moves to this
        // cell.
        app.currentSlot = slot;
        app.saveState(slot, false, EmuThread::GiveUp());
    }
    ImGui::SameLine();
    // Load is greyed out for a slot with no state; EndDisabled below must pair with this call.
    ImGui::BeginDisabled(!exists);
    if (ImGui::SmallButton("Load")) {
        app.currentSlot = slot;
        app.loadState(slot);
    }
    ImGui::EndDisabled();
    ImGui::PopID();
    ImGui::EndGroup();
}

// ImGui::End runs whatever beginWindow returns, because the caller always ends the window.
void frameDrawStates(App &app, bool loaded)
{
    ui::nextWindow(44, 30, 22, 14, ui::WinFit::Fit);
    if (ui::beginWindow(desktopWindowTitle(DesktopWindowId::States), &app.statesWindowOpen, 0)) {
        if (!loaded) {
            ImGui::TextDisabled("Load a game to use save states.");
        } else {
            ImGui::TextWrapped("%s", hostContentStem(app.host).c_str());
            const ImGuiStyle &style = ImGui::GetStyle();
            const float fs = ImGui::GetFontSize();
            const float sp = style.ItemSpacing.x;
            // The width keeps room for a vertical scrollbar, so the columns still fit when one
            // appears.
            const float aw = ImGui::GetContentRegionAvail().x - style.ScrollbarSize;
            const int n = ui::slotColumns(aw, sp, fs);
            // Each cell gets an equal share of the width left after n - 1 gaps: aw 700, sp 8 and n
            // 4 give (700 - 24) / 4 = 169.
            const float cw = (aw - (float)(n - 1) * sp) / (float)n;
            const float pw = ui::slotPictureWidth(cw, fs);
            // Ten slots, 0 to 9. A new row starts at each multiple of n: with n 4 the rows hold
            // 0-3, 4-7 and 8-9.
            for (int i = 0; i < 10; ++i) {
                if (i % n != 0)
                    ImGui::SameLine();
                frameDrawSlot(app, i, pw);
            }
        }
    }
    ImGui::End();
}

// The size limit starts as the main viewport's work size. With multiple viewports it grows on each
// axis to the work size of the first monitor that contains the viewport's centre; a monitor with a
// zero work size changes nothing.
void frameDrawAbout(App &app)
{
    const ImGuiViewport *main = ImGui::GetMainViewport();
    ImVec2 limit = main->WorkSize;
#if CX_IMGUI_DOCKING
    if (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_ViewportsEnable) {
        const ImVec2 centre = main->GetCenter();
        for (const ImGuiPlatformMonitor &m : ImGui::GetPlatformIO().Monitors) {
            if (centre.x < m.MainPos.x || centre.y < m.MainPos.y || centre.x >= m.MainPos.x + m.MainSize.x ||
                centre.y >= m.MainPos.y + m.MainSize.y)
                continue;
            if (m.WorkSize.x > 0 && m.WorkSize.y > 0)
                limit = ImVec2(std::max(limit.x, m.WorkSize.x), std::max(limit.y, m.WorkSize.y));
            break;
        }
    }
#endif
    const float fs = ImGui::GetFontSize();
    // 95% of the limit, capped at 30 font sizes. The minimum and maximum widths are equal, so the
    // width is fixed, while auto-resize picks a height between 0 and 95% of the limit.
    const float width = std::min(0.95f * limit.x, 30.0f * fs);
    // Centred only the first time; after that the window keeps where the user put it.
    ImGui::SetNextWindowPos(main->GetWorkCenter(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, 0.95f * limit.y));
    if (ui::beginWindow(desktopWindowTitle(DesktopWindowId::About), &app.aboutOpen,
                        ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Corvane %s (%s build)", "3.13.1", "release");
        ImGui::Separator();
        const retro_system_info &info = app.host.systemInfo;
        ImGui::TextUnformatted(ui::aboutCoreLine(info.library_name, info.library_version).c_str());
        ImGui::TextUnformatted(ui::aboutSdlLine(SDL_GetVersion()).c_str());
        ImGui::Text("Dear ImGui: %s", ImGui::GetVersion());
        ImGui::Separator();
        if (ImGui::BeginTable("##keys", 2, ImGuiTableFlags_SizingFixedFit)) {
            // The key column fits its longest key up to 0.4 of the box; a
            // longer one wraps rather than run into the action.
            float keys = 0.0f;
            for (const ui::AboutKey &row : ui::kAboutKeys)
                keys = std::max(keys, ImGui::CalcTextSize(row.key).x);
            ImGui::TableSetupColumn("##k", ImGuiTableColumnFlags_WidthFixed,
                                    std::min(keys, 0.4f * ImGui::GetContentRegionAvail().x));
            ImGui::TableSetupColumn("##a", ImGuiTableColumnFlags_WidthStretch);
            // The F1 row's text depends on full screen, the auto-hide setting and the native menu;
            // every row whose action is null shows it.
            const char *f1 = ui::aboutF1Action(app.fullscreen, app.settings.fullscreenAutohideMenu,
                                               platform::nativeMenuActive());
            for (const ui::AboutKey &row : ui::kAboutKeys) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextWrapped("%s", row.key);
                ImGui::TableNextColumn();
                ImGui::TextWrapped("%s", row.action ? row.action : f1);
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
}

// Runs every frame while resumePrompt.open is set. The static checkbox value is cleared each time
// the popup is opened again, so a tick from an earlier prompt does not carry over.
void frameDrawResumePrompt(App &app)
{
    static bool always = false;
    if (!ImGui::IsPopupOpen(kResumePopup)) {
        always = false;
        ImGui::OpenPopup(kResumePopup);
    }
    // Centred on the frame the popup appears, not on every frame.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // When the modal is not shown, nothing more is drawn and EndPopup must not be called.
    if (!ImGui::BeginPopupModal(kResumePopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const std::string time = ui::stateTimeText(app.resumePrompt.time);
    ImGui::Text("Resume %s from %s?", app.resumePrompt.name.c_str(), time.c_str());
    if (app.resumePrompt.recordUnreadable) {
        ImGui::TextDisabled("Its record cannot be read: it may be another game's of this name.");
    } else if (app.resumePrompt.unrecorded) {
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
        ImGui::TextDisabled("Its game was not recorded (it was saved before states kept a record, or by a game that "
                            "could not be told apart): it may be another game's of the same name.");
        ImGui::PopTextWrapPos();
    }
    ImGui::Checkbox("Always resume without asking", &always);
    if (ImGui::Button("Resume")) {
        // Resume passes the checkbox; Start fresh always passes false, so the tick is ignored when
        // starting fresh.
        app.answerResume(true, always);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Start fresh")) {
        app.answerResume(false, false);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Expired notices are erased before drawing. The last notice in the list is drawn lowest, and each
// earlier one stacks above it. The foreground draw list puts notices over every window.
void frameDrawNotices(App &app, const FrameArea &area)
{
    const double now = app.now();
    ui::expireNotices(app.notices, now);
    if (app.notices.empty())
        return;
    const float fs = ImGui::GetFontSize();
    const float pad = 0.4f * fs;
    const float wrap = ui::noticeWrapWidth(area.w, fs);
    const theme::OverlayColors &overlay = theme::overlay();
    ImDrawList *list = ImGui::GetForegroundDrawList();
    float bottom = area.y + area.h - 0.8f * fs;
    for (auto it = app.notices.rbegin(); it != app.notices.rend(); ++it) {
        const ImVec2 size = ImGui::CalcTextSize(it->text.c_str(), nullptr, false, wrap);
        // Each box is its wrapped text plus pad on every side, 0.6 font sizes in from the area's
        // left edge. With fs 16, pad is 6.4, so a text 32 high gives a box 44.8 high, and the next
        // box's bottom is 3.2 above this box's top.
        const ImVec2 corner(area.x + 0.6f * fs, bottom - (2.0f * pad + size.y));
        const ImVec2 far(corner.x + size.x + 2.0f * pad, corner.y + size.y + 2.0f * pad);
        // One alpha fades both the box and its text.
        const float a = ui::noticeAlpha(now - it->created, it->duration);
        list->AddRectFilled(corner, far, ui::colorWithAlpha(overlay.noticeBg, a), 4.0f);
        list->AddText(ImGui::GetFont(), fs, ImVec2(corner.x + pad, corner.y + pad),
                      ui::colorWithAlpha(ui::noticeTextColor(overlay, it->kind), a), it->text.c_str(), nullptr,
                      wrap);
        bottom = corner.y - pad * 0.5f;
    }
}

using Counts = DesktopWindow::Counts;

using W = DesktopWindowId;

// Per window: its id, title, show name, open-flag accessor, draw function, count rule and optional
// extras. Settings has its show-suffix helpers. A null draw function means the window is drawn
// elsewhere in the frame. The entries must follow the order of DesktopWindowId, and the
// static_asserts below enforce this.
constexpr DesktopWindow kDesktopWindows[] = {
    {W::Settings, "Settings", "settings", [](App &a) -> bool & { return a.settingsWindowOpen; }, drawSettings,
     Counts::Always, false, openSettingsAt, settingsShowSuffixes},
    {W::States, "Save states", "states", [](App &a) -> bool & { return a.statesWindowOpen; },
     [](App &a) { frameDrawStates(a, hostGameLoaded(a.host)); }, Counts::Always},
    {W::Cheats, "Cheats", "cheats", [](App &a) -> bool & { return a.cheatsOpen; }, drawCheats, Counts::Always},
    {W::Netplay, "Netplay", "netplay", [](App &a) -> bool & { return a.netplayOpen; }, drawNetplay, Counts::Always},
    {W::About, "About Corvane", "about", [](App &a) -> bool & { return a.aboutOpen; }, frameDrawAbout,
     Counts::Always},
    // Its first drawn frame sets up the editor's working copy.
    {W::ThemeEditor, "Theme editor", "theme-editor", [](App &a) -> bool & { return a.showThemeEditor; },
     drawThemeEditor, Counts::Always},
    // Drawn by their subsystems' steps further down the frame.
    {W::Library, "Game library", "library", [](App &a) -> bool & { return a.library.visible; }, nullptr,
     Counts::NotForPad, true},
    {W::ServerLibrary, "Server library", "server-library",
     [](App &a) -> bool & { return a.servers.showServerLibrary; }, nullptr, Counts::Always, true},
    {W::Keypad, "Jaguar keypad", "keypad", [](App &a) -> bool & { return a.input.keypadOverlay.open; }, nullptr,
     Counts::Always},
    {W::SignIn, "Sign in to RetroAchievements", "login",
     [](App &a) -> bool & { return a.achievements.signInWindowOpen; }, nullptr, Counts::Never},
    {W::Achievements, "Achievements", "achievements", [](App &a) -> bool & { return a.achievements.listWindowOpen; },
     nullptr, Counts::Never},
    {W::ControlsOverlay, "##controls_overlay", "controls", [](App &a) -> bool & { return a.input.overlayState.shown; },
     nullptr, Counts::Never},
};

// Each window stands at its id's place, so its title is found by its id.
constexpr bool frameWindowsInIdOrder()
{
    // Evaluated at compile time by the static_assert below.
    for (size_t i = 0; i < std::size(kDesktopWindows); ++i)
        if (kDesktopWindows[i].id != DesktopWindowId(i))
            return false;
    return true;
}
static_assert(frameWindowsInIdOrder(), "kDesktopWindows lists the windows in the order of DesktopWindowId");
// With the order check above, this requires one entry for each id from 0 up to ControlsOverlay,
// the last id.
static_assert(std::size(kDesktopWindows) == size_t(W::ControlsOverlay) + 1, "every DesktopWindowId is listed");

// rfind starting at 0 can only match at the start, so this is true exactly when text begins with
// prefix: "settings" and "settingsX" both match "settings".
bool frameShowPrefix(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

// The static table itself, with its length passed back through count.
const DesktopWindow *desktopWindows(size_t &count)
{
    count = std::size(kDesktopWindows);
    return kDesktopWindows;
}

// Indexes the table directly by id, which the order check above makes correct for every listed id.
const char *desktopWindowTitle(DesktopWindowId id)
{
    return kDesktopWindows[size_t(id)].name;
}

// Always windows always count; NotForPad windows count only when countPadDriven is set; Never
// windows never count. Returns at the first open window that counts.
bool anyDesktopWindowOpen(const App &app, bool countPadDriven)
{
    // The flags are only read here; the accessors serve the frame too.
    App &flags = const_cast<App &>(app);
    for (const DesktopWindow &w : kDesktopWindows)
        if ((w.counts == Counts::Always || (countPadDriven && w.counts == Counts::NotForPad)) && w.flag(flags))
            return true;
    return false;
}

// A window that has openAt matches any show text starting with its show name; every other window
// needs an exact match. The first match in table order wins; no match gives null.
const DesktopWindow *desktopWindowNamed(const std::string &show)
{
    for (const DesktopWindow &w : kDesktopWindows)
        if (w.openAt ? frameShowPrefix(show, w.show) : show == w.show)
            return &w;
    return nullptr;
}

// Sets the open flag, then passes an openAt window the rest of the text after its name. The min
// keeps substr in range, so show "settings" passes an empty string.
void showDesktopWindow(App &app, const DesktopWindow &window, const std::string &show)
{
    window.flag(app) = true;
    if (window.openAt)
        window.openAt(app, show.substr(std::min(show.size(), strlen(window.show))));
}

// The show names joined by "|", each followed by its suffix text when it has one, e.g.
// "settings…|states|cheats|…".
std::string desktopWindowsHelp()
{
    std::string text;
    for (const DesktopWindow &w : kDesktopWindows) {
        if (!text.empty())
            text += "|";
        text += w.show;
        if (w.showSuffixes)
            text += w.showSuffixes();
    }
    return text;
}

// Later steps draw over earlier ones. The menu bar is decided before the work area is measured,
// because the area starts below it. The keyboard-capture flag is read only after everything has
// been submitted.
void drawUi(App &app, bool &wantKeyboard)
{
    // Kept across frames: whether the pointer was in the top strip or a popup was open last frame.
    static bool menuHot = false;
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    const bool loaded = hostGameLoaded(app.host);

    // 1. Backdrop.
    ImGui::GetBackgroundDrawList()->AddRectFilled(
        viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y),
        loaded ? 0xFF000000u : ui::colorWithAlpha(theme::pal().background, 1.0f));

    // 2. The top strip: once the bar shows it stays while the pointer is on it.
    const float dy = ImGui::GetIO().MousePos.y - viewport->Pos.y;
    // With a frame height of 22, the strip grows from 4 px to 26 px once the bar shows, so moving
    // the pointer onto the bar does not hide it. Any open popup, such as an open menu, also keeps
    // the bar hot.
    const float strip = menuHot ? ImGui::GetFrameHeight() + 4.0f : 4.0f;
    menuHot = (dy >= 0.0f && dy < strip) || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);

    // 3. The menu bar and the work area below it.
    ui::applyAutoHide(app.fullscreen && app.settings.fullscreenAutohideMenu,
                      {app.menuPinned, app.autoHideActive, app.pinBeforeAutoHide, app.pinnedByKey});
    // Read before the menu-bar rule, which takes it as an input.
    const bool tvBase = app.tvShell->baseActive();
    app.menuBarDrawn = ui::menuBarShown(platform::nativeMenuActive(), app.fullscreen, app.autoHideActive,
                                        app.settings.menubarInWindow, app.pinnedByKey, menuHot, app.menuPinned,
                                        tvBase);
    // 0 when no bar is drawn, so the work area then covers the whole viewport.
    float mh = 0.0f;
    if (app.menuBarDrawn) {
        drawMenuBar(app);
        mh = ImGui::GetFrameHeight();
    }
    const FrameArea area{viewport->Pos.x, viewport->Pos.y + mh, viewport->Size.x, viewport->Size.y - mh};

    // 4 to 7. The picture or what stands in for it, and what goes over it.
    frameDrawPicture(app, loaded, tvBase, area);
    shaderFrameHook(app);
    if (app.settings.showFps)
        frameDrawFps(app, area);
    drawNeuroMarker(app, ImGui::GetBackgroundDrawList(), area.x, area.y, area.w);

    // 8 to 15. The application's windows and prompts.
    size_t windows = 0;
    const DesktopWindow *window = desktopWindows(windows);
    // Drawn in table order; windows with a null draw function are skipped here.
    for (size_t i = 0; i < windows; i++)
        if (window[i].draw && window[i].flag(app))
            window[i].draw(app);
    themeFrameHook(app);
    app.drawIpsPatch();
    if (app.resumePrompt.open)
        frameDrawResumePrompt(app);

    // 16 to 19. The other subsystems' windows, TV mode's menu layer, the
    // notices and the debugger's halt bar.
    drawLibrary(app);
    drawContentServers(app);
    drawKeypadOverlay(app);
    drawControlsOverlay(app, ImVec2(area.x, area.y), ImVec2(area.w, area.h));
    drawAchievementsUi(app);
    drawDebugWindows(app);
    // TV mode's menu layer comes after every window and before the notices and the halt bar.
    app.tvShell->draw(tv::Layer::Menu, viewport->Pos, viewport->Size);
    frameDrawNotices(app, area);
    drawDebugOverlay(app, area.x, area.y);

    wantKeyboard = ImGui::GetIO().WantCaptureKeyboard;
}

}  // namespace cx
