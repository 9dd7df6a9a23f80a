// The "Server library" window: one tab per content server (token, library,
// system and search, the game list with box art and paging, progress, the
// add-ons) and the "Add server" form. It holds no state of its own; every
// action is a browser or tab operation.
#include "content_server/server_library_ui.h"

#include "desktop/ui.h"
#include "desktop/ui_hooks.h"
#include "desktop/ui_windows.h"
#include "shell/app.h"

#include <imgui.h>

#include <algorithm>

namespace cx {

// Draws the server library window with Dear ImGui on each frame and passes every button press to
// ContentServerBrowser or ContentServerTab, which own all state and run the jobs.
// drawContentServers is the per-frame entry point. It first lets serviceContentServers pump every
// tab and act on finished jobs. Then, when the window is shown, it draws one tab item per server
// plus the Add server form. Forgetting or adding a server is applied only after the tab bar ends,
// so browser.tabs never changes while it is iterated.
const char kPlainHttpTokenWarning[] = "This server uses http://, so the token travels unencrypted on the network.";

namespace {

// Width of a text field: the smaller of the available width and `most` font
// sizes, but at least `least` font sizes or 0.7 of the width; 1 pixel at
// the least.
float fieldWidth(float leastEm, float mostEm)
{
    // Example: with a 16-pixel font and 600 pixels free, fieldWidth(14, 42) is min(600, 672,
    // max(224, 420)) = 420. With 200 pixels free it is min(200, 672, 224) = 200.
    const float f = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    return std::max(1.0f, std::min({avail, mostEm * f, std::max(leastEm * f, 0.7f * avail)}));
}

// Puts the next button on the line of the previous item when it fits there.
void sameLineIfFits(const char *label)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    const float previousRight = ImGui::GetItemRectMax().x;
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    // Passing true hides any ## suffix from the measured width; the frame padding on both sides is
    // added to match the button's real width.
    const float width = ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * style.FramePadding.x;
    if (right >= previousRight + style.ItemSpacing.x + width)
        ImGui::SameLine();
}

// Any kind not listed falls back to the generic label.
const char *addonKindLabel(const std::string &kind)
{
    if (kind == "patch")
        return "Patch";
    if (kind == "mod")
        return "Mod";
    if (kind == "texture_pack")
        return "Texture pack";
    return "Add-on";
}

void drawTokenBlock(ContentServerBrowser &browser, ContentServerTab &tab)
{
    // The whole block is disabled while a job runs, so neither the token nor the connection can
    // change mid-job.
    ImGui::BeginDisabled(tab.busy);
    ImGui::SetNextItemWidth(fieldWidth(14.0f, 42.0f));
    ImGui::InputText("Access token", tab.token, sizeof tab.token, ImGuiInputTextFlags_Password);
    // The warning is recomputed every frame from the text being typed, so it appears or disappears
    // at once.
    if (tks::tokenOverPlainHttp(tab.origin, fieldText(tab.token)))
        ImGui::TextWrapped("%s", kPlainHttpTokenWarning);
    ImGui::Checkbox("Remember token in credential store", &tab.rememberToken);
    if (!tab.tokenStatus.empty())
        ImGui::TextWrapped("%s", tab.tokenStatus.c_str());
    if (tab.protocol == tks::Protocol::Romm)
        ui::hint("Use a RomM client API token with platforms.read and roms.read.");
    else
        ui::hint("Use a Tovik Server device or guest token. Admitted LAN clients can leave it empty.");
    if (ImGui::Button("Connect / refresh server")) {
        // The token is saved first, then connect starts a new job.
        browser.saveToken(tab);
        tab.connect();
    }
    ImGui::EndDisabled();
}

void drawChoices(ContentServerBrowser &browser, ContentServerTab &tab)
{
    // Disabled while busy and until a connection has produced libraries.
    ImGui::BeginDisabled(tab.busy || tab.libraries.empty());
    if (tab.protocol == tks::Protocol::TovikServer) {
        // libraryIndex may be -1 or past the end after a refresh; the preview then asks for a
        // choice.
        const bool known = tab.libraryIndex >= 0 && (size_t)tab.libraryIndex < tab.libraries.size();
        const char *preview = known ? tab.libraries[(size_t)tab.libraryIndex].second.c_str() : "Choose a library";
        if (ImGui::BeginCombo("Library", preview)) {
            // The choice is recorded in the loop and applied once after EndCombo, so browse never
            // runs while the list is being drawn.
            int chosen = -1;
            for (size_t i = 0; i < tab.libraries.size(); i++) {
                ImGui::PushID((int)i);
                if (ImGui::Selectable(tab.libraries[i].second.c_str(), (int)i == tab.libraryIndex))
                    chosen = (int)i;
                ImGui::PopID();
            }
            ImGui::EndCombo();
            if (chosen >= 0) {
                tab.browse(chosen, false);
                browser.save();
            }
        }
    }
    static const char *const systems[] = {"Jaguar cartridges", "Jaguar CD"};
    // Changing the system browses the current library again with false, unlike Load more, which
    // passes true.
    if (ImGui::Combo("System", &tab.system, systems, 2)) {
        tab.browse(tab.libraryIndex, false);
        browser.save();
    }
    ImGui::SetNextItemWidth(fieldWidth(12.0f, 40.0f));
    const bool entered =
        ImGui::InputText("Search games", tab.searchText, sizeof tab.searchText, ImGuiInputTextFlags_EnterReturnsTrue);
    // The button is called first so it is drawn even on a frame where Enter was pressed; with the
    // operands swapped, short-circuiting would skip drawing it.
    if (ImGui::Button("Search / refresh") || entered) {
        tab.browse(tab.libraryIndex, false);
        browser.save();
    }
    ImGui::EndDisabled();
}

void drawProgress(ContentServerTab &tab)
{
    if (!tab.busy)
        return;
    if (tab.downloading) {
        // Both counters are atomics a worker updates; a total of 0 gives an empty bar instead of a
        // division by zero. 1048576 bytes make one MiB.
        const uint64_t done = tab.progressDone.load(), total = tab.progressTotal.load();
        const double fraction = total ? (double)done / (double)total : 0.0;
        ImGui::ProgressBar((float)fraction, ImVec2(ImGui::GetContentRegionAvail().x - 1.0f, 0.0f));
        ImGui::Text("Downloading %.1f / %.1f MiB", (double)done / 1048576.0, (double)total / 1048576.0);
    } else {
        ImGui::TextUnformatted("Loading server library...");
    }
    // Only stores the flag; nothing here waits for the job to end.
    if (ImGui::Button("Cancel"))
        tab.cancel.store(true);
}

void drawGameList(ContentServerTab &tab, const LibraryService &library)
{
    const float f = ImGui::GetFontSize();
    const float rowHeight = 3.0f * f;
    const ImGuiStyle &style = ImGui::GetStyle();
    // The buttons below, and with a game selected its add-ons, get their
    // room, but never at the cost of the list itself: it keeps at least
    // three rows (the window scrolls instead).
    const float reserve = (tab.gameIndex < 0 ? 3.0f : 12.0f) * f;
    // Example: with a 16-pixel font, 4-pixel item spacing and 8-pixel window padding, three rows
    // need 3 × 52 + 16 = 172 pixels. An empty list still keeps room for one row.
    const int minRows = std::max(1, std::min((int)tab.games.size(), 3));
    const float minHeight = minRows * (rowHeight + style.ItemSpacing.y) + 2.0f * style.WindowPadding.y;
    const float height = std::max(ImGui::GetContentRegionAvail().y - reserve, minHeight);
    // EndChild is required even when BeginChild returns false.
    if (!ImGui::BeginChild("##server-games", ImVec2(0.0f, height), ImGuiChildFlags_Borders)) {
        ImGui::EndChild();
        return;
    }
    ImDrawList *draw = ImGui::GetWindowDrawList();
    ImGuiListClipper clipper;
    // The clipper draws only the visible rows; the given item height matches each Selectable plus
    // spacing, so the scroll position lines up.
    clipper.Begin((int)tab.games.size(), rowHeight + style.ItemSpacing.y);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; i++) {
            const tks::Game &game = tab.games[(size_t)i];
            ImGui::PushID(i);
            const ImVec2 top = ImGui::GetCursorScreenPos();
            // Clicking the row that is already selected, or clicking while busy, does nothing; a
            // new selection loads its add-ons at once.
            if (ImGui::Selectable("##game", i == tab.gameIndex, 0, ImVec2(0.0f, rowHeight)) &&
                i != tab.gameIndex && !tab.busy) {
                tab.selectGame(i);
                tab.loadAddons();
            }
            const LibraryService::Art art = tab.cover(game, library);
            if (art.state == 2 && art.texture && art.width > 0 && art.height > 0) {
                // The cover fits in a rowHeight square. Example: 200×100 art in a 48-pixel row
                // scales by 0.24 to 48×24 and is centred with a 12-pixel top offset.
                const float scale = rowHeight / (float)std::max(art.width, art.height);
                const float w = art.width * scale, h = art.height * scale;
                const ImVec2 at(top.x + (rowHeight - w) * 0.5f, top.y + (rowHeight - h) * 0.5f);
                draw->AddImage(ImTextureRef((ImTextureID)art.texture), at, ImVec2(at.x + w, at.y + h));
            }
            // The name is drawn after the square cover slot, centred vertically, and on the draw
            // list, so the Selectable's hit area still covers it.
            draw->AddText(ImVec2(top.x + rowHeight + style.ItemSpacing.x,
                                 top.y + (rowHeight - ImGui::GetTextLineHeight()) * 0.5f),
                          ImGui::GetColorU32(ImGuiCol_Text), game.name.c_str());
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
}

// Returns true when a launch started (the window closes).
bool drawGameButtons(ContentServerTab &tab, bool anyDownloading, App &app)
{
    const bool selected = tab.gameIndex >= 0 && (size_t)tab.gameIndex < tab.games.size();
    bool launched = false;
    // Disabled without a valid selection or while any tab downloads, so only one download runs
    // across all servers.
    ImGui::BeginDisabled(!selected || anyDownloading);
    if (ImGui::Button("Download and play"))
        tab.download(tab.gameIndex);
    ImGui::EndDisabled();
    // Shown only while the server has given a cursor for a further page; true appends to the list.
    if (!tab.nextCursor.empty()) {
        sameLineIfFits("Load more");
        if (ImGui::Button("Load more"))
            tab.browse(tab.libraryIndex, true);
    }
    if (!tab.downloadedPath.empty()) {
        sameLineIfFits("Play downloaded game");
        ImGui::BeginDisabled(anyDownloading);
        // The result is returned so that drawServerTab can close the window when the launch
        // started.
        if (ImGui::Button("Play downloaded game"))
            launched = app.openContent(tab.downloadedPath);
        ImGui::EndDisabled();
    }
    return launched;
}

void drawAddons(ContentServerTab &tab, bool anyDownloading)
{
    if (tab.gameIndex < 0 || (size_t)tab.gameIndex >= tab.games.size())
        return;
    const tks::Game &game = tab.games[(size_t)tab.gameIndex];
    ImGui::Separator();
    ImGui::TextUnformatted("Add-ons");
    // The manual button appears only before the add-ons are loaded and while no job runs.
    if (!tab.addonsLoaded && !tab.busy) {
        ImGui::SameLine();
        if (ImGui::Button("Load add-ons"))
            tab.loadAddons();
    }
    if (tab.addonsLoaded && tab.addons.empty())
        ImGui::TextUnformatted("No add-ons available.");
    if (tab.addons.empty())
        return;
    if (ImGui::BeginChild("##server-addons", ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders)) {
        // A button may start a job that changes the list: act after the loop.
        const tks::Addon *asked = nullptr;
        bool boot = false;
        for (const tks::Addon &addon : tab.addons) {
            ImGui::PushID(addon.id.c_str());
            const char *kind = addonKindLabel(addon.kind);
            const bool canBoot = addon.canBoot(game);
            ImGui::TextWrapped("%s \xc2\xb7 %s \xc2\xb7 %llu bytes%s", addon.filename.c_str(), kind,
                               (unsigned long long)addon.size, canBoot ? "" : " \xc2\xb7 Download only");
            if (ImGui::IsItemHovered()) {
                // Shows the SHA-256 when there is one, otherwise the SHA-1.
                if (!addon.sha256.empty())
                    ImGui::SetTooltip("SHA-256: %s", addon.sha256.c_str());
                else if (!addon.sha1.empty())
                    ImGui::SetTooltip("RomM SHA-1: %s", addon.sha1.c_str());
            }
            ImGui::BeginDisabled(tab.busy || anyDownloading);
            if (ImGui::Button("Download"))
                asked = &addon, boot = false;
            if (canBoot) {
                ImGui::SameLine();
                if (ImGui::Button("Download and boot patched"))
                    asked = &addon, boot = true;
            }
            ImGui::EndDisabled();
            ImGui::PopID();
        }
        if (asked) {
            // A copy is taken because downloadAddon may change tab.addons and leave asked pointing
            // into a list that no longer holds it.
            const tks::Addon chosen = *asked;
            tab.downloadAddon(chosen, boot);
        }
    }
    // Called whatever BeginChild returned, as ImGui requires.
    ImGui::EndChild();
}

// One server's tab; true when its "Forget server" was pressed.
bool drawServerTab(ContentServerBrowser &browser, ContentServerTab &tab, bool anyDownloading, App &app)
{
    // A tab connects by itself the first time it is drawn; connectTried keeps this to once.
    if (!tab.connectTried)
        tab.connect();
    ImGui::BeginDisabled(tab.busy);
    const bool forget = ImGui::Button("Forget server");
    ImGui::EndDisabled();
    // Returns before drawing anything else; the caller forgets the server only after the tab bar
    // has ended.
    if (forget)
        return true;
    ImGui::TextUnformatted(tab.origin.c_str());
    drawTokenBlock(browser, tab);
    ImGui::Separator();
    drawChoices(browser, tab);
    if (!tab.status.empty())
        ImGui::TextWrapped("%s", tab.status.c_str());
    else if (!tab.games.empty())
        // A job (the add-ons of a selected game) clears the status: the
        // size of the list stays in view all the same.
        ImGui::TextUnformatted(gameCountText(tab.games.size()).c_str());
    drawProgress(tab);
    // Everything from the game list down to the add-ons is disabled while a job runs.
    ImGui::BeginDisabled(tab.busy);
    drawGameList(tab, app.library);
    // A launch that started closes the window.
    if (drawGameButtons(tab, anyDownloading, app))
        browser.showServerLibrary = false;
    drawAddons(tab, anyDownloading);
    ImGui::EndDisabled();
    return false;
}

// The "Add server" form; true when its button was pressed.
bool drawAddForm(ContentServerBrowser &browser)
{
    // The selected index, 0 or 1, is stored in browser.formType.
    static const char *const types[] = {"Tovik Server", "RomM"};
    ImGui::Combo("Server type", &browser.formType, types, 2);
    ImGui::InputText("Name", browser.formName, sizeof browser.formName);
    ImGui::InputText("Server address", browser.formAddress, sizeof browser.formAddress);
    if (!browser.formMessage.empty())
        ImGui::TextWrapped("%s", browser.formMessage.c_str());
    return ImGui::Button("Add server");
}

}  // namespace

// Each '#' is replaced so that a name cannot add its own ## or ### ID marker. The ### suffix makes
// the ImGui ID depend only on credentialKey, so a renamed tab keeps its identity. Example: Home #2
// is shown as "Home  2".
std::string serverTabLabel(const ContentServerTab &tab)
{
    std::string label = tab.name;
    std::replace(label.begin(), label.end(), '#', ' ');
    return label + "###" + tab.credentialKey();
}

// Runs on every frame, even while the window is hidden, so finished jobs are still handled.
// pendingPatch is cleared whether or not the boot succeeded, and a failure's error becomes the
// tab's status.
void serviceContentServers(ContentServerBrowser &browser, const ServerLaunchers &launchers)
{
    for (std::unique_ptr<ContentServerTab> &tab : browser.tabs) {
        tab->pump();
        if (tab->pendingPatch) {
            std::string error;
            if (launchers.bootPatch(*tab->pendingPatch, error))
                browser.showServerLibrary = false;
            else
                tab->status = error;
            tab->pendingPatch.reset();
        }
        if (tab->launchRequested) {
            // Cleared before opening, so one request opens its content once even if opening fails.
            tab->launchRequested = false;
            if (launchers.openContent(tab->downloadedPath))
                browser.showServerLibrary = false;
        }
    }
}

void drawContentServers(App &app)
{
    ContentServerBrowser &browser = app.servers;
    // Servicing comes before the visibility check, so background jobs keep being pumped while the
    // window is closed.
    serviceContentServers(
        browser, {[&app](const ContentServerTab::PatchLaunch &launch,
                         std::string &error) { return app.bootServerPatch(launch, error); },
                  [&app](const std::string &path) { return app.openContent(path); }});
    if (!browser.showServerLibrary)
        return;
    ui::nextWindow(68.0f, 38.0f, 26.0f, 20.0f, ui::WinFit::Fit);
    // ImGui::End is still required when the window is collapsed or hidden.
    if (!ui::beginWindow(desktopWindowTitle(DesktopWindowId::ServerLibrary), &browser.showServerLibrary, 0)) {
        ImGui::End();
        return;
    }
    // When the tab bar fails, only the window is ended; EndTabBar must not be called.
    if (!ImGui::BeginTabBar("##server-tabs",
                            ImGuiTabBarFlags_AutoSelectNewTabs | ImGuiTabBarFlags_FittingPolicyScroll)) {
        ImGui::End();
        return;
    }
    // Read once per frame, so every tab sees the same answer.
    const bool anyDownloading = browser.anyDownloading();
    int forgetIndex = -1;
    for (size_t i = 0; i < browser.tabs.size(); i++) {
        ContentServerTab &tab = *browser.tabs[i];
        if (!ImGui::BeginTabItem(serverTabLabel(tab).c_str()))
            continue;
        if (drawServerTab(browser, tab, anyDownloading, app))
            forgetIndex = (int)i;
        ImGui::EndTabItem();
    }
    bool addPressed = false;
    if (ImGui::BeginTabItem("Add server")) {
        addPressed = drawAddForm(browser);
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
    ImGui::End();
    // Applied after ImGui::End, once no tab of the vector is in use.
    if (forgetIndex >= 0)
        browser.forget((uint64_t)forgetIndex);
    if (addPressed)
        browser.add();
}

}  // namespace cx
