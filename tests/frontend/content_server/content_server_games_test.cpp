// Planning a game's download through a fake transport: which requests make
// up the file set for each kind of entry, the checks of the set, the launch
// choice, and that a refused plan fetches no game data and writes nothing.
#include "content_server/content_server_helpers.h"

#include "tests/frontend/content_server/content_server_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using cstest::FakeReply;
using cstest::FakeTransport;
using cstest::ThrownText;
using cx::neuro::Json;
using cx::tks::Addon;
using cx::tks::Client;
using cx::tks::DownloadPlan;
using cx::tks::File;
using cx::tks::Game;
using cx::tks::Protocol;

namespace {

// The fake transport keys replies by full URL, so Serve prefixes every path with this origin and
// the expected request lists prepend it too.
const char kPlanOrigin[] = "http://srv";
// Both digests are 64 lowercase characters, the shape the plans accept; the tests below show that
// 64 uppercase characters or a one-letter digest is refused.
const char kDigestA[] = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const char kDigestB[] = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
// 8 * kGiB is the largest total a game may have. Two files of 4 GiB + 1 sum to 8 GiB + 2 and are
// refused.
const uint64_t kGiB = 1ull << 30;

// A parse failure records a test failure naming the text but still returns whatever value the
// parser left, so the calling test keeps running.
Json PlanJson(const std::string &text)
{
    Json value;
    std::string error;
    EXPECT_TRUE(Json::parse(text, value, error)) << text;
    return value;
}

// The entry defaults to a JSON null. RomM and gateway games are planned from server requests, so
// only the source and asset tests pass a real entry.
Game PlanGame(const std::string &id, const std::string &kind, const std::string &entry = "null")
{
    Game game;
    game.id = id;
    game.kind = kind;
    game.system = "com.marrowgate.jaguar";
    game.entry = PlanJson(entry);
    return game;
}

// "relativePath<requestPath>" of every file, then "launch=".
std::string RenderPlan(const DownloadPlan &plan)
{
    std::string out;
    // Each file gets "#" when it carries a digest and "!" when it is not a boot candidate. For
    // example, "Other.j64</api/v1/files/f2/content>#!;" is a hashed file that may not be launched.
    for (const File &f : plan.files)
        out += f.relativePath + "<" + f.requestPath + ">" + (f.sha256.empty() ? "" : "#") +
               (f.bootCandidate ? "" : "!") + ";";
    return out + "launch=" + plan.launch;
}

// The name and path are pasted in unescaped, so they must not contain quotes or backslashes.
// file_size_bytes is always 3, and the category key appears only when one is given.
std::string RommEntry(int id, const std::string &name, const std::string &fullPath, const std::string &category = "")
{
    return "{\"id\":" + std::to_string(id) + ",\"file_name\":\"" + name + "\",\"full_path\":\"" + fullPath +
           "\",\"file_size_bytes\":3" + (category.empty() ? "" : ",\"category\":\"" + category + "\"") + "}";
}

// Game 5 with fs_path "roms/jaguar" and fs_name "Game"; the tests treat "roms/jaguar/Game" as the
// folder that every entry's full_path must stay inside.
std::string RommSimple(const std::string &files)
{
    return R"({"id":5,"fs_path":"roms/jaguar","fs_name":"Game","files":[)" + files + "]}";
}

// Every manifest file carries kDigestA and, unless told otherwise, a size of 4. required is
// written as a JSON boolean, not a string.
std::string ManifestFile(const std::string &id, const std::string &path, const std::string &kind, bool required,
                         uint64_t size = 4)
{
    return "{\"id\":\"" + id + "\",\"relativePath\":\"" + path + "\",\"kind\":\"" + kind + "\",\"required\":" +
           (required ? "true" : "false") + ",\"sha256\":\"" + kDigestA + "\",\"size\":" + std::to_string(size) + "}";
}

// TempDirTest supplies dir. Replies stay in the shared transport between Serve calls, and a later
// Serve of the same path replaces the earlier reply.
class ContentServerPlan : public TempDirTest
{
protected:
    void Serve(const std::string &path, int status, const std::string &body)
    {
        transport.replies[kPlanOrigin + path] = FakeReply{status, body, ""};
    }

    // Each call builds a fresh Client with token "T" over the shared transport. Success and
    // refusal both come back as one string, so a test can compare either with EXPECT_EQ.
    std::string Plan(Protocol protocol, const Game &game)
    {
        const Client client(kPlanOrigin, "T", transport.fetch(), protocol);
        try {
            return RenderPlan(cx::tks::planDownload(client, game, nullptr));
        } catch (const std::runtime_error &e) {
            return e.what();
        }
    }

    FakeTransport transport;
};

}  // namespace

TEST_F(ContentServerPlan, RommFileListsBecomeSetsBelowTheGameFolder)
{
    struct Case {
        const char *name;
        std::string files, expected;
    };
    const std::string folder = "roms/jaguar/Game";
    // In "sub-folders" only the Disc 1 files survive. fix.IPS counts as a patch despite its case,
    // and the patch, hack and texture_pack categories are dropped. The relative path keeps "Disc
    // 1/", while the request uses only the file name with its space encoded as %20.
    const std::vector<Case> cases = {
        {"single file", RommEntry(7, "Game.j64", folder),
         "Game.j64</api/roms/5/content/Game.j64?file_ids=7&purpose=play>;launch=Game.j64"},
        {"sub-folders",
         RommEntry(7, "Game.cue", folder + "/Disc 1/Game.cue") + "," +
             RommEntry(8, "Track 1.bin", folder + "/Disc 1/Track 1.bin") + "," +
             RommEntry(9, "fix.IPS", folder) + "," + RommEntry(10, "cover.png", folder, "patch") + "," +
             RommEntry(11, "hack.j64", folder, "hack") + "," + RommEntry(12, "tex.zip", folder, "texture_pack"),
         "Disc 1/Game.cue</api/roms/5/content/Game.cue?file_ids=7&purpose=play>;"
         "Disc 1/Track 1.bin</api/roms/5/content/Track%201.bin?file_ids=8&purpose=play>;launch=Disc 1/Game.cue"},
        {"outside", RommEntry(7, "Game.j64", "roms/jaguar/GameX"), "A RomM file is outside its game folder."},
        {"unsafe name", RommEntry(7, "a/b.j64", folder), "The game contains unsafe file names."},
        {"only add-ons", RommEntry(9, "fix.ips", folder) + "," + RommEntry(10, "x.zip", folder, "hack"),
         "A game must contain between 1 and 512 files."},
        {"manual only", RommEntry(7, "manual.pdf", folder), "This game has no supported cartridge or disc image."},
    };
    for (const Case &c : cases) {
        // Clearing keeps one case's list from leaking into the next; only the simple listing is
        // served for each case.
        transport.replies.clear();
        Serve("/api/roms/5/simple", 200, RommSimple(c.files));
        EXPECT_EQ(Plan(Protocol::Romm, PlanGame("5", "romm")), c.expected) << c.name;
    }
}

// A RomM file name goes into the request's URL: ".." (or any unsafe name)
// refuses the game before anything is fetched, even when the file's own
// path inside the game folder is harmless.
TEST_F(ContentServerPlan, AnUnsafeRommFileNameFetchesNothing)
{
    // This folder must never be created, which proves a refused download wrote nothing.
    const std::string root = dir + "/content-server";
    const Client client(kPlanOrigin, "T", transport.fetch(), Protocol::Romm);
    for (const std::string name : {"..", ".", "a/b.j64"}) {
        SCOPED_TRACE(name);
        transport.replies.clear();
        transport.urls.clear();
        // The full_path lies harmlessly inside the game folder, so the refusal can come only from
        // the file name itself.
        Serve("/api/roms/5/simple", 200, RommSimple(RommEntry(7, name, "roms/jaguar/Game/sub/Game.j64")));
        // The content URL is served, so the client could fetch it if it tried. The URL list check
        // below is what proves that no fetch happened.
        Serve("/api/roms/5/content/" + name + "?file_ids=7&purpose=play", 200, "JAG");
        EXPECT_EQ(ThrownText([&] { client.download(PlanGame("5", "romm"), root, nullptr, {}); }),
                  "The game contains unsafe file names.");
        // Only the listing request was made; no content URL was requested.
        EXPECT_EQ(transport.urls, std::vector<std::string>{std::string(kPlanOrigin) + "/api/roms/5/simple"});
        EXPECT_FALSE(std::filesystem::exists(root));
    }
}

TEST_F(ContentServerPlan, RommListsAreLimitedTo512Entries)
{
    // 512 entries pass and 513 are refused with the list's own message, not the file-set count
    // message. The length is therefore checked before the 511 .ips add-ons are dropped, and the
    // accepted case plans the single Game.j64.
    for (int count : {512, 513}) {
        std::string files;
        for (int i = 0; i < count; i++)
            files += std::string(i ? "," : "") +
                     RommEntry(i + 1, i == 0 ? "Game.j64" : "p" + std::to_string(i) + ".ips", "roms/jaguar/Game");
        Serve("/api/roms/5/simple", 200, RommSimple(files));
        EXPECT_EQ(Plan(Protocol::Romm, PlanGame("5", "romm")),
                  count == 512 ? "Game.j64</api/roms/5/content/Game.j64?file_ids=1&purpose=play>;launch=Game.j64"
                               : "Invalid RomM file list.")
            << count;
    }
    // A non-numeric id, or a kind other than "romm", is refused as an invalid game.
    EXPECT_EQ(Plan(Protocol::Romm, PlanGame("5x", "romm")), "Invalid RomM game.");
    EXPECT_EQ(Plan(Protocol::Romm, PlanGame("5", "item")), "Invalid RomM game.");
}

TEST_F(ContentServerPlan, GatewayGamesUseTheContentPathOrTheFileList)
{
    const std::string hex(64, 'c');
    // With Protocol::TovikServer the record's fs_name becomes the one file. The space is encoded
    // in the request but kept in the relative path.
    Serve("/api/roms/4", 200, R"({"id":4,"fs_name":"My Game.j64","fs_size_bytes":10})");
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("4", "gateway")),
              "My Game.j64</api/roms/4/content/My%20Game.j64>;launch=My Game.j64");

    // Under Protocol::Romm a gateway game needs the tks-files list. The fake answers that request
    // with 404, and the plan asks for an update instead.
    Serve("/api/roms/4", 200, R"({"id":4,"fs_name":"g"})");
    EXPECT_EQ(Plan(Protocol::Romm, PlanGame("4", "gateway")),
              "Update the TKS gateway or add the native Tovik Server for grouped downloads.");
    // A 64-character lowercase hex id is placed into the content path; the next reply shows that a
    // short uppercase id is refused.
    Serve("/api/roms/4/tks-files", 200,
          "{\"items\":[{\"id\":\"" + hex + "\",\"relativePath\":\"g.cue\",\"sizeBytes\":5}]}");
    EXPECT_EQ(Plan(Protocol::Romm, PlanGame("4", "gateway")),
              "g.cue</api/roms/4/tks-files/" + hex + "/content>;launch=g.cue");
    Serve("/api/roms/4/tks-files", 200, R"({"items":[{"id":"ABC","relativePath":"g.cue","sizeBytes":5}]})");
    EXPECT_EQ(Plan(Protocol::Romm, PlanGame("4", "gateway")), "Invalid TKS gateway file identifier.");
    // A game record whose id differs from the one requested is refused.
    Serve("/api/roms/4", 200, R"({"id":5,"fs_name":"g"})");
    EXPECT_EQ(Plan(Protocol::Romm, PlanGame("4", "gateway")), "Invalid TKS gateway game.");
}

TEST_F(ContentServerPlan, ItemsTakeRequiredFilesOrFallBackToRomCopies)
{
    // The required rom and the required extra are both kept and hashed, but only the rom may
    // launch. The optional rom f3 is skipped.
    Serve("/api/v1/items/it/manifest", 200,
          "{\"files\":[" + ManifestFile("f1", "Game.j64", "rom", true) + "," +
              ManifestFile("f2", "Other.j64", "extra", true) + "," + ManifestFile("f3", "Skip.j64", "rom", false) +
              "]}");
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("it", "item")),
              "Game.j64</api/v1/files/f1/content>#;Other.j64</api/v1/files/f2/content>#!;launch=Game.j64");

    // With no required file, the plan falls back to the rom copies. The expected plan holds copy
    // "j" alone, leaving out the ISO, zip and evicted copies and the later local j64.
    Serve("/api/v1/items/it/manifest", 200, "{\"files\":[" + ManifestFile("f3", "Skip.j64", "rom", false) + "]}");
    Serve("/api/v1/items/it/rom-copies", 200,
          R"({"items":[{"id":"iso","kind":"source","availability":"local","format":"ISO","name":"g.iso","sizeBytes":1},)"
          R"({"id":"zip","kind":"source","availability":"local","format":"zip","name":"g.zip","sizeBytes":1},)"
          R"({"id":"off","kind":"source","availability":"evicted","format":"j64","name":"o.j64","sizeBytes":1},)"
          R"({"id":"j","kind":"source","availability":"local","format":"J64","name":"g.j64","sizeBytes":1},)"
          R"({"id":"later","kind":"source","availability":"local","format":"j64","name":"h.j64","sizeBytes":1}]})");
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("it", "item")), "g.j64</api/v1/sources/j/content>;launch=g.j64");

    // A grouped copy is expanded from its group. A member's relativePath replaces its name, the
    // group's order is kept, and the cue is chosen for launch.
    Serve("/api/v1/items/it/rom-copies", 200,
          R"({"items":[{"id":"cue1","kind":"source","availability":"local","format":"cue","grouped":true}]})");
    Serve("/api/v1/sources/cue1/group", 200,
          R"({"error":null,"files":[{"id":"t1","name":"Game (Track 1).bin","availability":"local","size":2},)"
          R"({"id":"cue1","name":"x.cue","relativePath":"Game.cue","availability":"local","size":1}]})");
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("it", "item")),
              "Game (Track 1).bin</api/v1/sources/t1/content>;Game.cue</api/v1/sources/cue1/content>;launch=Game.cue");

    // Without copies the set is empty and fails the count check. A manifest lacking "files" and an
    // uppercase digest each get their own message.
    Serve("/api/v1/items/it/rom-copies", 404, "");
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("it", "item")), "A game must contain between 1 and 512 files.");
    Serve("/api/v1/items/it/manifest", 200, R"({"items":[]})");
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("it", "item")), "The game manifest has no files.");
    Serve("/api/v1/items/it/manifest", 200,
          R"({"files":[{"id":"f","relativePath":"g.j64","required":true,"size":1,"sha256":")" +
              std::string(64, 'A') + "\"}]}");
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("it", "item")), "The manifest has an invalid SHA-256.");
}

TEST_F(ContentServerPlan, DiscGroupsMustBeCompleteAndLocal)
{
    // Every case below plans this same entry and differs only in the group reply that is served.
    const Game game = PlanGame("d", "source", R"({"name":"Game.cue","availability":"local"})");
    const std::string member = R"({"id":"d","name":"Game.cue","availability":"local","size":1})";
    struct Case {
        const char *name;
        std::string body, expected;
    };
    const std::vector<Case> cases = {
        {"complete", "{\"error\":null,\"files\":[" + member + "]}",
         "Game.cue</api/v1/sources/d/content>;launch=Game.cue"},
        {"no error key", "{\"files\":[" + member + "]}", "This disc group is incomplete. Rescan its server folder."},
        {"error set", "{\"error\":\"missing\",\"files\":[" + member + "]}",
         "This disc group is incomplete. Rescan its server folder."},
        {"offline member", R"({"error":null,"files":[{"id":"d","name":"Game.cue","availability":"evicted","size":1}]})",
         "A disc companion is offline or evicted."},
        {"no descriptor", R"({"error":null,"files":[{"id":"x","name":"t.bin","availability":"local","size":1}]})",
         "The disc group does not include its descriptor."},
        {"descriptor not a disc",
         R"({"error":null,"files":[{"id":"d","name":"Game.txt","availability":"local","size":1}]})",
         "Unsupported game image."},
    };
    for (const Case &c : cases) {
        Serve("/api/v1/sources/d/group", 200, c.body);
        EXPECT_EQ(Plan(Protocol::TovikServer, game), c.expected) << c.name;
    }
    Serve("/api/v1/sources/g/group", 200,
          R"({"error":null,"files":[{"id":"g","name":"G.cue","availability":"local","size":1}]})");
    // An entry with no availability that names a groupFileCount of 2 is still planned from the
    // group, and the group's single member decides the set.
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("g", "source", R"({"name":"G","groupFileCount":2})")),
              "G.cue</api/v1/sources/g/content>;launch=G.cue");
}

TEST_F(ContentServerPlan, SingleSourcesAndAssetsComeFromTheirEntry)
{
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("s", "source", R"({"name":"G.j64","availability":"local","size":3})")),
              "G.j64</api/v1/sources/s/content>;launch=G.j64");
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("s", "source", R"({"name":"G.j64","availability":"cloud","size":3})")),
              "This game is offline or evicted.");
    EXPECT_EQ(Plan(Protocol::TovikServer,
                   PlanGame("a", "asset", "{\"relativePath\":\"d/G.j64\",\"size\":3,\"sha256\":\"" +
                                              std::string(kDigestB) + "\"}")),
              "d/G.j64</api/v1/files/a/content>#;launch=d/G.j64");
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("a", "asset", R"({"relativePath":"G.j64","size":3,"sha256":"b"})")),
              "The file has an invalid SHA-256.");
    EXPECT_EQ(Plan(Protocol::TovikServer, PlanGame("c", "collection")), "Unsupported game entry.");
    // None of the source, asset or collection plans made any request; each was built from its
    // entry alone.
    EXPECT_TRUE(transport.urls.empty());
}

// No transport is used here. Each case builds a plan directly and runs the same check and launch
// choice that planDownload performs.
TEST(ContentServerFileSet, LaunchChoiceAndLimits)
{
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, uint64_t>> files;
        std::string expected;  // the launch file or the text thrown
    };
    const std::vector<Case> cases = {
        {"cue with tracks", {{"Game (Track 1).bin", 1}, {"Game.cue", 1}, {"Game (Track 2).bin", 1}}, "Game.cue"},
        {"two cues",
         {{"A.cue", 1}, {"B.cue", 1}, {"a.bin", 1}},
         "This item has several games. Choose a separate item or a disc playlist."},
        {"playlist", {{"A.cue", 1}, {"B.cue", 1}, {"Game.m3u", 1}}, "Game.m3u"},
        {"chd before cdi", {{"a.cdi", 1}, {"b.chd", 1}}, "b.chd"},
        {"readme and cart", {{"readme.txt", 1}, {"Game.j64", 1}}, "Game.j64"},
        {"two carts", {{"Game.j64", 1}, {"Game.rom", 1}},
         "This item has several games. Choose a separate item or a disc playlist."},
        {"manual only", {{"manual.pdf", 1}}, "This game has no supported cartridge or disc image."},
        {"case duplicates", {{"Disc/Game.cue", 1}, {"disc/game.CUE", 1}},
         "The game contains unsafe or duplicate file paths."},
        {"unsafe", {{"../Game.j64", 1}}, "The game contains unsafe or duplicate file paths."},
        {"exactly 8 GiB", {{"Game.j64", 8 * kGiB}}, "Game.j64"},
        {"over 8 GiB", {{"a.bin", 4 * kGiB + 1}, {"Game.cue", 4 * kGiB + 1}},
         "The game exceeds the 8 GiB download limit."},
        {"empty", {}, "A game must contain between 1 and 512 files."},
    };
    for (const Case &c : cases) {
        DownloadPlan plan;
        for (const auto &f : c.files)
            plan.files.push_back(File{f.first, f.first, "/x", "", f.second, true});
        // The same choice that planDownload makes once the set is checked.
        std::string got;
        try {
            cx::tks::checkFileSet(plan);
            cx::tks::chooseLaunch(plan);
            got = plan.launch;
        } catch (const std::runtime_error &e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
    DownloadPlan many;
    // 513 distinct .bin names isolate the count limit from any duplicate or launch check.
    for (int i = 0; i < 513; i++)
        many.files.push_back(File{"f", "f" + std::to_string(i) + ".bin", "/x", "", 1, true});
    EXPECT_EQ(ThrownText([&] { cx::tks::checkFileSet(many); }), "A game must contain between 1 and 512 files.");
}

TEST_F(ContentServerPlan, RefusedPlansFetchNoDataAndWriteNothing)
{
    const std::string root = dir + "/content-server";
    const Client client(kPlanOrigin, "T", transport.fetch(), Protocol::Romm);
    // The listing parses, but a manual alone has nothing to launch, so the download stops after
    // the listing request.
    Serve("/api/roms/5/simple", 200, RommSimple(RommEntry(7, "manual.pdf", "roms/jaguar/Game")));
    EXPECT_EQ(ThrownText([&] { client.download(PlanGame("5", "romm"), root, nullptr, {}); }),
              "This game has no supported cartridge or disc image.");
    EXPECT_EQ(transport.urls, std::vector<std::string>{std::string(kPlanOrigin) + "/api/roms/5/simple"});

    Addon addon;
    addon.id = "1";
    addon.requestPath = "/a";
    // A name with a sub-folder, a 256-character name and ".." are each refused before any request
    // is made.
    for (const std::string &name : {std::string("sub/patch.ips"), std::string(256, 'p'), std::string("..")}) {
        addon.filename = name;
        EXPECT_EQ(ThrownText([&] { client.downloadAddon(addon, root, nullptr, {}); }),
                  "The add-on has an unsafe filename.");
    }
    // The single request is still the RomM listing; no add-on refusal fetched anything.
    EXPECT_EQ(transport.urls.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(root));
}
