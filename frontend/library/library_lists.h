// The library's lists beside its entries: the view settings' value rules,
// the favourites and recently-played store, and the save-state records that
// the service keeps per game. The store's file work and the state listing
// are not in this build yet: the store keeps its path and reads nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/library.h"

namespace cx {
namespace lib {

// A valid tile scale: 1.0 for a value that is not finite, else held to
// 0.5..2.5.
float clampTileScale(float scale);
// A valid show-as value of the favourites or recents: the value when it is
// 0..3, else the fallback.
int clampShowAs(int value, int fallback);

// One item of the favourites or the recently played.
struct UserItem {
    std::string key;
    std::string path;
    std::string title;
    uint32_t crc = 0;
    int64_t time = 0;
};

struct UserLists {
    std::vector<UserItem> favorites; // oldest first
    std::vector<UserItem> recents;   // latest play first
};

// The two lists bound to "user.tsv", shared by all running copies.
class UserStore
{
public:
    std::string path;
    UserLists lists;
    int32_t revision = 0;
    int64_t fileTime = -1;
    int64_t fileSize = -1;

    // Binds the store to the file and reads it; a missing file is no error.
    bool open(const std::string &file);
    // Reads the file again when another copy changed it; true when the lists
    // changed.
    bool refresh();
};

// One row of a resolved list: an entry of the service's entry list, valid
// until that list is rebuilt.
struct Resolved {
    const Entry *entry = nullptr;
    int64_t time = 0;
};

// One save-state file.
struct StateInfo {
    int32_t slot = 0;   // -1 for the auto-save
    std::string game;   // the library game file, filled when handed out for an entry
    std::string path;
    std::string thumb;  // empty when the state has no thumbnail
    int64_t time = 0;   // whole seconds
    int64_t timeNs = 0;
    uint64_t size = 0;
};

// The states of one game, newest first.
struct StateGame {
    std::string base;
    std::vector<StateInfo> states;
    int64_t newest = 0;
};

}  // namespace lib
}  // namespace cx
