#include "library/bios.h"

#include "host/config.h"

namespace cx {
namespace bios {

Selection loadSelection(const Config &)
{
    return {};
}

void storeSelection(Config &, const Selection &) {}

int32_t importRole(const std::string &)
{
    return None;
}

ImportResult importFile(const std::string &, const std::string &, bool)
{
    ImportResult result;
    result.message = "BIOS import is not available in this build";
    return result;
}

std::string roleLabel(int32_t role)
{
    switch (role) {
    case CartBoot:
        return "Cart boot ROM";
    case CdBios:
        return "CD BIOS";
    default:
        return {};
    }
}

std::string describeStaged(int32_t, const std::string &, uint32_t)
{
    return {};
}

}  // namespace bios
}  // namespace cx
