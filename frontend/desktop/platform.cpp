#include "desktop/platform.h"

#include "host/spawn.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

extern char **environ;

namespace cx {
namespace platform {

int ignorableLauncherArgs(int argc, const char *const *argv, int index)
{
    if (!argv || index < 0 || index >= argc || !argv[index])
        return 0;
    const char *arg = argv[index];
    if (strncmp(arg, "-psn_", 5) == 0)
        return 1;
    static const char *const withValue[] = {"-NSDocumentRevisionsDebugMode", "-ApplePersistenceIgnoreState",
                                            "-AppleLanguages", "-AppleLocale", "-NSShowAllViews"};
    for (const char *name : withValue)
        if (strcmp(arg, name) == 0)
            return index + 1 < argc ? 2 : 1;
    return 0;
}

int dumpNativeMenu()
{
    fputs("native-menu: SKIP no native menu bar on this OS (the in-window menu is used)\n", stdout);
    fflush(stdout);
    return 77;
}

void initNetworking()
{
    signal(SIGPIPE, SIG_IGN);
}

void beforeWindow() {}

bool displayAsleep(SDL_Window *)
{
    return false;
}

}  // namespace platform

namespace {

const char kRetryMarker[] = "CX_SOFTWARE_OPENGL_RETRY";
const char kMesaSoftware[] = "LIBGL_ALWAYS_SOFTWARE";

bool isVariable(const char *entry, const char *name)
{
    const size_t n = strlen(name);
    return strncmp(entry, name, n) == 0 && entry[n] == '=';
}

}  // namespace

bool retrySoftwareOpenGL(int argc, const char *const *argv, const std::string &dataDir, int &exitCode)
{
    return retrySoftwareOpenGLWith("/proc/self/exe", argc, argv, dataDir, exitCode);
}

bool retrySoftwareOpenGLWith(const std::string &executable, int argc, const char *const *argv,
                             const std::string &dataDir, int &exitCode)
{
    // Once is enough: a retry that fails again, or a run already on the
    // software renderer, has nothing better to fall back to.
    if (getenv(kRetryMarker) || getenv(kMesaSoftware))
        return false;
    fputs("[gl] automatically retrying with Mesa's software renderer (LIBGL_ALWAYS_SOFTWARE=1)\n", stderr);

    // The same arguments, then the data directory this run resolved so the
    // copy uses the same settings and saves (the later --data-dir wins).
    std::vector<std::string> args;
    for (int i = 0; argv && i < argc; i++)
        args.emplace_back(argv[i] ? argv[i] : "");
    if (args.empty())
        args.push_back(executable);
    args.push_back("--data-dir");
    args.push_back(dataDir);

    std::vector<std::string> env;
    for (char **e = environ; e && *e; e++)
        if (!isVariable(*e, kRetryMarker) && !isVariable(*e, kMesaSoftware))
            env.emplace_back(*e);
    env.push_back(std::string(kMesaSoftware) + "=1");
    env.push_back(std::string(kRetryMarker) + "=1");

    pid_t pid = 0;
    const int rc = spawnClean(executable, std::move(args), std::move(env), pid);
    if (rc != 0) {
        fprintf(stderr, "[gl] software renderer could not start (%s)\n", strerror(rc));
        return false;
    }
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    exitCode = got == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    return true;
}

bool usingBundledSoftwareGL()
{
    return false;
}

void exitWithoutUnloadingGL(int code)
{
    fflush(nullptr);
    _exit(code);
}

}  // namespace cx
