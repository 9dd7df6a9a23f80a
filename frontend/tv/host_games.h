// TV mode's view of the game library: the lists of games its screens show,
// made from the library service's entries and resolved user lists, and the
// way back from a GameRef to its library entry. UI thread, like the
// service's entry list.
#pragma once

#include "tv/host.h"

#include <vector>

namespace cx {

class LibraryService;

namespace lib {
struct Entry;
}

namespace tv {

// The GameRef of the entry at position index of the library's list.
GameRef gameRefOf(const lib::Entry &entry, int32_t index);
// All: every entry but BIOS files, in the library's order; Disc: only the
// Jaguar CD ones; Favorites, Recent: the service's resolved lists without
// the files that left the library and without BIOS files. Any other value
// acts as All.
std::vector<GameRef> gamesOf(LibraryService &library, List list);
// The entry at the GameRef's index when its path is exactly the GameRef's,
// else the first entry with that path; null when none has it.
const lib::Entry *findGameEntry(const std::vector<lib::Entry> &entries, const GameRef &game);

}  // namespace tv
}  // namespace cx
