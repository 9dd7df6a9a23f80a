// Watching the loaded program's file for changes (reload on change): a stamp
// of the file (size and modification time) taken with stat, and a watcher
// that reports a change only once the rewritten file has held still, so that
// a build still writing the file is not loaded half-written.
#pragma once

#include <cstdint>
#include <string>

namespace cx {

struct FileStamp {
    bool exists = false;
    uint64_t size = 0;
    int64_t lastWrite = 0; // modification time, ns since the epoch

    bool operator==(const FileStamp &other) const
    {
        return exists == other.exists && size == other.size && lastWrite == other.lastWrite;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

// The stamp of a regular file; exists is false (and the rest 0) for an empty
// path, a missing file or anything that is not a regular file.
FileStamp stampFile(const std::string &path);

class FileWatch
{
public:
    // Polls that must see the same new stamp after the first sighting.
    static constexpr uint32_t kSettlePolls = 2;

    // Watches the path with that stamp as the committed one and forgets any
    // change seen so far.
    void watch(const std::string &path, const FileStamp &stamp);
    // Stops watching (empty path, zero stamps).
    void clear();
    // True once per change: the file exists with content, differs from the
    // committed stamp, and the same new stamp was seen on kSettlePolls
    // further polls; that stamp is then the committed one. False when no
    // path is watched.
    bool poll(const FileStamp &current);

    const std::string &path() const { return path_; }
    const FileStamp &committed() const { return committed_; }

private:
    std::string path_;
    FileStamp committed_;
    FileStamp candidate_; // the new stamp being settled
    uint32_t seen_ = 0;   // further polls that saw the candidate
    bool pending_ = false;
};

}  // namespace cx
