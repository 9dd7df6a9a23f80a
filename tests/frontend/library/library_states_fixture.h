// Save-state files for the catalogue and the service's state views: states,
// thumbnails and folders made with chosen modification times.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>

// Writes bytes to the file and sets its modification time to sec.nsec.
inline void StatesWriteAt(const std::string &path, const std::string &bytes, long long sec, long nsec = 0)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    struct timespec times[2];
    times[0].tv_sec = (time_t)sec;
    times[0].tv_nsec = nsec;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline bool StatesFileExists(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}
