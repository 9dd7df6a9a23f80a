#include "cheats/ips.h"

#include "shell/app.h"

namespace cx {
namespace ips {

bool cartridgePath(const std::string &)
{
    return false;
}

std::string identity(const std::string &hash)
{
    return "IPS-" + hash;
}

std::string replacedIdentity(const std::string &, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    return {};
}

}  // namespace ips

// The IPS patch window of the application.
void App::openIpsPatch(const std::string &patchPath, const std::string &basePath)
{
    ipsCartridge.reset();
    ipsPatchPath = patchPath;
    ipsBasePath = basePath;
}

void App::ipsDialogResult(int, const std::string &) {}

}  // namespace cx
