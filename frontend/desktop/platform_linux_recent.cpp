// Opened files in the freedesktop recently-used list, through GTK's recent
// manager. GTK is loaded at run time, like the tray's libraries: without it
// nothing is noted and the program runs on.
#include "desktop/platform_os.h"

#include <SDL3/SDL_loadso.h>

#include <stddef.h>
#include <stdio.h>

namespace cx {
namespace platform {
namespace os {

namespace {

// GTK's GtkRecentData, the description of one entry.
struct RecentData {
    char *displayName;
    char *description;
    char *mimeType;
    char *appName;
    char *appExec;
    char **groups;
    int isPrivate;
};

struct GtkRecent {
    void (*disableSetlocale)() = nullptr;                                // gtk_disable_setlocale
    int (*initCheck)(int *, char ***) = nullptr;                         // gtk_init_check
    void *(*getDefault)() = nullptr;                                     // gtk_recent_manager_get_default
    int (*addFull)(void *, const char *, const RecentData *) = nullptr;  // gtk_recent_manager_add_full
    char *(*guessType)(const char *, const void *, size_t, int *) = nullptr; // g_content_type_guess
    char *(*typeMime)(const char *) = nullptr;                           // g_content_type_get_mime_type
    void (*freeText)(void *) = nullptr;                                  // g_free
    void (*emitByName)(void *, const char *, ...) = nullptr;             // g_signal_emit_by_name
    void *manager = nullptr;
};

template <class Fn>
bool gtkSymbol(SDL_SharedObject *gtk, const char *name, Fn &slot)
{
    slot = reinterpret_cast<Fn>(SDL_LoadFunction(gtk, name));
    return slot != nullptr;
}

// Loaded on first use (the library and GLib, GIO and GObject beneath it);
// null when GTK 3 is missing or lacks a function.
GtkRecent *gtkRecent()
{
    static GtkRecent recent;
    static bool tried = false;
    if (tried)
        return recent.manager ? &recent : nullptr;
    tried = true;
    SDL_SharedObject *gtk = SDL_LoadObject("libgtk-3.so.0");
    if (!gtk)
        return nullptr;
    const bool complete = gtkSymbol(gtk, "gtk_disable_setlocale", recent.disableSetlocale) &&
                          gtkSymbol(gtk, "gtk_init_check", recent.initCheck) &&
                          gtkSymbol(gtk, "gtk_recent_manager_get_default", recent.getDefault) &&
                          gtkSymbol(gtk, "gtk_recent_manager_add_full", recent.addFull) &&
                          gtkSymbol(gtk, "g_content_type_guess", recent.guessType) &&
                          gtkSymbol(gtk, "g_content_type_get_mime_type", recent.typeMime) &&
                          gtkSymbol(gtk, "g_free", recent.freeText) &&
                          gtkSymbol(gtk, "g_signal_emit_by_name", recent.emitByName);
    if (!complete) {
        fputs("[platform] GTK 3 lacks the recent manager; opened files are not added to the recent list\n", stderr);
        return nullptr;
    }
    // The manager reads GTK's settings (how long entries are kept), which
    // need GTK set up on the display; the tray's GTK does the same. GTK
    // would also switch the whole process to the user's locale, which would
    // change how numbers are read and written from then on: it must not.
    recent.disableSetlocale();
    if (!recent.initCheck(nullptr, nullptr))
        return nullptr;
    recent.manager = recent.getDefault();
    return recent.manager ? &recent : nullptr;
}

}  // namespace

void noteRecent(const std::string &path)
{
    const std::string uri = fileUri(path);
    GtkRecent *recent = uri.empty() ? nullptr : gtkRecent();
    if (!recent)
        return;
    // Described in full, so the entry is added now rather than after an
    // asynchronous look at the file that would need GLib's main loop.
    char *type = recent->guessType(path.c_str(), nullptr, 0, nullptr);
    char *mime = type ? recent->typeMime(type) : nullptr;
    char appName[] = "Corvane";
    char appExec[] = "corvane %f";
    char fallback[] = "application/octet-stream";
    const RecentData data = {nullptr, nullptr, mime ? mime : fallback, appName, appExec, nullptr, 0};
    const bool added = recent->addFull(recent->manager, uri.c_str(), &data) != 0;
    recent->freeText(mime);
    recent->freeText(type);
    // The manager writes its file from a timer of GLib's main loop, which
    // this program does not run: its "changed" signal writes it now.
    if (added)
        recent->emitByName(recent->manager, "changed");
}

}  // namespace os
}  // namespace platform
}  // namespace cx
