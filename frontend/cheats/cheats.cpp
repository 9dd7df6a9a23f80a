#include "cheats/cheats.h"

#include "host/paths.h"

namespace cx {

bool loadChtFile(const std::string &path, ChtSet &set)
{
    set = ChtSet();
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes))
        return false;
    return loadChtText(std::string(bytes.begin(), bytes.end()), path, set);
}

}  // namespace cx
