// The games list against the user's library: the title key, the match by
// content hash or title, and the count shown above the list.
#include "achievements/ra_dash.h"

#include "host/text_util.h"
#include "library/dat.h"

#include <map>

namespace cx {
namespace ra {

std::string normalizeTitle(const std::string &title)
{
    // A tag between tildes ("~Hack~") is dropped with its tildes; an
    // unclosed one drops the rest of the title.
    std::string text;
    text.reserve(title.size() + 8);
    bool skipping = false;
    for (const char c : title) {
        if (c == '~') {
            text += ' ';
            skipping = !skipping;
        } else if (skipping) {
            continue;
        } else if (c == '&') {
            text += " and ";
        } else {
            text += c;
        }
    }
    std::string key = lib::normalizeDiscName(text);
    if (key.compare(0, 4, "the ") == 0)
        key.erase(0, 4);
    if (key.size() > 4 && key.compare(key.size() - 4, 4, " the") == 0)
        key.resize(key.size() - 4);
    return key;
}

uint64_t matchLibrary(std::vector<GameEntry> &games, const std::vector<LibItem> &items)
{
    // The first item of a hash keeps it; items of one title key stay in item
    // order, so the first of the right kind in a range is the lowest.
    std::map<std::string, size_t> byHash;
    std::multimap<std::string, size_t> byTitle;
    for (size_t i = 0; i < items.size(); ++i) {
        const LibItem &item = items[i];
        if (!item.hash.empty())
            byHash.emplace(text::asciiLower(item.hash), i);
        const std::string datKey = item.datName.empty() ? std::string() : normalizeTitle(item.datName);
        if (!datKey.empty())
            byTitle.emplace(datKey, i);
        const std::string titleKey = normalizeTitle(item.title);
        if (!titleKey.empty() && titleKey != datKey)
            byTitle.emplace(titleKey, i);
    }

    uint64_t matched = 0;
    for (GameEntry &game : games) {
        game.libraryIndex = -1;
        game.hashMatch = false;
        const bool wantDisc = game.consoleId == 77;
        for (const std::string &hash : game.hashes) {
            const auto it = byHash.find(hash);
            // An item of the other kind does not end the search: the
            // game's next hash may still be in the library.
            if (it != byHash.end() && items[it->second].disc == wantDisc) {
                game.libraryIndex = (int32_t)items[it->second].index;
                game.hashMatch = true;
                break;
            }
        }
        if (game.libraryIndex < 0) {
            const std::string key = normalizeTitle(game.title);
            if (!key.empty()) {
                const auto range = byTitle.equal_range(key);
                for (auto it = range.first; it != range.second; ++it)
                    if (items[it->second].disc == wantDisc) {
                        game.libraryIndex = (int32_t)items[it->second].index;
                        break;
                    }
            }
        }
        if (game.libraryIndex >= 0)
            ++matched;
    }
    return matched;
}

uint64_t countWithSets(const std::vector<GameEntry> &games, uint64_t &inLibrary)
{
    inLibrary = 0;
    uint64_t count = 0;
    for (const GameEntry &game : games) {
        if (game.numAchievements == 0)
            continue;
        ++count;
        if (game.libraryIndex >= 0)
            ++inLibrary;
    }
    return count;
}

}  // namespace ra
}  // namespace cx
