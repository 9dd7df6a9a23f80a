/*
 * Implements the platform facade over a table of service functions, plus the relaunch on Mesa's
 * software renderer. The facade remembers the last applied menu state, whether a native menu bar
 * was installed, and the last screensaver and running values, so per-frame calls reach the back
 * end only on change. Every rebuild of the menus and tray goes through renderAll, which
 * windowCreated, setTray and updateState reach once a state is known.
 */
#include "desktop/platform.h"

#include "desktop/platform_os.h"
#include "desktop/tray.h"
#include "host/spawn.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_misc.h>
#include <SDL3/SDL_video.h>

#include <errno.h>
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

// Switches listed in withValue take the next argument as their value; at the last index there is
// none, so argc 3 with index 2 gives 1.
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
    return os::dumpMenus();
}

void initNetworking()
{
    os::initNetworking();
}

void beforeWindow()
{
    os::beforeWindow();
}

bool displayAsleep(SDL_Window *window)
{
    return os::displayAsleep(window);
}

namespace {

void platformSdlScreenSaver(bool enabled)
{
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

bool platformSdlOpenUrl(const char *url)
{
    return SDL_OpenURL(url);
}

// Positional initialisation: the order must follow the fields of Services, so a new field needs
// its entry at the same place here.
const Services kSystemServices = {
    os::windowCreated, os::setDarkChrome, os::installMenus, os::renderMenus,    os::setActivity,
    os::shutdown,      os::noteRecent,    os::clearRecents, os::revealFile,     os::fileManagerName,
    platformSdlScreenSaver, platformSdlOpenUrl,
};

// The facade's state; UI thread only.
struct PlatformFacadeState {
    MenuState state;          // the state updateState applied last
    // False until updateState first runs and again after shutdown or setServices, so no render
    // draws a default-built state.
    bool haveState = false;
    bool menuActive = false;  // the back end installed a native menu bar
    // The Known flags make the first setGameRunning call reach the services whatever its values,
    // as there is nothing earlier to compare.
    bool runningKnown = false;
    bool running = false;     // the game-running value the back end was given
    bool awakeKnown = false;
    bool awake = false;       // the keep-awake decision applied last
};

// Never null: setServices falls back to the system table.
const Services *g_platformServices = &kSystemServices;
PlatformFacadeState g_platformFacade;

}  // namespace

const Services &systemServices()
{
    return kSystemServices;
}

void setServices(const Services *services)
{
    g_platformServices = services ? services : &kSystemServices;
    // After the reset, the next setGameRunning and updateState calls go through even when their
    // values equal those the previous services received.
    g_platformFacade = PlatformFacadeState();
}

void windowCreated(SDL_Window *window)
{
    g_platformServices->screenSaver(true);
    g_platformServices->windowCreated(window);
    // From here on this result decides whether renderAll builds the menu bar and dock menu.
    g_platformFacade.menuActive = g_platformServices->installMenus();
    if (g_platformFacade.haveState)
        renderAll();
}

void setDarkChrome(bool dark)
{
    g_platformServices->setDarkChrome(dark);
}

void shutdown()
{
    tray::disable();
    g_platformServices->shutdown();
    g_platformFacade.menuActive = false;
    g_platformFacade.haveState = false;
}

bool nativeMenuActive()
{
    return g_platformFacade.menuActive;
}

bool trayActive()
{
    return tray::active();
}

bool setTray(bool on, SDL_Window *window)
{
    if (!on) {
        tray::disable();
        return true;
    }
    // An active tray is left alone, so enable is never called twice.
    if (tray::active())
        return true;
    if (!tray::enable(window))
        return false;
    if (g_platformFacade.haveState)
        renderAll();
    return true;
}

void setGameRunning(bool running, bool keepAwake)
{
    PlatformFacadeState &f = g_platformFacade;
    // Example: running true with keepAwake false gives awake false, so the screensaver stays
    // allowed while setActivity still learns the game runs.
    const bool awake = running && keepAwake;
    if (!f.awakeKnown || f.awake != awake) {
        f.awakeKnown = true;
        f.awake = awake;
        g_platformServices->screenSaver(!awake);
    }
    if (!f.runningKnown || f.running != running) {
        f.running = running;
        f.runningKnown = true;
        g_platformServices->setActivity(running);
    }
}

void noteRecent(const std::string &path)
{
    g_platformServices->noteRecent(path);
}

void clearRecents()
{
    g_platformServices->clearRecents();
}

void openFolder(const std::string &path)
{
    if (path.empty())
        return;
    // The address is encoded: a folder whose name holds a space, "#" or
    // "?" still opens, and the path never meets a shell.
    const std::string url = os::folderUrl(path);
    if (!g_platformServices->openUrl(url.c_str()))
        fprintf(stderr, "open folder failed: %s\n", SDL_GetError());
}

bool openUrl(const char *url)
{
    // A null or empty address returns false without reaching the services.
    return url && *url && g_platformServices->openUrl(url);
}

void revealFile(const std::string &path)
{
    if (path.empty())
        return;
    if (g_platformServices->revealFile(path))
        return;
    // The folder that holds the file; a bare file name lives in the current
    // folder.
    const size_t slash = path.rfind('/');
    openFolder(slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1));
}

const char *fileManagerName()
{
    return g_platformServices->fileManagerName();
}

void updateState(const MenuState &state)
{
    // With this equality check the 100 ms refresh from desktopFrame renders nothing when no field
    // changed.
    if (g_platformFacade.haveState && state == g_platformFacade.state)
        return;
    g_platformFacade.state = state;
    g_platformFacade.haveState = true;
    renderAll();
}

void renderAll()
{
    // A copy, so the file manager's name, asked fresh on each render, never enters the stored
    // state that updateState compares.
    MenuState copy = g_platformFacade.state;
    copy.fileManager = g_platformServices->fileManagerName();
    if (g_platformFacade.menuActive)
        g_platformServices->renderMenus(buildMenuBar(copy), buildDockMenu(copy));
    if (tray::active())
        tray::render(buildTrayMenu(copy));
}

}  // namespace platform

namespace {

const char kRetryMarker[] = "CX_SOFTWARE_OPENGL_RETRY";
const char kMesaSoftware[] = "LIBGL_ALWAYS_SOFTWARE";

// Matches only the exact name followed by '=': "LIBGL_ALWAYS_SOFTWARE_X=1" is not
// LIBGL_ALWAYS_SOFTWARE.
bool isVariable(const char *entry, const char *name)
{
    const size_t n = strlen(name);
    return strncmp(entry, name, n) == 0 && entry[n] == '=';
}

}  // namespace

bool retrySoftwareOpenGL(int argc, const char *const *argv, const std::string &dataDir, int &exitCode)
{
    // /proc/self/exe names the running executable on Linux whatever argv[0] holds.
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
    // Null entries become empty strings so positions are kept; an empty argv still gets the
    // executable as argument zero.
    for (int i = 0; argv && i < argc; i++)
        args.emplace_back(argv[i] ? argv[i] : "");
    if (args.empty())
        args.push_back(executable);
    args.push_back("--data-dir");
    args.push_back(dataDir);

    std::vector<std::string> env;
    // Earlier copies of both variables are dropped, so the child sees each exactly once, with
    // value 1.
    for (char **e = environ; e && *e; e++)
        if (!isVariable(*e, kRetryMarker) && !isVariable(*e, kMesaSoftware))
            env.emplace_back(*e);
    env.push_back(std::string(kMesaSoftware) + "=1");
    env.push_back(std::string(kRetryMarker) + "=1");

    pid_t pid = 0;
    const int rc = spawnClean(executable, std::move(args), std::move(env), pid);
    // A nonzero result is reported through strerror, so it is read as an errno number.
    if (rc != 0) {
        fprintf(stderr, "[gl] software renderer could not start (%s)\n", strerror(rc));
        return false;
    }
    int status = 0;
    pid_t got;
    // The wait restarts on EINTR, so a signal to this process does not leave the child behind.
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A signal ending or a failed wait gives 1; the true result still says a relaunch happened.
    exitCode = got == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    return true;
}

bool usingBundledSoftwareGL()
{
    return false;
}

void exitWithoutUnloadingGL(int code)
{
    // _exit does not flush stdio, so pending output would be lost without this.
    fflush(nullptr);
    _exit(code);
}

}  // namespace cx
