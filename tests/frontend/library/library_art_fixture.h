// PNG files made in the test with the program's PNG writer, library entries
// to ask art for, and a service that has been started over a temporary data
// folder, for the box-art and custom-cover tests.
#pragma once

#include "tests/frontend/library/library_service_fixture.h"

#include "common/png.h"
#include "host/paths.h"
#include "library/library_art.h"

#include <cstdlib>
#include <string>
#include <vector>

// A width x height PNG of one colour (grey when channels is 1).
inline std::vector<uint8_t> ArtPng(uint32_t width, uint32_t height, uint32_t channels = 4)
{
    std::vector<uint8_t> pixels((size_t)width * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)(channels == 4 ? (0x10 + (i % 4) * 0x30) : 0x80);
    size_t size = 0;
    uint8_t *file = PngEncode(pixels.data(), width, height, channels, &size);
    std::vector<uint8_t> bytes;
    if (file)
        bytes.assign(file, file + size);
    free(file);
    return bytes;
}

inline std::string ArtBytesText(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline bool ArtWriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    return cx::writeFileAtomic(path, bytes.data(), bytes.size());
}

inline cx::lib::Entry ArtEntry(const std::string &datName, cx::lib::Section section, uint32_t crc = 0x1234)
{
    cx::lib::Entry entry;
    entry.file.path = "/games/" + (datName.empty() ? std::string("unknown") : datName) + ".bin";
    entry.file.crc = crc;
    entry.section = section;
    entry.datName = datName;
    entry.title = datName.empty() ? std::string("Unknown") : datName;
    return entry;
}

class LibraryArtFixture : public LibraryServiceFixture
{
protected:
    void SetUp() override
    {
        LibraryServiceFixture::SetUp();
        InstallTextures(library);
    }
    void TearDown() override
    {
        library.stop();
        LibraryServiceFixture::TearDown();
    }
    // Starts the service and lets its first (empty) scan end.
    void Start()
    {
        library.start(paths, config, false);
        WaitForScan(library);
    }

    cx::LibraryService::Slot SlotOf(const std::string &key)
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        const auto it = library.slots.find(key);
        return it == library.slots.end() ? cx::LibraryService::Slot{} : it->second;
    }

    cx::LibraryService library;
};
