// BIOS files for the core: which file each role uses, the boot target, and
// the BIOS-only boot. The import and the BIOS-only boot are not in this
// build yet: each reports that nothing happened.
#include "shell/app.h"

namespace cx {

void App::applyBios()
{
    const std::string *selected[3] = {nullptr, &settings.bios.cart, &settings.bios.cd};
    for (int role = bios::CartBoot; role <= bios::CdBios; ++role) {
        if (!bootBiosFiles[role].empty())
            host.biosPath[role] = bootBiosFiles[role];
        else if (!cliBios[role].empty())
            host.biosPath[role] = cliBios[role];
        else
            host.biosPath[role] = *selected[role];
    }
    host.bootTarget = bootRole;
}

bool App::importBios(const std::string &, bool)
{
    return false;
}

bool App::openNoContent()
{
    return false;
}

bool App::bootBios(int32_t, const std::string &)
{
    return false;
}

}  // namespace cx
