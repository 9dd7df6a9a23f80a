// Browsing a content server: its libraries, pages of Jaguar games, a game's
// cover and a game's add-ons, over the Tovik Server and RomM request sets.
// A single malformed element fails the whole answer; nothing partial is
// returned.
#include "content_server/content_server_helpers.h"

#include "host/paths.h"
#include "library/dat.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace cx::tks {

// Client::games accepts only this system and kCdSystem; rommGames picks the cart half of a RomM
// library id for it, and Addon::canBoot allows booting only on it.
const char kCartSystem[] = "com.marrowgate.jaguar";
const char kCdSystem[] = "com.marrowgate.jaguarcd";

namespace {

// Both request sets ask the server for limit=100, and a page with more items is refused as a whole
// rather than trimmed.
const size_t kMaxPageGames = 100;
const size_t kMaxAddons = 512;
const size_t kMaxCoverPath = 4096;
// Five digits cap a RomM offset at 99999, so the std::stoull call in rommGames cannot overflow.
const size_t kMaxRommOffsetDigits = 5;
// 2u << 20 is 2,097,152 bytes (2 MiB), the largest cover body artwork() passes to fetch.
const uint64_t kMaxCoverBytes = 2u << 20;
// Marks a RomM library id whose platforms carry tks_system_id; rommGames then tags its games
// "gateway", and addons() fetches their companions from the tks-companions path.
const char kGatewayPrefix[] = "gateway:";
// Only covers under this folder are requested; rommCoverPath returns empty for any other path.
const char kRommCovers[] = "/assets/romm/resources/";

// When s is shorter than prefix, compare sees only s, so the result is false; an empty prefix
// always matches.
bool startsWith(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool isString(const neuro::Json &value)
{
    return value.type == neuro::Json::kStringType;
}

// The string value, or empty for any other kind.
std::string stringOr(const neuro::Json &value)
{
    return isString(value) ? value.stringValue : std::string();
}

// A non-object value, such as a missing "base", gives false, so optional members of it are simply
// skipped.
bool hasMember(const neuro::Json &value, const char *key)
{
    return value.type == neuro::Json::kObjectType && value.members.count(key) != 0;
}

// The first add-on with a given id is kept, and later ones with the same id are dropped without
// error.
void appendUnique(std::vector<Addon> &list, std::set<std::string> &ids, Addon addon)
{
    if (ids.insert(addon.id).second)
        list.push_back(std::move(addon));
}

std::vector<std::pair<std::string, std::string>> tovikLibraries(const Client &client,
                                                               const std::atomic<bool> *cancel)
{
    // The protocol version is checked before the library list is requested, so an unsupported
    // server fails before anything is browsed.
    const neuro::Json caps = client.json("/api/v1/capabilities", cancel, false);
    const neuro::Json &major = caps["protocol"]["major"];
    require(major.type == neuro::Json::kNumberType && major.numberValue == 1,
            "This server uses an unsupported content protocol.");
    const neuro::Json list = client.json("/api/v1/browse-libraries", cancel, false);
    require(list["items"].type == neuro::Json::kArrayType, "Invalid library list.");
    std::vector<std::pair<std::string, std::string>> out;
    for (const neuro::Json &item : list["items"].items)
        out.emplace_back(text(item["id"]), text(item["name"]));
    return out;
}

std::vector<std::pair<std::string, std::string>> rommLibraries(const Client &client,
                                                              const std::atomic<bool> *cancel)
{
    // All of a RomM server becomes one library, whose id packs the Jaguar platform ids: jaguar id
    // 4 and jaguar-cd id 9 give "4,|9,", or "gateway:4,|9," when any platform has tks_system_id.
    const neuro::Json platforms = client.json("/api/platforms", cancel, false);
    require(platforms.type == neuro::Json::kArrayType, "Invalid RomM platform list.");
    bool gateway = false, anySlug = false;
    std::string carts, discs;
    for (const neuro::Json &platform : platforms.items) {
        if (hasMember(platform, "tks_system_id"))
            gateway = true;
        std::string slug = lower(stringOr(platform["slug"]));
        anySlug = anySlug || !slug.empty();
        // Hyphens are removed after lowering, so "Atari-Jaguar-CD" becomes "atarijaguarcd" and
        // matches the disc list.
        slug.erase(std::remove(slug.begin(), slug.end(), '-'), slug.end());
        if (slug == "jaguar" || slug == "atarijaguar")
            carts += rommId(platform["id"]) + ",";
        else if (slug == "jaguarcd" || slug == "atarijaguarcd")
            discs += rommId(platform["id"]) + ",";
    }
    // An empty platform list passes and yields the id "|", which has no games; a non-empty list
    // with no slug at all is refused.
    require(platforms.items.empty() || anySlug,
            "This endpoint does not expose RomM platform slugs. For an TKS gateway, use the native TKS origin.");
    return {{(gateway ? std::string(kGatewayPrefix) : std::string()) + carts + "|" + discs, "RomM"}};
}

GamePage tovikGames(const Client &client, const std::string &library, const std::string &search,
                    const std::string &system, const std::string &cursor, const std::atomic<bool> *cancel)
{
    std::string path = "/api/v1/browse?category=games&limit=100&libraryId=" + lib::urlEncode(library) +
                       "&systemId=" + lib::urlEncode(system) + "&search=" + lib::urlEncode(search);
    if (!cursor.empty())
        path += "&cursor=" + lib::urlEncode(cursor);
    const neuro::Json page = client.json(path, cancel, false);
    const neuro::Json &items = page["items"];
    // The page may hold at most kMaxPageGames items, and nextCursor must be present and either
    // null or a string; null becomes an empty next, meaning last page.
    require(items.type == neuro::Json::kArrayType && items.items.size() <= kMaxPageGames, "Invalid game page.");
    const neuro::Json &next = page["nextCursor"];
    require(hasMember(page, "nextCursor") && (next.type == neuro::Json::kNullType || isString(next)),
            "Invalid page cursor.");

    GamePage out;
    out.next = stringOr(next);
    for (const neuro::Json &item : items.items) {
        const std::string kind = text(item["entityType"]);
        // Entries of other kinds are skipped, as are entries whose systemId is not the requested
        // system, even though the query asked for that system.
        if (kind != "item" && kind != "source" && kind != "asset")
            continue;
        if (!isString(item["systemId"]) || item["systemId"].stringValue != system)
            continue;
        // The download details sit under the member named by the kind, such as item["source"] for
        // a source.
        const neuro::Json &entity = item[kind];
        require(entity.type == neuro::Json::kObjectType, "A game is missing its download details.");
        Game game;
        game.id = text(item["id"]);
        const std::string preview = stringOr(item["previewAsset"]["id"]);
        // A source with artwork uses its artwork endpoint, otherwise the preview asset is used;
        // with neither, the cover stays empty and artwork() returns nothing.
        if (kind == "source" && entity["artworkAvailable"].type == neuro::Json::kBoolType &&
            entity["artworkAvailable"].boolValue)
            game.cover = "/api/v1/sources/" + lib::urlEncode(game.id) + "/matches/selections/artwork/content";
        else if (!preview.empty())
            game.cover = contentPath("files", preview);
        game.name = text(item["name"]);
        game.kind = kind;
        game.system = system;
        // The whole entity object is kept on the game for the later download.
        game.entry = entity;
        out.games.push_back(std::move(game));
    }
    return out;
}

GamePage rommGames(const Client &client, const std::string &library, const std::string &search,
                   const std::string &system, const std::string &cursor, const std::atomic<bool> *cancel)
{
    const bool gateway = startsWith(library, kGatewayPrefix);
    // sizeof counts the terminating NUL, so 8 characters are cut, leaving "4,|9," from
    // "gateway:4,|9,".
    const std::string lists = library.substr(gateway ? sizeof(kGatewayPrefix) - 1 : 0);
    const size_t bar = lists.find('|');
    require(bar != std::string::npos, "Refresh the RomM platforms.");
    // Any system other than kCartSystem takes the disc list after the bar.
    const std::string selected = system == kCartSystem ? lists.substr(0, bar) : lists.substr(bar + 1);
    GamePage out;
    // A system with no platforms gets an empty last page without a request.
    if (selected.empty())
        return out;

    // The list must be digits and commas ending in a comma; the loop then refuses empty ids such
    // as ",," and turns "4,9," into "&platform_ids=4&platform_ids=9".
    require(selected.back() == ',' && allOf(selected, "0123456789,"), "Invalid RomM platform selection.");
    std::string filter;
    for (size_t at = 0; at < selected.size();) {
        const size_t comma = selected.find(',', at);
        require(comma > at, "Invalid RomM platform selection.");
        filter += "&platform_ids=" + selected.substr(at, comma - at);
        at = comma + 1;
    }
    require(cursor.size() <= kMaxRommOffsetDigits && allOf(cursor, "0123456789"), "Invalid RomM page offset.");
    // An empty cursor is the first page, at offset 0.
    const uint64_t offset = cursor.empty() ? 0 : std::stoull(cursor);

    const std::string path = "/api/roms?limit=100&offset=" + std::to_string(offset) + filter +
                             "&with_char_index=false&with_rom_id_index=false&with_filter_values=false"
                             "&with_files=false&with_total=true&search_term=" +
                             lib::urlEncode(search);
    const neuro::Json page = client.json(path, cancel, false);
    const neuro::Json &items = page["items"];
    const neuro::Json &total = page["total"];
    require(items.type == neuro::Json::kArrayType && items.items.size() <= kMaxPageGames &&
                total.type == neuro::Json::kNumberType && total.numberValue >= 0,
            "Invalid RomM page.");
    // With offset 100, 100 items and total 250, reached is 200 and next becomes "200"; an empty
    // page ends paging whatever total says.
    const uint64_t reached = offset + items.items.size();
    if (!items.items.empty() && total.numberValue > (double)reached)
        out.next = std::to_string(reached);

    for (const neuro::Json &row : items.items) {
        const std::string platform = rommId(row["platform_id"]);
        // The commas on both sides keep platform 4 from matching a list such as "14,", since
        // ",14," does not contain ",4,".
        if (("," + selected).find("," + platform + ",") == std::string::npos)
            continue;
        // Only an explicit false skips a row; a missing or non-boolean flag keeps it.
        if (row["has_file_on_disk"].type == neuro::Json::kBoolType && !row["has_file_on_disk"].boolValue)
            continue;
        Game game;
        game.id = rommId(row["id"]);
        const std::string name = stringOr(row["name"]);
        game.name = name.empty() ? text(row["fs_name"]) : name;
        game.kind = gateway ? "gateway" : "romm";
        game.system = system;
        // The cover is stored as given and only vetted by rommCoverPath when artwork() requests
        // it.
        game.cover = stringOr(row["path_cover_small"]);
        out.games.push_back(std::move(game));
    }
    return out;
}

// The RomM cover path to request, or empty when it may not be requested.
std::string rommCoverPath(std::string cover)
{
    // For "/assets/romm/resources/roms/7/small.webp?t=1", the query is cut, webp becomes png, and
    // each segment is URL-encoded on its own, so the slashes stay.
    cover = cover.substr(0, cover.find('?'));
    if (!startsWith(cover, kRommCovers))
        return "";
    if (pathExt(cover) == "webp")
        cover.replace(cover.size() - 4, 4, "png");
    const std::string relative = cover.substr(1);
    // A path with % is refused, so text that is already encoded is never sent.
    if (!safeRelativePath(relative) || relative.find('%') != std::string::npos)
        return "";
    std::string path;
    // The bound is <= so the last segment is emitted; a trailing slash yields a final empty
    // segment and a trailing "/".
    for (size_t at = 0; at <= relative.size();) {
        size_t slash = relative.find('/', at);
        if (slash == std::string::npos)
            slash = relative.size();
        path += "/" + lib::urlEncode(relative.substr(at, slash - at));
        at = slash + 1;
    }
    return path;
}

std::vector<Addon> rommAddons(const Client &client, const Game &game, const std::atomic<bool> *cancel)
{
    const neuro::Json rom = client.json("/api/roms/" + lib::urlEncode(game.id) + "/simple", cancel, false);
    const neuro::Json &files = rom["files"];
    // The answer must be for the requested ROM id and hold at most kMaxAddons files.
    require(rommId(rom["id"]) == game.id && files.type == neuro::Json::kArrayType &&
                files.items.size() <= kMaxAddons,
            "Invalid RomM file list.");
    std::vector<Addon> out;
    std::set<std::string> ids;
    for (const neuro::Json &file : files.items) {
        const std::string category = lower(stringOr(file["category"]));
        Addon addon;
        addon.filename = text(file["file_name"]);
        addon.format = pathExt(addon.filename);
        // The category decides first; only files that are neither mod, texture pack nor patch by
        // category fall back to the patch extensions, and all others are skipped.
        if (category == "mod" || category == "hack")
            addon.kind = "mod";
        else if (category == "texture_pack")
            addon.kind = "texture_pack";
        else if (category == "patch" || addon.format == "ips" || addon.format == "bps" || addon.format == "ups")
            addon.kind = "patch";
        else
            continue;
        addon.id = rommId(file["id"]);
        addon.size = sizeOf(file["file_size_bytes"]);
        addon.sha256 = lower(stringOr(file["sha256"]));
        const std::string sha1 = lower(stringOr(file["sha1_hash"]));
        // A malformed SHA-1 is dropped quietly, while a malformed SHA-256 fails the whole list.
        if (lowerHex(sha1, 40))
            addon.sha1 = sha1;
        require(addon.sha256.empty() || lowerHex(addon.sha256, 64), "Invalid add-on SHA-256.");
        addon.requestPath = "/api/roms/" + lib::urlEncode(game.id) + "/content/" + lib::urlEncode(addon.filename) +
                            "?file_ids=" + addon.id + "&purpose=download";
        appendUnique(out, ids, std::move(addon));
    }
    return out;
}

std::vector<Addon> companionAddons(const Client &client, const std::string &listPath,
                                   const std::atomic<bool> *cancel)
{
    // A null answer means the game has no add-ons and gives an empty list.
    const neuro::Json list = client.json(listPath, cancel, true);
    if (list.type == neuro::Json::kNullType)
        return {};
    const neuro::Json &items = list["items"];
    require(items.type == neuro::Json::kArrayType && items.items.size() <= kMaxAddons, "Invalid add-on list.");
    std::vector<Addon> out;
    std::set<std::string> ids;
    for (const neuro::Json &item : items.items) {
        Addon addon;
        addon.id = text(item["id"]);
        addon.kind = text(item["kind"]);
        addon.filename = text(item["filename"]);
        addon.format = lower(stringOr(item["format"]));
        if (addon.format.empty())
            addon.format = pathExt(addon.filename);
        addon.size = sizeOf(item["sizeBytes"]);
        // Unlike the base hashes below, this hash is not lowered, so it must already be 64
        // lowercase hex digits.
        addon.sha256 = text(item["sha256"]);
        require(lowerHex(addon.sha256, 64), "Invalid add-on SHA-256.");
        addon.requestPath = listPath + "/" + lib::urlEncode(addon.id) + "/content";
        // The server's contentPath must equal the path built here from listPath and the id, so
        // each download goes only to that path.
        require(isString(item["contentPath"]) && item["contentPath"].stringValue == addon.requestPath,
                "Invalid add-on content path.");
        const neuro::Json &base = item["base"];
        // hasBaseSize records that a size was given, since a base size of 0 is valid.
        if (hasMember(base, "sizeBytes")) {
            addon.baseSize = sizeOf(base["sizeBytes"]);
            addon.hasBaseSize = true;
        }
        if (hasMember(base, "sha256")) {
            addon.baseSha256 = lower(text(base["sha256"]));
            require(lowerHex(addon.baseSha256, 64), "Invalid base SHA-256.");
        }
        if (hasMember(base, "crc32")) {
            addon.baseCrc32 = lower(text(base["crc32"]));
            require(lowerHex(addon.baseCrc32, 8), "Invalid base CRC32.");
        }
        appendUnique(out, ids, std::move(addon));
    }
    return out;
}

}  // namespace

// Only an IPS patch for the cart system can be booted.
bool Addon::canBoot(const Game &game) const
{
    return kind == "patch" && format == "ips" && game.system == kCartSystem;
}

std::vector<std::pair<std::string, std::string>> Client::libraries(const std::atomic<bool> *cancel) const
{
    return protocol == Protocol::Romm ? rommLibraries(*this, cancel) : tovikLibraries(*this, cancel);
}

GamePage Client::games(const std::string &library, const std::string &search, const std::string &system,
                       const std::string &cursor, const std::atomic<bool> *cancel) const
{
    // The system is checked before any request is made.
    require(system == kCartSystem || system == kCdSystem, "Choose a Jaguar system.");
    return protocol == Protocol::Romm ? rommGames(*this, library, search, system, cursor, cancel)
                                      : tovikGames(*this, library, search, system, cursor, cancel);
}

std::vector<uint8_t> Client::artwork(const Game &game, const std::atomic<bool> *cancel) const
{
    // Any refusal below gives an empty vector rather than an error, so a missing cover never fails
    // browsing.
    if (game.cover.size() > kMaxCoverPath)
        return {};
    std::string path;
    if (protocol == Protocol::Romm)
        path = rommCoverPath(game.cover);
    else if (startsWith(game.cover, "/api/v1/"))
        path = game.cover;
    if (path.empty())
        return {};
    http::Options options;
    options.token = token;
    // Redirects are not followed, so the token goes only to origin.
    options.followRedirects = false;
    http::Response response;
    if (!fetch(origin + path, response, kMaxCoverBytes, cancel, options) || response.status != 200)
        return {};
    return std::move(response.body);
}

std::vector<Addon> Client::addons(const Game &game, const std::atomic<bool> *cancel) const
{
    if (game.kind == "romm")
        return rommAddons(*this, game, cancel);
    if (game.kind == "source")
        return companionAddons(*this, "/api/v1/sources/" + lib::urlEncode(game.id) + "/companions", cancel);
    if (game.kind == "item")
        return companionAddons(*this, "/api/v1/items/" + lib::urlEncode(game.id) + "/companions", cancel);
    if (game.kind == "gateway")
        return companionAddons(*this, "/api/roms/" + lib::urlEncode(game.id) + "/tks-companions", cancel);
    // The "asset" kind and any unknown kind have no add-ons.
    return {};
}

}  // namespace cx::tks
