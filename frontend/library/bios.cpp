// BIOS roles and the user's choice per role, file identities, boot
// descriptions and the description of the BIOS the core staged.
#include "library/bios.h"

#include "host/config.h"
#include "host/paths.h"

#include <SDL3/SDL.h>

#include <stdio.h>

#include <filesystem>
#include <map>
#include <system_error>

namespace cx {
namespace bios {

namespace {

constexpr uint64_t kCartBootBytes = 131072;
constexpr uint64_t kCdBiosBytes = 262144;
// An identity is trusted this long, so a panel drawn every frame touches the
// file system at most once per path in that time.
constexpr uint64_t kIdentityTrustMs = 2000;
// Above this many paths the cache is emptied, not trimmed.
constexpr size_t kIdentityCacheLimit = 1024;

struct IdentityEntry {
    uint64_t stamp = 0;
    std::string identity;
};

std::map<std::string, IdentityEntry> &identityCache()
{
    static std::map<std::string, IdentityEntry> cache;
    return cache;
}

uint64_t sdlTicks()
{
    return SDL_GetTicks();
}

uint64_t (*identityClock)() = sdlTicks;

std::string computeIdentity(const std::string &path)
{
    // On Linux a path is its own bytes: no conversion can fail, and a text
    // that is not UTF-8 still names its file.
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(std::filesystem::path(path), ec);
    if (ec)
        return absolutePath(path);
    return canonical.string();
}

}  // namespace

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

std::string roleKey(int32_t role)
{
    switch (role) {
    case CartBoot:
        return "bios.cart";
    case CdBios:
        return "bios.cd";
    default:
        return {};
    }
}

uint64_t roleBytes(int32_t role)
{
    switch (role) {
    case CartBoot:
        return kCartBootBytes;
    case CdBios:
        return kCdBiosBytes;
    default:
        return 0;
    }
}

Selection loadSelection(const Config &config)
{
    Selection selection;
    selection.cart = config.get(roleKey(CartBoot));
    selection.cd = config.get(roleKey(CdBios));
    return selection;
}

void storeSelection(Config &config, const Selection &selection)
{
    const std::pair<int32_t, const std::string *> roles[] = {{CartBoot, &selection.cart}, {CdBios, &selection.cd}};
    for (const auto &[role, path] : roles) {
        if (path->empty())
            config.erase(roleKey(role));
        else
            config.set(roleKey(role), *path);
    }
}

int32_t roleOf(const lib::BiosInfo &info, uint64_t size)
{
    if (info.role == lib::CartBootRom && size == kCartBootBytes)
        return CartBoot;
    if (info.role == lib::CdBios && size == kCdBiosBytes)
        return CdBios;
    return None;
}

std::string fileIdentity(const std::string &path)
{
    const uint64_t now = identityClock();
    std::map<std::string, IdentityEntry> &cache = identityCache();
    const auto found = cache.find(path);
    if (found != cache.end() && now - found->second.stamp < kIdentityTrustMs)
        return found->second.identity;
    if (cache.size() > kIdentityCacheLimit)
        cache.clear();
    IdentityEntry &entry = cache[path];
    entry.stamp = now;
    entry.identity = computeIdentity(path);
    return entry.identity;
}

bool samePath(const std::string &a, const std::string &b)
{
    if (a.empty())
        return b.empty();
    if (b.empty())
        return false;
    if (a == b)
        return true;
    const std::string identityB = fileIdentity(b);
    return fileIdentity(a) == identityB;
}

void setIdentityClockForTest(uint64_t (*clock)())
{
    identityClock = clock ? clock : sdlTicks;
    identityCache().clear();
}

size_t identityCacheSizeForTest()
{
    return identityCache().size();
}

BootInfo bootInfo(const lib::BiosInfo &info, uint64_t size)
{
    const std::string bytes = std::to_string(size);
    switch (info.role) {
    case lib::CdBios:
        if (size == kCdBiosBytes)
            return {2, "Boots the Jaguar CD player with this BIOS and no disc: its logo and the screen that asks for "
                       "a disc (and the Memory Track manager). This boot also needs a cartridge boot ROM, since the "
                       "core enters the CD BIOS through it."};
        return {0, "The core only accepts a CD BIOS of exactly 262144 bytes; this file is " + bytes + "."};
    case lib::MemoryTrack:
        if (info.known && size == kCartBootBytes)
            return {3, "Runs the Memory Track cartridge's own manager program, as if it were plugged into the "
                       "cartridge slot."};
        return {0, "The core only treats the known Memory Track cartridge dump as a Memory Track (this file's "
                   "checksum is not that one), so it cannot be booted. To manage saves, boot the CD BIOS: it comes "
                   "up with the emulated Memory Track plugged in."};
    case lib::CartBootRom:
        if (size == kCartBootBytes)
            return {1, "Boots the console through this boot ROM with an empty cartridge slot: the Jaguar logo "
                       "animation, then it waits for a cartridge, as the hardware does."};
        return {0, "The core only accepts a boot ROM of exactly 131072 bytes; this file is " + bytes + "."};
    default:
        return {0, "This file is not a boot ROM or a CD BIOS, so there is nothing to boot."};
    }
}

std::string describeStaged(int32_t source, const std::string &name, uint32_t crc)
{
    char crcText[16];
    snprintf(crcText, sizeof crcText, "%08X", (unsigned)crc);
    if (source == 0)
        return "built-in " + name + " (CRC32 " + crcText + ")";
    // A one-letter name of no size finds the row of a known checksum and
    // nothing else.
    const lib::BiosInfo known = lib::classifyBios("x", 0, crc);
    const std::string label = known.known ? known.label + ", " : std::string();
    const char *kind = source == 2 ? "your file " : "system-folder file ";
    // The core reports a path for files; the description names the file.
    return kind + lib::baseName(name) + " (" + label + "CRC32 " + crcText + ")";
}

}  // namespace bios
}  // namespace cx
