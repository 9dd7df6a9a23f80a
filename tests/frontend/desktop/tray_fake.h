// A stand-in for SDL's tray calls: trays, menus and entries are records of
// the test, so tray tests run without a desktop and read back what the tray
// inserted (labels, flags, callbacks and their user data). One fake at a
// time; installing it makes it the tray's Api and uninstalling puts SDL's
// back.
#pragma once

#include "desktop/tray.h"

#include <SDL3/SDL_surface.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Records every tray call the code under test makes, so tests can read back the tray, its menus
// and its entries as plain structs. The SDL handles it gives out are pointers to its own records
// cast to SDL's types. Each static callback casts them back and reaches the fake through
// current().
class TrayFake
{
public:
    struct Menu;
    struct Entry {
        std::string label;
        bool separator = false; // inserted with no label
        SDL_TrayEntryFlags flags = 0;
        SDL_TrayCallback callback = nullptr;
        void *userdata = nullptr;
        Menu *submenu = nullptr;
        // Set by removeEntry. The Entry stays owned by the entries vector, so a test can still
        // read it after its menu has dropped it.
        bool removed = false;
    };
    struct Menu {
        // The menu's order as insertEntry and removeEntry leave it. topLabels and entry read it
        // directly.
        std::vector<Entry *> entries;
        std::vector<const SDL_TrayEntry *> handed; // what getEntries gave out last
    };
    struct Tray {
        // Stays null until createMenu succeeds for this tray. topLabels and entry then return
        // nothing.
        Menu *menu = nullptr;
        bool hadIcon = false;
        int iconWidth = 0;
        // Set by destroyTray instead of erasing, so the record stays readable and live() skips it.
        bool destroyed = false;
    };

    // Starts from SDL's Api and replaces only the calls the tray code makes, so any other member
    // keeps SDL's value.
    TrayFake()
    {
        api = cx::platform::tray::sdlApi();
        api.createTray = createTray;
        api.createMenu = createMenu;
        api.getMenu = getMenu;
        api.getEntries = getEntries;
        api.removeEntry = removeEntry;
        api.insertEntry = insertEntry;
        api.createSubmenu = createSubmenu;
        api.setCallback = setCallback;
        api.destroyTray = destroyTray;
        // Runs before the switch, so a tray made through the previous Api is destroyed through
        // that Api and not handed to this fake.
        cx::platform::tray::disable();
        current() = this;
        cx::platform::tray::setApi(&api);
    }
    ~TrayFake()
    {
        // Runs while this fake is still current and installed, so destroyTray reaches it. Clearing
        // current() first would leave the static callbacks with a null fake.
        cx::platform::tray::disable();
        cx::platform::tray::setApi(nullptr);
        current() = nullptr;
    }
    TrayFake(const TrayFake &) = delete;
    TrayFake &operator=(const TrayFake &) = delete;

    // The live tray, or null.
    Tray *live() const
    {
        // Returns the first tray in creation order that is not destroyed. After disable and
        // enable, that is the newer one.
        for (const auto &t : trays)
            if (!t->destroyed)
                return t.get();
        return nullptr;
    }
    // The live tray's top-level entries as text: a separator is "-", a
    // disabled entry ends in " (off)".
    std::vector<std::string> topLabels() const
    {
        std::vector<std::string> out;
        const Tray *t = live();
        if (!t || !t->menu)
            return out;
        for (const Entry *e : t->menu->entries)
            out.push_back(e->separator ? "-" : e->label + ((e->flags & SDL_TRAYENTRY_DISABLED) ? " (off)" : ""));
        return out;
    }
    // The live tray's top-level entry with this label, or null.
    Entry *entry(const std::string &label) const
    {
        const Tray *t = live();
        if (!t || !t->menu)
            return nullptr;
        for (Entry *e : t->menu->entries)
            if (!e->separator && e->label == label)
                return e;
        return nullptr;
    }

    // setApi receives this member's address, so a test that changes it after construction
    // (iconPng, iconSize) changes what the tray code sees.
    cx::platform::tray::Api api{};
    bool failCreate = false;
    bool failMenu = false;
    std::string failInsertLabel; // an insertion with this label fails
    int creates = 0;
    int destroys = 0;
    int renders = 0; // getMenu calls: one per render with a tray
    int inserts = 0;
    int removes = 0;
    // These vectors own every record handed out and free nothing until the fake dies. Handles stay
    // valid, and removed entries stay readable.
    std::vector<std::unique_ptr<Tray>> trays;
    std::vector<std::unique_ptr<Menu>> menus;
    std::vector<std::unique_ptr<Entry>> entries;

private:
    static TrayFake *&current()
    {
        // The one installed fake. Only one may exist at a time, because the plain function
        // pointers in Api carry no object.
        static TrayFake *fake = nullptr;
        return fake;
    }
    static SDL_Tray *createTray(SDL_Surface *icon, const char *)
    {
        TrayFake &f = *current();
        // Failing returns before counting, so creates counts only trays actually made.
        if (f.failCreate)
            return nullptr;
        f.creates++;
        f.trays.push_back(std::make_unique<Tray>());
        f.trays.back()->hadIcon = icon != nullptr;
        f.trays.back()->iconWidth = icon ? icon->w : 0;
        return reinterpret_cast<SDL_Tray *>(f.trays.back().get());
    }
    static SDL_TrayMenu *createMenu(SDL_Tray *tray)
    {
        TrayFake &f = *current();
        if (f.failMenu)
            return nullptr;
        f.menus.push_back(std::make_unique<Menu>());
        // Attaches the menu to its tray, which is where getMenu and topLabels find it.
        reinterpret_cast<Tray *>(tray)->menu = f.menus.back().get();
        return reinterpret_cast<SDL_TrayMenu *>(f.menus.back().get());
    }
    static SDL_TrayMenu *getMenu(SDL_Tray *tray)
    {
        // Counts every getMenu call, which is how a test sees that a render touched the tray.
        current()->renders++;
        return reinterpret_cast<SDL_TrayMenu *>(reinterpret_cast<Tray *>(tray)->menu);
    }
    static const SDL_TrayEntry **getEntries(SDL_TrayMenu *menu, int *count)
    {
        Menu *m = reinterpret_cast<Menu *>(menu);
        // Rebuilt on each call. The returned array stays valid until the next getEntries on the
        // same menu.
        m->handed.clear();
        for (Entry *e : m->entries)
            m->handed.push_back(reinterpret_cast<const SDL_TrayEntry *>(e));
        *count = (int)m->handed.size();
        m->handed.push_back(nullptr);
        return m->handed.data();
    }
    static void removeEntry(SDL_TrayEntry *entry)
    {
        TrayFake &f = *current();
        f.removes++;
        Entry *e = reinterpret_cast<Entry *>(entry);
        e->removed = true;
        // Searches submenus as well as top-level menus, and erases from the first menu holding the
        // entry.
        for (const auto &m : f.menus)
            for (size_t i = 0; i < m->entries.size(); i++)
                if (m->entries[i] == e) {
                    m->entries.erase(m->entries.begin() + (long)i);
                    return;
                }
    }
    static SDL_TrayEntry *insertEntry(SDL_TrayMenu *menu, int pos, const char *label, SDL_TrayEntryFlags flags)
    {
        TrayFake &f = *current();
        // An empty failInsertLabel fails nothing, and a separator (null label) never fails.
        if (label && !f.failInsertLabel.empty() && f.failInsertLabel == label)
            return nullptr;
        f.inserts++;
        f.entries.push_back(std::make_unique<Entry>());
        Entry *e = f.entries.back().get();
        e->separator = label == nullptr;
        e->label = label ? label : "";
        e->flags = flags;
        Menu *m = reinterpret_cast<Menu *>(menu);
        // An out-of-range position appends. For example, pos -1 or pos 5 on a three-entry menu
        // puts the entry at index 3.
        if (pos < 0 || (size_t)pos >= m->entries.size())
            m->entries.push_back(e);
        else
            m->entries.insert(m->entries.begin() + pos, e);
        return reinterpret_cast<SDL_TrayEntry *>(e);
    }
    static SDL_TrayMenu *createSubmenu(SDL_TrayEntry *entry)
    {
        TrayFake &f = *current();
        f.menus.push_back(std::make_unique<Menu>());
        reinterpret_cast<Entry *>(entry)->submenu = f.menus.back().get();
        return reinterpret_cast<SDL_TrayMenu *>(f.menus.back().get());
    }
    static void setCallback(SDL_TrayEntry *entry, SDL_TrayCallback callback, void *userdata)
    {
        Entry *e = reinterpret_cast<Entry *>(entry);
        e->callback = callback;
        e->userdata = userdata;
    }
    static void destroyTray(SDL_Tray *tray)
    {
        current()->destroys++;
        reinterpret_cast<Tray *>(tray)->destroyed = true;
    }
};
