// What the tests of patched cartridges on disk and of the IPS window share:
// a 1 MiB cartridge image the patcher accepts, IPS patch text, and looks at
// a folder's leftovers and a file's permissions.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace ipsfix {

// A 1 MiB cartridge (its marker at 0x400, `mark` at 0x1000), behind a
// 512-byte copier header when asked.
inline std::string CartImage(bool copierHeader, char mark = 'b')
{
    std::string image(1u << 20, '\0');
    image[0x400] = image[0x401] = image[0x402] = image[0x403] = 4;
    image[0x1000] = mark;
    return copierHeader ? std::string(512, '\x55') + image : image;
}

// A patch of one literal record writing data at offset (of the headerless
// image).
inline std::string PatchWriting(uint32_t offset, const std::string &data)
{
    std::string r = "PATCH";
    r += (char)(offset >> 16);
    r += (char)(offset >> 8);
    r += (char)offset;
    r += (char)(data.size() >> 8);
    r += (char)data.size();
    return r + data + "EOF";
}

// Whether a staging folder (".cx-ips-...") is left in the folder.
inline bool StagingLeft(const std::string &folder)
{
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".cx-ips-", 0) == 0)
            return true;
    return false;
}

// The permission bits of a file, following links; 0 when it is missing.
inline mode_t PermsOf(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace ipsfix
