// What Discord shows: the presence owns the Discord client, starts and stops
// it as the settings say, turns a snapshot of the application state into the
// activity JSON and hands it over only when it changed. The free functions
// build the texts. Everything here runs on the UI thread.
#pragma once

#include "integrations/discord_client.h"
#include "library/library.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace cx {
namespace discord {

// The application state an activity is built from.
struct PresenceInput {
    bool inGame = false;       // content (a game, a disc or a BIOS boot) is loaded
    std::string title;         // shown while in game
    bool isCd = false;
    bool paused = false;
    int64_t startTime = 0;     // Unix seconds the elapsed time counts from; 0 or less: none
    std::string netplayRole;   // "hosting", "joined", "waiting" or empty
    bool hardcore = false;
    uint32_t achievementsUnlocked = 0;
    uint32_t achievementsTotal = 0; // 0 hides the count
    uint32_t raGameId = 0;
    std::string artUrl;        // public box-art address; empty: none
    std::string version;
    bool artEnabled = true;
    bool buttonsEnabled = true;
};

struct PresenceSettings {
    std::string appId; // empty: none configured
    bool enabled = true;
    int instance = 1;
    uint32_t pid = 0;
};

class Presence
{
public:
    Presence() = default;
    ~Presence();
    Presence(const Presence &) = delete;
    Presence &operator=(const Presence &) = delete;

    // Starts, keeps or replaces the client. Only the first running copy
    // (instance 1) publishes, and only under an application id.
    void configure(const PresenceSettings &settings);
    // Hands the activity to the client when it differs from the last one.
    void update(const PresenceInput &input);
    // Stops the client (250 ms at most) and forgets the last activity.
    void shutdown();
    // The Settings window's status line.
    std::string statusText() const;

    std::string appId;
    bool enabled = true;
    int instance = 1;
    uint32_t pid = 0;
    std::unique_ptr<Client> client; // empty when none runs
    std::string lastActivity;
    // The options each new client starts with (appId and pid are the
    // presence's); tests point the endpoints at a folder of their own.
    Client::Options clientOptions;

private:
    void dropClient();
};

// The title without bracketed release tags; a "(Disc N)" part stays. A
// title made only of tags comes back as it was (spaces collapsed).
std::string displayTitle(const std::string &title);
// "Atari Jaguar" or "Jaguar CD", then " | "-separated pause, netplay,
// hardcore and achievement progress.
std::string stateLine(const PresenceInput &input);
// The activity object as compact JSON; allowArt false names the built-in
// image instead of the box-art address.
std::string buildActivity(const PresenceInput &input, bool allowArt);
// The public address of the game's box art, offered only when the library
// already holds the picture in its thumbnail cache; empty otherwise.
std::string chooseArtUrl(lib::Section section, const std::string &thumbName, const std::string &dataDir,
                         const std::string &artBase, const std::string &artMirror,
                         const std::function<bool(const std::string &)> &exists);

}  // namespace discord
}  // namespace cx
