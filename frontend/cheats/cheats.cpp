/*
 * Reads a cheat file, refusing one over kMaxChtFile, and hands its text to loadChtText; a read
 * failure becomes the caller's error text instead.
 */
#include "cheats/cheats.h"

#include "host/paths.h"

namespace cx {

bool loadChtFile(const std::string &path, ChtSet &set, std::string *error)
{
    // Cleared first, so a failed read leaves set empty rather than holding an earlier file's
    // cheats.
    set = ChtSet();
    std::vector<uint8_t> bytes;
    std::string readError;
    ReadFailure failure = ReadFailure::None;
    if (!readFile(path, bytes, kMaxChtFile, &readError, &failure)) {
        if (error)
            *error = failure == ReadFailure::TooLarge ? "the cheat file is over " + byteSizeText(kMaxChtFile)
                                                      : readError;
        return false;
    }
    return loadChtText(std::string(bytes.begin(), bytes.end()), path, set);
}

}  // namespace cx
