// The library's per-frame step: the service's pump, the "Game library"
// window and the home panel with its welcome screen. Both show the same
// toolbar, tab bar, folder list, status line and grid body, and share the
// search text and filter; they are never drawn in the same frame.
#include "library/library_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "desktop/ui_windows.h"
#include "input/desktop_nav_app.h"
#include "library/library_service.h"
#include "shell/app.h"

#include <imgui.h>

#include <cctype>
#include <cstring>
#include <string>

namespace cx {

namespace {

char g_search[kLibrarySearchSize];
int g_filter = 0;
int g_winSec = -1;
int g_homeSec = -1;

const char kWelcomeText[] = "Add a folder of Jaguar cartridge and CD images and your games show up here, with names "
                            "and box art. Click one to play it.";
const char kWelcomeHint[] = "No library needed: open a game with File > Open (Ctrl/Cmd+O), drop a ROM or disc image "
                            "onto this window, or give one on the command line.";
const char kWelcomeTypes[] = "Cartridges: .j64 .jag .rom .abs .cof .prg .bin    CD images: .cue .chd .cdi";

// The grid body in a child region filling the rest of the window, with the
// lower-cased search text.
void drawGridChild(App &app, LibraryService &service, const char *id)
{
    if (ImGui::BeginChild(id, ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, gridWindowFlags())) {
        std::string needle(g_search);
        for (char &c : needle)
            c = (char)tolower((unsigned char)c);
        drawGridBody(app, service, needle, g_filter);
        finishDeskFrame(app, service);
    }
    ImGui::EndChild();
}

// The library above its grid: shared by the window (inHome false) and the
// home panel.
void drawLibraryBody(App &app, LibraryService &service, bool inHome)
{
    drawToolbar(app, service, g_search, g_filter, inHome);
    drawSections(service, inHome ? "##homesec" : "##winsec", inHome ? g_homeSec : g_winSec);
    drawFolders(service);
    drawStatus(app, service);
    drawMissingArtNotice(service);
    ImGui::Separator();
    drawGridChild(app, service, inHome ? "##homegrid" : "##grid");
}

void drawWelcome(App &app, LibraryService &service)
{
    // Nothing here takes pad commands or the search focus.
    app.deskPad.commands.clear();
    service.focusSearch = false;

    const float f = ImGui::GetFontSize();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float column = homeColumn(avail.x, f);
    const float h1 = ImGui::CalcTextSize(kWelcomeText, nullptr, false, column).y;
    const float h2 = ImGui::CalcTextSize(kWelcomeHint, nullptr, false, column).y;
    const float h3 = ImGui::CalcTextSize(kWelcomeTypes, nullptr, false, column).y;
    const HomeLayout layout = homeLayout(avail, f, h1 + h2 + h3);
    const ImVec2 origin = ImGui::GetCursorPos();
    const float x0 = origin.x + layout.offset.x;
    float y = origin.y + layout.offset.y;

    ImGui::SetCursorPos(ImVec2(x0, y));
    ImGui::PushFont(nullptr, 1.9f * ImGui::GetStyle().FontSizeBase);
    ImGui::TextUnformatted("Corvane");
    ImGui::PopFont();

    ImGui::PushTextWrapPos(x0 + column);
    y += 2.28f * f + f;
    ImGui::SetCursorPos(ImVec2(x0, y));
    ImGui::TextWrapped("%s", kWelcomeText);

    y += h1 + f;
    ImGui::SetCursorPos(ImVec2(x0, y));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(1.6f * f, 0.55f * f));
    if (ImGui::Button("Add folder..."))
        service.addFolderDialog(app.window);
    ImGui::SameLine();
    if (ImGui::Button("Servers..."))
        app.servers.showServerLibrary = true;
    ImGui::SameLine();
    if (ImGui::Button("BIOS & boot..."))
        app.openBiosSettings();
    ImGui::PopStyleVar();

    y += 2.1f * f + 1.5f * f;
    ImGui::SetCursorPos(ImVec2(x0, y));
    ui::hint("%s", kWelcomeHint);
    y += h2 + 0.5f * f;
    ImGui::SetCursorPos(ImVec2(x0, y));
    ui::hint("%s", kWelcomeTypes);
    ImGui::PopTextWrapPos();
}

}  // namespace

void resetLibraryView()
{
    memset(g_search, 0, sizeof g_search);
    g_filter = 0;
    g_winSec = -1;
    g_homeSec = -1;
}

void drawLibrary(App &app)
{
    LibraryService &service = app.library;
    // Before the window decides whether it shows.
    service.pump();
    // A zoom burst is written once, after its last step.
    service.flushZoom();
    if (!service.visible)
        return;
    if (app.settings.homeLibrary) {
        app.host.noteWaitingRead("isLoaded");
        // The home panel shows the library: the window waits, still open,
        // for a game to be loaded.
        if (app.homeVisible())
            return;
    }

    ui::nextWindow(120.0f, 80.0f, 30.0f, 16.0f, ui::WinFit::Fit);
    if (!ui::beginWindow(desktopWindowTitle(DesktopWindowId::Library), &service.visible, 0)) {
        // Collapsed: nothing takes the pad's commands.
        app.deskPad.commands.clear();
        ImGui::End();
        return;
    }
    drawLibraryBody(app, service, false);
    ImGui::End();
}

void drawLibraryHome(App &app, float x, float y, float w, float h)
{
    LibraryService &service = app.library;
    ImGui::SetNextWindowPos(ImVec2(x, y));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, (ImU32)theme::pal().background);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const int flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                      ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;
    if (ImGui::Begin("##home", nullptr, flags)) {
        if (service.folders.empty())
            drawWelcome(app, service);
        else
            drawLibraryBody(app, service, true);
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

}  // namespace cx
