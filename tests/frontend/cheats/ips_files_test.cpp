// Patched cartridges on disk, in temporary folders: new copies that never
// overwrite anything (with hard links and with the copy that stands in for
// them), the in-place replacement with its recovery copy and every refusal,
// the last-moment failure that takes the recovery copy back, and the
// identity of a replaced cartridge, also through the open road.
#include "cheats/ips.h"

#include "cheats/sha256.h"
#include "shell/app.h"
#include "tests/frontend/cheats/ips_fixture.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Both messages are compared verbatim by the tests below.
const char kIpsCopyText[] = "Could not save a new copy. Choose a writable folder without an existing copy.";
const char kIpsNotReplaceable[] = "Replacement requires a writable regular file without an existing recovery copy";

// Turns bytes into a string so they compare directly with ReadFile.
std::string IpsFilesText(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class IpsFiles : public TempDirTest
{
protected:
    // Restores hard links and clears the final-move hook so a test that fails midway leaves no
    // switch set for the next one.
    void TearDown() override
    {
        cx::ips::setHardLinksForTest(true);
        cx::ips::setBeforeFinalMoveForTest(nullptr);
        TempDirTest::TearDown();
    }

    // A cartridge file with that mode, prepared with a patch writing 'Z' at
    // 0x1000 (or with the given patch text).
    cx::ips::Cartridge Prepared(const std::string &name, bool copierHeader, mode_t mode = 0644,
                                const std::string &patch = ipsfix::PatchWriting(0x1000, "Z"))
    {
        WriteFile(Path(name), ipsfix::CartImage(copierHeader));
        chmod(Path(name).c_str(), mode);
        WriteFile(Path(name + ".ips"), patch);
        cx::ips::Cartridge cart;
        std::string error;
        EXPECT_TRUE(cx::ips::prepare(Path(name), Path(name + ".ips"), cart, error)) << error;
        // The patch file is removed so the folder holds only the cartridge and what the call under
        // test creates.
        std::filesystem::remove(Path(name + ".ips"));
        return cart;
    }
};

TEST_F(IpsFiles, ACopyNeverOverwritesAnExistingFile)
{
    // Both the hard-link path and the copy that replaces it must refuse a taken name.
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "copies");
        cx::ips::setHardLinksForTest(links);
        const cx::ips::Cartridge cart = Prepared("base.j64", false);
        const std::string target = Path("taken.j64");
        // The file already at the target must survive byte for byte.
        WriteFile(target, "keep me");
        std::string error;
        EXPECT_FALSE(cx::ips::saveCopy(cart, target, error));
        EXPECT_EQ(error, kIpsCopyText);
        EXPECT_EQ(ReadFile(target), "keep me");
        EXPECT_FALSE(ipsfix::StagingLeft(dir));

        // The same name again once it is free works, and a second save
        // into the same place fails the same way.
        std::filesystem::remove(target);
        error.clear();
        ASSERT_TRUE(cx::ips::saveCopy(cart, target, error)) << error;
        EXPECT_EQ(ReadFile(target), IpsFilesText(cart.patchedBytes));
        // After a successful save the target is taken, so saving there again fails like the first
        // case.
        EXPECT_FALSE(cx::ips::saveCopy(cart, target, error));
        EXPECT_EQ(error, kIpsCopyText);
        EXPECT_EQ(ReadFile(target), IpsFilesText(cart.patchedBytes));
        EXPECT_FALSE(ipsfix::StagingLeft(dir));
        std::filesystem::remove(target);
    }
}

TEST_F(IpsFiles, ACopyWithoutHardLinksHasTheStagedPermissions)
{
    // umask can only be read by setting it, so it is set and restored at once.
    const mode_t mask = umask(022);
    umask(mask);
    cx::ips::setHardLinksForTest(false);
    const cx::ips::Cartridge cart = Prepared("base.j64", false);
    const std::string target = Path("copy.j64");
    std::string error;
    ASSERT_TRUE(cx::ips::saveCopy(cart, target, error)) << error;
    EXPECT_EQ(ReadFile(target), IpsFilesText(cart.patchedBytes));
    EXPECT_EQ(ipsfix::PermsOf(target), 0666 & ~mask) << "those of a new file, not the copy's own 0600";
    // A link count of 1 shows a separate file, not a link to the staged one.
    EXPECT_EQ(std::filesystem::hard_link_count(target), 1u);
    EXPECT_FALSE(ipsfix::StagingLeft(dir));
}

TEST_F(IpsFiles, NothingToSaveAndAMissingFolderFail)
{
    // A default Cartridge has no patched bytes; saving it fails with the copy message and creates
    // nothing.
    cx::ips::Cartridge empty;
    std::string error;
    EXPECT_FALSE(cx::ips::saveCopy(empty, Path("empty.j64"), error));
    EXPECT_EQ(error, kIpsCopyText);
    EXPECT_FALSE(std::filesystem::exists(Path("empty.j64")));
    const cx::ips::Cartridge cart = Prepared("base.j64", false);
    error.clear();
    EXPECT_FALSE(cx::ips::saveCopy(cart, Path("no/such/folder/copy.j64"), error));
    EXPECT_EQ(error, kIpsCopyText);
}

TEST_F(IpsFiles, ReplacingKeepsThePermissionsAndTheWholeOriginal)
{
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "copies");
        cx::ips::setHardLinksForTest(links);
        const std::string game = Path("game.j64");
        const cx::ips::Cartridge cart = Prepared("game.j64", true, 0640);
        // The image has a copier header, which prepare strips; the replaced file holds the patched
        // bytes without it.
        ASSERT_TRUE(cart.headerStripped);
        EXPECT_TRUE(cx::ips::canReplace(game));
        std::string error;
        ASSERT_TRUE(cx::ips::replace(cart, error)) << error;
        EXPECT_EQ(ReadFile(game), IpsFilesText(cart.patchedBytes));
        EXPECT_EQ(ipsfix::PermsOf(game), 0640u);
        EXPECT_EQ(cx::ips::recoveryPath(game), Path("game.j64.ips-original"));
        // The recovery copy keeps the whole original, header included, and the original mode 0640.
        EXPECT_EQ(ReadFile(Path("game.j64.ips-original")), ipsfix::CartImage(true)) << "copier header included";
        EXPECT_EQ(ipsfix::PermsOf(Path("game.j64.ips-original")), 0640u);
        EXPECT_FALSE(ipsfix::StagingLeft(dir));

        // The recovery copy blocks a second replacement.
        EXPECT_FALSE(cx::ips::canReplace(game));
        EXPECT_FALSE(cx::ips::replace(cart, error));
        EXPECT_EQ(error, kIpsNotReplaceable);
        EXPECT_EQ(ReadFile(game), IpsFilesText(cart.patchedBytes));
        EXPECT_EQ(ReadFile(Path("game.j64.ips-original")), ipsfix::CartImage(true));
        // Cleanup lets the next loop pass start from the same empty folder.
        std::filesystem::remove(game);
        std::filesystem::remove(Path("game.j64.ips-original"));
    }
}

TEST_F(IpsFiles, FilesThatMayNotBeReplacedAreLeftAlone)
{
    struct Case {
        const char *name;
        std::function<void(const std::string &game)> arrange;
    };
    // Each case blocks replacement one way: no write permission, a symlink in place of the
    // cartridge, or anything already at the recovery path, even a dangling link.
    const Case cases[] = {
        {"read-only", [](const std::string &game) { chmod(game.c_str(), 0444); }},
        {"a link to a cartridge",
         [this](const std::string &game) {
             std::filesystem::rename(game, Path("real.j64"));
             std::filesystem::create_symlink(Path("real.j64"), game);
         }},
        {"a file at the recovery path",
         [this](const std::string &game) { WriteFile(cx::ips::recoveryPath(game), "x"); }},
        {"a folder at the recovery path",
         [](const std::string &game) { std::filesystem::create_directory(cx::ips::recoveryPath(game)); }},
        {"a dangling link at the recovery path",
         [this](const std::string &game) {
             std::filesystem::create_symlink(Path("nowhere"), cx::ips::recoveryPath(game));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string game = Path("game.j64");
        const cx::ips::Cartridge cart = Prepared("game.j64", false);
        c.arrange(game);
        const std::string before = ReadFile(game);
        EXPECT_FALSE(cx::ips::canReplace(game));
        std::string error;
        EXPECT_FALSE(cx::ips::replace(cart, error));
        EXPECT_EQ(error, kIpsNotReplaceable);
        EXPECT_EQ(ReadFile(game), before);
        EXPECT_FALSE(ipsfix::StagingLeft(dir));
        // The folder is emptied so one case's leftovers cannot affect the next.
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            std::filesystem::remove_all(entry.path());
    }
    EXPECT_FALSE(cx::ips::canReplace(Path("missing.j64")));
}

TEST_F(IpsFiles, ABaseChangedOrUnpatchedIsNotReplaced)
{
    const std::string game = Path("game.j64");
    cx::ips::Cartridge cart = Prepared("game.j64", false);
    // The base changes after prepare, so replace must refuse and create neither a recovery copy
    // nor staging files.
    WriteFile(game, ipsfix::CartImage(false, 'c'));
    std::string error;
    EXPECT_FALSE(cx::ips::replace(cart, error));
    EXPECT_EQ(error, "The original changed since the patch was prepared");
    EXPECT_EQ(ReadFile(game), ipsfix::CartImage(false, 'c'));
    EXPECT_FALSE(std::filesystem::exists(cx::ips::recoveryPath(game)));
    EXPECT_FALSE(ipsfix::StagingLeft(dir));

    // A patch that changes nothing, and no patched bytes at all.
    const cx::ips::Cartridge same = Prepared("same.j64", false, 0644, "PATCHEOF");
    ASSERT_EQ(same.patchedBytes, same.baseBytes);
    cx::ips::Cartridge none = Prepared("none.j64", false);
    none.patchedBytes.clear();
    // The cast makes both pointers const so they form one initializer list.
    for (const cx::ips::Cartridge *c : {&same, (const cx::ips::Cartridge *)&none}) {
        EXPECT_FALSE(cx::ips::replace(*c, error));
        EXPECT_EQ(error, "There are no patched bytes to replace the original with");
        EXPECT_EQ(ReadFile(c->basePath), ipsfix::CartImage(false));
        EXPECT_FALSE(std::filesystem::exists(cx::ips::recoveryPath(c->basePath)));
    }
}

TEST_F(IpsFiles, AFailedFinalStepTakesTheRecoveryCopyBack)
{
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "copies");
        cx::ips::setHardLinksForTest(links);
        const std::string game = Path("game.j64");
        const cx::ips::Cartridge cart = Prepared("game.j64", false);
        bool recoveryThere = false;
        // The hook runs just before the final move: it records whether the recovery copy is
        // already in place, then overwrites the cartridge as another writer would.
        cx::ips::setBeforeFinalMoveForTest([&] {
            recoveryThere = ReadFile(cx::ips::recoveryPath(game)) == ipsfix::CartImage(false);
            WriteFile(game, ipsfix::CartImage(false, 'w'));
        });
        std::string error;
        EXPECT_FALSE(cx::ips::replace(cart, error));
        EXPECT_TRUE(recoveryThere) << "the hook runs after the recovery copy is published";
        EXPECT_EQ(error, "The original changed or could not be replaced");
        // replace must fail, keep the other writer's bytes and remove its recovery copy.
        EXPECT_EQ(ReadFile(game), ipsfix::CartImage(false, 'w')) << "the other writer's bytes stay";
        EXPECT_FALSE(std::filesystem::exists(cx::ips::recoveryPath(game)));
        EXPECT_FALSE(ipsfix::StagingLeft(dir));
        // Clearing the hook keeps it from firing in the next loop pass.
        cx::ips::setBeforeFinalMoveForTest(nullptr);
        std::filesystem::remove(game);
    }
}

TEST_F(IpsFiles, AReplacedCartridgeHasThePatchedIdentity)
{
    const std::string game = Path("game.j64");
    const cx::ips::Cartridge cart = Prepared("game.j64", true);
    std::string error;
    ASSERT_TRUE(cx::ips::replace(cart, error)) << error;
    std::vector<uint8_t> bytes;
    // The identity is "IPS-" followed by the SHA-256 of the patched bytes, and the file's bytes
    // come back through the out parameter.
    EXPECT_EQ(cx::ips::replacedIdentity(game, bytes), "IPS-" + cart.patchedSha256);
    EXPECT_EQ(cart.patchedSha256, cx::sha256Hex(cart.patchedBytes.data(), cart.patchedBytes.size()));
    EXPECT_EQ(bytes, cart.patchedBytes);

    // Not replaced: a recovery copy equal to the file, none at all, or a
    // name that is not a cartridge's.
    WriteFile(Path("equal.j64"), "same bytes");
    WriteFile(Path("equal.j64.ips-original"), "same bytes");
    WriteFile(Path("alone.j64"), "bytes");
    WriteFile(Path("notes.txt"), "now");
    WriteFile(Path("notes.txt.ips-original"), "before");
    // Equal recovery copy, none at all, a name not ending like a cartridge, or a missing file:
    // each gives an empty identity.
    for (const char *name : {"equal.j64", "alone.j64", "notes.txt", "missing.j64"}) {
        SCOPED_TRACE(name);
        // Prefilled bytes show that a miss clears the out parameter.
        bytes = {1, 2, 3};
        EXPECT_EQ(cx::ips::replacedIdentity(Path(name), bytes), "");
        EXPECT_TRUE(bytes.empty());
    }
}

class IpsReplacedOpen : public CoreHostTest
{
};

TEST_F(IpsReplacedOpen, TheOpenRoadBootsAReplacedFileUnderItsIdentity)
{
    const std::string game = Path("game.j64");
    WriteFile(game, ipsfix::CartImage(false));
    WriteFile(Path("fix.ips"), ipsfix::PatchWriting(0x1000, "Z"));
    cx::ips::Cartridge cart;
    std::string error;
    ASSERT_TRUE(cx::ips::prepare(game, Path("fix.ips"), cart, error)) << error;
    ASSERT_TRUE(cx::ips::replace(cart, error)) << error;

    cx::App app;
    StartHeadlessApp(app, Path("data"));
    OpenQuietly(app, game);
    // The core receives the patched bytes from the replaced file.
    EXPECT_EQ(scripted::record().lastData, cart.patchedBytes);
    const std::string srm = app.host.saveRamPath();
    // The save RAM file is named by the patched identity, taken here after the last '/'.
    EXPECT_EQ(srm.substr(srm.find_last_of('/') + 1), "IPS-" + cart.patchedSha256 + ".srm");
    app.shutdown();
}

}  // namespace
