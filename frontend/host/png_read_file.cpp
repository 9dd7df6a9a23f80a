// PNG files read from disk, decoded by the memory reader.
#include "host/png_read.h"

#include "host/paths.h"

namespace cx {

bool readPngRgba(const std::string &path, std::vector<uint8_t> &rgba, int &width, int &height)
{
    std::vector<uint8_t> file;
    if (!readFile(path, file))
        return false;
    return readPngRgbaMemory(file.data(), file.size(), rgba, width, height);
}

}  // namespace cx
