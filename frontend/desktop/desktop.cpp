#include "desktop/desktop.h"

#include "library/library_ui.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <imgui.h>

#include <algorithm>

namespace cx {

namespace {

constexpr float kNoticeMargin = 8.0f;

ImU32 noticeColour(int kind)
{
    switch (kind) {
    case 2:
        return IM_COL32(240, 200, 90, 255);
    case 3:
        return IM_COL32(240, 100, 100, 255);
    default:
        return IM_COL32(230, 232, 236, 255);
    }
}

}  // namespace

namespace platform {

bool nativeMenuActive()
{
    return false;
}

void noteRecent(const std::string &) {}

}  // namespace platform

namespace windows_portable_updates {

void stop() {}

std::string poll()
{
    return {};
}

}  // namespace windows_portable_updates

// Until the desktop interface exists: the game picture over the whole main
// viewport, fitted as the video settings ask, and the notices as plain text
// over it.
void drawUi(App &app, bool &)
{
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    PresentOptions options;
    options.integer = app.settings.videoInteger;
    options.linear = app.settings.videoLinear;
    options.aspect = app.settings.videoAspect;
    options.stretch = app.settings.videoStretch;
    const PresentRect drawn = app.video.draw(ImGui::GetBackgroundDrawList(), viewport->Pos, viewport->Size,
                                             hostAspect(app.host), options,
                                             ImGui::GetIO().DisplayFramebufferScale.x);
    app.pictureRect = drawn;
    app.pictureRect.x -= viewport->Pos.x;
    app.pictureRect.y -= viewport->Pos.y;

    const double now = app.now();
    auto &notices = app.notices;
    notices.erase(std::remove_if(notices.begin(), notices.end(),
                                 [now](const App::Notice &n) { return now - n.created > n.duration; }),
                  notices.end());
    ImDrawList *list = ImGui::GetForegroundDrawList();
    float y = viewport->Pos.y + kNoticeMargin;
    for (const App::Notice &notice : notices) {
        list->AddText(ImVec2(viewport->Pos.x + kNoticeMargin, y), noticeColour(notice.kind), notice.text.c_str());
        y += ImGui::GetTextLineHeightWithSpacing();
    }

    drawLibrary(app);
}

// The application's platform layer: native menus, tray and title bar.
void App::desktopInit() {}

void App::desktopFrame() {}

void App::desktopShutdown() {}

// Runs the command at once and returns when it is done. Only the disc
// commands are in this build; the others do nothing yet.
void App::runNativeCommand(platform::Cmd cmd, int32_t arg)
{
    switch (cmd) {
    case platform::Cmd::DiscToggleTray: {
        // The tray's state is read where it is changed, so the toggle goes
        // the other way from the tray as it is, not as last published.
        const bool ran = runOnCore(
            [this] {
                host.discSetEject(!host.discInfo().ejected);
                debug.rearmBreakpoints();
            },
            commandGiveUp());
        debug.rearmBreakpoints();
        if (!ran)
            toastHalted();
        return;
    }
    case platform::Cmd::DiscSelect: {
        const CoreHost::DiscInfo info = host.discInfo();
        if (arg < 0 || (uint32_t)arg >= info.count)
            return;
        const bool ran = runOnCore(
            [this, arg] {
                host.discSetIndex((unsigned)arg);
                debug.rearmBreakpoints();
            },
            commandGiveUp());
        debug.rearmBreakpoints();
        if (!ran)
            toastHalted();
        return;
    }
    case platform::Cmd::DiscAdd:
        showDiscDialog();
        return;
    default:
        return;
    }
}

}  // namespace cx
