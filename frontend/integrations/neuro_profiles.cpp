/*
 * Builds the list of game profiles the agent chooses from. The built-in profile texts are parsed
 * first, then each ".json" entry in the user's folder, and a user file that parses removes any
 * built-in profile with the same game name. Every problem becomes one line in the list's skipped
 * entries instead of stopping the read, so a broken file or built-in costs only itself. The
 * built-in texts are ordinary profile JSON, read by the same parser as user files.
 */
#include "integrations/neuro_profiles.h"

#include "host/paths.h"

#include <SDL3/SDL_stdinc.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace cx {
namespace neuro {

namespace {

// Tempest 2000: matched by title, its own moves beside the generic actions.
const char *const kTempest2000Profile =
    R"({
  "game_name": "Tempest 2000",
  "titles": ["Tempest 2000"],
  "about": ")"
    "Tempest 2000 on the Atari Jaguar. You steer a claw-shaped ship around the near rim of a 3D tube or web. "
    "Enemies (flippers, tankers, spikers, fuseballs, pulsars...) climb up the lanes toward you; shoot them before "
    "they reach the rim. Left and right move the claw one way or the other around the rim, B fires down the lane "
    "you are on, C fires the Superzapper (kills everything on screen, once per level; a second use kills one "
    "enemy), A jumps off the rim once you have collected the Jump power-up. Collect the green power-ups that float "
    "up for a particle laser, jump, and an A.I. droid. When a level is cleared you fly down the tube to the next "
    "one: steer to avoid the spikes. Option and pause bring up the game's menus; at the title screen B starts and "
    "left/right pick the game mode."
    R"(",
  "actions": [
    {"name": "fire", "description": "Fire down the current lane (B). times = number of shots.",
     "steps": [{"buttons": ["b"], "frames": 3}], "gap": 3, "max_times": 30},
    {"name": "move_left",
     "description": "Move the claw to the left around the rim. times = how far (about one lane each).",
     "steps": [{"buttons": ["left"], "frames": 4}], "max_times": 16},
    {"name": "move_right",
     "description": "Move the claw to the right around the rim. times = how far (about one lane each).",
     "steps": [{"buttons": ["right"], "frames": 4}], "max_times": 16},
    {"name": "fire_moving_left", "description": "Fire while moving left around the rim. times = how far.",
     "steps": [{"buttons": ["left", "b"], "frames": 3}, {"buttons": ["left"], "frames": 2}], "max_times": 16},
    {"name": "fire_moving_right", "description": "Fire while moving right around the rim. times = how far.",
     "steps": [{"buttons": ["right", "b"], "frames": 3}, {"buttons": ["right"], "frames": 2}], "max_times": 16},
    {"name": "superzapper",
     "description": "Fire the Superzapper (C): destroys every enemy on screen. Once per level at full power.",
     "steps": [{"buttons": ["c"], "frames": 4}]},
    {"name": "jump", "description": "Jump off the rim (A). Only works after you collected the Jump power-up.",
     "steps": [{"buttons": ["a"], "frames": 4}]}
  ]
}
)";

// The whole file, or an empty text when it cannot be opened or read (a
// folder named like a file included), which the reader then refuses.
std::string profileFileText(const std::filesystem::path &path)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path.string(), bytes))
        return std::string();
    return std::string(bytes.begin(), bytes.end());
}

// The name for a report line, with every malformed UTF-8 sequence shown as
// U+FFFD; false when the name needed one.
bool utf8FileName(const std::string &name, std::string &out)
{
    static const std::string kReplacement = "\xEF\xBF\xBD";
    out.clear();
    bool clean = true;
    const char *p = name.c_str();
    size_t left = name.size();
    while (left > 0) {
        const char *start = p;
        // SDL_StepUTF8 moves p and shrinks left past one sequence, so piece holds exactly the
        // bytes it consumed.
        const Uint32 cp = SDL_StepUTF8(&p, &left);
        const std::string piece(start, (size_t)(p - start));
        // A real replacement character in the name steps to the same code point as a malformed
        // sequence, so only bytes that differ from the replacement sequence count as malformed.
        if (cp == SDL_INVALID_UNICODE_CODEPOINT && piece != kReplacement) {
            clean = false;
            out += kReplacement;
        } else {
            out += piece;
        }
    }
    return clean;
}

// Reads one file's profile into the lists.
void takeProfileFile(const std::filesystem::path &path, std::vector<Profile> &user, std::vector<Profile> &builtin,
              std::vector<std::string> &skipped)
{
    std::string fileName;
    // A file with a malformed name is refused before it is read, and its report line shows the
    // repaired name.
    if (!utf8FileName(path.filename().string(), fileName)) {
        skipped.push_back(fileName + ": the file name is not valid UTF-8");
        return;
    }
    Profile profile;
    // The stem, the file name without ".json", records where the profile came from.
    profile.source = path.stem().string();
    std::string error;
    // A file that cannot be read arrives as empty text, so its report line carries the parser's
    // error for empty input.
    if (!parseProfile(profileFileText(path), profile, error)) {
        skipped.push_back(fileName + ": " + error);
        return;
    }
    // Only a profile that parsed removes built-ins; two user files with one game name are both
    // kept, in visiting order.
    std::erase_if(builtin, [&](const Profile &p) { return p.gameName == profile.gameName; });
    user.push_back(std::move(profile));
}

}  // namespace

const std::vector<std::string> &builtinProfileSources()
{
    static const std::vector<std::string> sources = {kTempest2000Profile};
    return sources;
}

ProfileList readProfiles(const std::string &folder)
{
    namespace fs = std::filesystem;
    ProfileList result;
    std::vector<Profile> builtin;
    const std::vector<std::string> &sources = builtinProfileSources();
    for (size_t k = 0; k < sources.size(); ++k) {
        Profile profile;
        // The index names the built-in both in its source and in any report line.
        profile.source = "builtin-" + std::to_string(k);
        std::string error;
        if (parseProfile(sources[k], profile, error))
            builtin.push_back(std::move(profile));
        else
            result.skipped.push_back("built-in profile " + std::to_string(k) + ": " + error);
    }

    std::vector<Profile> user;
    std::error_code ec;
    // One error_code serves every filesystem call; a folder that is missing, not a directory or
    // fails the check is skipped without a report line.
    if (!folder.empty() && fs::is_directory(fs::path(folder), ec)) {
        // A folder that cannot be listed is passed over like a missing one.
        fs::directory_iterator it(fs::path(folder), ec);
        const fs::directory_iterator end;
        // The loop runs only while no error is set, so an iterator that failed to open ends the
        // scan before its first entry.
        while (!ec && it != end) {
            const fs::path &path = it->path();
            // The extension must be ".json" exactly: ".JSON" is passed over, while any entry with
            // that extension, a folder included, is handed on.
            if (path.extension().string() == ".json")
                takeProfileFile(path, user, builtin, result.skipped);
            it.increment(ec);
            // Stepping to the next entry failed: the scan ends, and what was
            // read so far stays.
            if (ec)
                result.skipped.push_back(folder + ": " + ec.message());
        }
    }

    // User profiles come first, so findProfile, which returns the first match, prefers them to the
    // built-ins that remain, even when those have another game name but share a title.
    result.profiles = std::move(user);
    for (Profile &profile : builtin)
        result.profiles.push_back(std::move(profile));
    return result;
}

}  // namespace neuro
}  // namespace cx
