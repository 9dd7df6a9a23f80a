// The Linux back end of the platform layer. The desktop draws the window
// decorations in its own theme and has no global menu bar, so most services
// are empty; the file manager is asked over the freedesktop FileManager1
// interface, and opened files go to the recently-used list
// (platform_linux_recent.cpp).
#include "desktop/platform_os.h"

#include "host/spawn.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

extern char **environ;

namespace cx {
namespace platform {
namespace os {

namespace {

// Longest wait for the file manager's answer.
constexpr int kRevealWaitMs = 2000;
constexpr int kRevealPollMs = 10;

std::string linuxAbsolutePath(const std::string &path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error)
        return path;
    return absolute.lexically_normal().string();
}

std::string linuxPercentEncode(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Waits for the child at most the reveal's limit; a child that does not
// finish in time is killed and counts as no answer.
bool linuxWaitExitedZero(pid_t pid)
{
    int status = 0;
    for (int waited = 0;; waited += kRevealPollMs) {
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (got < 0 && errno != EINTR)
            return false;
        if (waited >= kRevealWaitMs)
            break;
        const struct timespec nap = {0, kRevealPollMs * 1000000L};
        nanosleep(&nap, nullptr);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

// gdbus in the usual places; posix_spawn takes no search path.
std::string linuxFindGdbus()
{
    static const char *const candidates[] = {"/usr/bin/gdbus", "/bin/gdbus", "/usr/local/bin/gdbus"};
    for (const char *candidate : candidates)
        if (access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

}  // namespace

void initNetworking()
{
    signal(SIGPIPE, SIG_IGN);
}

void beforeWindow() {}

void windowCreated(SDL_Window *) {}

void setDarkChrome(bool) {}

bool installMenus()
{
    return false;
}

void renderMenus(const MenuBar &, const std::vector<MenuItem> &) {}

bool displayAsleep(SDL_Window *)
{
    return false;
}

void clearRecents() {}

void setActivity(bool) {}

std::string folderUrl(const std::string &path)
{
    if (path.empty())
        return {};
    std::string url = "file://" + linuxPercentEncode(linuxAbsolutePath(path));
    if (url.back() != '/')
        url += '/';
    return url;
}

std::string fileUri(const std::string &path)
{
    if (path.empty())
        return {};
    return "file://" + linuxPercentEncode(linuxAbsolutePath(path));
}

bool revealFile(const std::string &path)
{
    if (path.empty())
        return false;
    const std::string gdbus = linuxFindGdbus();
    if (gdbus.empty())
        return false;
    // The address is percent-encoded, so it holds no quote or backslash that
    // could end the GVariant string early; the arguments go to gdbus as a
    // vector, never through a shell.
    std::vector<std::string> args = {"gdbus",
                                     "call",
                                     "--session",
                                     "--dest",
                                     "org.freedesktop.FileManager1",
                                     "--object-path",
                                     "/org/freedesktop/FileManager1",
                                     "--method",
                                     "org.freedesktop.FileManager1.ShowItems",
                                     "['" + fileUri(path) + "']",
                                     ""};
    std::vector<std::string> env;
    for (char **e = environ; e && *e; e++)
        env.emplace_back(*e);
    pid_t pid = 0;
    if (spawnClean(gdbus, std::move(args), std::move(env), pid) != 0)
        return false;
    return linuxWaitExitedZero(pid);
}

const char *fileManagerName()
{
    return "File Manager";
}

int dumpMenus()
{
    fputs("native-menu: SKIP no native menu bar on this OS (the in-window menu is used)\n", stdout);
    fflush(stdout);
    return 77;
}

void shutdown() {}

}  // namespace os
}  // namespace platform
}  // namespace cx
