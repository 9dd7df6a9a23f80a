#include "desktop/viewports.h"

namespace cx {
namespace viewports {

bool defaultEnabled()
{
    return true;
}

uint32_t decide(bool, const char *, bool)
{
    return static_cast<uint32_t>(Why::NotBuilt) << 16;
}

std::string explain(Why)
{
    return {};
}

}  // namespace viewports
}  // namespace cx
