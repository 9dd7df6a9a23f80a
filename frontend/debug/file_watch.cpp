#include "debug/file_watch.h"

namespace cx {

FileStamp stampFile(const std::string &)
{
    return {};
}

void FileWatch::watch(const std::string &watched, const FileStamp &stamp)
{
    path = watched;
    committed = stamp;
}

void FileWatch::clear()
{
    path.clear();
    committed = {};
}

bool FileWatch::poll(const FileStamp &)
{
    return false;
}

}  // namespace cx
