// A RomM server's or Tovik Server's JSON answers over arbitrary bytes, read
// by the real client through a transport that hands out the fuzzer's
// answers in order: the first byte picks the protocol and the system, the
// rest is answers split at NUL bytes, each one "#NNN" (a status) and a body
// or just a body (status 200). The client asks for the libraries, a page of
// games and the next page, then for the first games their add-ons and their
// download plan. Whatever is read keeps the client's limits: at most 100
// games a page each of the asked system, add-ons unique with well-formed
// digests, a plan of 1 to 512 files of safe paths within 8 GiB whose launch
// file is one of them.
#include "content_server/content_server_helpers.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace cx;

struct Answers {
    std::vector<std::string> bodies;
    size_t next = 0;

    bool fetch(http::Response &response, uint64_t maxBytes)
    {
        if (next >= bodies.size()) {
            response.error = "No answer.";
            return false;
        }
        std::string body = bodies[next++];
        response.status = 200;
        if (body.size() >= 4 && body[0] == '#' && body.find_first_not_of("0123456789", 1) >= 4) {
            response.status = std::stoi(body.substr(1, 3));
            body.erase(0, 4);
        }
        if (body.size() > maxBytes) {
            response.error = "Too large.";
            return false;
        }
        response.body.assign(body.begin(), body.end());
        response.bytesReceived = body.size();
        return true;
    }
};

bool lowerHexOrEmpty(const std::string &s, size_t length)
{
    return s.empty() || tks::lowerHex(s, length);
}

void checkAddons(const std::vector<tks::Addon> &addons)
{
    std::set<std::string> ids;
    for (const tks::Addon &addon : addons)
        if (!ids.insert(addon.id).second || !lowerHexOrEmpty(addon.sha256, 64) ||
            !lowerHexOrEmpty(addon.baseSha256, 64) || !lowerHexOrEmpty(addon.baseCrc32, 8) ||
            !lowerHexOrEmpty(addon.sha1, 40) || addon.requestPath.empty() || addon.requestPath[0] != '/')
            abort();
}

void checkPlan(const tks::DownloadPlan &plan)
{
    if (plan.files.empty() || plan.files.size() > 512 || plan.total > 8589934592ull)
        abort();
    bool launch = false;
    for (const tks::File &file : plan.files) {
        if (!tks::safeRelativePath(file.relativePath) || file.requestPath.empty() || file.requestPath[0] != '/')
            abort();
        launch = launch || file.relativePath == plan.launch;
    }
    if (!launch)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Answers answers;
    const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    for (size_t at = 0;;) {
        const size_t end = rest.find('\0', at);
        answers.bodies.push_back(rest.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    const tks::Protocol protocol = data[0] & 1 ? tks::Protocol::Romm : tks::Protocol::TovikServer;
    const std::string system = data[0] & 2 ? tks::kCdSystem : tks::kCartSystem;
    const tks::Client client("https://games.example.net", "token",
                             [&answers](const std::string &, http::Response &response, uint64_t maxBytes,
                                        const std::atomic<bool> *, const http::Options &) {
                                 return answers.fetch(response, maxBytes);
                             },
                             protocol);

    std::vector<std::pair<std::string, std::string>> libraries;
    try {
        libraries = client.libraries(nullptr);
    } catch (const std::runtime_error &) {
    }
    const std::string library = libraries.empty() ? std::string("|") : libraries[0].first;
    std::vector<tks::Game> games;
    std::string cursor;
    for (int page = 0; page < 2 && (page == 0 || !cursor.empty()); ++page) {
        try {
            const tks::GamePage got = client.games(library, "tempest", system, cursor, nullptr);
            if (got.games.size() > 100)
                abort();
            for (const tks::Game &game : got.games)
                if (game.system != system || game.id.empty())
                    abort();
            games.insert(games.end(), got.games.begin(), got.games.end());
            cursor = got.next;
        } catch (const std::runtime_error &) {
            break;
        }
    }
    for (size_t i = 0; i < games.size() && i < 3; ++i) {
        try {
            checkAddons(client.addons(games[i], nullptr));
        } catch (const std::runtime_error &) {
        }
        try {
            checkPlan(tks::planDownload(client, games[i], nullptr));
        } catch (const std::runtime_error &) {
        }
    }
    return 0;
}
