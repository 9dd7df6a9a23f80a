#include "debug/file_watch.h"

#include <sys/stat.h>

namespace cx {

FileStamp stampFile(const std::string &path)
{
    FileStamp stamp;
    if (path.empty())
        return stamp;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = (uint64_t)info.st_size;
    stamp.lastWrite = (int64_t)info.st_mtim.tv_sec * 1000000000 + (int64_t)info.st_mtim.tv_nsec;
    return stamp;
}

void FileWatch::watch(const std::string &watched, const FileStamp &stamp)
{
    path_ = watched;
    committed_ = stamp;
    candidate_ = FileStamp();
    seen_ = 0;
    pending_ = false;
}

void FileWatch::clear()
{
    watch(std::string(), FileStamp());
}

bool FileWatch::poll(const FileStamp &current)
{
    if (path_.empty())
        return false;
    // A missing or empty file is a build in progress; an unchanged one is
    // no change. Either way a rewrite must start settling again.
    if (!current.exists || current.size == 0 || current == committed_) {
        pending_ = false;
        seen_ = 0;
        return false;
    }
    if (!pending_ || current != candidate_) {
        candidate_ = current;
        pending_ = true;
        seen_ = 0;
        return false;
    }
    if (++seen_ < kSettlePolls)
        return false;
    committed_ = current;
    pending_ = false;
    seen_ = 0;
    return true;
}

}  // namespace cx
