// The "Apply IPS patch" window: it names a patch, prepares it against a base
// cartridge, shows both digests against the ones the user expects, and then
// boots the patched image, saves it as a new file or replaces the base in
// place. Its file and folder dialogs answer through a "CXQI" event, so the
// work always happens on the UI thread. Also the patched boot of a cartridge
// and patch that a content server delivered.
#include "shell/app.h"

#include "cheats/ips.h"
#include "host/paths.h"
#include "shell/dialog_result.h"
#include "shell/events.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_stdinc.h>
#include <imgui.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace cx {

namespace {

const char kIpsPopup[] = "Apply IPS patch";
const int kIpsChooseBase = 1;
const int kIpsSaveCopy = 2;
const int kIpsBoot = 3;
const SDL_DialogFileFilter kIpsBaseFilter[1] = {{"Jaguar cartridges", "j64;jag;rom;bin"}};

// Set by a dialog callback whose event could not be queued: nothing else
// would ever clear the window's busy state.
std::atomic<bool> g_ipsResultLost{false};

// Queues the window's event; path (SDL_strdup'ed or null) belongs to the
// event once this returns true.
bool pushIpsEvent(int kind, char *path)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.code = (Sint32)kEventIpsAction;
    event.user.data1 = path;
    event.user.data2 = (void *)(intptr_t)kind;
    return SDL_PushEvent(&event);
}

void *ipsKind(int kind)
{
    return (void *)(intptr_t)kind;
}

}  // namespace

void SDLCALL App::ipsPicked(void *userdata, const char *const *files, int)
{
    // A dialog that could not be shown also answers, so the window is never
    // left waiting; its reason becomes a notice.
    const std::string file = dialogChoice(files);
    char *copy = file.empty() ? nullptr : SDL_strdup(file.c_str());
    if ((!file.empty() && !copy) || !pushIpsEvent((int)(intptr_t)userdata, copy)) {
        SDL_free(copy);
        g_ipsResultLost = true;
    }
}

void App::openIpsPatch(const std::string &patchPath, const std::string &basePath)
{
    if (!window || !imguiUp) {
        toast("Open IPS patches from the standalone window", 5.0, 3);
        return;
    }
    if (ipsBusy)
        return;
    ipsPatchPath = absolutePath(patchPath);
    ipsCartridge = ips::Cartridge();
    ipsStatus.clear();
    ipsExpectedBase[0] = '\0';
    ipsExpectedPatched[0] = '\0';
    ipsConfirmReplace = false;
    ipsCanReplace = false;
    ipsOpenRequest = true;

    std::string base = basePath;
    if (base.empty() && deskPad.active) {
        const std::string focused = deskPad.nav.focusedKey();
        if (ips::cartridgePath(focused))
            base = focused;
    }
    if (base.empty() && hostGameLoaded(host) && ips::cartridgePath(host.loadedPath()))
        base = host.loadedPath();
    if (!base.empty())
        prepareIpsBase(base);
}

void App::prepareIpsBase(const std::string &basePath)
{
    ipsCartridge = ips::Cartridge();
    ipsStatus.clear();
    ipsConfirmReplace = false;
    ipsCanReplace = false;
    const std::string file = absolutePath(basePath);
    if (!ips::prepare(file, ipsPatchPath, ipsCartridge, ipsStatus))
        return;
    ipsCanReplace = ipsCartridge.patchedBytes != ipsCartridge.baseBytes && ips::canReplace(file);
}

void App::ipsDialogResult(int action, const std::string &path)
{
    ipsBusy = false;
    if (ipsPatchPath.empty())
        return;
    if (action == kIpsBoot) {
        if (ipsCartridge.patchedBytes.empty())
            return;
        const auto cart = std::make_shared<ips::Cartridge>(std::move(ipsCartridge));
        ipsCartridge = ips::Cartridge();
        if (openContentImpl(cart->basePath, cart)) {
            // The game keeps the patched image for reloads; the base is done with.
            ipsPatchPath.clear();
            std::vector<uint8_t>().swap(cart->baseBytes);
            return;
        }
        ipsCartridge = std::move(*cart);
        ipsStatus = "Could not boot the patched cartridge";
        ipsOpenRequest = true;
    } else if (action == kIpsChooseBase && !path.empty()) {
        prepareIpsBase(path);
    } else if (action == kIpsSaveCopy && !path.empty() && !ipsCartridge.patchedBytes.empty()) {
        // The name is the digest alone, whatever the patch or base are called.
        const std::string file =
            (std::filesystem::path(path) / (ips::identity(ipsCartridge.patchedSha256) + ".j64")).string();
        ipsStatus.clear();
        if (ips::saveCopy(ipsCartridge, file, ipsStatus))
            toast("Saved patched copy to " + file, 6.0, 1);
    }
}

bool App::bootServerPatch(const ContentServerTab::PatchLaunch &launch, std::string &error)
{
    const auto cart = std::make_shared<ips::Cartridge>();
    ips::BaseRequirements requirements;
    if (launch.addon.hasBaseSize)
        requirements.expectedSize = launch.addon.baseSize;
    requirements.expectedSha256 = launch.addon.baseSha256;
    requirements.expectedCrc32 = launch.addon.baseCrc32;
    if (!ips::prepare(launch.cartridge, launch.patch, *cart, error, requirements))
        return false;
    if (!openContentImpl(launch.cartridge, cart)) {
        error = "Could not boot the patched cartridge";
        return false;
    }
    std::vector<uint8_t>().swap(cart->baseBytes);
    return true;
}

namespace {

// The question before replacing the base file in place.
void drawIpsConfirm(App &app)
{
    const std::string recovery = ips::recoveryPath(app.ipsCartridge.basePath);
    ImGui::Text("Replace %s?", app.ipsCartridge.basePath.c_str());
    ImGui::Text("The original bytes will be saved to %s.", recovery.c_str());
    if (ImGui::Button("Keep original"))
        app.ipsConfirmReplace = false;
    ImGui::SetItemDefaultFocus();
    ImGui::SameLine();
    if (ImGui::Button("Confirm replacement")) {
        app.ipsConfirmReplace = false;
        app.ipsStatus.clear();
        if (ips::replace(app.ipsCartridge, app.ipsStatus)) {
            app.toast("Replaced cartridge. Recovery copy: " + recovery, 8.0, 1);
            ImGui::CloseCurrentPopup();
            app.ipsPatchPath.clear();
            app.ipsCartridge = ips::Cartridge();
        }
    }
}

// The base, the digests with their expected fields, and the buttons.
void drawIpsNormal(App &app)
{
    const ips::Cartridge &cart = app.ipsCartridge;
    const bool prepared = !cart.patchedBytes.empty();
    if (prepared) {
        ImGui::Text("Base: %s (%zu bytes)", cart.basePath.c_str(), cart.baseBytes.size());
        ImGui::Text("Base file SHA-256: %s", cart.baseSha256.c_str());
        ImGui::Text("Patched SHA-256: %s", cart.patchedSha256.c_str());
        if (cart.headerStripped)
            ImGui::TextUnformatted(
                "IPS offsets start after the 512-byte copier header. The output omits that header.");
        ImGui::TextUnformatted("IPS has no built-in base checksum. Enter expected SHA-256 values if available.");
        ImGui::InputText("Expected base SHA-256", app.ipsExpectedBase, sizeof app.ipsExpectedBase);
        ImGui::InputText("Expected patched SHA-256", app.ipsExpectedPatched, sizeof app.ipsExpectedPatched);
    }
    const bool ready = prepared && ips::matchesHash(app.ipsExpectedBase, cart.baseSha256) &&
                       ips::matchesHash(app.ipsExpectedPatched, cart.patchedSha256);
    if (prepared && !ready)
        ImGui::TextUnformatted("An expected SHA-256 does not match.");

    ImGui::BeginDisabled(!ready);
    const bool boot = ImGui::Button("Boot patched");
    if (ready)
        ImGui::SetItemDefaultFocus();
    ImGui::SameLine();
    const bool save = ImGui::Button("Save patched copy…");
    ImGui::EndDisabled();
    if (ready && app.ipsCanReplace) {
        ImGui::SameLine();
        if (ImGui::Button("Replace original…"))
            app.ipsConfirmReplace = true;
    }
    const bool choose = ImGui::Button("Choose base cartridge…");
    if (!ready)
        ImGui::SetItemDefaultFocus();
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel");

    if (boot && pushIpsEvent(kIpsBoot, nullptr)) {
        app.ipsBusy = true;
        ImGui::CloseCurrentPopup();
    } else if (save && app.openFolderDialog) {
        app.ipsBusy = true;
        app.openFolderDialog(App::ipsPicked, ipsKind(kIpsSaveCopy), app.window, nullptr, false);
    } else if (choose && app.openFileDialog) {
        app.ipsBusy = true;
        app.openFileDialog(App::ipsPicked, ipsKind(kIpsChooseBase), app.window, kIpsBaseFilter, 1, nullptr, false);
    } else if (cancel) {
        ImGui::CloseCurrentPopup();
        app.ipsPatchPath.clear();
        app.ipsCartridge = ips::Cartridge();
    }
}

}  // namespace

void App::drawIpsPatch()
{
    if (g_ipsResultLost.exchange(false) && ipsBusy) {
        ipsBusy = false;
        ipsStatus = "The dialog's answer was lost; try again.";
    }
    if (ipsOpenRequest) {
        ImGui::OpenPopup(kIpsPopup);
        ipsOpenRequest = false;
    }
    if (!ImGui::BeginPopupModal(kIpsPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 44.0f * ImGui::GetFontSize());
    ImGui::Text("Patch: %s", ipsPatchPath.c_str());
    ImGui::BeginDisabled(ipsBusy);
    if (ipsConfirmReplace)
        drawIpsConfirm(*this);
    else
        drawIpsNormal(*this);
    ImGui::EndDisabled();
    if (!ipsStatus.empty())
        ImGui::TextUnformatted(ipsStatus.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndPopup();
}

}  // namespace cx
