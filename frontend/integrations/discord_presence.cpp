// The presence: client lifetime from the settings, the activity texts, the
// box-art choice and the status line.
#include "integrations/discord_presence.h"

#include "desktop/platform_windows.h"
#include "integrations/discord_ipc.h"

namespace cx {
namespace discord {
namespace {

// Discord cuts longer texts; one-byte texts are refused, so those get a
// no-break space.
constexpr size_t kMaxText = 128;
// Longer art addresses are passed over in chooseArtUrl, which then tries the next source.
constexpr size_t kMaxArtUrl = 512;
// The button links to this prefix plus the game id in decimal, e.g. raGameId 123 ends in
// "/game/123".
constexpr const char kRetroAchievementsGame[] = "https://retroachievements.org/game/";

// Used for every shown text but never for image names or addresses; "X" comes back as "X" plus
// U+00A0's two bytes, three bytes in all.
std::string shown(const std::string &text)
{
    std::string cut = truncateUtf8(text, kMaxText);
    if (cut.size() == 1)
        cut += "\xC2\xA0";
    return cut;
}

// One "name":value pair; only the value is escaped by jsonString, so the name must be a literal
// key.
std::string field(const char *name, const std::string &value)
{
    return "\"" + std::string(name) + "\":" + jsonString(value);
}

// Runs of spaces become one; spaces at both ends go (tabs stay).
std::string collapseSpaces(const std::string &s)
{
    // e.g. "  a  b " becomes "a b": spaces are dropped while out is empty or ends in a space, so
    // at most one trailing space is left for pop_back.
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

}  // namespace

Presence::~Presence()
{
    shutdown();
}

void Presence::dropClient()
{
    if (client) {
        client->stop(250);
        client.reset();
    }
    // Forgetting it makes a later client receive its first update even if it matches what was last
    // sent.
    lastActivity.clear();
}

void Presence::configure(const PresenceSettings &settings)
{
    const std::string previousId = appId;
    appId = settings.appId;
    enabled = settings.enabled;
    instance = settings.instance;
    pid = settings.pid;
    // Instance 0 is eligible too; only instances above 1 stay off.
    const bool eligible = !appId.empty() && instance <= 1;
    // A changed id drops the client here and the block below starts one under the new id in the
    // same call; unchanged settings keep the running client.
    if (client && (!eligible || !enabled || appId != previousId))
        dropClient();
    if (eligible && enabled && !client) {
        // New clients start from clientOptions with appId and pid overwritten.
        Client::Options options = clientOptions;
        options.appId = appId;
        options.pid = pid;
        client = std::make_unique<Client>();
        client->start(options);
        lastActivity.clear();
    }
}

void Presence::update(const PresenceInput &input)
{
    if (!client)
        return;
    const std::string activity = buildActivity(input, true);
    if (activity == lastActivity)
        return;
    lastActivity = activity;
    const bool hasArt = input.artEnabled && input.inGame && !input.artUrl.empty();
    // The second argument, the form naming the built-in image, is passed only when box art is in
    // use; otherwise it is empty.
    client->setActivity(activity, hasArt ? buildActivity(input, false) : std::string());
}

void Presence::shutdown()
{
    dropClient();
}

std::string Presence::statusText() const
{
    // This order means a build without an id reports that whatever the other settings are.
    if (appId.empty())
        return "Not available: this build has no Discord application ID (set discord.app_id in config.ini, or build "
               "with -DCX_DISCORD_APP_ID=...).";
    if (instance > 1)
        return "Only the first window of the app shows its status on Discord.";
    if (!enabled)
        return "Off.";
    if (!client)
        return "Starting...";
    switch (client->status()) {
    case Client::Connected: return "Connected to Discord.";
    case Client::Refused: return "Discord rejected the application ID (check discord.app_id).";
    case Client::Looking: return "Discord is not running (looking again every 15 seconds).";
    default: return "Starting...";
    }
}

// e.g. "Game (Disc 2) (USA) [!]" becomes "Game (Disc 2)": each opener skips to the first matching
// closer after it; an opener without one is copied as text.
std::string displayTitle(const std::string &title)
{
    std::string out;
    for (size_t i = 0; i < title.size(); ++i) {
        const char c = title[i];
        const char close = c == '[' ? ']' : c == '(' ? ')' : 0;
        const size_t end = close ? title.find(close, i + 1) : std::string::npos;
        if (end == std::string::npos) {
            out.push_back(c);
            continue;
        }
        // Case-sensitive and needs the space: "(disc 2)" is removed like any other tag.
        if (c == '(' && title.compare(i + 1, 5, "Disc ") == 0)
            out.append(title, i, end - i + 1);
        i = end;
    }
    out = collapseSpaces(out);
    return out.empty() ? collapseSpaces(title) : out;
}

std::string stateLine(const PresenceInput &input)
{
    std::string line = input.inGame && input.isCd ? "Jaguar CD" : "Atari Jaguar";
    if (!input.inGame)
        return line;
    if (input.paused)
        line += " | Paused";
    if (input.netplayRole == "hosting")
        line += " | Netplay: hosting";
    else if (input.netplayRole == "waiting")
        line += " | Netplay: waiting for a partner";
    else if (input.netplayRole == "joined")
        line += " | Netplay: joined";
    if (input.hardcore)
        line += " | Hardcore";
    // e.g. 3 of 20 gives "Atari Jaguar | Paused | Hardcore | 3/20 achievements" when paused and
    // hardcore too.
    if (input.achievementsTotal != 0)
        line += " | " + std::to_string(input.achievementsUnlocked) + "/" + std::to_string(input.achievementsTotal) +
                " achievements";
    return line;
}

std::string buildActivity(const PresenceInput &input, bool allowArt)
{
    const bool titled = input.inGame && !input.title.empty();
    // Built-in image names: "library" outside a game, else "jaguarcd" or "jaguar".
    std::string largeImage = !input.inGame ? "library" : input.isCd ? "jaguarcd" : "jaguar";
    if (allowArt && input.artEnabled && input.inGame && !input.artUrl.empty())
        largeImage = input.artUrl;
    std::string json = "{\"type\":0,";
    json += field("details", shown(titled ? input.title : "Browsing the library")) + ",";
    json += field("state", shown(stateLine(input)));
    // A start time of 0 or less sends no timestamps object.
    if (input.startTime > 0)
        json += ",\"timestamps\":{\"start\":" + std::to_string(input.startTime) + "}";
    json += ",\"assets\":{" + field("large_image", largeImage) + "," +
            field("large_text", shown(titled ? input.title : "Corvane")) + "," + field("small_image", "app") + "," +
            field("small_text", shown(input.version.empty() ? "Corvane" : "Corvane " + input.version)) + "}";
    if (input.buttonsEnabled) {
        json += ",\"buttons\":[{" + field("label", "Get Corvane") + "," +
                field("url", windows_portable_updates::kReleasePageUrl) + "}";
        if (input.inGame && input.raGameId != 0)
            json += ",{" + field("label", "View on RetroAchievements") + "," +
                    field("url", kRetroAchievementsGame + std::to_string(input.raGameId)) + "}";
        json += "]";
    }
    return json + "}";
}

std::string chooseArtUrl(lib::Section section, const std::string &thumbName, const std::string &dataDir,
                         const std::string &artBase, const std::string &artMirror,
                         const std::function<bool(const std::string &)> &exists)
{
    if (thumbName.empty() || section == lib::Bios)
        return "";
    // Sources are tried in artSources order; the first with a base, a cached thumbnail as the
    // caller's exists reports, and an address within kMaxArtUrl wins.
    for (const lib::ArtSource &source : lib::artSources(section, artBase, artMirror)) {
        if (source.base.empty())
            continue;
        if (!exists(lib::thumbnailCachePath(dataDir, "Named_Boxarts", thumbName, source.system)))
            continue;
        const std::string url = lib::thumbnailUrl("Named_Boxarts", thumbName, source.base, source.system);
        if (url.size() <= kMaxArtUrl)
            return url;
    }
    return "";
}

}  // namespace discord
}  // namespace cx
