// Instance numbers for copies of the program that share one data directory,
// and starting another copy for the "New window" command. Number 1 uses the
// shared files; 2 to 16 get their own settings overlay, layout file and saves
// folder (Paths::applyInstance).
#pragma once

#include "host/start_report.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cx {

// One lock file per number, "instance-N.lock" in the data directory, held
// open with an exclusive flock for the whole run. The files are never
// written or deleted; the kernel drops the lock when the process ends, so a
// crashed copy frees its number.
struct InstanceLock {
    int32_t number = 0;  // 1..16, or 0 when none is taken / all are in use
    bool held = false;   // a lock file is held open
    int handle = -1;     // its file descriptor

    InstanceLock() = default;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    ~InstanceLock() { release(); }

    // Drops any lock held, then takes the lowest free number of the data
    // directory (which ends in a separator) and returns it; 0 when all 16 are
    // taken. Where no lock file can be made at all the copy runs as 1 without
    // a lock (held false), and says so once on standard error.
    int32_t acquire(const std::string &dataDir);
    void release();
};

// Starts another copy of this executable, with "--data-dir" and the folder
// when one is given. False with a message in error on failure. The copy's
// word on its start-up (start_report.h) reaches report, when one is given,
// from a thread of its own.
bool spawnNewInstance(const std::string &dataDirArg, std::string &error,
                      const std::shared_ptr<StartReport> &report = nullptr);
// spawnNewInstance with the executable given (empty: it cannot be found).
bool spawnInstanceOf(const std::string &executable, const std::string &dataDirArg, std::string &error,
                     const std::shared_ptr<StartReport> &report = nullptr);

// The new copy's argument vector: the executable, then "--data-dir" and the
// folder without trailing separators when a folder is given.
std::vector<std::string> instanceArguments(const std::string &executable, const std::string &dataDirArg);
// The environment without CX_NETLINK_HOST and CX_NETLINK_PORT (any letter
// case): this copy's link-cable peer must not follow the new window; nor
// does a start-report channel's name (the new copy gets one of its own).
std::vector<std::string> instanceEnvironment(const std::vector<std::string> &environment);
// This process's executable, or empty when it cannot be read.
std::string executablePath();

// The application bundle folder of an executable folder ending in
// ".app/Contents/MacOS/", else empty. Nothing calls it on this platform.
std::string bundleOfExecutableDir(const std::string &dir);

}  // namespace cx
