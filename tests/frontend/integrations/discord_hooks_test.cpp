// The Discord hooks: the application id from the settings or the build, the
// title and kind of the content, the netplay role and the achievements part
// of the input; and on a headless application with the scripted core and an
// injected clock, the half-second tick, the on/off switch, a file outside the
// library, a library entry with cached box art, and the netplay state. The
// presence's client only ever looks for Discord in the test's folder.
#include "integrations/discord.h"
#include "integrations/discord_ipc.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"

#include "desktop/settings_reset.h"
#include "host/config.h"
#include "library/library.h"
#include "shell/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace dhk = cx::discord;

// An unset or whitespace-only discord.app_id falls back to kBuiltInAppId; otherwise spaces and
// tabs are trimmed from both ends.
TEST(DiscordHookRules, TheApplicationIdIsTrimmedAndBlankMeansTheBuildsOwn)
{
    cx::Config config;
    EXPECT_EQ(cx::discordConfiguredAppId(config), std::string(dhk::kBuiltInAppId));
    config.set("discord.app_id", "   ");
    EXPECT_EQ(cx::discordConfiguredAppId(config), std::string(dhk::kBuiltInAppId));
    config.set("discord.app_id", " 123 \t");
    EXPECT_EQ(cx::discordConfiguredAppId(config), "123");
}

// Each switch is on while its key is unset; turning it off writes "0" as the config's only entry,
// and "true" turns it back on.
TEST(DiscordHookRules, TheThreeSwitchesAreOnUntilTurnedOffEachUnderItsOwnKey)
{
    const struct {
        cx::DiscordSwitch which;
        const char *key;
    } cases[] = {
        {cx::DiscordSwitch::Enabled, "discord.enabled"},
        {cx::DiscordSwitch::Art, "discord.art"},
        {cx::DiscordSwitch::Buttons, "discord.buttons"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        cx::Config config;
        EXPECT_TRUE(cx::discordSwitchOn(config, c.which));
        cx::setDiscordSwitch(config, c.which, false);
        EXPECT_EQ(config.get(c.key), "0");
        EXPECT_EQ(config.entries.size(), 1u);
        EXPECT_FALSE(cx::discordSwitchOn(config, c.which));
        config.set(c.key, "true");
        EXPECT_TRUE(cx::discordSwitchOn(config, c.which));
        // The Discord tab's reset erases it.
        EXPECT_EQ(cx::classifyKey(c.key), cx::KeyClass::Discord);
    }
}

// The title comes from the core's name if given, else a library entry's title, else the file's
// stem; region and dump tags in brackets are dropped and underscores become spaces.
TEST(DiscordHookRules, ContentTitlesAndKinds)
{
    cx::lib::Entry cdEntry;
    cdEntry.section = cx::lib::Cd;
    cdEntry.title = "Space Race (Europe) [b]";
    cx::lib::Entry untitled;
    const struct {
        const char *path, *name;
        const cx::lib::Entry *entry;
        const char *title;
        bool cd;
    } cases[] = {
        {"", "", nullptr, "Jaguar BIOS", false},
        {"/games/my_cool_game.j64", "", nullptr, "my cool game", false},
        {"/games/GAME.CUE", "", nullptr, "GAME", true},
        {"/games/x.j64", "Named_By (USA) Core", nullptr, "Named By Core", false},
        {"/games/space.chd", "", &cdEntry, "Space Race", true},
        {"/games/untitled.jag", "", &untitled, "untitled", false},
        {"/games.cd/readme", "", nullptr, "readme", false},
    };
    for (const auto &c : cases) {
        dhk::PresenceInput input;
        dhk::describeContent(input, c.path, c.name, c.entry);
        EXPECT_EQ(input.title, c.title) << c.path;
        EXPECT_EQ(input.isCd, c.cd) << c.path;
    }
    // A boot without content shows the console's own picture.
    dhk::PresenceInput bios;
    bios.inGame = true;
    dhk::describeContent(bios, "", "", nullptr);
    const std::string json = dhk::buildActivity(bios, true);
    EXPECT_NE(json.find("\"details\":\"Jaguar BIOS\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"large_image\":\"jaguar\""), std::string::npos) << json;
}

TEST(DiscordHookRules, NetplayRolesAndAchievements)
{
    // Netplay off and the echo test give no role text; a joiner shows waiting until link reaches
    // 2.
    EXPECT_EQ(dhk::netplayRoleText(cx::NetOff, 0), "");
    EXPECT_EQ(dhk::netplayRoleText(cx::NetHost, 0), "hosting");
    EXPECT_EQ(dhk::netplayRoleText(cx::NetJoin, 0), "waiting");
    EXPECT_EQ(dhk::netplayRoleText(cx::NetJoin, 2), "joined");
    EXPECT_EQ(dhk::netplayRoleText(cx::NetEchoTest, 2), "");

    cx::Achievements::Snapshot snapshot;
    dhk::PresenceInput input;
    input.inGame = true;
    // With gameId 0 nothing is taken, not even the hardcore flag passed as true.
    dhk::addAchievements(input, snapshot, true);
    EXPECT_EQ(input.raGameId, 0u);
    EXPECT_FALSE(input.hardcore) << "no game, nothing taken";

    snapshot.gameId = 77;
    snapshot.summary.num_core_achievements = 12;
    snapshot.summary.num_unlocked_achievements = 3;
    // A known game gives the id and hardcore flag, but no counts while nobody is signed in.
    dhk::addAchievements(input, snapshot, true);
    EXPECT_EQ(input.raGameId, 77u);
    EXPECT_TRUE(input.hardcore);
    EXPECT_EQ(input.achievementsTotal, 0u) << "nobody signed in: no count";
    const std::string json = dhk::buildActivity(input, true);
    // The game's RetroAchievements page appears in the activity, but no achievement count does.
    EXPECT_NE(json.find("https://retroachievements.org/game/77"), std::string::npos);
    EXPECT_EQ(json.find("achievements\""), std::string::npos);

    snapshot.signedIn = true;
    // Signed in, the unlocked and total counts are taken and show in the state line.
    dhk::addAchievements(input, snapshot, false);
    EXPECT_EQ(input.achievementsUnlocked, 3u);
    EXPECT_EQ(input.achievementsTotal, 12u);
    EXPECT_EQ(dhk::stateLine(input), "Atari Jaguar | 3/12 achievements");
}

class DiscordHooksThreads : public CoreHostTest
{
protected:
    // Starts the headless application, points the presence's client only at the test folder and
    // fixes the application id to 123.
    void Start(cx::App &app)
    {
        StartHeadlessApp(app, Path("data"));
        // Discord is looked for only here, where nothing listens.
        app.discord.clientOptions.endpoints = {Path("discord-ipc-0")};
        app.config.set("discord.app_id", "123");
    }
    // Reads the details member of the activity the client currently wants shown, or gives an empty
    // string when there is no client.
    static std::string Details(cx::App &app)
    {
        std::string details;
        if (app.discord.client)
            dhk::jsonFindString(app.discord.client->wantedJson(), "details", details);
        return details;
    }
    static std::string Member(cx::App &app, const char *key)
    {
        std::string value;
        if (app.discord.client)
            dhk::jsonFindString(app.discord.client->wantedJson(), key, value);
        return value;
    }
};

TEST_F(DiscordHooksThreads, TicksWorkEveryHalfSecondAndFollowTheSwitch)
{
    cx::App app;
    Start(app);
    const double t0 = 1000.0;
    // The first tick creates the client and builds the library-browsing activity.
    cx::discordTickAt(app, t0);
    ASSERT_NE(app.discord.client, nullptr);
    EXPECT_EQ(app.discord.appId, "123");
    EXPECT_EQ(app.discord.statusText(), "Discord is not running (looking again every 15 seconds).");
    EXPECT_EQ(Details(app), "Browsing the library");
    EXPECT_EQ(Member(app, "large_image"), "library");
    const int64_t session = app.discordSessionStart;
    // The session start is set on the first tick and appears as the activity's start timestamp.
    EXPECT_GT(session, 0);
    EXPECT_NE(app.discord.client->wantedJson().find("\"timestamps\":{\"start\":" + std::to_string(session) + "}"),
              std::string::npos);

    app.config.set("discord.enabled", "0");
    // 0.3 s after the last tick, below the half-second step, so the tick does nothing and
    // discordLastTick stays at t0.
    cx::discordTickAt(app, t0 + 0.3);
    EXPECT_NE(app.discord.client, nullptr) << "0.3 s after the last tick: nothing done";
    EXPECT_EQ(app.discordLastTick, t0);
    // At the half second the switch is read and the client is destroyed.
    cx::discordTickAt(app, t0 + 0.5);
    EXPECT_EQ(app.discord.client, nullptr);
    EXPECT_EQ(app.discord.statusText(), "Off.");
    EXPECT_EQ(app.discordSessionStart, session) << "set once";

    app.config.set("discord.enabled", "1");
    // A blank id on the next tick falls back to the build's own.
    app.config.set("discord.app_id", "  ");
    cx::discordTickAt(app, t0 + 1.0);
    EXPECT_EQ(app.discord.appId, std::string(dhk::kBuiltInAppId));
    app.shutdown();
    EXPECT_EQ(app.discord.client, nullptr);
}

TEST_F(DiscordHooksThreads, AFileOutsideTheLibraryIsNamedFromItsFileAndHasNoArt)
{
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("my_cool_game.j64"));
    // Opening content sets the game start, used instead of the session start in the timestamp.
    EXPECT_GT(app.discordGameStart, 0);
    cx::discordTickAt(app, 50.0);
    EXPECT_EQ(Details(app), "my cool game");
    EXPECT_EQ(Member(app, "state"), "Atari Jaguar");
    EXPECT_EQ(Member(app, "large_image"), "jaguar");
    // Without art there is nothing to fall back from, so no fallback activity is set.
    EXPECT_EQ(app.discord.client->fallbackJson(), "");
    EXPECT_NE(app.discord.client->wantedJson().find("\"start\":" + std::to_string(app.discordGameStart)),
              std::string::npos);

    // Netplay as a joining partner: waiting until the link is up.
    app.netplay.role = cx::NetJoin;
    // A joiner with no link yet shows as waiting for a partner.
    cx::discordTickAt(app, 50.5);
    EXPECT_EQ(Member(app, "state"), "Atari Jaguar | Netplay: waiting for a partner");
    app.netplay.link = 2;
    // Once linked and paused, both parts join the state line in that order.
    app.paused = true;
    cx::discordTickAt(app, 51.0);
    EXPECT_EQ(Member(app, "state"), "Atari Jaguar | Paused | Netplay: joined");
    app.netplay.role = cx::NetOff;
    app.netplay.link = 0;
    app.shutdown();
}

TEST_F(DiscordHooksThreads, ALibraryEntryGivesItsTitleAndItsCachedBoxArt)
{
    cx::App app;
    Start(app);
    const std::string path = cartridge("cool.j64");
    cx::lib::Entry entry;
    entry.file.path = path;
    entry.section = cx::lib::Cart;
    entry.title = "Cool Game (USA) [!]";
    app.library.entries.push_back(entry);
    // The URL base the art is linked under once a cached file exists.
    app.library.thumbBase = "https://thumbs.example/";
    OpenQuietly(app, path);

    cx::discordTickAt(app, 10.0);
    EXPECT_EQ(Details(app), "Cool Game");
    // No cached box art exists yet, so the console's picture is shown.
    EXPECT_EQ(Member(app, "large_image"), "jaguar") << "nothing cached yet";

    // Art the library downloads later is found on a tick 5 s on.
    const std::string cached = cx::lib::thumbnailCachePath(app.paths.dataDir, "Named_Boxarts", entry.title,
                                                           cx::lib::kThumbSystemCart);
    std::filesystem::create_directories(std::filesystem::path(cached).parent_path());
    WriteFile(cached, "png");
    cx::discordTickAt(app, 12.0);
    // Only 2 s after the look at 10 s, so the new file is not checked for yet.
    EXPECT_EQ(Member(app, "large_image"), "jaguar") << "looked again only after 5 s";
    // 5.5 s after the last look, so the cache is checked again and the art URL is used.
    cx::discordTickAt(app, 15.5);
    const std::string url =
        cx::lib::thumbnailUrl("Named_Boxarts", entry.title, app.library.thumbBase, cx::lib::kThumbSystemCart);
    EXPECT_EQ(Member(app, "large_image"), url);
    // The fallback the client sends on an ERROR keeps the console's picture.
    std::string fallbackImage;
    dhk::jsonFindString(app.discord.client->fallbackJson(), "large_image", fallbackImage);
    EXPECT_EQ(fallbackImage, "jaguar");

    // Turning art off brings back the console's picture on the next tick.
    app.config.set("discord.art", "0");
    cx::discordTickAt(app, 16.0);
    EXPECT_EQ(Member(app, "large_image"), "jaguar");
    app.shutdown();
}

}  // namespace
