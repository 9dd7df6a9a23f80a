// The achievements menu, the sign-in dialog, the entry point of the
// interface frame, and the pieces the window and the overlays share: the
// picture square and the mode line.
#include "achievements/achievements_ui.h"

#include "achievements/secret_store.h"
#include "desktop/ui.h"
#include "desktop/ui_windows.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <imgui_internal.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>

namespace cx {
namespace achui {

// Shown under the sign-in dialog's text and on the Profile tab whenever tokenSessionHint is true.
const char *const kTokenSessionHint = "Token kept for this session only (no system keyring)";
const char *const kRaWebDomain = "retroachievements.org";

// The checks run in a fixed order. Active hardcore wins even when a reason is set. Next, a wanted
// hardcore with a reason gives a Warning pause line. Hardcore not wanted gives plain Softcore.
// Wanted with no reason but not active means it waits for a game.
ChipLine modeChipText(const Achievements::Snapshot &snapshot, bool hardcoreWanted, const std::string &reason)
{
    if (snapshot.hardcore)
        return {"Hardcore: unlocks count for the hardcore ranking", Tone::Gold};
    if (hardcoreWanted && !reason.empty()) {
        // 200 bytes, so snprintf cuts off a very long reason instead of overflowing.
        char text[200];
        snprintf(text, sizeof text, "Softcore (hardcore is paused: %s)", reason.c_str());
        return {text, Tone::Warning};
    }
    if (!hardcoreWanted)
        return {"Softcore", Tone::Disabled};
    return {"Hardcore turns on when a game is running", Tone::Warning};
}

// A pause reason wins over the active state. signedIn is true during sign-in as well, as
// drawAchievementsMenu passes signedIn() || signingIn. An empty result tells the menu to draw no
// line.
std::string menuHardcoreLine(bool hardcoreWanted, const std::string &reason, bool hardcoreActive, bool signedIn)
{
    if (hardcoreWanted && !reason.empty())
        return "  paused: " + reason;
    if (hardcoreActive)
        return "  active: no save-state loads, cheats, rewind or slow motion";
    if (hardcoreWanted && !signedIn)
        return "  starts with the next game after signing in";
    return "";
}

// Empty unless hardcore is wanted and the settings check failed. A blockedSetting of "Rewind"
// gives "Rewind is not allowed in hardcore mode".
std::string hardcorePauseReason(const Achievements &ach)
{
    if (!ach.hardcoreWanted || ach.settingsOk)
        return "";
    return ach.blockedSetting + " is not allowed in hardcore mode";
}

// Ready maps to 0, but picture() returns after drawing the image before this value is ever used
// for a ready picture.
int picturePlaceholderAlpha(ra::ImageCache::State state)
{
    switch (state) {
    case ra::ImageCache::State::Ready: return 0;
    case ra::ImageCache::State::Pending: return 90;
    default: return 50;
    }
}

bool tokenSessionHint(const Achievements &ach)
{
    // Also true when the active credential store is unavailable, even if the last save did not
    // report session-only.
    return ach.tokenSessionOnly || !secret::active().available();
}

// True only for the requested tab, and only while the request differs from the last applied one.
// With r=2 and p=0, tab 2 is forced this frame. drawList then sets p to 2, so later frames force
// nothing and clicks decide.
bool tabSelectNow(int r, int p, int v)
{
    return r == v && r != p;
}

namespace {

// Disabled text wrapped at wrap pixels from the cursor.
void achDisabledWrapped(const std::string &text, float wrap)
{
    // The wrap position is window-relative, so it is measured from the cursor's current x.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextDisabled("%s", text.c_str());
    ImGui::PopTextWrapPos();
}

}  // namespace

void picture(Achievements &ach, const std::string &url, float size, const std::string &version)
{
    // Taken before Dummy moves the cursor, so this is the square's top-left corner.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Reserves the square first, so the layout is the same whether the picture is ready, pending
    // or missing.
    ImGui::Dummy(ImVec2(size, size));
    // IsItemVisible refers to the Dummy just placed, so clipped squares never touch the cache.
    if (url.empty() || !ImGui::IsItemVisible())
        return;
    const ra::ImageCache::Image image = ach.images.get(url, version);
    const ImVec2 end(at.x + size, at.y + size);
    ImDrawList *list = ImGui::GetWindowDrawList();
    if (image.state == ra::ImageCache::State::Ready) {
        list->AddImage(ImTextureRef((ImTextureID)image.texture), at, end, ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                       IM_COL32_WHITE);
        return;
    }
    // Converts the 0–255 scale to a fraction; Pending's 90 becomes about 0.35 of the placeholder
    // colour's alpha.
    const float scale = (float)picturePlaceholderAlpha(image.state) / 255.0f;
    list->AddRectFilled(at, end, ui::colorWithAlpha(theme::pal().placeholder, scale), 4.0f);
}

void modeChip(Achievements &ach)
{
    const ChipLine line = modeChipText(ach.clientSnapshot(), ach.hardcoreWanted, hardcorePauseReason(ach));
    if (line.tone == Tone::Disabled) {
        ImGui::TextDisabled("%s", line.text.c_str());
        return;
    }
    // Disabled returned above, so only Gold and Warning reach here.
    ui::wrappedIn(line.tone == Tone::Gold ? theme::pal().gold : theme::pal().warning, line.text.c_str());
}

namespace {

// Dear ImGui's own copies of an edited field's text (its edit buffer and
// the text Escape reverts to), when that field is the one being edited.
void wipeEditState(ImGuiID id)
{
    // Dear ImGui keeps a single input-text state, owned by whichever field is being edited; any
    // other id leaves it alone.
    ImGuiInputTextState &state = GImGui->InputTextState;
    if (state.ID != id)
        return;
    // Each of these buffers can hold the typed password; empty ones have no data to wipe.
    for (ImVector<char> *text : {&state.TextA, &state.TextToRevertTo, &state.CallbackTextBackup})
        if (text->Size > 0)
            OPENSSL_cleanse(text->Data, (size_t)text->Size);
    state.TextLen = 0;
}

// The sign-in window. Pressing Sign in, or Enter in the password field, copies the fields, wipes
// every copy Dear ImGui and the field hold, and hands the text to login().
void drawSignIn(Achievements &ach)
{
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    const float fs = ImGui::GetFontSize();
    // Without multi-viewports the dialog lives inside the main viewport.
    const ImVec2 room = viewport->Size;
    // FirstUseEver centres it only the first time, so a window the user moved keeps its place.
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    // At font size 16 the width is 448 pixels; in a 400-pixel-wide viewport it drops to 380.
    const float width = std::min(28.0f * fs, 0.95f * room.x);
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, 0.95f * room.y));
    bool stillOpen = true;
    if (ui::beginWindow(desktopWindowTitle(DesktopWindowId::SignIn), &stillOpen, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextWrapped("Your password is sent once to %s to get a login token. Only the token is saved (in your "
                           "system keychain where there is one); the password is wiped as soon as you press Sign in.",
                           kRaWebDomain);
        if (tokenSessionHint(ach))
            ui::hint("%s", kTokenSessionHint);
        ImGui::Separator();
        if (!AchHttp::available())
            ui::wrappedIn(theme::pal().warning, "This build has no HTTP support.");

        const bool busy = ach.signingIn;
        ImGui::BeginDisabled(busy);
        if (ImGui::IsWindowAppearing())
            ImGui::SetKeyboardFocusHere();
        const float avail = ImGui::GetContentRegionAvail().x;
        // 62 % of the available width, kept within 10 to 24 font sizes, never wider than the space
        // and never below 1. With 500 available at size 16, 0.62 × 500 = 310 falls between 160 and
        // 384, so 310.
        const float field = std::max(1.0f, std::min(avail, std::min(24.0f * fs, std::max(10.0f * fs, 0.62f * avail))));
        ImGui::SetNextItemWidth(field);
        ImGui::InputText("User name", ach.userField, sizeof ach.userField);
        ImGui::SetNextItemWidth(field);
        // Masked input; NoUndoRedo keeps the text out of an undo history, and only Enter in this
        // field submits.
        const bool enter = ImGui::InputText("Password", ach.passwordField, sizeof ach.passwordField,
                                            ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue |
                                                ImGuiInputTextFlags_NoUndoRedo);
        // Read right after the password field, so it names that field for wipeEditState.
        const ImGuiID passwordId = ImGui::GetItemID();
        const bool pressed = ImGui::Button("Sign in");
        // Cancel sits after EndDisabled, so it still works while a sign-in is running.
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button("Cancel"))
            stillOpen = false;

        // Both fields must be non-empty; otherwise the press does nothing and the typed text
        // stays.
        if ((pressed || enter) && ach.userField[0] && ach.passwordField[0]) {
            const std::string user(ach.userField);
            std::string password(ach.passwordField);
            // The edit state and the field are wiped before login. ClearActiveID then ends the
            // edit, so the wiped state is not carried into later frames.
            wipeEditState(passwordId);
            ach.wipePassword();
            ImGui::ClearActiveID();
            ach.login(user, password);
            // login() keeps its own copy, so this local one can be wiped right away.
            OPENSSL_cleanse(password.data(), password.size());
        }
        if (!ach.statusText.empty())
            ImGui::TextWrapped("%s", ach.statusText.c_str());
    }
    // Called whatever beginWindow returned, as Dear ImGui pairs every Begin with End.
    ImGui::End();
    // Whatever closed it, collapsed or not, the password goes with it.
    if (!stillOpen) {
        ach.wipePassword();
        ach.signInWindowOpen = false;
    }
}

}  // namespace
}  // namespace achui

// The client's menu: account line, switches, the three window entries and the status text.
void drawAchievementsMenu(App &app)
{
    Achievements &ach = app.achievements;
    if (!ach.clientExists())
        return;
    if (!ImGui::BeginMenu("Achievements"))
        return;
    const float fs = ImGui::GetFontSize();
    if (ach.signedIn()) {
        std::string version;
        const std::string avatar = ach.avatarUrl(version);
        if (!avatar.empty()) {
            achui::picture(ach, avatar, 1.6f * fs, version);
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
        }
        ImGui::TextDisabled("Signed in as %s", ach.userName().c_str());
        if (ImGui::MenuItem("Sign out"))
            ach.logout();
    } else if (ach.signingIn) {
        ImGui::TextDisabled("Signing in...");
    } else if (ImGui::MenuItem("Sign in...")) {
        ach.signInWindowOpen = true;
    }

    ImGui::Separator();
    bool on = ach.enabled;
    // The switches edit a local copy and change the setting only through the setter when clicked.
    if (ImGui::MenuItem("Enable RetroAchievements", nullptr, &on))
        ach.setEnabled(on);
    on = ach.hardcoreWanted;
    if (ImGui::MenuItem("Hardcore mode", nullptr, &on))
        ach.setHardcoreWanted(on);
    const std::string line =
        achui::menuHardcoreLine(ach.hardcoreWanted, achui::hardcorePauseReason(ach), ach.hardcoreActive(),
                                ach.signedIn() || ach.signingIn);
    if (!line.empty())
        ImGui::TextDisabled("%s", line.c_str());
    on = ach.unofficialWanted;
    if (ImGui::MenuItem("Include unofficial achievements", nullptr, &on))
        ach.setUnofficialWanted(on);
    on = ach.imagesWanted;
    if (ImGui::MenuItem("Download pictures", nullptr, &on))
        ach.setImagesWanted(on);

    ImGui::Separator();
    const bool loaded = hostGameLoaded(app.host);
    const bool signedIn = ach.signedIn();
    // The entries' positions are the window's tab indices, 0 to 2, as drawList numbers them.
    const struct {
        const char *label;
        bool enabled;
    } items[] = {{"Achievement list...", loaded},
                 {"Jaguar games on RetroAchievements...", true},
                 {"Profile...", signedIn}};
    for (int tab = 0; tab < 3; ++tab)
        if (ImGui::MenuItem(items[tab].label, nullptr, false, items[tab].enabled)) {
            // windowTab now differs from appliedTab when another tab was showing, so drawList
            // brings this one to the front on the next frame.
            ui::showWindow(ach.listWindowOpen);
            ach.windowTab = tab;
        }

    if (!ach.statusText.empty()) {
        ImGui::Separator();
        // Text wraps at 60 % of the viewport's width or 24 font sizes, whichever is narrower.
        const float wrap = std::min(0.6f * ImGui::GetMainViewport()->Size.x, 24.0f * fs);
        achui::achDisabledWrapped(ach.statusText, wrap);
    }
    ImGui::EndMenu();
}

// Sign-in dialog, then window, then overlays, so the overlays are submitted last each frame.
void drawAchievementsUi(App &app)
{
    Achievements &ach = app.achievements;
    if (!ach.clientExists())
        return;
    if (ach.signInWindowOpen)
        achui::drawSignIn(ach);
    if (ach.listWindowOpen)
        achui::drawList(app);
    achui::drawOverlays(app);
}

}  // namespace cx
