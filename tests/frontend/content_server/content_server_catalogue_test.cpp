// Browsing a content server through a fake transport: libraries, pages of
// games, covers and add-ons, for RomM and Tovik Server, with the sentence of
// every malformed answer. Each table row is one server answer and what the
// client makes of it.
#include "content_server/content_server_helpers.h"

#include "tests/frontend/content_server/content_server_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cstest::FakeReply;
using cstest::FakeTransport;
using cstest::ThrownText;
using cx::neuro::Json;
using cx::tks::Addon;
using cx::tks::Client;
using cx::tks::Game;
using cx::tks::GamePage;
using cx::tks::Protocol;

namespace {

// The fake transport keys its replies by full URL, so every served path and every URL expectation
// starts with this origin.
const char kCatOrigin[] = "http://srv";
// RomM pages pick the cartridge half or the CD half of a library selection by which of these two
// system ids is asked for; any other system is refused.
const char kCatCartSystem[] = "com.marrowgate.jaguar";
const char kCatCdSystem[] = "com.marrowgate.jaguarcd";
// 64 lowercase hex digits. Companion add-ons accept only this form, and RenderAddons shows its
// first four characters as "aaaa".
const char kHexA[] = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
// The same digest in upper case. RomM add-on hashes and companion base hashes accept it and come
// out lowercased, while a companion's own sha256 is refused in this form.
const char kHexAUpper[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
// Every RomM page URL carries this fixed suffix after the platform ids. Tests append the encoded
// search term: "a b" becomes a%20b, and an empty search leaves nothing after search_term=.
const char kRommPageQuery[] = "&with_char_index=false&with_rom_id_index=false&with_filter_values=false"
                              "&with_files=false&with_total=true&search_term=";

// One request answered by the fake and what the operation gives: a short
// rendering of the result, or the text it throws.
struct CatalogueCase {
    const char *name;
    std::string path;  // origin-relative
    int status;
    std::string body;
    // Holds either the rendered result or the exception text, because ResultOrText folds both
    // outcomes into one string.
    std::string expected;
};

// Each case builds a fresh Client over the one shared transport. Cases clear the recorded replies
// first, so an answer served for an earlier row can never satisfy a later one.
class ContentServerCatalogue : public ::testing::Test
{
protected:
    // The token "T" is what the artwork test later expects to find in the options handed to the
    // transport.
    Client Make(Protocol protocol) { return Client(kCatOrigin, "T", transport.fetch(), protocol); }

    void Serve(const std::string &path, int status, const std::string &body)
    {
        // Replaces any reply already stored for the same URL. The third field is the transport
        // error text, left empty here; a status of 0 with a text simulates a failed connection
        // below.
        transport.replies[kCatOrigin + path] = FakeReply{status, body, ""};
    }

    FakeTransport transport;
};

// Renders each library as id=name;. For RomM the id is the platform selection string, for example
// "12,|9," with the name "RomM".
std::string RenderLibraries(const std::vector<std::pair<std::string, std::string>> &list)
{
    std::string out;
    for (const auto &entry : list)
        out += entry.first + "=" + entry.second + ";";
    return out;
}

// Games render as id:name:kind:cover;, followed by next= and the cursor. An empty cursor after
// next= means there is no further page.
std::string RenderPage(const GamePage &page)
{
    std::string out;
    for (const Game &g : page.games)
        out += g.id + ":" + g.name + ":" + g.kind + ":" + g.cover + ";";
    return out + "next=" + page.next;
}

// Only the first four characters of the SHA-256 are shown. A "-" stands for a missing base size,
// and the base CRC32 comes last, so an add-on without a hash renders an empty field, as in
// "ips::".
std::string RenderAddons(const std::vector<Addon> &list)
{
    std::string out;
    for (const Addon &a : list)
        out += a.id + ":" + a.kind + ":" + a.format + ":" + a.sha256.substr(0, 4) + ":" + a.requestPath + ":" +
               std::to_string(a.size) + ":" + (a.hasBaseSize ? std::to_string(a.baseSize) : "-") + ":" +
               a.baseCrc32 + ";";
    return out;
}

// Only std::runtime_error is caught, so any other exception escapes and fails the test instead of
// being compared as text.
template <class F>
std::string ResultOrText(F &&f)
{
    try {
        return f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
}

// The rom id 5 matches game.id "5" in the add-on tests; a reply carrying id 6 is refused further
// down.
std::string RommRom(const std::string &files)
{
    return R"({"id":5,"fs_path":"roms/jaguar","fs_name":"Game","files":[)" + files + "]}";
}

// Every file reports 10 bytes, which is the size field in each rendered add-on. extra is spliced
// in as raw JSON fields, such as a hash.
std::string RommAddonFile(int id, const std::string &name, const std::string &category, const std::string &extra = "")
{
    return "{\"id\":" + std::to_string(id) + ",\"file_name\":\"" + name + "\",\"category\":\"" + category +
           "\",\"file_size_bytes\":10" + extra + "}";
}

// Every companion is a 7-byte patch named fix.ips, so its format reads ips unless extra supplies a
// "format" field.
std::string Companion(const std::string &id, const std::string &sha, const std::string &contentPath,
                      const std::string &extra = "")
{
    return "{\"id\":\"" + id + "\",\"kind\":\"patch\",\"filename\":\"fix.ips\",\"sizeBytes\":7,\"sha256\":\"" + sha +
           "\",\"contentPath\":\"" + contentPath + "\"" + extra + "}";
}

}  // namespace

TEST_F(ContentServerCatalogue, RommLibrariesEncodeTheJaguarPlatforms)
{
    // Slugs sort ids into cartridge ids before the bar and CD ids after it, each followed by a
    // comma; snes is dropped. A slug in mixed case still matches, and the row carrying
    // tks_system_id turns the id into "gateway:12,|9,". An empty list still yields one library,
    // "|".
    const std::vector<CatalogueCase> cases = {
        {"cart and cd", "/api/platforms", 200,
         R"([{"id":12,"slug":"jaguar"},{"id":9,"slug":"atari-jaguar-cd"},{"id":3,"slug":"snes"}])", "12,|9,=RomM;"},
        {"gateway", "/api/platforms", 200,
         R"([{"id":12,"slug":"jaguar"},{"id":9,"slug":"Atari-Jaguar-CD"},{"id":1,"slug":"nes","tks_system_id":null}])",
         "gateway:12,|9,=RomM;"},
        {"empty", "/api/platforms", 200, "[]", "|=RomM;"},
        {"no slugs", "/api/platforms", 200, R"([{"id":12},{"id":9,"slug":7}])",
         "This endpoint does not expose RomM platform slugs. For an TKS gateway, use the native TKS origin."},
        {"not a list", "/api/platforms", 200, R"({"items":[]})", "Invalid RomM platform list."},
        {"bad id", "/api/platforms", 200, R"([{"id":0,"slug":"jaguar"}])", "RomM returned an invalid identifier."},
    };
    for (const CatalogueCase &c : cases) {
        // Without this, the previous row's platform list would still be served.
        transport.replies.clear();
        Serve(c.path, c.status, c.body);
        const Client client = Make(Protocol::Romm);
        EXPECT_EQ(ResultOrText([&] { return RenderLibraries(client.libraries(nullptr)); }), c.expected) << c.name;
    }
}

// The capabilities reply is read before the library list, and only a numeric protocol major of 1
// is accepted.
TEST_F(ContentServerCatalogue, TovikLibrariesNeedProtocolOne)
{
    struct Case {
        const char *name;
        int capsStatus;
        std::string caps;
        std::string list;
        std::string expected;
    };
    // Libraries keep the server's order, b before a. The string "1" counts as unsupported, a 404
    // on capabilities becomes the "no longer available" text, and an empty name is refused.
    const std::vector<Case> cases = {
        {"ok", 200, R"({"protocol":{"major":1}})", R"({"items":[{"id":"b","name":"Beta"},{"id":"a","name":"A"}]})",
         "b=Beta;a=A;"},
        {"major 2", 200, R"({"protocol":{"major":2}})", R"({"items":[]})",
         "This server uses an unsupported content protocol."},
        {"major as text", 200, R"({"protocol":{"major":"1"}})", R"({"items":[]})",
         "This server uses an unsupported content protocol."},
        {"404", 404, "", R"({"items":[]})", "This library or game is no longer available."},
        {"no items", 200, R"({"protocol":{"major":1}})", R"({"libraries":[]})", "Invalid library list."},
        {"empty name", 200, R"({"protocol":{"major":1}})", R"({"items":[{"id":"a","name":""}]})",
         "The server returned an invalid text field."},
    };
    for (const Case &c : cases) {
        transport.replies.clear();
        Serve("/api/v1/capabilities", c.capsStatus, c.caps);
        // This list is served in every row, but when capabilities fail the error comes from that
        // step instead.
        Serve("/api/v1/browse-libraries", 200, c.list);
        const Client client = Make(Protocol::TovikServer);
        EXPECT_EQ(ResultOrText([&] { return RenderLibraries(client.libraries(nullptr)); }), c.expected) << c.name;
    }
}

TEST_F(ContentServerCatalogue, RommGamePagesFilterAndPage)
{
    // Row 2 belongs to another platform and row 4 has no file on disk, so both are dropped. Row 3
    // has an empty name and shows its fs_name, and row 1 keeps its cover path as given.
    const std::string rows =
        R"({"id":1,"platform_id":12,"name":"Alpha","path_cover_small":"/assets/romm/resources/roms/12/cover/small.webp"},)"
        R"({"id":2,"platform_id":3,"name":"Other platform"},)"
        R"({"id":3,"platform_id":12,"name":"","fs_name":"beta.j64","has_file_on_disk":true},)"
        R"({"id":4,"platform_id":12,"name":"Gone","has_file_on_disk":false})";
    struct Case {
        const char *name;
        std::string library, system, cursor, path, body, expected;
    };
    // Selection "12,13," turns into one platform_ids parameter per id, starting at offset 0.
    const std::string first = "/api/roms?limit=100&offset=0&platform_ids=12&platform_ids=13";
    // next is the offset plus the raw row count while that stays below total, so 0+4<250 gives "4"
    // and 200+1=201 reaching total 201 gives "". An empty item list gives "" even with total 900.
    // A cursor longer than five characters or not made of digits, a malformed selection, or a
    // non-Jaguar system throws before anything is sent.
    const std::vector<Case> cases = {
        {"first page", "12,13,|9,", kCatCartSystem, "", first + kRommPageQuery + "a%20b",
         R"({"items":[)" + rows + R"(],"total":250})",
         "1:Alpha:romm:/assets/romm/resources/roms/12/cover/small.webp;3:beta.j64:romm:;next=4"},
        {"gateway kind", "gateway:12,13,|", kCatCartSystem, "", first + kRommPageQuery + "a%20b",
         R"({"items":[{"id":1,"platform_id":13,"name":"A"}],"total":1})", "1:A:gateway:;next="},
        {"last page", "|9,", kCatCdSystem, "200", std::string("/api/roms?limit=100&offset=200&platform_ids=9") + kRommPageQuery +
                                            "a%20b",
         R"({"items":[{"id":7,"platform_id":9,"name":"Disc"}],"total":201})", "7:Disc:romm:;next="},
        {"empty items", "|9,", kCatCdSystem, "", std::string("/api/roms?limit=100&offset=0&platform_ids=9") + kRommPageQuery +
                                           "a%20b",
         R"({"items":[],"total":900})", "next="},
        {"no cd platform", "12,|", kCatCdSystem, "", "/never", "", "next="},
        {"bare array", "12,|", kCatCartSystem, "", std::string("/api/roms?limit=100&offset=0&platform_ids=12") +
                                              kRommPageQuery + "a%20b",
         "[]", "Invalid RomM page."},
        {"six digit offset", "12,|", kCatCartSystem, "100000", "/never", "", "Invalid RomM page offset."},
        {"letter offset", "12,|", kCatCartSystem, "1e3", "/never", "", "Invalid RomM page offset."},
        {"double comma", "12,,|", kCatCartSystem, "", "/never", "", "Invalid RomM platform selection."},
        {"no trailing comma", "12|", kCatCartSystem, "", "/never", "", "Invalid RomM platform selection."},
        {"no bar", "12,", kCatCartSystem, "", "/never", "", "Refresh the RomM platforms."},
        {"other system", "12,|", "com.example.snes", "", "/never", "", "Choose a Jaguar system."},
        {"bad platform id", "12,|", kCatCartSystem, "", std::string("/api/roms?limit=100&offset=0&platform_ids=12") +
                                                   kRommPageQuery + "a%20b",
         R"({"items":[{"id":1,"platform_id":"12"}],"total":1})", "RomM returned an invalid identifier."},
    };
    for (const Case &c : cases) {
        transport.replies.clear();
        transport.urls.clear();
        // For the "/never" rows this URL is only a placeholder that no request should reach.
        Serve(c.path, 200, c.body);
        const Client client = Make(Protocol::Romm);
        EXPECT_EQ(ResultOrText([&] { return RenderPage(client.games(c.library, "a b", c.system, c.cursor, nullptr)); }),
                  c.expected)
            << c.name;
        // Rows that fail on their inputs, or that have no platform for the asked system, must not
        // send any request.
        if (c.path == "/never") {
            EXPECT_TRUE(transport.urls.empty()) << c.name;
        }
    }
}

TEST_F(ContentServerCatalogue, RommPagesOfAHundredGiveTheNextOffset)
{
    std::string items;
    // Builds exactly 100 rows, which is the page limit, so the page is full while the total of 250
    // still lies ahead.
    for (int i = 1; i <= 100; i++)
        items += std::string(i > 1 ? "," : "") + "{\"id\":" + std::to_string(i) + ",\"platform_id\":12,\"name\":\"G\"}";
    Serve(std::string("/api/roms?limit=100&offset=0&platform_ids=12") + kRommPageQuery, 200,
          "{\"items\":[" + items + "],\"total\":250}");
    const GamePage page = Make(Protocol::Romm).games("12,|", "", kCatCartSystem, "", nullptr);
    EXPECT_EQ(page.games.size(), 100u);
    EXPECT_EQ(page.next, "100");
    // RomM games carry a null entry, unlike TovikServer games, which keep their entity object.
    EXPECT_TRUE(page.games[0].entry.type == Json::kNullType);
    EXPECT_EQ(page.games[0].system, kCatCartSystem);
}

TEST_F(ContentServerCatalogue, TovikGamePagesCheckEveryItem)
{
    // The library "lib 1" is encoded as lib%201 and the cursor "c+1" as c%2B1, so a literal plus
    // survives the query string.
    const std::string path = std::string("/api/v1/browse?category=games&limit=100&libraryId=lib%201&systemId=") + kCatCartSystem +
                             "&search=x&cursor=c%2B1";
    // An item's cover comes from its previewAsset id, with the space encoded:
    // /api/v1/files/p%201/content.
    const std::string item = R"({"id":"i1","name":"Item","entityType":"item","systemId":")" + std::string(kCatCartSystem) +
                             R"(","item":{"x":1},"previewAsset":{"id":"p 1"}})";
    // When artworkAvailable is true, a source's cover is its artwork selection path, and its
    // previewAsset is not used.
    const std::string source = R"({"id":"s1","name":"Src","entityType":"source","systemId":")" + std::string(kCatCartSystem) +
                               R"(","source":{"artworkAvailable":true},"previewAsset":{"id":"p2"}})";
    // Neither this collection row nor the row for the other system appears on the rendered page.
    const std::string collection = R"({"id":"c1","name":"Col","entityType":"collection","systemId":")" +
                                   std::string(kCatCartSystem) + R"("})";
    const std::string otherSystem = R"({"id":"o1","name":"O","entityType":"asset","systemId":")" + std::string(kCatCdSystem) +
                                    R"(","asset":{}})";
    // 101 rows exceed the limit of 100, so the page is refused even though every row would be left
    // out anyway.
    std::string hundredOne;
    for (int i = 0; i < 101; i++)
        hundredOne += std::string(i ? "," : "") + collection;
    struct Case {
        const char *name;
        std::string body, expected;
    };
    // nextCursor must be present and be a string or null; null gives no further page. An item
    // without its entity object, or a row without entityType, throws.
    const std::vector<Case> cases = {
        {"page", "{\"items\":[" + item + "," + source + "," + collection + "," + otherSystem + "],\"nextCursor\":\"n2\"}",
         "i1:Item:item:/api/v1/files/p%201/content;s1:Src:source:/api/v1/sources/s1/matches/selections/artwork/"
         "content;next=n2"},
        {"null cursor", "{\"items\":[],\"nextCursor\":null}", "next="},
        {"no cursor", "{\"items\":[]}", "Invalid page cursor."},
        {"numeric cursor", "{\"items\":[],\"nextCursor\":3}", "Invalid page cursor."},
        {"101 items", "{\"items\":[" + hundredOne + "],\"nextCursor\":null}", "Invalid game page."},
        {"no entity", R"({"items":[{"id":"i","name":"N","entityType":"item","systemId":")" + std::string(kCatCartSystem) +
                          R"("}],"nextCursor":null})",
         "A game is missing its download details."},
        {"no entity type", R"({"items":[{"id":"i","name":"N"}],"nextCursor":null})",
         "The server returned an invalid text field."},
    };
    for (const Case &c : cases) {
        transport.replies.clear();
        Serve(path, 200, c.body);
        const Client client = Make(Protocol::TovikServer);
        EXPECT_EQ(ResultOrText([&] { return RenderPage(client.games("lib 1", "x", kCatCartSystem, "c+1", nullptr)); }),
                  c.expected)
            << c.name;
    }
}

TEST_F(ContentServerCatalogue, TovikGamesKeepTheEntityObject)
{
    // Asset rows are kept when their systemId equals the requested CD system.
    Serve(std::string("/api/v1/browse?category=games&limit=100&libraryId=L&systemId=") + kCatCdSystem + "&search=", 200,
          R"({"items":[{"id":"a","name":"A","entityType":"asset","systemId":")" + std::string(kCatCdSystem) +
              R"(","asset":{"relativePath":"g.cue"}}],"nextCursor":null})");
    const GamePage page = Make(Protocol::TovikServer).games("L", "", kCatCdSystem, "", nullptr);
    ASSERT_EQ(page.games.size(), 1u);
    // The entry is the inner asset object itself, not the whole row, so relativePath is read
    // directly from it.
    EXPECT_EQ(page.games[0].entry["relativePath"].stringValue, "g.cue");
    EXPECT_TRUE(page.games[0].entry["asset"].type == Json::kNullType);
    EXPECT_EQ(page.games[0].system, kCatCdSystem);
}

TEST_F(ContentServerCatalogue, ArtworkRequestsOnlyAllowedCovers)
{
    struct Case {
        const char *name;
        Protocol protocol;
        std::string cover;
        std::string requested;  // empty: nothing may be requested
    };
    // A RomM .webp cover is requested as .png with its query dropped, and spaces are
    // percent-encoded. Paths outside /assets/romm/resources/, or containing a percent escape or a
    // ".." segment, send nothing. TovikServer covers must sit under /api/v1/, and a 4108-character
    // path there is refused too.
    const std::vector<Case> cases = {
        {"webp as png", Protocol::Romm, "/assets/romm/resources/roms/12/cover/small.webp?ts=1",
         "/assets/romm/resources/roms/12/cover/small.png"},
        {"encoded piece", Protocol::Romm, "/assets/romm/resources/roms/12/my cover.jpg",
         "/assets/romm/resources/roms/12/my%20cover.jpg"},
        {"outside", Protocol::Romm, "/etc/passwd", ""},
        {"percent", Protocol::Romm, "/assets/romm/resources/roms/%2e%2e/x.png", ""},
        {"dot dot", Protocol::Romm, "/assets/romm/resources/../x.png", ""},
        {"tovik", Protocol::TovikServer, "/api/v1/files/p/content", "/api/v1/files/p/content"},
        {"tovik outside", Protocol::TovikServer, "/elsewhere/x.png", ""},
        {"too long", Protocol::TovikServer, "/api/v1/" + std::string(4100, 'a'), ""},
    };
    for (const Case &c : cases) {
        transport.replies.clear();
        transport.urls.clear();
        // Cleared so that index 0 of limits and options belongs to this row's request.
        transport.limits.clear();
        transport.options.clear();
        if (!c.requested.empty())
            Serve(c.requested, 200, "PNGDATA");
        Game game;
        game.cover = c.cover;
        const std::vector<uint8_t> bytes = Make(c.protocol).artwork(game, nullptr);
        if (c.requested.empty()) {
            EXPECT_TRUE(bytes.empty()) << c.name;
            EXPECT_TRUE(transport.urls.empty()) << c.name;
        } else {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PNGDATA") << c.name;
            ASSERT_EQ(transport.limits.size(), 1u) << c.name;
            // 2u << 20 is 2097152 bytes, the 2 MiB cap passed along with each cover request.
            EXPECT_EQ(transport.limits[0], 2u << 20) << c.name;
            EXPECT_EQ(transport.options[0].token, "T") << c.name;
            EXPECT_FALSE(transport.options[0].followRedirects) << c.name;
        }
    }
}

// Every cover failure gives empty bytes rather than an exception, whether the reply is missing,
// too large, a connection error or a 500.
TEST_F(ContentServerCatalogue, ArtworkFailuresGiveNoCover)
{
    Game game;
    game.cover = "/api/v1/files/p/content";
    const Client client = Make(Protocol::TovikServer);
    EXPECT_TRUE(client.artwork(game, nullptr).empty());  // 404
    // One byte over the 2 MiB cap, while exactly 2 MiB is accepted at the end.
    Serve(game.cover, 200, std::string((2u << 20) + 1, 'x'));
    EXPECT_TRUE(client.artwork(game, nullptr).empty());  // over 2 MiB
    // Status 0 with a transport error text stands for a connection that never got an answer.
    transport.replies[kCatOrigin + game.cover] = FakeReply{0, "", "Could not connect."};
    EXPECT_TRUE(client.artwork(game, nullptr).empty());
    Serve(game.cover, 500, "x");
    EXPECT_TRUE(client.artwork(game, nullptr).empty());
    Serve(game.cover, 200, std::string(2u << 20, 'y'));
    EXPECT_EQ(client.artwork(game, nullptr).size(), 2u << 20);
}

TEST_F(ContentServerCatalogue, RommAddonsAreClassifiedByCategoryAndFormat)
{
    // The id "5" selects /api/roms/5/simple and has to match the id inside the rom reply.
    Game game;
    game.id = "5";
    game.kind = "romm";
    game.system = kCatCartSystem;
    struct Case {
        const char *name;
        std::string files, expected;
    };
    // An upper-case digest, accepted and shown lowercased as "aaaa".
    const std::string sha = std::string(",\"sha256\":\"") + kHexAUpper + "\"";
    // Fix.IPS in category game is an ips patch, so the extension match ignores case while the name
    // keeps its case. hack maps to mod, texture_pack keeps its name, the .j64 rom is skipped, the
    // repeated id 1 appears once, and x.bps with an empty category is a patch by its extension.
    // The download path is /api/roms/5/content/<name>?file_ids=<id>&purpose=download.
    const std::vector<Case> cases = {
        {"kinds",
         RommAddonFile(1, "Fix.IPS", "game") + "," + RommAddonFile(2, "hack.zip", "hack") + "," +
             RommAddonFile(3, "tex.zip", "texture_pack") + "," + RommAddonFile(4, "game.j64", "game") + "," +
             RommAddonFile(1, "Fix.IPS", "game") + "," + RommAddonFile(6, "x.bps", "", sha),
         "1:patch:ips::/api/roms/5/content/Fix.IPS?file_ids=1&purpose=download:10:-:;"
         "2:mod:zip::/api/roms/5/content/hack.zip?file_ids=2&purpose=download:10:-:;"
         "3:texture_pack:zip::/api/roms/5/content/tex.zip?file_ids=3&purpose=download:10:-:;"
         "6:patch:bps:aaaa:/api/roms/5/content/x.bps?file_ids=6&purpose=download:10:-:;"},
        {"bad sha", RommAddonFile(1, "a.ips", "patch", ",\"sha256\":\"abc\""), "Invalid add-on SHA-256."},
        {"bad size", "{\"id\":1,\"file_name\":\"a.ips\",\"file_size_bytes\":-1}",
         "The server returned an invalid file size."},
        {"skipped rows are not read", "{\"id\":\"junk\",\"file_name\":\"game.j64\",\"file_size_bytes\":\"x\"}", ""},
    };
    for (const Case &c : cases) {
        transport.replies.clear();
        Serve("/api/roms/5/simple", 200, RommRom(c.files));
        const Client client = Make(Protocol::Romm);
        EXPECT_EQ(ResultOrText([&] { return RenderAddons(client.addons(game, nullptr)); }), c.expected) << c.name;
    }
    std::string many;
    // 513 rows are refused as a whole, even though each one would be skipped as a .j64.
    for (int i = 0; i < 513; i++)
        many += std::string(i ? "," : "") + RommAddonFile(i + 1, "g.j64", "game");
    transport.replies.clear();
    Serve("/api/roms/5/simple", 200, RommRom(many));
    EXPECT_EQ(ThrownText([&] { Make(Protocol::Romm).addons(game, nullptr); }), "Invalid RomM file list.");
    // Same URL, so this reply replaces the 513-row one. Its id 6 differs from the game's 5, and
    // the list is refused.
    Serve("/api/roms/5/simple", 200, R"({"id":6,"files":[]})");
    EXPECT_EQ(ThrownText([&] { Make(Protocol::Romm).addons(game, nullptr); }), "Invalid RomM file list.");
}

// A SHA-1 is lowercased when it has 40 hex digits and is otherwise dropped to empty, whereas a bad
// SHA-256 above throws.
TEST_F(ContentServerCatalogue, RommAddonKeepsOnlyAWellFormedSha1)
{
    Game game;
    game.id = "5";
    game.kind = "romm";
    Serve("/api/roms/5/simple", 200,
          RommRom(RommAddonFile(1, "a.ips", "patch", ",\"sha1_hash\":\"" + std::string(40, 'B') + "\"") + "," +
                  RommAddonFile(2, "b.ips", "patch", ",\"sha1_hash\":\"xyz\"")));
    const std::vector<Addon> list = Make(Protocol::Romm).addons(game, nullptr);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].sha1, std::string(40, 'b'));
    EXPECT_EQ(list[1].sha1, "");
}

TEST_F(ContentServerCatalogue, CompanionAddonsAreCheckedWhole)
{
    // The game kind "item" selects the items path, and the id "it 1" is encoded as it%201.
    const std::string list = "/api/v1/items/it%201/companions";
    // A companion's contentPath must equal exactly this list path, plus the encoded id, plus
    // /content; even a trailing slash is refused.
    const std::string own = list + "/c1/content";
    struct Case {
        const char *name;
        int status;
        std::string body, expected;
    };
    // Of the duplicate c1 rows only the first is kept, and its CRC ABCD1234 is lowercased. "c 2"
    // turns format BPS into bps and shows base size 100. A 404 on the list means no add-ons rather
    // than an error, and a CRC of 7 digits is refused.
    const std::vector<Case> cases = {
        {"ok", 200,
         "{\"items\":[" + Companion("c1", kHexA, own, R"(,"base":{"crc32":"ABCD1234"})") + "," +
             Companion("c1", kHexA, own) + "," +
             Companion("c 2", kHexA, list + "/c%202/content",
                       R"(,"format":"BPS","base":{"sizeBytes":100,"sha256":")" + std::string(kHexAUpper) + "\"}") +
             "]}",
         "c1:patch:ips:aaaa:" + own + ":7:-:abcd1234;c 2:patch:bps:aaaa:" + list + "/c%202/content:7:100:;"},
        {"404 is none", 404, "", ""},
        {"upper sha", 200, "{\"items\":[" + Companion("c1", kHexAUpper, own) + "]}", "Invalid add-on SHA-256."},
        {"path differs", 200, "{\"items\":[" + Companion("c1", kHexA, own + "/") + "]}",
         "Invalid add-on content path."},
        {"bad base sha", 200, "{\"items\":[" + Companion("c1", kHexA, own, R"(,"base":{"sha256":"ab"})") + "]}",
         "Invalid base SHA-256."},
        {"bad crc", 200, "{\"items\":[" + Companion("c1", kHexA, own, R"(,"base":{"crc32":"abcd123"})") + "]}",
         "Invalid base CRC32."},
        {"no list", 200, "{\"files\":[]}", "Invalid add-on list."},
    };
    Game game;
    game.id = "it 1";
    game.kind = "item";
    for (const Case &c : cases) {
        transport.replies.clear();
        Serve(list, c.status, c.body);
        const Client client = Make(Protocol::TovikServer);
        EXPECT_EQ(ResultOrText([&] { return RenderAddons(client.addons(game, nullptr)); }), c.expected) << c.name;
    }
}

TEST_F(ContentServerCatalogue, AddonListPathFollowsTheGameKind)
{
    // Sources and items use the TovikServer companions paths, while gateway games use the
    // RomM-style tks-companions path. Assets have no list and send no request.
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"source", "/api/v1/sources/g/companions"},
        {"item", "/api/v1/items/g/companions"},
        {"gateway", "/api/roms/g/tks-companions"},
        {"asset", ""},
    };
    for (const auto &k : kinds) {
        transport.urls.clear();
        Game game;
        game.id = "g";
        game.kind = k.first;
        // With nothing served for these URLs, each lookup comes back empty without throwing.
        EXPECT_TRUE(Make(Protocol::TovikServer).addons(game, nullptr).empty()) << k.first;
        if (k.second.empty()) {
            EXPECT_TRUE(transport.urls.empty());
        } else {
            EXPECT_EQ(transport.urls, std::vector<std::string>{kCatOrigin + k.second}) << k.first;
        }
    }
}

// Only an ips patch for the cartridge system can boot; a CD game, a bps patch or a mod cannot.
TEST(ContentServerAddon, CanBootOnlyAnIpsPatchOfACartridgeGame)
{
    Game cart, cd;
    cart.system = kCatCartSystem;
    cd.system = kCatCdSystem;
    Addon ips;
    ips.kind = "patch";
    ips.format = "ips";
    Addon bps = ips;
    bps.format = "bps";
    Addon mod = ips;
    mod.kind = "mod";
    EXPECT_TRUE(ips.canBoot(cart));
    EXPECT_FALSE(ips.canBoot(cd));
    EXPECT_FALSE(bps.canBoot(cart));
    EXPECT_FALSE(mod.canBoot(cart));
}
