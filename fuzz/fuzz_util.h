// Shared bits of the fuzz targets: a private scratch folder and whole-file
// writes, for entry points that take a path rather than bytes.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace fuzzutil {

// A folder of its own for this process, made on first use.
inline const std::string &ScratchDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/corvane-fuzz-XXXXXX";
        const char *d = mkdtemp(tmpl);
        if (!d)
            abort();
        return std::string(d);
    }();
    return dir;
}

inline void WriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
}

}  // namespace fuzzutil
