// The game library: entries, the library service with its job threads, and
// the save-state file naming and resume rules that the application's state
// slots follow. Scanning, identification and the catalogue are not in this
// build yet: the service has no folders and starts no thread; the naming
// and resume rules are complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cx {

class Config;
struct Paths;

// The payload of a state launch for a disc of a playlist ("CXQP"): made with
// new by the library, deleted by the application once it has read it.
struct PlaylistStateLaunch {
    std::string playlistPath;
    std::string discPath;
};

// A job thread that runs callables in order.
class Worker
{
public:
    Worker() = default;
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;
    ~Worker() { stop(); }

    // Queues the job; false when the worker takes no jobs (it is not
    // running), the job then never runs.
    bool post(std::function<void()> job);
    // Drops queued jobs and waits for the running one.
    void stop();
};

namespace lib {

// A library entry.
struct Entry {
    std::string path;         // the file (for a playlist: one of its discs)
    std::string playlistPath; // the owning playlist, or empty
};

// The mode when it is 0 (off), 1 (ask) or 2 (always); any other value 1.
int32_t clampResumeMode(int32_t mode);
// base + ".slot" + N + ".state"; base + ".auto.state" for slot -1.
std::string stateFileName(const std::string &base, int32_t slot);
// base + ".slot" + N + ".png"; base + ".auto.png" for slot -1.
std::string thumbFileName(const std::string &base, int32_t slot);
// The states folder for instance 1 (and below), else its "instance-N/".
std::string autoStatesDir(const std::string &statesDir, int32_t instance);
// "Slot N", or "Auto-save" for slot -1.
std::string stateLabel(int32_t slot);
// What to do with an automatic state after a load: 0 nothing (mode off,
// hardcore, netplay or no state), 1 resume at once (mode 2), 2 ask.
int32_t resumeAction(int32_t mode, bool hardcore, bool netplay, bool stateExists);
// Whether the automatic state is written when a game is left: the mode is
// not off, no hardcore, no netplay, no watchdog report, and at least 5 s
// were played.
bool shouldAutoSave(int32_t mode, bool hardcore, bool netplay, double secondsPlayed, bool watchdogFlagged);
std::string coverKey(const Entry &entry);
// The tile scale after a pinch: the factor is held to 0.5..2, the result to
// 0.5..2.5.
float pinchTileScale(float scale, float factor);

}  // namespace lib

class LibraryService
{
public:
    // A tile of the grid.
    struct Tile {
        std::string coverKey;
    };

    LibraryService() = default;
    LibraryService(const LibraryService &) = delete;
    LibraryService &operator=(const LibraryService &) = delete;
    ~LibraryService() { stop(); }

    void start(const Paths &paths, Config &config, bool show);
    void stop();
    // The tile under a screen point of a grid drawn within the last two
    // frames; null when none.
    const Tile *tileAt(float x, float y, uint64_t frame) const;
    // Sets a custom cover from a PNG file; false when it was not taken.
    bool setCoverKey(const std::string &key, const std::string &pngPath);
    void zoomChanged();
    void noteLaunched(const std::string &path);
    void rescan();
    // Pushes the open-with-state user event for the entry: "CXQP" with the
    // playlist and the disc for a disc of a playlist, else "CXQS" with the
    // file; data2 holds slot + 1000. Nothing is pushed when SDL refuses.
    void launchState(const lib::Entry &entry, int32_t slot, const std::string &text);

    // UI thread.
    bool visible = false;     // the library window is shown
    bool focusSearch = false; // one-shot: the window's search field takes the keyboard
    float tileScale = 1.0f;   // tile size factor, 0.5 to 2.5
    int gridFrame = -1000;    // Dear ImGui's frame count when the grid was drawn last
    std::vector<lib::Entry> entries; // the library entries in display order
};

}  // namespace cx
