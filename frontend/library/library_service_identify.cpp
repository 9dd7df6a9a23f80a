// The library service's entry list: rebuilt from the scanned files and the
// DATs after each scan, and the copy of a BIOS entry into the core's system
// folder.
#include "library/library_service.h"

#include "host/paths.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_stdinc.h>

#include <algorithm>

namespace cx {

namespace {

// Titles without regard to letter case, then paths as stored.
bool libraryEntryBefore(const lib::Entry &a, const lib::Entry &b)
{
    // Titles are compared lower-cased, so "zelda" and "Zelda" tie and the stored paths decide
    // their order.
    const std::string titleA = lib::lowerStr(a.title);
    const std::string titleB = lib::lowerStr(b.title);
    if (titleA != titleB)
        return titleA < titleB;
    return a.file.path < b.file.path;
}

}  // namespace

void LibraryService::reidentify()
{
    // Raising the version makes the next resolveLists resolve favourites and recents against the
    // new list. The per-entry state groups are cleared because they belong to the old entries.
    ++entriesVersion;
    entries.clear();
    members.clear();
    statesByEntry.clear();
    identified = 0;
    entries.reserve(files.size());
    for (const lib::ScanFile &file : files) {
        entries.push_back(lib::identify(file, &cartDat, &cdDat));
        const lib::Entry &entry = entries.back();
        // Only a match of 2 counts towards identified.
        if (entry.match == 2)
            ++identified;
        if (pathExt(file.path) != "m3u")
            continue;
        // Each disc of a playlist becomes a copy of the playlist's entry, with the disc's path and
        // the playlist recorded. This happens before the sort, while entry still refers to the
        // newly added row.
        for (const std::string &disc : lib::playlistDiscs(file.path)) {
            lib::Entry member = entry;
            member.file.path = disc;
            member.playlist = file.path;
            members.push_back(std::move(member));
        }
    }
    std::sort(entries.begin(), entries.end(), libraryEntryBefore);
}

bool LibraryService::installBios(const lib::Entry &entry)
{
    if (systemDir.empty()) {
        setStatus("No system folder to copy the BIOS into.");
        return false;
    }
    const std::string name = lib::biosInstallName(entry.bios, entry.file.size);
    if (name.empty()) {
        setStatus("The core would not read this file from its system folder either.");
        return false;
    }
    std::string target = systemDir;
    // A separator is added only when missing, so "sys" and "sys/" both give "sys/" plus the name.
    if (target.back() != '/' && target.back() != '\\')
        target += '/';
    target += name;
    SDL_PathInfo info;
    // Any existing path of that name stops the copy, so an installed file is never replaced.
    if (SDL_GetPathInfo(target.c_str(), &info)) {
        setStatus(name + " is already in the system folder; remove or rename it first to replace it.");
        return false;
    }
    size_t count = 0;
    void *bytes = SDL_LoadFile(entry.file.path.c_str(), &count);
    // The copy is written only when the whole file was read at the size the scan recorded.
    const bool copied = bytes && count == entry.file.size && writeFileAtomic(target, bytes, count);
    SDL_free(bytes);
    if (!copied) {
        setStatus("Could not copy " + name + " to the system folder.");
        return false;
    }
    setStatus("Copied to the system folder as " + name + ".");
    // Rescans because the system folder is part of the scan, so the copied file gets listed.
    rescan();
    return true;
}

}  // namespace cx
