// The Discord presence: cleaned titles, the state line, the activity object
// (texts cut on character boundaries, timestamps, images, buttons), the box-
// art choice from the thumbnail cache, the status lines, and, with a fake
// Discord in the test's folder, which activities reach the client and when
// the client is started, kept, replaced or stopped.
#include "integrations/discord_ipc.h"
#include "integrations/discord_presence.h"
#include "library/library.h"
#include "tests/frontend/integrations/discord_test_peer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

namespace dpr = cx::discord;

// The base input for a game in progress; every other field keeps its default.
dpr::PresenceInput DiscordGameInput()
{
    dpr::PresenceInput input;
    input.inGame = true;
    input.title = "Cool Game";
    input.version = "1.2.3";
    return input;
}

TEST(DiscordPresenceText, TitlesLoseReleaseTagsButKeepDiscNumbers)
{
    // The cases show the rules: parenthesised and bracketed groups go, except "(Disc N)" with a
    // capital D. If removing the tags would leave nothing, the text stays with its spaces
    // collapsed. Runs of spaces collapse and the ends are trimmed, while tabs are kept. Unbalanced
    // brackets stay, and "(x [y)" ends at its own closing parenthesis.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"Cool Game (USA) [!]", "Cool Game"},
        {"Cool Game (Disc 2) (Europe)", "Cool Game (Disc 2)"},
        {"Cool Game (disc 2)", "Cool Game"},
        {"[BIOS]  (World)", "[BIOS] (World)"},
        {"  Left  [tag]  Right  ", "Left Right"},
        {"Broken (bracket", "Broken (bracket"},
        {"Broken ]closing[ only", "Broken ]closing[ only"},
        {"A (x [y) z]", "A z]"},
        {"Tab\tstays (t)", "Tab\tstays"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dpr::displayTitle(c.in), c.out) << c.in;
}

TEST(DiscordPresenceText, TheStateLineJoinsWhatIsInForce)
{
    // The parts are joined by " | " in a fixed order: platform (Jaguar CD when isCd is set),
    // Paused, Netplay, Hardcore, then the achievements, which appear only while the total is above
    // 0.
    dpr::PresenceInput input = DiscordGameInput();
    input.isCd = true;
    input.paused = true;
    input.netplayRole = "hosting";
    input.hardcore = true;
    input.achievementsUnlocked = 3;
    input.achievementsTotal = 12;
    EXPECT_EQ(dpr::stateLine(input), "Jaguar CD | Paused | Netplay: hosting | Hardcore | 3/12 achievements");
    input.achievementsTotal = 0;
    input.paused = false;
    input.hardcore = false;
    // "waiting" is reworded and "joined" is shown as given, like "hosting" above. An unknown or
    // empty role adds nothing.
    const struct {
        const char *role, *line;
    } roles[] = {{"waiting", "Jaguar CD | Netplay: waiting for a partner"},
                 {"joined", "Jaguar CD | Netplay: joined"},
                 {"other", "Jaguar CD"},
                 {"", "Jaguar CD"}};
    for (const auto &r : roles) {
        input.netplayRole = r.role;
        EXPECT_EQ(dpr::stateLine(input), r.line) << r.role;
    }
    input.inGame = false; // nothing loaded: the platform alone, never the CD
    input.paused = true;
    EXPECT_EQ(dpr::stateLine(input), "Atari Jaguar");
}

TEST(DiscordPresenceText, TheActivityOfAGameWithEveryMember)
{
    dpr::PresenceInput input = DiscordGameInput();
    input.startTime = 1700000000;
    input.raGameId = 42;
    // The whole string is compared, so the member order (type, details, state, timestamps, assets,
    // buttons) is fixed. With no artUrl, large_image is the built-in key. small_text carries the
    // version, and a positive raGameId adds the second button.
    EXPECT_EQ(dpr::buildActivity(input, true),
              "{\"type\":0,\"details\":\"Cool Game\",\"state\":\"Atari Jaguar\",\"timestamps\":{\"start\":1700000000},"
              "\"assets\":{\"large_image\":\"jaguar\",\"large_text\":\"Cool Game\",\"small_image\":\"app\","
              "\"small_text\":\"Corvane 1.2.3\"},\"buttons\":[{\"label\":\"Get Corvane\",\"url\":\"https://github.com/"
              "corvane-emu/corvane/releases/latest\"},{\"label\":\"View on RetroAchievements\",\"url\":\"https://"
              "retroachievements.org/game/42\"}]}");
}

TEST(DiscordPresenceText, BrowsingTheLibraryHasNoGameButtonAndOptionalMembersCanGo)
{
    // Out of a game, the title, art address and raGameId are ignored. details is fixed text and
    // the large image is "library", while the download button stays.
    dpr::PresenceInput input;
    input.raGameId = 42;
    input.title = "Ignored";
    input.artUrl = "https://art.example/x.png";
    std::string json = dpr::buildActivity(input, true);
    EXPECT_NE(json.find("\"details\":\"Browsing the library\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"large_image\":\"library\",\"large_text\":\"Corvane\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"small_text\":\"Corvane\"}"), std::string::npos) << json;
    EXPECT_NE(json.find("Get Corvane"), std::string::npos);
    EXPECT_EQ(json.find("RetroAchievements"), std::string::npos);
    EXPECT_EQ(json.find("timestamps"), std::string::npos) << "start time 0";

    // Turning buttons off removes the whole array. Start times of 0 and -5 both omit timestamps,
    // so only a positive start is sent.
    input.buttonsEnabled = false;
    input.startTime = -5;
    json = dpr::buildActivity(input, true);
    EXPECT_EQ(json.find("buttons"), std::string::npos);
    EXPECT_EQ(json.find("timestamps"), std::string::npos);
}

TEST(DiscordPresenceText, TextsAreCutOnCharacterBoundariesAndNeverOneByteLong)
{
    dpr::PresenceInput input = DiscordGameInput();
    input.title = "X";
    std::string details;
    ASSERT_TRUE(dpr::jsonFindString(dpr::buildActivity(input, true), "details", details));
    // A one-byte title is padded with U+00A0 (C2 A0), so details is never a single byte.
    EXPECT_EQ(details, "X\xC2\xA0");

    // A 200-byte title: 'a', the two-byte é, then 198 'b'. details must be at most 128 bytes and
    // equal truncateUtf8(title, 128). The second pass swaps the first byte for 'z'.
    input.title = "a" + std::string("\xC3\xA9") + std::string(198, 'b'); // 200 bytes
    for (int shift = 0; shift < 2; ++shift) {
        const std::string title = std::string(shift, 'z') + input.title.substr(shift);
        input.title = title;
        ASSERT_TRUE(dpr::jsonFindString(dpr::buildActivity(input, true), "details", details));
        EXPECT_LE(details.size(), 128u);
        EXPECT_GE(details.size(), 127u);
        EXPECT_EQ(details, dpr::truncateUtf8(title, 128));
    }
    // 127 'c' plus the 3-byte € make 130 bytes. € occupies bytes 127..129, so a 128-byte cut would
    // split it and it is dropped whole, leaving 127.
    input.title = std::string(127, 'c') + "\xE2\x82\xAC"; // the euro sign straddles the limit
    ASSERT_TRUE(dpr::jsonFindString(dpr::buildActivity(input, true), "details", details));
    EXPECT_EQ(details, std::string(127, 'c'));
}

TEST(DiscordPresenceText, ArtNamesTheAddressAndTheFallbackOnlyTheBuiltInImage)
{
    dpr::PresenceInput input = DiscordGameInput();
    input.artUrl = "https://thumbs.example/Atari%20-%20Jaguar/Named_Boxarts/Cool%20Game.png";
    const std::string withArt = dpr::buildActivity(input, true);
    // When art is wanted, large_image is the address itself. The fallback (second argument false)
    // is the same JSON with only the built-in key in its place. isCd selects "jaguarcd", and
    // artEnabled false forces the built-in key even when art is asked for.
    EXPECT_NE(withArt.find("\"large_image\":\"" + input.artUrl + "\""), std::string::npos);
    std::string fallback = withArt;
    fallback.replace(fallback.find(input.artUrl), input.artUrl.size(), "jaguar");
    EXPECT_EQ(dpr::buildActivity(input, false), fallback);
    input.isCd = true;
    EXPECT_NE(dpr::buildActivity(input, false).find("\"large_image\":\"jaguarcd\""), std::string::npos);
    input.artEnabled = false;
    EXPECT_NE(dpr::buildActivity(input, true).find("\"large_image\":\"jaguarcd\""), std::string::npos);
}

class DiscordArtChoice : public TempDirTest
{
};

TEST_F(DiscordArtChoice, OnlyCachedPicturesWithShortAddressesAreOffered)
{
    std::set<std::string> cached;
    int asked = 0;
    // Counts the lookups, so the test can tell whether the cache was consulted at all.
    const auto exists = [&](const std::string &path) {
        ++asked;
        return cached.count(path) != 0;
    };
    const std::string base = "https://thumbs.example/";
    EXPECT_EQ(dpr::chooseArtUrl(cx::lib::Cart, "Cool Game", dir, base, "", exists), "") << "nothing cached";
    // The lookup ran and found nothing, so no address is offered.
    EXPECT_GT(asked, 0);
    // The cached file and the offered address use the same folder, title and system, so caching
    // the file makes its thumbnail address the choice.
    cached.insert(cx::lib::thumbnailCachePath(dir, "Named_Boxarts", "Cool Game", cx::lib::kThumbSystemCart));
    EXPECT_EQ(dpr::chooseArtUrl(cx::lib::Cart, "Cool Game", dir, base, "", exists),
              cx::lib::thumbnailUrl("Named_Boxarts", "Cool Game", base, cx::lib::kThumbSystemCart));
    EXPECT_EQ(dpr::chooseArtUrl(cx::lib::Cart, "Cool Game", dir, "", "", exists), "") << "no address to give";

    // A title whose address would pass 512 bytes is not offered.
    const std::string longName(480, 'L');
    // 480 'L' plus the base, folder and system push the address past 512 bytes.
    cached.insert(cx::lib::thumbnailCachePath(dir, "Named_Boxarts", longName, cx::lib::kThumbSystemCart));
    EXPECT_EQ(dpr::chooseArtUrl(cx::lib::Cart, longName, dir, base, "", exists), "");

    asked = 0;
    // A BIOS entry and an empty title are refused before any lookup, so asked stays 0.
    EXPECT_EQ(dpr::chooseArtUrl(cx::lib::Bios, "Cool Game", dir, base, "", exists), "");
    EXPECT_EQ(dpr::chooseArtUrl(cx::lib::Cart, "", dir, base, "", exists), "");
    EXPECT_EQ(asked, 0) << "the cache is not consulted";
}

TEST(DiscordPresenceText, StatusLinesWithoutAClient)
{
    // A default Presence has no app ID. Instance 2 and enabled false both leave client null, each
    // with its own status text. Setting enabled directly gives "Starting..." because client is
    // still null, and update() with no client leaves lastActivity empty.
    dpr::Presence presence;
    EXPECT_EQ(presence.statusText(), "Not available: this build has no Discord application ID (set discord.app_id in "
                                     "config.ini, or build with -DCX_DISCORD_APP_ID=...).");
    dpr::PresenceSettings settings;
    settings.appId = "123";
    settings.instance = 2;
    presence.configure(settings);
    EXPECT_EQ(presence.client, nullptr);
    EXPECT_EQ(presence.statusText(), "Only the first window of the app shows its status on Discord.");
    settings.instance = 1;
    settings.enabled = false;
    presence.configure(settings);
    EXPECT_EQ(presence.client, nullptr);
    EXPECT_EQ(presence.statusText(), "Off.");
    presence.enabled = true; // eligible and on, not configured since
    EXPECT_EQ(presence.statusText(), "Starting...");
    presence.update(DiscordGameInput()); // no client: nothing happens
    EXPECT_EQ(presence.lastActivity, "");
}

class DiscordPresenceThreads : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The client tries only the socket in the test's folder. It retries every 0.2 s, the rate
        // count of 100 keeps the sends in these tests from being held back by the limit, and each
        // I/O waits up to a second.
        presence.clientOptions.endpoints = {Path("discord-ipc-0")};
        presence.clientOptions.retrySeconds = 0.2;
        presence.clientOptions.rateCount = 100;
        presence.clientOptions.ioTimeoutMs = 1000;
    }
    void TearDown() override
    {
        // The presence is shut down before the base class tears down the folder that holds the
        // socket.
        presence.shutdown();
        TempDirTest::TearDown();
    }
    // Fresh settings with only the app ID, instance and pid set; everything else keeps its
    // defaults.
    void Configure(const std::string &id, int instance = 1, uint32_t pid = 1)
    {
        dpr::PresenceSettings settings;
        settings.appId = id;
        settings.instance = instance;
        settings.pid = pid;
        presence.configure(settings);
    }
    // The activity JSON of every OpFrame that parses as SET_ACTIVITY, in arrival order; handshakes
    // and other frames are skipped.
    std::vector<std::string> Activities(const discordtest::Peer &peer) const
    {
        std::vector<std::string> out;
        std::string activity, nonce;
        for (const discordtest::PeerFrame &frame : peer.frames(dpr::OpFrame))
            if (discordtest::parseSetActivity(frame.payload, activity, nonce))
                out.push_back(activity);
        return out;
    }

    dpr::Presence presence;
};

TEST_F(DiscordPresenceThreads, TheStatusLineFollowsTheClient)
{
    // No peer listens yet, so the client reports that Discord is not running.
    Configure("123");
    ASSERT_NE(presence.client, nullptr);
    EXPECT_EQ(presence.statusText(), "Discord is not running (looking again every 15 seconds).");
    presence.shutdown();
    {
        // This peer is destroyed at the end of the block, which removes its socket before the next
        // one is made.
        discordtest::Peer peer(Path("discord-ipc-0"));
        Configure("124");
        ASSERT_TRUE(peer.waitUntil([&] { return presence.statusText() == "Connected to Discord."; }));
        presence.shutdown();
    }
    discordtest::Peer peer(Path("discord-ipc-0"));
    // Refuse answers the handshake with OpClose code 4000, which the client must report as
    // Refused.
    peer.setAnswer(discordtest::Answer::Refuse);
    Configure("125");
    ASSERT_TRUE(peer.waitUntil([&] { return presence.client->status() == dpr::Client::Refused; }));
    EXPECT_EQ(presence.statusText(), "Discord rejected the application ID (check discord.app_id).");
}

TEST_F(DiscordPresenceThreads, OnlyChangedActivitiesReachDiscordWithTheirFallback)
{
    discordtest::Peer peer(Path("discord-ipc-0"));
    Configure("123");
    dpr::PresenceInput input = DiscordGameInput();
    input.artUrl = "https://thumbs.example/cool.png";
    presence.update(input);
    // update() gives the client both versions: with the art address and with the built-in
    // fallback.
    EXPECT_EQ(presence.client->wantedJson(), dpr::buildActivity(input, true));
    EXPECT_EQ(presence.client->fallbackJson(), dpr::buildActivity(input, false));
    ASSERT_TRUE(peer.waitUntil([&] { return Activities(peer).size() == 1; }));
    const dpr::PresenceInput shownFirst = input;
    // An identical input is not sent again, so the count reaches 2 only after paused changes.
    presence.update(input); // the same again: nothing new
    input.paused = true;
    presence.update(input);
    ASSERT_TRUE(peer.waitUntil([&] { return Activities(peer).size() == 2; }));
    const std::vector<std::string> sent = Activities(peer);
    EXPECT_EQ(sent[0], dpr::buildActivity(shownFirst, true));
    EXPECT_NE(sent[1].find("| Paused"), std::string::npos);

    // With art off there is no fallback. large_image changes, so the activity counts as new and a
    // third one is sent.
    input.artEnabled = false;
    presence.update(input);
    EXPECT_EQ(presence.client->fallbackJson(), "") << "no art, no fallback";
    ASSERT_TRUE(peer.waitUntil([&] { return Activities(peer).size() == 3; }));
    EXPECT_EQ(Activities(peer).size(), 3u);
}

TEST_F(DiscordPresenceThreads, ANewApplicationIdRestartsTheClientAndASecondWindowStopsIt)
{
    discordtest::Peer peer(Path("discord-ipc-0"));
    // Pid 10, then pid 11 with the same ID, keeps the same client and the last activity: the pid
    // alone does not restart it.
    Configure("111", 1, 10);
    dpr::Client *first = presence.client.get();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(peer.waitUntil([&] { return peer.frames(dpr::OpHandshake).size() == 1; }));
    presence.update(DiscordGameInput());
    Configure("111", 1, 11); // a new pid alone changes nothing
    EXPECT_EQ(presence.client.get(), first);
    EXPECT_NE(presence.lastActivity, "");

    // A new ID replaces the client: the old connection is closed (closedByClient 1), lastActivity
    // is cleared, and the new handshake carries 222.
    Configure("222");
    ASSERT_NE(presence.client, nullptr);
    EXPECT_EQ(presence.lastActivity, "") << "the next update sends again";
    ASSERT_TRUE(peer.waitUntil([&] { return peer.frames(dpr::OpHandshake).size() == 2; }));
    EXPECT_EQ(peer.frames(dpr::OpHandshake)[1].payload, "{\"v\":1,\"client_id\":\"222\"}");
    EXPECT_EQ(peer.closedByClient(), 1);

    // A second window destroys the client, and its connection closes, making closedByClient 2.
    Configure("222", 2);
    EXPECT_EQ(presence.client, nullptr);
    EXPECT_EQ(presence.statusText(), "Only the first window of the app shows its status on Discord.");
    ASSERT_TRUE(peer.waitUntil([&] { return peer.closedByClient() == 2; }));
}

}  // namespace
