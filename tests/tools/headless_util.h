// Helpers of the headless test tools (corerun, blitcmp): number arguments,
// reading a content file and printing the core's recorded log lines.
#pragma once

#include "tests/support/fake_frontend.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace headless {

// A whole non-negative number in `base`.
inline bool ParseNumber(const char *text, int base, unsigned long *value)
{
    if (!text || !*text || *text == '-')
        return false;
    char *end = nullptr;
    *value = strtoul(text, &end, base);
    return end && *end == 0;
}

inline bool ReadFile(const std::string &path, std::vector<uint8_t> *bytes)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

inline const char *LevelName(int level)
{
    switch (level) {
    case RETRO_LOG_DEBUG:
        return "DEBUG";
    case RETRO_LOG_INFO:
        return "INFO";
    case RETRO_LOG_WARN:
        return "WARN";
    default:
        return "ERROR";
    }
}

// Prints the log lines recorded since the last call as "LOG <level> <text>".
inline void FlushLogs(const fakefe::FakeFrontend &fe, size_t *printed)
{
    for (; *printed < fe.logs.size(); ++*printed) {
        std::string text = fe.logs[*printed].text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        printf("LOG %s %s\n", LevelName(fe.logs[*printed].level), text.c_str());
    }
}

}  // namespace headless
