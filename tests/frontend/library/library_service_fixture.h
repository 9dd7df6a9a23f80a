// A library service over a temporary data folder with a real settings store,
// SDL's event queue without video, and texture functions that count what
// they make and free.
#pragma once

#include "host/config.h"
#include "host/paths.h"
#include "library/library_service.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

class LibraryServiceFixture : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS)) << SDL_GetError();
        SDL_FlushEvents(SDL_EVENT_USER, SDL_EVENT_USER);
        paths.dataDir = dir + "/";
        paths.systemDir = dir + "/system/";
        paths.statesDir = dir + "/states/";
        paths.instance = 1;
        config.path = dir + "/config.ini";
    }

    void TearDown() override
    {
        SDL_SetEventFilter(nullptr, nullptr);
        SDL_Quit();
        TempDirTest::TearDown();
    }

    // Texture names count up from 1; every upload and free is recorded.
    void InstallTextures(cx::LibraryService &library)
    {
        library.uploadTexture = [this](const void *, int width, int height) {
            uploadSizes.push_back({width, height});
            return nextTexture++;
        };
        library.freeTexture = [this](unsigned texture) { ++freed[texture]; };
    }

    // A decoded cover of the given size with every byte set, for a key whose
    // slot is waiting at generation 0.
    static cx::LibraryService::Decoded Cover(const std::string &key, int width, int height)
    {
        cx::LibraryService::Decoded record;
        record.key = key;
        record.width = width;
        record.height = height;
        record.pixels.assign((size_t)width * height * 4, 0x7f);
        return record;
    }

    // Waits until the service's scan has handed over its result, then pumps
    // once so that the result reaches the entries.
    static void WaitForScan(cx::LibraryService &library)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (library.scanning.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_FALSE(library.scanning.load()) << "the scan never ended";
        library.pump();
    }

    // Reads the settings file back as a fresh store sees it.
    cx::Config SavedSettings() const
    {
        cx::Config saved;
        saved.load(config.path);
        return saved;
    }

    cx::Paths paths;
    cx::Config config;
    std::vector<std::pair<int, int>> uploadSizes;
    unsigned nextTexture = 1;
    std::map<unsigned, int> freed;
};
