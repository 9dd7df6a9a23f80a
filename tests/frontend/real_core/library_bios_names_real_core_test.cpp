// The library's BIOS names against the core's own search: whatever the
// library installs, the core looks for, and the library's name and CD BIOS
// folder lists are exactly the ones the core searches.
#include "library/library.h"

#include "cd/disc_control.h"
#include "content/bootrom_stage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Copies a null-terminated array of C strings into a set, so order and repeated names do not
// affect the comparisons.
std::set<std::string> biosNamesOfList(const char *const *list)
{
    std::set<std::string> names;
    for (; *list; ++list)
        names.insert(*list);
    return names;
}

// The core's cart names are the fixed-count array plus the model M name, which is added
// separately.
std::set<std::string> biosCoreCartNames()
{
    std::set<std::string> names(cart_boot_rom_names, cart_boot_rom_names + CART_BOOT_ROM_NAME_COUNT);
    names.insert(CART_BOOT_ROM_MODEL_M_NAME);
    return names;
}

// The union of the retail and developer arrays (both CD_BIOS_TYPE_NAME_COUNT long) and the generic
// array.
std::set<std::string> biosCoreCdNames()
{
    std::set<std::string> names(cd_bios_retail_names, cd_bios_retail_names + CD_BIOS_TYPE_NAME_COUNT);
    names.insert(cd_bios_developer_names, cd_bios_developer_names + CD_BIOS_TYPE_NAME_COUNT);
    names.insert(cd_bios_generic_names, cd_bios_generic_names + CD_BIOS_GENERIC_NAME_COUNT);
    return names;
}

TEST(LibraryBiosRealCore, TheNameListsAreTheCoresSearchNames)
{
    // Comparing sets checks membership both ways: the library may neither miss nor add a name.
    EXPECT_EQ(biosNamesOfList(cx::lib::kCartBootNames), biosCoreCartNames());
    EXPECT_EQ(biosNamesOfList(cx::lib::kCdBiosNames), biosCoreCdNames());
}

// Unlike the name lists, the folders are compared as vectors, so the search order must match too.
TEST(LibraryBiosRealCore, TheCdBiosFoldersAreTheCoresSubFolders)
{
    std::vector<std::string> core;
    // A null entry in the core's fixed array becomes "", which lets an empty folder name in the
    // library's null-terminated list match it.
    for (const char *sub : cd_bios_subfolders)
        core.push_back(sub ? sub : "");
    std::vector<std::string> library;
    for (const char *const *dir = cx::lib::kCdBiosDirs; *dir; ++dir)
        library.push_back(*dir);
    EXPECT_EQ(library, core);
}

TEST(LibraryBiosRealCore, EveryInstallNameIsOneTheCoreSearches)
{
    // The empty label and the unrecognised one check that fallback names also land on a name the
    // core searches for.
    const char *labels[] = {"",
                            "Series K boot ROM",
                            "Model M boot ROM",
                            "Stubulator '93 dev boot ROM",
                            "Stubulator '94 dev boot ROM",
                            "Jaguar CD BIOS (retail)",
                            "Jaguar CD BIOS (developer)",
                            "Some other dump"};
    const std::set<std::string> cart = biosCoreCartNames();
    const std::set<std::string> cd = biosCoreCdNames();
    // Each label is tried as both known and unknown, so 16 pairs of names are checked in all.
    for (const bool known : {false, true}) {
        for (const char *label : labels) {
            cx::lib::BiosInfo info;
            info.known = known;
            info.label = label;
            info.role = cx::lib::CartBootRom;
            // The same info yields a boot ROM name at 131072 bytes (128 KiB) and a CD BIOS name at
            // 262144 bytes (256 KiB).
            const std::string boot = cx::lib::biosInstallName(info, 131072);
            info.role = cx::lib::CdBios;
            const std::string bios = cx::lib::biosInstallName(info, 262144);
            // Every boot ROM and CD BIOS of the right size can be installed.
            EXPECT_EQ(cart.count(boot), 1u) << "'" << boot << "' for " << label;
            EXPECT_EQ(cd.count(bios), 1u) << "'" << bios << "' for " << label;
        }
    }
}

}  // namespace
