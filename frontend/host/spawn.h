// Starting another copy of a program: an argument vector and an environment,
// no shell, no descriptors beyond the standard three (and one handed over
// when asked), no signals blocked and SIGPIPE, SIGINT and SIGTERM at their
// defaults, whatever this process set.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace cx {

// posix_spawn of `executable`; 0 with the child's id in `pid`, else the error
// number posix_spawn gave. The caller waits for or reaps the child.
// handOver, when not -1, is a descriptor of this process (above 3) that the
// child gets as its descriptor 3.
int spawnClean(const std::string &executable, std::vector<std::string> args, std::vector<std::string> env,
               pid_t &pid, int handOver = -1);

}  // namespace cx
