/*
 * Builds GameRef lists from the library service's entries and finds an entry again from a GameRef.
 * gamesOf reads either the resolved favourite or recent rows or the whole entry list, skipping
 * BIOS entries. Each GameRef stores its entry's position as the index hint that findGameEntry
 * checks before it falls back to scanning by path.
 */
#include "tv/host_games.h"

#include "library/library.h"
#include "library/library_service.h"

namespace cx {
namespace tv {

GameRef gameRefOf(const lib::Entry &entry, int32_t index)
{
    GameRef game;
    game.path = entry.file.path;
    game.title = entry.title;
    game.region = entry.region;
    game.disc = entry.section == lib::Cd;
    game.index = index;
    return game;
}

std::vector<GameRef> gamesOf(LibraryService &library, List list)
{
    const std::vector<lib::Entry> &entries = library.entries;
    std::vector<GameRef> out;
    if (list == List::Favorites || list == List::Recent) {
        const std::vector<lib::Resolved> &rows =
            list == List::Favorites ? library.favoriteEntries() : library.recentEntries();
        out.reserve(rows.size());
        for (const lib::Resolved &row : rows) {
            if (!row.entry || row.entry->section == lib::Bios)
                continue;
            // The resolved rows point into the entry list.
            const ptrdiff_t at = row.entry - entries.data();
            const bool inside = at >= 0 && (size_t)at < entries.size();
            out.push_back(gameRefOf(*row.entry, inside ? (int32_t)at : -1));
        }
        return out;
    }
    const bool discOnly = list == List::Disc;
    out.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        const lib::Entry &entry = entries[i];
        if (entry.section == lib::Bios || (discOnly && entry.section != lib::Cd))
            continue;
        out.push_back(gameRefOf(entry, (int32_t)i));
    }
    return out;
}

const lib::Entry *findGameEntry(const std::vector<lib::Entry> &entries, const GameRef &game)
{
    // The hint counts only while the entry there still has the same path; a hint whose path
    // differs, or one out of range, falls through to the linear scan by path.
    if (game.index >= 0 && (size_t)game.index < entries.size() && entries[(size_t)game.index].file.path == game.path)
        return &entries[(size_t)game.index];
    for (const lib::Entry &entry : entries)
        if (entry.file.path == game.path)
            return &entry;
    return nullptr;
}

}  // namespace tv
}  // namespace cx
