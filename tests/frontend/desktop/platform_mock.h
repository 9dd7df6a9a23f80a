// A recording stand-in for the platform layer's services (the back end and
// SDL's screensaver and address calls), for the facade and desktop-sync
// tests. Installing it hands the facade a fresh state; uninstalling shuts
// the facade down and puts the system's services back.
#pragma once

#include "desktop/platform.h"

#include <string>
#include <vector>

struct PlatformMock {
    bool installMenusAnswer = false;
    bool revealAnswer = false;
    bool openUrlAnswer = true;
    int windowsCreated = 0;
    int menuRenders = 0;
    int shutdowns = 0;
    int recentClears = 0;
    std::vector<bool> darkChrome;     // every setDarkChrome value
    std::vector<bool> screenSaver;    // true: enabled, false: disabled
    std::vector<bool> activity;       // every setActivity value
    std::vector<std::string> reveals; // paths the back end was asked to reveal
    std::vector<std::string> urls;    // addresses handed to SDL_OpenURL
    cx::platform::Services services{};

    PlatformMock()
    {
        services.windowCreated = [](SDL_Window *) { mock()->windowsCreated++; };
        services.setDarkChrome = [](bool dark) { mock()->darkChrome.push_back(dark); };
        services.installMenus = [] { return mock()->installMenusAnswer; };
        services.renderMenus = [](const cx::platform::MenuBar &, const std::vector<cx::platform::MenuItem> &) {
            mock()->menuRenders++;
        };
        services.setActivity = [](bool running) { mock()->activity.push_back(running); };
        services.shutdown = [] { mock()->shutdowns++; };
        services.noteRecent = [](const std::string &) {};
        services.clearRecents = [] { mock()->recentClears++; };
        services.revealFile = [](const std::string &path) {
            mock()->reveals.push_back(path);
            return mock()->revealAnswer;
        };
        services.fileManagerName = [] { return "Mock Files"; };
        services.screenSaver = [](bool enabled) { mock()->screenSaver.push_back(enabled); };
        services.openUrl = [](const char *url) {
            mock()->urls.push_back(url);
            return mock()->openUrlAnswer;
        };
        mock() = this;
        cx::platform::setServices(&services);
    }
    ~PlatformMock()
    {
        cx::platform::shutdown();
        cx::platform::setServices(nullptr);
        mock() = nullptr;
    }
    PlatformMock(const PlatformMock &) = delete;
    PlatformMock &operator=(const PlatformMock &) = delete;

    static PlatformMock *&mock()
    {
        static PlatformMock *current = nullptr;
        return current;
    }
};
