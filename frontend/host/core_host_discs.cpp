// Disc images and ".m3u" playlists of discs.
#include "host/core_host.h"

#include "host/paths.h"

#include <cctype>

namespace cx {

bool CoreHost::isDiscImage(const std::string &path)
{
    const std::string ext = pathExt(path);
    return ext == "cue" || ext == "cdi" || ext == "chd" || ext == "iso";
}

int CoreHost::appendDiscImage(const std::string &path)
{
    return -1;
}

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

bool CoreHost::readPlaylist(const std::string &path, std::vector<std::string> &discs, std::string &error)
{
    discs.clear();
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    const std::string name = pathStem(path);
    const std::vector<std::string> entries =
        parseM3u(std::string(bytes.begin(), bytes.end()), pathDir(absolutePath(path)));
    for (const std::string &entry : entries) {
        const std::string abs = absolutePath(entry);
        if (!isDiscImage(abs)) {
            error = name + ".m3u lists " + entry + ", which is not a CD image (cue, cdi, chd or iso)";
            discs.clear();
            return false;
        }
        if (!fileExists(abs)) {
            error = name + ".m3u lists " + entry + ", which does not exist";
            discs.clear();
            return false;
        }
        discs.push_back(abs);
    }
    if (discs.empty()) {
        error = name + ".m3u lists no disc images";
        return false;
    }
    return true;
}

}  // namespace cx
