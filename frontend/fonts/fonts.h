// The interface font settings and their application to the font atlas. The
// font scanner, the atlas and the settings keys are not in this build yet:
// the settings keep their defaults and nothing is applied.
#pragma once

#include <string>
#include <vector>

namespace cx {

class Config;

namespace fonts {

struct Settings {
    std::string family;
    float size = 0.0f;
    int hinting = 0;
    bool antiAliasing = true;
    std::string customFile;
    std::string installedFace;
    std::string debuggerFont;
    std::vector<std::string> favourites;
    std::vector<std::string> recents;
};

// The settings under the ui.font. keys, defaults where absent.
Settings load(const Config &config);
void store(Config &config, const Settings &settings);
// Queues settings for the next frame boundary.
void request(const Settings &settings);
void applyPending();
void setCustomDir(const std::string &folder);
// Parses a --font spec into the settings; false when malformed.
bool applySpec(const std::string &spec, Settings &settings);

}  // namespace fonts
}  // namespace cx
