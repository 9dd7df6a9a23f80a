// The games dashboard's readers over arbitrary bytes: the games-list and
// progress replies, the error text of a raw reply and the games cache file.
// A refused reply leaves an empty list and an error text; an accepted games
// list is written to a cache text that reads back with every game; a cache
// text that is read writes back to a text that reads to the same text again.
#include "achievements/ra_dash.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string error;

    std::vector<cx::ra::GameEntry> games;
    if (cx::ra::parseGamesJson(text, 17, games, error)) {
        for (const cx::ra::GameEntry &game : games)
            if (game.id == 0 || game.consoleId != 17)
                abort();
        std::vector<cx::ra::GameEntry> cached;
        int64_t savedAt = 0;
        if (!cx::ra::deserializeGames(cx::ra::serializeGames(games, 5), cached, savedAt) ||
            cached.size() != games.size() || savedAt != 5)
            abort();
    } else if (!games.empty() || error.empty()) {
        abort();
    }

    std::map<uint32_t, cx::ra::Progress> progress;
    error.clear();
    if (cx::ra::parseProgressJson(text, progress, error)) {
        if (progress.count(0))
            abort();
    } else if (!progress.empty() || error.empty()) {
        abort();
    }

    if (cx::ra::serverError(text).size() > text.size())
        abort();

    int64_t savedAt = 0;
    if (cx::ra::deserializeGames(text, games, savedAt)) {
        const std::string once = cx::ra::serializeGames(games, savedAt);
        std::vector<cx::ra::GameEntry> again;
        int64_t savedAgain = 0;
        if (!cx::ra::deserializeGames(once, again, savedAgain) || savedAgain != savedAt ||
            cx::ra::serializeGames(again, savedAgain) != once)
            abort();
    } else if (!games.empty() || savedAt != 0) {
        abort();
    }
    return 0;
}
