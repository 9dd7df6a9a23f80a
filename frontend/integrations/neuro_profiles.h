// Where the Neuro agent's game profiles come from: the profile compiled into
// the program and the user's ".json" files in a folder, merged into one list
// in which a user's profile replaces the built-in one of the same game name.
#pragma once

#include "integrations/neuro_profile_format.h"

#include <string>
#include <vector>

namespace cx {
namespace neuro {

// The built-in profile texts, each a whole JSON profile. Built on the first
// call (also when two threads make it at once) and only read afterwards.
const std::vector<std::string> &builtinProfileSources();

struct ProfileList {
    std::vector<Profile> profiles;   // the user's in visiting order, then the built-in ones left
    std::vector<std::string> skipped; // one line per profile left out, in the order met
};

// Reads the built-in profiles, then every entry of `folder` (empty: none)
// whose name ends in ".json" exactly, in the order the directory lists them;
// sub-folders are not entered. A missing or unlistable folder reports
// nothing; an error while stepping through the folder ends the scan with one
// line and keeps what was read.
ProfileList readProfiles(const std::string &folder);

}  // namespace neuro
}  // namespace cx
