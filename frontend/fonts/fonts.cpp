#include "fonts/fonts.h"

#include "host/config.h"

namespace cx {
namespace fonts {

Settings load(const Config &)
{
    return {};
}

void store(Config &, const Settings &) {}

void request(const Settings &) {}

void applyPending() {}

void setCustomDir(const std::string &) {}

bool applySpec(const std::string &, Settings &)
{
    return false;
}

}  // namespace fonts
}  // namespace cx
