// The save RAM's name and last guard, asked by the core host on the core's
// thread. A save belongs to the game its record names, or to the game whose
// own file its record names (a cartridge rebuilt in place keeps its save). A
// save another game made keeps its file: a save that may not be written
// there goes under the game's own name, or a free one, and is never
// dropped. A save without a record (from before records) is kept aside once
// before a known game replaces it, and a game with no save of its own reads
// the newest one kept so. A save its folder cannot take at all is rescued
// into the data folder, and the next start reads the game's newest save
// wherever it was kept; once that save is home again, the kept copies it
// supersedes go.
#include "shell/app.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_filesystem.h>

#include <algorithm>
#include <cstdio>

namespace cx {

void App::wireSaveRam()
{
    App *app = this;
    CoreHost::SaveRamKeeper &keeper = host.saveRamKeeper;
    keeper.stem = [app](const std::string &plain, const std::string &contentPath) {
        app->saveRamOwner = contentPath.empty() ? lib::StateIdentity() : app->saveRamOwnerNext;
        // A disc checksummed at its open is waited for here, after the core
        // has read the disc, so its save is named and read as that game's.
        if (!app->saveRamOwner.known() && !contentPath.empty())
            app->library.discIdentities.wait(contentPath, app->saveRamOwner);
        app->saveRamOwnerNext = lib::StateIdentity();
        app->saveRamPlain = plain;
        return lib::saveStemFor(plain, app->saveRamOwner, app->host.saveDir, app->host.saveFallbackDir);
    };
    keeper.refusal = [app](const std::string &path, bool write) -> std::string {
        if (write)
            return lib::overwriteRefusal(path, app->saveRamOwner, lib::saveRamBelongs);
        lib::StateIdentity recorded;
        lib::readStateRecord(path, recorded);
        return lib::saveRamBelongs(recorded, app->saveRamOwner) ? std::string()
                                                                : std::string("belongs to another game");
    };
    keeper.elsewhere = [app](const std::string &path) {
        const lib::StateIdentity &game = app->saveRamOwner;
        const std::string folder = pathDir(path);
        const std::string own = game.known() ? lib::ownName(app->saveRamPlain, game) : std::string();
        if (!own.empty()) {
            const std::string file = folder + own + lib::kSaveRamExt;
            if (file != path && lib::overwriteRefusal(file, game, lib::saveRamBelongs).empty() &&
                !lib::needsKeeping(file))
                return own;
        }
        return lib::freeSaveStem(own.empty() ? app->saveRamPlain : own, lib::kApartWord, folder);
    };
    // A game that is not known writes no record, so its saves would be kept
    // again at every session: only a known game keeps them.
    keeper.keep = [app](const std::string &path, std::string &kept) {
        if (!app->saveRamOwner.known() || !lib::needsKeeping(path))
            return true;
        kept = lib::keepSaveCopy(path);
        return !kept.empty();
    };
    keeper.older = [app] {
        std::string found = lib::keptSaveOf(app->saveRamPlain, app->host.saveDir);
        if (found.empty())
            found = lib::keptSaveOf(app->saveRamPlain, app->host.saveFallbackDir);
        return found;
    };
    // A save its folder cannot take at all (not writable, full, gone) goes
    // to the data folder's rescued saves, under a name nothing holds there.
    keeper.rescue = [app](const std::string &path, std::string &why) {
        const std::string folder = lib::rescuedSavesDir(app->paths.dataDir, app->paths.instance);
        if (!SDL_CreateDirectory(folder.c_str())) {
            why = "cannot create " + folder + ": " + SDL_GetError();
            return std::string();
        }
        std::string stem = path.substr(pathDir(path).size());
        stem.resize(stem.size() - std::min(stem.size(), sizeof lib::kSaveRamExt - 1));
        return lib::freeSavePath(stem, folder);
    };
    // The game's newest save wherever it was kept: in the saves folder under
    // a free name, or among the rescued saves.
    keeper.newer = [app](const std::string &current) {
        return lib::newerSaveOf(current, app->saveRamPlain, app->saveRamOwner,
                                {app->host.saveDir, lib::rescuedSavesDir(app->paths.dataDir, app->paths.instance)});
    };
    keeper.written = [app](const std::string &path) { lib::writeStateRecord(path, app->saveRamOwner); };
    // A save read from this copy's rescued saves is home again: the kept
    // copies it supersedes go, so that a later start reads the save at
    // home, or none once that is deleted.
    keeper.retire = [app](const std::string &read, int64_t readTime, const std::string &home) {
        const std::string folder = lib::rescuedSavesDir(app->paths.dataDir, app->paths.instance);
        if (pathDir(read) != folder)
            return;
        for (const std::string &file : lib::retireKeptSaves(folder, readTime, home, app->saveRamPlain, app->saveRamOwner))
            fprintf(stderr, "[app] save RAM kept in %s removed: the save is in %s again\n", file.c_str(), home.c_str());
    };
}

}  // namespace cx
