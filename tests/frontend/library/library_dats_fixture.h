// A started library service with a program folder of its own for shipped
// DATs, and DAT texts with a version and a given number of games.
#pragma once

#include "tests/frontend/library/library_service_fixture.h"

#include <stdio.h>

#include <filesystem>
#include <string>

class LibraryDatsFixture : public LibraryServiceFixture
{
protected:
    void SetUp() override
    {
        LibraryServiceFixture::SetUp();
        if (HasFatalFailure())
            return;
        BeforeStart();
        library.start(paths, config, false);
        library.programDbDir = dir + "/program/libretro-db/";
        std::filesystem::create_directories(library.programDbDir);
    }

    void TearDown() override
    {
        library.stop();
        LibraryServiceFixture::TearDown();
    }

    // Runs before the service starts.
    virtual void BeforeStart() {}

    // A DAT whose games are named "<tag> <n>"; no version line when version
    // is null.
    static std::string DatText(const char *version, int games, const std::string &tag = "Game")
    {
        std::string text = "clrmamepro (\n\tname \"Atari - Jaguar\"\n";
        if (version)
            text += "\tversion \"" + std::string(version) + "\"\n";
        text += ")\n\n";
        for (int i = 1; i <= games; ++i) {
            char crc[9];
            snprintf(crc, sizeof crc, "%08X", 0x1000u + (unsigned)i);
            const std::string name = tag + " " + std::to_string(i) + " (World)";
            text += "game (\n\tname \"" + name + "\"\n\tregion \"World\"\n\trom ( name \"" + name +
                    ".j64\" size 2097152 crc " + crc + " )\n)\n\n";
        }
        return text;
    }

    std::string DownloadedPath(const char *file) const { return library.dbDir + file; }
    std::string ProgramPath(const char *file) const { return library.programDbDir + file; }

    // The name of the DAT's first game; empty without games.
    static std::string FirstGame(const cx::lib::Dat &dat)
    {
        return dat.games.empty() ? std::string() : dat.games[0].name;
    }

    cx::LibraryService library;
};
