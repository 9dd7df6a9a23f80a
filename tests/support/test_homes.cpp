// Linked into every test executable (tests/CMakeLists.txt). Before any test
// runs, the process, and every program it starts, gets desktop folders of its
// own: XDG data, config and state homes in a temporary folder (the
// recently-used list GTK keeps, GTK's own files, the program's default data
// folder), GLib's settings kept in memory instead of the user's settings
// database, and no session bus: an unreachable address, so neither libdbus
// nor GLib reaches the user's bus (its keyring, its settings service) nor
// starts one on demand. The caches (XDG_CACHE_HOME) stay where they are.
//
// A process started with CORVANE_TEST_HOME set keeps the folders and the bus
// it was given: a test program started by another, or a run inside the
// private session bus of tests/tools/private_bus.sh, which sets the same
// things up before it starts the bus so that what the bus starts uses them.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class TestHomes
{
public:
    TestHomes()
    {
        if (getenv("CORVANE_TEST_HOME"))
            return;
        const char *base = getenv("TMPDIR");
        std::string made = std::string(base && *base ? base : "/tmp") + "/corvane-home-XXXXXX";
        if (!mkdtemp(made.data())) {
            perror("[tests] no temporary home for the desktop folders");
            _exit(1);
        }
        dir_ = made;
        owner_ = getpid();
        for (const char *name : {"data", "config", "state"})
            mkdir((dir_ + "/" + name).c_str(), 0700);
        setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (dir_ + "/state").c_str(), 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_ + "/no-bus").c_str(), 1);
        setenv("CORVANE_TEST_HOME", dir_.c_str(), 1);
    }
    ~TestHomes()
    {
        // Not in a forked child that ends through exit().
        if (dir_.empty() || getpid() != owner_)
            return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TestHomes(const TestHomes &) = delete;
    TestHomes &operator=(const TestHomes &) = delete;

private:
    std::string dir_;
    pid_t owner_ = 0;
};

const TestHomes g_testHomes;

}  // namespace
