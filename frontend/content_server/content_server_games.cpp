// Turning one catalogue entry into a checked file set with a launch file,
// from at most three JSON requests, before any byte of game data is fetched;
// the staged transfer then downloads and publishes it.
#include "content_server/content_server_helpers.h"

#include "host/paths.h"
#include "library/dat.h"
#include "library/library.h"

#include <set>
#include <stdexcept>

namespace cx::tks {

namespace {

// Builds a DownloadPlan for one catalogue Game by asking the server which files make it up, then
// checks the set and picks the file to boot. planDownload picks one planner from game.kind and
// client.protocol; each planner appends File records to plan.files, and a disc group also sets
// plan.launch. checkFileSet must run before chooseLaunch, and both run before any content request,
// so a bad answer throws a user sentence first. Client::download then hands the checked plan to
// downloadFiles. The limits below cap the file count, the summed declared size and the length of
// an add-on filename.
const size_t kMaxGameFiles = 512;
// checkFileSet compares each size with the room left under this limit, so the running total can
// never overflow.
const uint64_t kMaxGameBytes = 8589934592ull;  // 8 GiB
// downloadAddon requires a filename strictly shorter than this, so at most 255 bytes.
const size_t kMaxAddonName = 256;

// The type is tested first, so a number, null or object never matches even if its stringValue
// happens to hold the same text.
bool isString(const neuro::Json &value, const char *equal)
{
    return value.type == neuro::Json::kStringType && value.stringValue == equal;
}

// Only a JSON boolean true counts; a string "true" or a nonzero number is false, so planItem skips
// an entry whose required is not a real boolean.
bool isTrue(const neuro::Json &value)
{
    return value.type == neuro::Json::kBoolType && value.boolValue;
}

std::string romPath(const std::string &id)
{
    return "/api/roms/" + lib::urlEncode(id);
}

// An empty sha256 marks a file with no expected digest.
File makeFile(std::string id, std::string relativePath, std::string requestPath, std::string sha256, uint64_t size,
              bool bootCandidate)
{
    File file;
    file.id = std::move(id);
    file.relativePath = std::move(relativePath);
    file.requestPath = std::move(requestPath);
    file.sha256 = std::move(sha256);
    file.size = size;
    file.bootCandidate = bootCandidate;
    return file;
}

// A ROM record with a numeric fs_size_bytes is a single file fetched by its name. Otherwise a
// second request lists the files under tks-files. Every gateway file is a boot candidate and has
// no expected digest.
void planGateway(const Client &client, const Game &game, DownloadPlan &plan, const std::atomic<bool> *cancel)
{
    const neuro::Json rom = client.json(romPath(game.id), cancel, false);
    // rommId turns the answer's id into decimal text, so it compares directly with game.id and
    // rejects an answer about another game.
    require(rommId(rom["id"]) == game.id, "Invalid TKS gateway game.");
    if (rom["fs_size_bytes"].type == neuro::Json::kNumberType) {
        const std::string name = text(rom["fs_name"]);
        plan.files.push_back(makeFile(game.id, name, romPath(game.id) + "/content/" + lib::urlEncode(name), "",
                                      sizeOf(rom["fs_size_bytes"]), true));
        return;
    }
    const neuro::Json list = client.json(romPath(game.id) + "/tks-files", cancel, true);
    // A missing items array gets a sentence asking the user to update the gateway, instead of
    // producing an empty set.
    require(list["items"].type == neuro::Json::kArrayType,
            "Update the TKS gateway or add the native Tovik Server for grouped downloads.");
    for (const neuro::Json &item : list["items"].items) {
        const std::string id = text(item["id"]);
        // The id goes unencoded into the request path, so only exactly 64 lowercase hex characters
        // are accepted.
        require(lowerHex(id, 64), "Invalid TKS gateway file identifier.");
        plan.files.push_back(makeFile(id, text(item["relativePath"]),
                                      romPath(game.id) + "/tks-files/" + id + "/content", "",
                                      sizeOf(item["sizeBytes"]), true));
    }
}

// Keeps the ROM's game files: entries whose category is null, empty or game, minus ips/bps/ups
// patches. Each keeps its path below the folder fs_path/fs_name. A single-file ROM, whose
// full_path is that folder itself, uses just its file name.
void planRomm(const Client &client, const Game &game, DownloadPlan &plan, const std::atomic<bool> *cancel)
{
    // game.id is placed unencoded into the URL, so it must be non-empty and all decimal digits.
    require(game.kind == "romm" && !game.id.empty() && allOf(game.id, "0123456789"), "Invalid RomM game.");
    const neuro::Json rom = client.json("/api/roms/" + game.id + "/simple", cancel, false);
    const neuro::Json &files = rom["files"];
    require(rommId(rom["id"]) == game.id && files.type == neuro::Json::kArrayType &&
                files.items.size() <= kMaxGameFiles,
            "Invalid RomM file list.");
    const std::string folder = text(rom["fs_path"]) + "/" + text(rom["fs_name"]);
    for (const neuro::Json &entry : files.items) {
        const neuro::Json &category = entry["category"];
        // A null, empty-string or "game" category keeps the entry; any other string or any other
        // type skips it.
        if (category.type != neuro::Json::kNullType && !isString(category, "") && !isString(category, "game"))
            continue;
        const std::string name = text(entry["file_name"]);
        const std::string ext = pathExt(name);
        if (ext == "ips" || ext == "bps" || ext == "ups")
            continue;
        const std::string fullPath = text(entry["full_path"]);
        // The name must be one safe component, because it is URL-encoded into the request and may
        // itself become the relative path.
        require(safeRelativePath(name) && name.find('/') == std::string::npos, "The game contains unsafe file names.");
        // Example: with folder roms/jag/Game, a full_path of roms/jag/Game is single and uses
        // name, while roms/jag/Game/cd/a.cue gives cd/a.cue.
        const bool single = fullPath == folder;
        // Comparing against folder plus "/" keeps a sibling such as roms/jag/Game2/x from passing
        // as inside roms/jag/Game.
        require(single || fullPath.compare(0, folder.size() + 1, folder + "/") == 0,
                "A RomM file is outside its game folder.");
        const std::string id = rommId(entry["id"]);
        plan.files.push_back(makeFile(id, single ? name : fullPath.substr(folder.size() + 1),
                                      "/api/roms/" + game.id + "/content/" + lib::urlEncode(name) +
                                          "?file_ids=" + id + "&purpose=play",
                                      "", sizeOf(entry["file_size_bytes"]), true));
    }
}

// Adds every member of the group that the disc source belongs to. The member whose id equals
// source is the descriptor and becomes plan.launch, so chooseLaunch skips its own search.
void planDiscGroup(const Client &client, const std::string &source, DownloadPlan &plan,
                   const std::atomic<bool> *cancel)
{
    const neuro::Json group = client.json("/api/v1/sources/" + lib::urlEncode(source) + "/group", cancel, false);
    const auto error = group.members.find("error");
    // The answer must be an object whose error member is present and null; a missing error member
    // fails just like a non-null one.
    require(group.type == neuro::Json::kObjectType && error != group.members.end() &&
                error->second.type == neuro::Json::kNullType && group["files"].type == neuro::Json::kArrayType,
            "This disc group is incomplete. Rescan its server folder.");
    for (const neuro::Json &entry : group["files"].items) {
        const std::string id = text(entry["id"]);
        const bool hasPath = entry.type == neuro::Json::kObjectType && entry.members.count("relativePath");
        // Uses relativePath when the entry has that member, otherwise its plain name.
        const std::string path = text(hasPath ? entry["relativePath"] : entry["name"]);
        // A single companion that is not local fails the whole group, since a partial disc set
        // would not boot.
        require(isString(entry["availability"], "local"), "A disc companion is offline or evicted.");
        plan.files.push_back(makeFile(id, path, contentPath("sources", id), "", sizeOf(entry["size"]), true));
        if (id == source)
            plan.launch = path;
    }
    require(!plan.launch.empty(), "The disc group does not include its descriptor.");
}

// Takes the manifest's required files with their digests; only entries of kind rom are boot
// candidates. If none are required, it falls back to the rom-copies list. There it takes the first
// local source copy whose format is a cartridge or disc extension, and expands a grouped copy into
// its disc group.
void planItem(const Client &client, const Game &game, DownloadPlan &plan, const std::atomic<bool> *cancel)
{
    const neuro::Json manifest = client.json("/api/v1/items/" + lib::urlEncode(game.id) + "/manifest", cancel, false);
    require(manifest["files"].type == neuro::Json::kArrayType, "The game manifest has no files.");
    for (const neuro::Json &entry : manifest["files"].items) {
        if (!isTrue(entry["required"]))
            continue;
        const std::string id = text(entry["id"]);
        const std::string digest = text(entry["sha256"]);
        // Checked here so that a malformed digest fails before any transfer, not later as a
        // mismatch.
        require(lowerHex(digest, 64), "The manifest has an invalid SHA-256.");
        plan.files.push_back(makeFile(id, text(entry["relativePath"]), contentPath("files", id), digest,
                                      sizeOf(entry["size"]), isString(entry["kind"], "rom")));
    }
    // Any required file ends planning; rom-copies is asked only when the manifest yielded none.
    if (!plan.files.empty())
        return;

    const neuro::Json copies = client.json("/api/v1/items/" + lib::urlEncode(game.id) + "/rom-copies", cancel, true);
    for (const neuro::Json &copy : copies["items"].items) {
        // The format is lowered for the extension tests; a non-string format becomes empty.
        const std::string format =
            copy["format"].type == neuro::Json::kStringType ? lower(copy["format"].stringValue) : "";
        if (!isString(copy["kind"], "source") || !isString(copy["availability"], "local") ||
            !(lib::isCartExt(format) || lib::isDiscExt(format)))
            continue;
        if (isTrue(copy["grouped"])) {
            planDiscGroup(client, text(copy["id"]), plan, cancel);
        } else {
            const std::string id = text(copy["id"]);
            plan.files.push_back(
                makeFile(id, text(copy["name"]), contentPath("sources", id), "", sizeOf(copy["sizeBytes"]), true));
        }
        // Stops after the first accepted copy, so at most one copy is planned. If none qualifies,
        // plan.files stays empty and checkFileSet throws.
        break;
    }
}

// Builds a one-file plan from the catalogue entry already held, with no request. A source must be
// local and carries no digest; an asset uses relativePath and its sha256.
void planSingle(const Game &game, DownloadPlan &plan)
{
    const neuro::Json &entry = game.entry;
    const bool source = game.kind == "source";
    require(!source || isString(entry["availability"], "local"), "This game is offline or evicted.");
    const std::string path = text(source ? entry["name"] : entry["relativePath"]);
    const std::string digest = source ? "" : text(entry["sha256"]);
    // An empty digest passes; a non-empty one must be 64 lowercase hex characters.
    require(digest.empty() || lowerHex(digest, 64), "The file has an invalid SHA-256.");
    plan.files.push_back(makeFile(game.id, path, contentPath(source ? "sources" : "files", game.id), digest,
                                  sizeOf(entry["size"]), true));
}

bool launchable(const std::string &relativePath)
{
    const std::string ext = pathExt(relativePath);
    return lib::isCartExt(ext) || lib::isDiscExt(ext);
}

}  // namespace

// Rejects a set of 0 or more than 512 files. Paths must be safe and unique after ASCII lowering,
// so a.BIN and A.bin collide. Sizes are summed only while file.size fits in the room left.
// Example: with 6 GiB counted, a 3 GiB file meets a room of 2 GiB and throws. plan.total is reset
// first, so a second call yields the same total.
void checkFileSet(DownloadPlan &plan)
{
    require(!plan.files.empty() && plan.files.size() <= kMaxGameFiles,
            "A game must contain between 1 and 512 files.");
    std::set<std::string> seen;
    plan.total = 0;
    for (const File &file : plan.files) {
        require(safeRelativePath(file.relativePath) && seen.insert(lower(file.relativePath)).second,
                "The game contains unsafe or duplicate file paths.");
        require(file.size <= kMaxGameBytes - plan.total, "The game exceeds the 8 GiB download limit.");
        plan.total += file.size;
    }
}

// The kinds are tried in order, and the first kind with exactly one boot candidate wins. Two of a
// kind throw even if a later kind has one. Example: two .cue files plus one .m3u picks the .m3u,
// while two .cue files and no .m3u throw. A launch already set by planDiscGroup only goes through
// the final launchable check.
void chooseLaunch(DownloadPlan &plan)
{
    if (plan.launch.empty()) {
        for (const char *preference : {"m3u", "cue", "chd", "cdi", "cart"}) {
            std::vector<const File *> found;
            for (const File &file : plan.files) {
                const std::string ext = pathExt(file.relativePath);
                if (file.bootCandidate &&
                    (std::string(preference) == "cart" ? lib::isCartExt(ext) : ext == preference))
                    found.push_back(&file);
            }
            require(found.size() < 2, "This item has several games. Choose a separate item or a disc playlist.");
            if (found.size() == 1) {
                plan.launch = found[0]->relativePath;
                break;
            }
        }
        require(!plan.launch.empty(), "This game has no supported cartridge or disc image.");
    }
    // Also validates a launch taken from a disc group's descriptor, which skipped the search
    // above.
    require(launchable(plan.launch), "Unsupported game image.");
}

// Order matters: a gateway game wins over the protocol, and under Protocol::Romm every other game
// goes to planRomm, which itself requires kind romm. A source is a disc group when its name ends
// in cue or groupFileCount is a positive number. Other sources and assets are single files.
DownloadPlan planDownload(const Client &client, const Game &game, const std::atomic<bool> *cancel)
{
    DownloadPlan plan;
    if (game.kind == "gateway")
        planGateway(client, game, plan, cancel);
    else if (client.protocol == Protocol::Romm)
        planRomm(client, game, plan, cancel);
    else if (game.kind == "item")
        planItem(client, game, plan, cancel);
    else if (game.kind == "source" &&
             (pathExt(game.entry["name"].stringValue) == "cue" ||
              (game.entry["groupFileCount"].type == neuro::Json::kNumberType &&
               game.entry["groupFileCount"].numberValue > 0)))
        planDiscGroup(client, game.id, plan, cancel);
    else if (game.kind == "source" || game.kind == "asset")
        planSingle(game, plan);
    else
        throw std::runtime_error("Unsupported game entry.");
    checkFileSet(plan);
    chooseLaunch(plan);
    return plan;
}

// The identity joins origin, kind and id with newlines, so the same entry on the same server
// always gets the same identity; true selects game mode.
std::string Client::download(const Game &game, const std::string &root, const std::atomic<bool> *cancel,
                             const std::function<void(uint64_t, uint64_t)> &progress) const
{
    DownloadPlan plan = planDownload(*this, game, cancel);
    return downloadFiles(origin, token, fetch, plan.files, plan.launch, plan.total, root,
                         origin + "\n" + game.kind + "\n" + game.id, true, cancel, progress);
}

// An add-on is one file that is not a boot candidate, saved under its own filename, which must be
// a single safe component. Its identity uses requestPath in place of an id, and false turns off
// the game-only steps of downloadFiles.
std::string Client::downloadAddon(const Addon &addon, const std::string &root, const std::atomic<bool> *cancel,
                                  const std::function<void(uint64_t, uint64_t)> &progress) const
{
    require(safeRelativePath(addon.filename) && addon.filename.find('/') == std::string::npos &&
                addon.filename.size() < kMaxAddonName,
            "The add-on has an unsafe filename.");
    std::vector<File> files{makeFile(addon.id, addon.filename, addon.requestPath, addon.sha256, addon.size, false)};
    return downloadFiles(origin, token, fetch, files, addon.filename, addon.size, root,
                         origin + "\naddon\n" + addon.requestPath, false, cancel, progress);
}

}  // namespace cx::tks
