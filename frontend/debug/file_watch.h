// Watching the loaded program's file for changes (reload on change). Not in
// this build yet: no file is ever seen and no change is reported.
#pragma once

#include <cstdint>
#include <string>

namespace cx {

struct FileStamp {
    bool exists = false;
    uint64_t size = 0;
    int64_t lastWrite = 0;
};

FileStamp stampFile(const std::string &path);

class FileWatch
{
public:
    void watch(const std::string &path, const FileStamp &stamp);
    void clear();
    // True once per settled change of the watched file.
    bool poll(const FileStamp &current);

    std::string path;
    FileStamp committed;
};

}  // namespace cx
