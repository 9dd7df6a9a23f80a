// The content-server tabs (RomM and Tovik Server). Not in this build yet:
// there are no tabs and nothing to stop. Access tokens never go into the
// settings store handed to init; they belong to the credential store.
#pragma once

#include <string>

namespace cx {

class Config;

class ContentServerBrowser
{
public:
    // Loads the server tabs from the settings.
    void init(Config &config, const std::string &dataDir, bool keepSettings);
    // Stops every tab's work.
    void stop();

    // The server-library window is shown (--show-window server-library).
    bool showServerLibrary = false;
};

}  // namespace cx
