/*
 * Builds the argument and environment arrays from pointers into the by-value copies of args and
 * env, which live until posix_spawn returns. The file actions move the handed-over descriptor to 3
 * and, with glibc 2.34 or later, close every higher descriptor in the child. The attributes clear
 * the signal mask and reset three signals to their defaults.
 */
#include "host/spawn.h"

#include <signal.h>
#include <spawn.h>

namespace cx {

int spawnClean(const std::string &executable, std::vector<std::string> args, std::vector<std::string> env,
               pid_t &pid, int handOver)
{
    std::vector<char *> argv, envp;
    // The vectors are taken by value, so data() gives the writable char pointers posix_spawn
    // wants.
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The descriptor handed over becomes the copy's 3 (dup2 drops its
    // close-on-exec flag there).
    if (handOver >= 0)
        posix_spawn_file_actions_adddup2(&actions, handOver, 3);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The copy owns nothing else of this one (sockets, files being written).
    posix_spawn_file_actions_addclosefrom_np(&actions, handOver >= 0 ? 4 : 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    // An empty mask: signals blocked here are not blocked in the child.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Zeroed first, so a failed spawn leaves 0.
    pid = 0;
    const int rc = posix_spawn(&pid, executable.c_str(), &actions, &attr, argv.data(), envp.data());
    // The attributes and actions are destroyed whatever posix_spawn returned.
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace cx
