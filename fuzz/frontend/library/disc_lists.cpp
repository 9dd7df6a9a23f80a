// Cue sheets and .m3u disc playlists over arbitrary bytes, as the library's
// scan reads them from disk, and the playlist text as the core host and the
// content-server download read it. Every name a sheet lists is a FILE
// entry's; every playlist disc is an existing image.
#include "host/core_host.h"
#include "library/library.h"
#include "fuzz/fuzz_util.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &dir = fuzzutil::ScratchDir();
    static bool madeDiscs = false;
    if (!madeDiscs) {
        // Discs the playlists may name.
        fuzzutil::WriteFile(dir + "/a.cue", reinterpret_cast<const uint8_t *>("FILE \"a.bin\" BINARY\n"), 20);
        fuzzutil::WriteFile(dir + "/b.chd", reinterpret_cast<const uint8_t *>("MComprHD"), 8);
        madeDiscs = true;
    }
    const std::string text(reinterpret_cast<const char *>(data), size);
    fuzzutil::WriteFile(dir + "/sheet.cue", data, size);
    for (const std::string &name : cx::lib::cueFiles(dir + "/sheet.cue"))
        if (name.empty() || text.find(name) == std::string::npos)
            abort();
    fuzzutil::WriteFile(dir + "/list.m3u", data, size);
    for (const std::string &disc : cx::lib::playlistDiscs(dir + "/list.m3u"))
        if (disc != dir + "/a.cue" && disc != dir + "/b.chd")
            abort();
    for (const std::string &entry : cx::parseM3u(text, dir + "/"))
        if (entry.empty() || entry.find('\n') != std::string::npos)
            abort();
    return 0;
}
