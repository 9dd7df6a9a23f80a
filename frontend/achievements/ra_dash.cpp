// The dashboard's readers of the service's replies, the merge of progress
// into the games list, and the games cache file.
#include "achievements/ra_dash.h"

#include "host/neuro_json.h"
#include "host/text_util.h"

#include <stdio.h>

#include <algorithm>
#include <cmath>

namespace cx {
namespace ra {

namespace {

// A JSON number that is a whole count fitting 32 bits; absent, null, other
// kinds, fractions, negatives and larger numbers all give false.
bool dashJsonU32(const neuro::Json &value, uint32_t &out)
{
    if (value.type != neuro::Json::kNumberType)
        return false;
    const double v = value.numberValue;
    if (!std::isfinite(v) || v < 0 || v > 4294967295.0 || v != std::floor(v))
        return false;
    out = (uint32_t)v;
    return true;
}

// A count member of an element: 0 unless it is a proper count.
uint32_t dashJsonCount(const neuro::Json &element, const char *key)
{
    uint32_t n = 0;
    return dashJsonU32(element[key], n) ? n : 0;
}

std::string dashJsonText(const neuro::Json &element, const char *key)
{
    const neuro::Json &value = element[key];
    return value.type == neuro::Json::kStringType ? value.stringValue : std::string();
}

// The "Response" member of a successful reply when it is of the wanted kind;
// null otherwise, with error set: the body's own "Error" first, then what
// the reader found wrong with an otherwise good reply, then the fallback.
const neuro::Json *dashReplyList(const std::string &body, uint32_t wantType, const char *missing,
                                 const char *fallback, neuro::Json &reply, std::string &error)
{
    std::string parseError;
    const char *readerError = nullptr;
    if (neuro::Json::parse(body, reply, parseError) && reply.type == neuro::Json::kObjectType) {
        const neuro::Json &success = reply["Success"];
        if (success.type == neuro::Json::kBoolType && success.boolValue) {
            const neuro::Json &list = reply["Response"];
            if (list.type == wantType)
                return &list;
            readerError = missing;
        }
    }
    error = serverError(body);
    if (error.empty() && readerError)
        error = readerError;
    if (error.empty())
        error = fallback;
    return nullptr;
}

// A whole unsigned decimal text that fits 32 bits; anything else reads 0.
uint32_t dashDecimalU32(const std::string &field)
{
    if (field.empty())
        return 0;
    uint64_t v = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (uint64_t)(c - '0');
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    return (uint32_t)v;
}

// A whole signed decimal text that fits 64 bits; anything else reads 0.
int64_t dashDecimalI64(const std::string &field)
{
    const bool negative = !field.empty() && field[0] == '-';
    size_t at = negative ? 1 : 0;
    if (at >= field.size())
        return 0;
    uint64_t v = 0;
    for (; at < field.size(); ++at) {
        const char c = field[at];
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (uint64_t)(c - '0');
        if (v > (uint64_t)INT64_MAX + (negative ? 1 : 0))
            return 0;
    }
    return negative ? (int64_t)(0 - v) : (int64_t)v;
}

// TAB, LF and CR would break the file's rows and fields: written as blanks.
void dashAppendCacheText(std::string &out, const std::string &text)
{
    for (const char c : text)
        out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
}

std::vector<std::string> dashSplit(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(separator, at);
        if (end == std::string::npos) {
            parts.push_back(text.substr(at));
            return parts;
        }
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
}

const char kCacheMagic[] = "CXRA1";

}  // namespace

bool parseGamesJson(const std::string &body, uint32_t consoleId, std::vector<GameEntry> &games, std::string &error)
{
    games.clear();
    neuro::Json reply;
    const neuro::Json *list = dashReplyList(body, neuro::Json::kArrayType, "the reply holds no games list",
                                            "the games list could not be read", reply, error);
    if (!list)
        return false;
    games.reserve(list->items.size());
    for (const neuro::Json &element : list->items) {
        GameEntry game;
        // An element without a usable id cannot be tracked, matched or
        // cached: it is left out.
        if (!dashJsonU32(element["ID"], game.id) || game.id == 0)
            continue;
        game.consoleId = consoleId;
        game.title = dashJsonText(element, "Title");
        game.numAchievements = dashJsonCount(element, "NumAchievements");
        game.numLeaderboards = dashJsonCount(element, "NumLeaderboards");
        game.points = dashJsonCount(element, "Points");
        game.imageUrl = dashJsonText(element, "ImageUrl");
        for (const neuro::Json &hash : element["SupportedHashes"].items)
            if (hash.type == neuro::Json::kStringType)
                game.hashes.push_back(text::asciiLower(hash.stringValue));
        games.push_back(std::move(game));
    }
    return true;
}

bool parseProgressJson(const std::string &body, std::map<uint32_t, Progress> &progress, std::string &error)
{
    progress.clear();
    neuro::Json reply;
    const neuro::Json *list = dashReplyList(body, neuro::Json::kObjectType, "the reply holds no progress list",
                                            "the progress list could not be read", reply, error);
    if (!list)
        return false;
    // The reader keeps the last of duplicate keys. Only plain decimal keys
    // are ids, so one id has one spelling and the last of it wins.
    for (const auto &[key, element] : list->members) {
        const uint32_t id = dashDecimalU32(key);
        if (id == 0 || std::to_string(id) != key)
            continue;
        Progress p;
        p.achievements = dashJsonCount(element, "Achievements");
        p.unlocked = dashJsonCount(element, "Unlocked");
        p.unlockedHardcore = dashJsonCount(element, "UnlockedHardcore");
        progress[id] = p;
    }
    return true;
}

std::string serverError(const std::string &body)
{
    const size_t key = body.find("\"Error\"");
    if (key == std::string::npos)
        return "";
    const size_t colon = body.find(':', key);
    const size_t quote = body.find('"', colon == std::string::npos ? key : colon);
    if (quote == std::string::npos)
        return "";
    std::string text;
    for (size_t i = quote + 1; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"')
            break;
        if (c == '\\' && i + 1 < body.size())
            ++i;
        text += body[i];
    }
    return text;
}

void applyProgress(std::vector<GameEntry> &games, const std::map<uint32_t, Progress> &progress)
{
    for (GameEntry &game : games) {
        game.progressKnown = true;
        game.unlocked = 0;
        game.unlockedHardcore = 0;
        const auto it = progress.find(game.id);
        if (it == progress.end())
            continue;
        const Progress &p = it->second;
        game.unlockedHardcore = p.unlockedHardcore;
        game.unlocked = std::max(p.unlocked, p.unlockedHardcore);
        // The progress service may know a newer, larger set; a count of 0
        // there means it did not say.
        if (p.achievements != 0)
            game.numAchievements = std::max(game.numAchievements, p.achievements);
    }
}

std::string gamesCachePath(const std::string &dir, uint32_t consoleId)
{
    return dir + "ra-cache/games-" + std::to_string(consoleId) + ".tsv";
}

std::string serializeGames(const std::vector<GameEntry> &games, int64_t savedAt)
{
    std::string out;
    out.reserve(32 + games.size() * 160);
    char line[96];
    snprintf(line, sizeof line, "%s\t%lld\n", kCacheMagic, (long long)savedAt);
    out += line;
    for (const GameEntry &game : games) {
        snprintf(line, sizeof line, "%u\t%u\t%u\t%u\t%u\t", game.id, game.consoleId, game.numAchievements,
                 game.numLeaderboards, game.points);
        out += line;
        dashAppendCacheText(out, game.imageUrl);
        out += '\t';
        dashAppendCacheText(out, game.title);
        out += '\t';
        for (size_t i = 0; i < game.hashes.size(); ++i) {
            if (i)
                out += ',';
            dashAppendCacheText(out, game.hashes[i]);
        }
        out += '\n';
    }
    return out;
}

bool deserializeGames(const std::string &text, std::vector<GameEntry> &games, int64_t &savedAt)
{
    games.clear();
    savedAt = 0;
    bool header = false;
    auto reject = [&] {
        games.clear();
        savedAt = 0;
        return false;
    };
    for (const std::string_view raw : text::lines(text)) {
        std::string line(raw);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::vector<std::string> fields = dashSplit(line, '\t');
        if (!header) {
            if (fields.size() != 2 || fields[0] != kCacheMagic)
                return reject();
            savedAt = dashDecimalI64(fields[1]);
            header = true;
            continue;
        }
        if (fields.size() != 8)
            return reject();
        GameEntry game;
        game.id = dashDecimalU32(fields[0]);
        if (game.id == 0)
            return reject();
        game.consoleId = dashDecimalU32(fields[1]);
        game.numAchievements = dashDecimalU32(fields[2]);
        game.numLeaderboards = dashDecimalU32(fields[3]);
        game.points = dashDecimalU32(fields[4]);
        game.imageUrl = fields[5];
        game.title = fields[6];
        if (!fields[7].empty())
            for (std::string &hash : dashSplit(fields[7], ','))
                if (!hash.empty())
                    game.hashes.push_back(std::move(hash));
        games.push_back(std::move(game));
    }
    return header ? true : reject();
}

bool gamesStale(int64_t savedAt, int64_t now, int64_t maxAge)
{
    return savedAt <= 0 || now < savedAt || now - savedAt >= maxAge;
}

}  // namespace ra
}  // namespace cx
