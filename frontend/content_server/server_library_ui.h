// The "Server library" window over the content-server browser, and the
// per-frame servicing of the tabs that runs whether the window shows or not.
#pragma once

#include "content_server/browser.h"

#include <functional>
#include <string>

namespace cx {

// What the servicing step asks of the application: boot a downloaded
// cartridge with its patch (false with the reason in error), open a
// downloaded game (false when it could not; the application says why).
struct ServerLaunchers {
    std::function<bool(const ContentServerTab::PatchLaunch &, std::string &)> bootPatch;
    std::function<bool(const std::string &)> openContent;
};

// Applies each tab's finished job, then boots a waiting patched cartridge
// and opens a downloaded game; a launch that starts closes the window.
void serviceContentServers(ContentServerBrowser &browser, const ServerLaunchers &launchers);

// The label of a server's tab: its name with "#" shown as spaces, the
// tab's identity its credential key.
std::string serverTabLabel(const ContentServerTab &tab);

// The warning under the token field while the token would travel in clear.
extern const char kPlainHttpTokenWarning[];

}  // namespace cx
