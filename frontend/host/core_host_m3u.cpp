// The .m3u playlist text: the disc paths it lists. Apart from the core host
// so that the library's scan and the fuzz targets can read playlists alone.
#include "host/core_host.h"

#include <cctype>

namespace cx {

std::vector<std::string> parseM3u(const std::string &text, const std::string &base)
{
    std::vector<std::string> out;
    size_t pos = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;

        const size_t bar = line.find('|');
        if (bar != std::string::npos)
            line.erase(bar);
        size_t first = 0, last = line.size();
        while (first < last && isspace((unsigned char)line[first]))
            first++;
        while (last > first && isspace((unsigned char)line[last - 1]))
            last--;
        line = line.substr(first, last - first);
        if (line.empty() || line[0] == '#')
            continue;

        for (char &c : line)
            if (c == '\\')
                c = '/';
        const bool absolute = line[0] == '/' || (line.size() >= 2 && isalpha((unsigned char)line[0]) && line[1] == ':');
        out.push_back(absolute ? line : base + line);
    }
    return out;
}

}  // namespace cx
