// The native file dialogs: open content, add a disc and import a BIOS image.
// SDL runs each dialog asynchronously and calls back on a thread of its
// choosing; the callback only hands the chosen file to the UI thread as the
// program's own event, whose router frees the copy. A cancelled dialog
// pushes nothing; one that could not be shown pushes its failure notice.
#include "shell/app.h"

#include "shell/dialog_result.h"
#include "shell/events.h"
#include "shell/file_dialogs.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_stdinc.h>

#include <deque>
#include <string>

namespace cx {

const SDL_DialogFileFilter kDiscDialogFilters[2] = {
    {"Jaguar CD images", "cue;cdi;chd"},
    {"All files", "*"},
};

const SDL_DialogFileFilter kBiosDialogFilters[2] = {
    {"BIOS images", "j64;rom;bin;jag"},
    {"All files", "*"},
};

namespace {

// One open dialog's filter pair; its pattern text lives beside it.
struct OpenDialogFilterSet {
    std::string pattern;
    SDL_DialogFileFilter filters[2];
};

void pushDialogChoice(uint32_t code, const char *const *files)
{
    const std::string file = dialogChoice(files, kDialogInsteadDropOrArgument);
    if (file.empty())
        return;
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.code = (Sint32)code;
    event.user.data1 = SDL_strdup(file.c_str());
    if (!event.user.data1)
        return;
    if (!SDL_PushEvent(&event))
        SDL_free(event.user.data1);
}

}  // namespace

std::string openDialogPattern(const std::string &coreExtensions)
{
    std::string pattern;
    for (char c : coreExtensions)
        pattern += c == '|' ? ';' : c;
    if (!pattern.empty() && pattern.back() != ';')
        pattern += ';';
    return pattern + "m3u;ips";
}

const SDL_DialogFileFilter *openDialogFilters(const std::string &pattern)
{
    // A deque never moves its elements: earlier sets stay where SDL saw them.
    static std::deque<OpenDialogFilterSet> sets;
    for (const OpenDialogFilterSet &set : sets)
        if (set.pattern == pattern)
            return set.filters;
    OpenDialogFilterSet &set = sets.emplace_back();
    set.pattern = pattern;
    set.filters[0] = {"Atari Jaguar games, discs and IPS patches", set.pattern.c_str()};
    set.filters[1] = {"All files", "*"};
    return set.filters;
}

void SDLCALL App::dialogDone(void *, const char *const *files, int)
{
    pushDialogChoice(kEventOpenFile, files);
}

void SDLCALL App::discDialogDone(void *, const char *const *files, int)
{
    pushDialogChoice(kEventAddDisc, files);
}

void SDLCALL App::importDialogDone(void *, const char *const *files, int)
{
    pushDialogChoice(kEventImportBios, files);
}

void App::showOpenDialog()
{
    if (!window || !openFileDialog)
        return;
    const SDL_DialogFileFilter *filters = openDialogFilters(openDialogPattern(host.validExtensions()));
    openFileDialog(dialogDone, this, window, filters, 2, g_openLastDir.empty() ? nullptr : g_openLastDir.c_str(),
                   false);
}

void App::showDiscDialog()
{
    if (!window || !openFileDialog)
        return;
    openFileDialog(discDialogDone, this, window, kDiscDialogFilters, 2,
                   g_openLastDir.empty() ? nullptr : g_openLastDir.c_str(), false);
}

void App::showImportBiosDialog()
{
    if (!window || !openFileDialog)
        return;
    openFileDialog(importDialogDone, this, window, kBiosDialogFilters, 2,
                   g_openLastDir.empty() ? nullptr : g_openLastDir.c_str(), false);
}

}  // namespace cx
