// The emulator core runs inside this process: CoreHost calls the core's
// retro_* functions directly and hands the core its own static functions as
// callbacks. There is one host per process and at most one core session at a
// time.
//
// Owner-thread rule: while an owner thread is set (the emulation thread when
// it runs), only that thread may call the core. Session operations called
// from another thread do nothing (or fail with "called off the emulation
// thread") and log their name once; operations that may come from any thread
// hand themselves to the owner through queue(). Without an owner, the thread
// that drives the core (the UI thread in inline and headless runs) owns it.
//
// The front-end library leaves the retro_* functions unresolved: the program
// links the real core, tests link the real core or the scripted test core.
#pragma once

#include "host/core_events.h"
#include "host/core_options.h"
#include "debug/cxdebug.h"
#include "libretro/cx_frontend_ext.h"
#include "libretro/libretro.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace cx {

// An on-screen message from the core host for the UI thread.
struct OsdMessage {
    std::string text;
    uint32_t durationMs = 3000;
    int32_t level = 1; // libretro log level: 0 debug, 1 info, 2 warning, 3 error
};

// The host's libretro log function: core log lines reach standard error as
// "[core LEVEL] text" (debug and info only with --verbose) and the host's
// listeners as text without trailing line breaks. Any thread.
void logCb(enum retro_log_level level, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Debug and info lines are printed: the host copies its verbose flag here at
// every session start.
extern std::atomic<bool> g_logVerbose;
// Lines logCb has formatted. A line nobody prints or hears costs nothing,
// and the tests hold it to that through this count.
extern std::atomic<uint64_t> g_logLinesFormatted;
// The file-system interface (version 3) handed to the core: it forwards to
// the core's own implementation, so the core reads files as it would alone.
extern retro_vfs_interface g_vfs;

// The lines of an ".m3u" playlist as paths: a byte-order mark is skipped,
// each line is cut at its first "|" and trimmed, empty and "#" lines are
// skipped, backslashes become slashes, and every entry that is not absolute
// ("/..." or a drive letter and colon) gets base put in front of it.
std::vector<std::string> parseM3u(const std::string &text, const std::string &base);

// Copies of CoreHost's systemDir and saveDir for the whole process: the core
// keeps pointers to their characters from its directory queries.
extern std::string g_systemDirStr;
extern std::string g_saveDirStr;

class CoreHost
{
public:
    // What the core reported about the BIOS image it staged for a role.
    struct BiosReport {
        bool used = false;
        uint32_t crc = 0;
        int32_t source = 0; // 0 built-in image, 1 system folder, 2 the application's file
        std::string name;   // name or path
        bool unusable = false; // the application's file was refused
        std::string unusablePath;
    };

    // The disc state of a session; all false, zero and empty without disc
    // control.
    struct DiscInfo {
        bool active = false; // images listed, or a no-content boot of the CD BIOS
        bool ejected = false;
        uint32_t count = 0;
        uint32_t index = 0;
        std::vector<std::string> paths;
        std::vector<std::string> labels;
    };

    static CoreHost &instance();

    CoreHost(const CoreHost &) = delete;
    CoreHost &operator=(const CoreHost &) = delete;

    // Application callables; an empty one is skipped wherever it would be
    // called. audioSink, inputState and inputPoll run on the owner inside
    // retro_run.
    // Each core log line, trailing line breaks removed.
    std::function<void(int level, const std::string &text)> logListener;
    std::function<void(const int16_t *frames, size_t count)> audioSink;
    // Sees every sound frame the core produced, before audioSink and with
    // or without one, whatever the sink does with it (mute, fast-forward);
    // on the owner inside retro_run.
    std::function<void(const int16_t *frames, size_t count)> audioTap;
    std::function<int16_t(unsigned port, unsigned device, unsigned index, unsigned id)> inputState;
    std::function<void()> inputPoll;
    bool extEnabled = true;
    // Owner-thread hook for the core's raw private events.
    std::function<void(const CXExtEvent &)> extEventListener;
    // The application's handler of core events other than option changes.
    std::function<void(const CoreEvent &)> uiEventListener;
    bool offerBiosServices = true;
    bool offerDebugger = true;
    // Receives the core's debugger table (a null pointer when the session
    // ends). The table begins with its size and version, both 32-bit.
    std::function<void(const cx_debug_iface *table)> debugIfaceListener;
    std::function<void(bool &active, unsigned &occupancy, bool &underrunLikely)> audioStatus;
    bool videoEnabled = true;
    // After each load, send the core one empty key-up event.
    bool primeKeyboard = true;
    // True locks the option to the value filled in (see lockedValue).
    std::function<bool(const std::string &key, std::string &value)> lockPolicy;
    // Told about every change of a user option value (erased: removed), on
    // the UI thread, so the settings store can keep it.
    std::function<void(const std::string &key, const std::string &value, bool erased)> valueListener;
    // Hands a function to the emulation thread's application lane.
    std::function<void(std::function<void()>)> poster;

    // The application's say over save-RAM files, asked on the owner thread;
    // what is unset leaves the plain name and every read and write as it is.
    struct SaveRamKeeper {
        // The stem of the content being loaded, from its plain stem and the
        // content path (empty for a boot without content).
        std::function<std::string(const std::string &plainStem, const std::string &contentPath)> stem;
        // Why the file must not be read (write false) or written over (write
        // true) as the loaded content's save; empty when it may.
        std::function<std::string(const std::string &path, bool write)> refusal;
        // Where a save that must not be written to path goes instead: another
        // stem in the same folder; empty when there is none (the save then
        // stays in memory, and a later flush asks again).
        std::function<std::string(const std::string &path)> elsewhere;
        // Before a save replaces path's file: keeps a copy of the old file
        // when it must be kept (kept gets the copy's path). False when it
        // had to be kept and could not be: then it is not replaced.
        std::function<bool(const std::string &path, std::string &kept)> keep;
        // A save to read when the content has none of its own, in either
        // folder; empty when there is none.
        std::function<std::string()> older;
        // Where a save goes that path's folder cannot take at all: a file
        // nothing holds yet, where the content's next start looks (newer);
        // empty when there is none, with why (the folder that cannot be
        // made and the system's reason) when it can say.
        std::function<std::string(const std::string &path, std::string &why)> rescue;
        // The content's save kept elsewhere than its own file (where rescue
        // put it, or under a free name) that is newer than current, the
        // file the host would read (empty when none); empty when none is.
        std::function<std::string(const std::string &current)> newer;
        // The loaded content's save RAM was just written to path.
        std::function<void(const std::string &path)> written;
        // The save read at the load from a kept copy (newer), modified at
        // readTime then, is in its own file home now: what that copy
        // supersedes may go.
        std::function<void(const std::string &read, int64_t readTime, const std::string &home)> retire;
    };
    SaveRamKeeper saveRamKeeper;

    std::string systemDir;
    std::string saveDir;
    std::string saveFallbackDir;
    bool verbose = false;
    std::string biosPath[3]; // index = BIOS role (1 cartridge boot ROM, 2 CD BIOS)
    // What a boot without content starts: 1 the cartridge boot ROM with an
    // empty slot, anything else the CD BIOS.
    int32_t bootTarget = 0;
    BiosReport biosReport[3];

    bool extActive = false;
    const cx_debug_iface *debugIface = nullptr; // the core's debugger table, or null
    bool sessionStarted = false;
    bool probing = false;
    bool contentLoaded = false;
    std::string mountedPath; // the file the core loaded (a playlist: the disc)
    std::string displayName;
    std::string contentPath; // the path the application asked to load
    std::string saveStem;
    // A save-RAM write that failed: reported once per failing spell; its
    // file's name and the reason, for the report at the session's end.
    bool saveRamFailureTold = false;
    std::string saveRamFailure;
    // The file the session's save went to (SaveRamKeeper::rescue) while its
    // own cannot be written; the own file is tried again at every flush.
    std::string saveRamAway;
    bool saveRamUnsaved = false; // the last flush wrote the region's bytes nowhere
    // The kept copy the load read the save from (SaveRamKeeper::newer) and
    // its modification time then; cleared once the save is home again.
    std::string saveRamKeptRead;
    int64_t saveRamKeptTime = 0;
    uint32_t discChangeCount = 0;
    bool bytesHeld = false; // contentBytes came from the caller, not the file
    std::vector<uint8_t> contentBytes; // kept alive until the session ends
    retro_system_info systemInfo{};
    retro_system_av_info avInfo{};
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    std::vector<uint32_t> framePixels; // XRGB8888, rows packed without gaps
    uint64_t frameSerial = 0;
    // Frames run since the session started, advanced after each retro_run
    // on whichever thread runs it; any thread may read it.
    std::atomic<uint64_t> framesRun{0};

    // Live option state: the owner thread's (or, without an owner, the
    // driving thread's). Values may be texts the definition does not list;
    // validity is decided when a value is read.
    std::vector<OptionCategory> categories;
    std::vector<OptionDef> defs;
    uint32_t captureCount = 0;
    std::map<std::string, std::string> locks;
    std::map<std::string, std::string> userValues;
    std::map<std::string, std::string> overrides; // never saved
    std::map<std::string, bool> visibility; // the core's show/hide flag per key
    std::map<std::string, std::string> traced; // last value in a trace line per key
    uint32_t tableVersion = 0; // definitions, locks or visibility changed
    bool variablesUpdated = false;
    retro_core_options_update_display_callback_t updateDisplayCallback = nullptr;
    // The UI thread's copies of the user values and overrides.
    std::map<std::string, std::string> uiUserValues;
    std::map<std::string, std::string> uiOverrides;

    // What the owner publishes for the UI thread after each frame.
    struct Snapshot {
        std::shared_ptr<const OptionTable> table;
        uint32_t captureCount = 0;
        double fps = 0.0;
        double sampleRate = 0.0;
        float aspect = 4.0f / 3.0f;
        DiscInfo disc;
        std::string mountedPath;
        std::string displayName;
        uint32_t discChangeCount = 0;
        uint32_t discSerial = 0; // counts disc publications: pins copy only news
    };
    Snapshot published; // guarded by snapshotMutex
    Snapshot pinned;    // the UI thread's
    std::mutex snapshotMutex;
    uint32_t publishedVersion = 0; // tableVersion of published.table

    std::vector<OsdMessage> messages; // guarded by messagesMutex
    std::mutex messagesMutex;

    std::atomic<uint32_t> watchdogCount{0};
    std::string fullpathExtensions; // "|"-joined extensions the core opens itself
    bool supportsNoGame = false;
    // One controller type the core declared for a port.
    struct ControllerType {
        std::string description;
        uint32_t id = 0;
    };
    // Per console port, the types the core declared through the controller
    // info request, in its order; a port past the end declared nothing.
    // Cleared when a session starts.
    std::vector<std::vector<ControllerType>> controllerPorts;
    retro_keyboard_event_t keyboardCallback = nullptr;
    retro_disk_control_ext_callback diskControl{};
    bool diskControlSet = false;
    bool noContentCdBoot = false;
    retro_audio_buffer_status_callback_t audioBufferCb = nullptr;
    std::vector<retro_memory_descriptor> memoryDescriptors;
    retro_memory_map memoryMap{}; // points at memoryDescriptors
    uint32_t saveRamHash = 0;
    bool saveRamHashValid = false;
    std::atomic<bool> uiWaiting{false};
    CoreEventQueue events;
    // Core-event epochs: a listener ignores events older than the epoch it
    // holds.
    std::atomic<uint32_t> ownerEpoch{0};
    std::atomic<uint32_t> uiEpoch{0};
    bool discDirty = false;

    // Owner-thread rule.
    void setOwner(std::thread::id id); // std::thread::id() for none
    bool onOwner() const;
    // An owner thread is set (the emulation thread runs the core).
    bool ownerSet() const { return owner.load() != std::thread::id(); }
    // True (and the name logged once) when an owner is set and the caller is
    // another thread: the operation must then do nothing.
    bool noteOffOwner(const char *name);
    // Why the operation may not run now, or null when it may: off the owner
    // (noted as above), without content when it needs some, or inside
    // retro_run (a debugger halt), checked in that order.
    const char *refusal(const char *name, bool needsContent);
    // Like noteOffOwner, but only while uiWaiting is set.
    bool noteWaitingRead(const char *name);
    // Hands fn to the owner through poster; dropped (and logged) without one.
    void queue(std::function<void()> fn);

    // Session.
    void setDirectories(const std::string &system, const std::string &save);
    bool startSession(std::string &error);
    bool loadContent(const std::string &path, std::string &error, const std::vector<uint8_t> *bytes = nullptr,
                     const std::string &label = {});
    bool loadNoContent(std::string &error);
    bool finishLoad(const std::string &name, std::string &error, const std::string &contentPathIn,
                    const std::string &label);
    void stopSession();
    void unloadContent();
    void runFrame();
    void reset();

    // Readers.
    bool isLoaded() const { return contentLoaded; }
    const std::string &loadedPath() const { return contentPath; }
    const BiosReport &stagedBios(int role) const;
    bool inFrame() const { return inRetroRun; }
    // The last frame; false (and nothing set) before the first one.
    bool frame(uint32_t &width, uint32_t &height, const uint32_t *&pixels, uint64_t &serial) const;
    std::string validExtensions() const;
    float aspectLive() const;

    // Discs and playlists.
    static bool isDiscImage(const std::string &path);
    // Owner thread: adds the image to the core's list; its index or -1.
    int appendDiscImage(const std::string &path);
    int discAppend(const std::string &path);
    // Any thread: off the owner they queue themselves.
    void discSetEject(bool eject);
    void discSetIndex(unsigned index);
    // Any thread: off the owner the pinned snapshot's record.
    DiscInfo discInfo();
    DiscInfo discInfoLive();
    void followMountedDisc(bool follow);
    bool readPlaylist(const std::string &path, std::vector<std::string> &discs, std::string &error);

    // Save RAM (memory region 0) in saveDir + saveStem + ".srm".
    std::string saveRamPath() const;
    std::string saveFallbackPath() const;
    void loadSaveRam();
    // False when the region's bytes could be written nowhere (they stay in
    // memory, and the next flush tries again).
    bool flushSaveRam(bool force);

    // State files: exactly the bytes of retro_serialize.
    bool saveStateToFile(const std::string &path, std::string &error);
    bool loadStateFromFile(const std::string &path, std::string &error);

    // Memory, keyboard and ports. The last two may be called from any
    // thread: off the owner they queue themselves.
    bool memoryRegion(unsigned id, void *&data, size_t &size);
    void sendKeyEvent(bool down, unsigned keycode, unsigned character, uint16_t modifiers);
    void setControllerDevice(unsigned port, unsigned device);

    // Options: capture, values, overrides and locks.
    void captureOptions(const retro_core_options_v2 *table);
    // The value the core gets: the lock, else a valid override, else a valid
    // user value, else the default. Off the owner from the UI copies.
    std::string optionValue(const OptionDef &def) const;
    // The override, else the user value, else fallback; nothing tested.
    std::string optionValueFor(const std::string &key, const std::string &fallback) const;
    static std::string lockedValue(const OptionDef &def, const std::string &wanted);
    void loadUserOptions(const std::vector<std::pair<std::string, std::string>> &pairs);
    void setOptionValue(const std::string &key, const std::string &value);
    void resetOptionToDefault(const std::string &key);
    void overrideOption(const std::string &key, const std::string &value);
    void clearOverride(const std::string &key);
    void applyUserValue(const std::string &key, const std::string *value);
    void applyOverride(const std::string &key, const std::string *value);
    void refreshLocks();
    void traceOption(const std::string &key, const std::string &value, const char *source);

    // Options: snapshot, checks and the start-up probe.
    void publishSnapshot();
    void pinSnapshot();
    const OptionTable &uiTable();
    bool optionVisible(const std::string &key) const;
    unsigned visibleOptionCount() const;
    std::vector<std::string> checkOverrides(bool overrideMap);
    void probeOptions();

    // On-screen messages and core events.
    void pushMessage(const std::string &text, uint32_t durationMs, int32_t level);
    std::vector<OsdMessage> takeMessages();
    void emitUi(CoreEvent event);
    void emitLogLine(int32_t level, const std::string &text);
    // The core's error lines during a load: the last one says why a load
    // failed, and a failed load's text ends with it. The log callback may
    // come from any thread, hence the lock.
    void noteCoreErrorLine(const std::string &text);
    void beginLoadErrors();
    std::string endLoadErrors();  // the last error line without its "[TAG] ", or empty
    // "failure" followed by ": " and the core's reason when it logged one.
    static std::string withCoreReason(const std::string &failure, const std::string &reason);
    void applyUiEvent(const CoreEvent &event);
    uint32_t eventEpochBump();

    // The notes logged once per process are logged again (each test's
    // fresh host).
    void forgetNotesForTest();

    // The callbacks the core receives.
    static bool envCb(unsigned cmd, void *data);
    bool env(unsigned cmd, void *data);
    static void videoCb(const void *data, unsigned width, unsigned height, size_t pitch);
    static void audioSampleCb(int16_t left, int16_t right);
    static size_t audioBatchCb(const int16_t *data, size_t frames);
    static void inputPollCb();
    static int16_t inputStateCb(unsigned port, unsigned device, unsigned index, unsigned id);

private:
    CoreHost() = default;

    // Logs the line once per distinct text.
    void noteOnce(const std::string &line);
    // Save RAM that could not be written to path (why): to where the
    // keeper's rescue puts it, else kept in memory; told at the first
    // failure. True when the bytes are on disk somewhere.
    bool saveRamNotWritten(const std::string &path, const uint8_t *region, size_t size, uint32_t hash,
                           const std::string &why);
    // The save RAM is in its own file, path: a kept copy it was read from
    // at the load is retired (SaveRamKeeper::retire), once.
    void saveRamHome(const std::string &path);
    // The notice and the log line of the save RAM's fate.
    void tellSaveRam(const std::string &notice, const std::string &log, int32_t level);
    // At the session's end: the save RAM that could be written nowhere is told lost.
    void tellSaveRamLost();
    // The private command range.
    bool envPrivate(unsigned cmd, void *data);
    bool envGetVariable(retro_variable *var);
    void setOwnerEpoch(uint32_t epoch);
    // 0 another thread than the owner, 1 the owner, 2 no owner set.
    int callerKind() const;

    // GET_VARIABLE answers: the core keeps the pointer until the value changes.
    std::map<std::string, std::string> answeredValues;
    // The current value and where it came from ("locked", "override",
    // "saved", or null for the default).
    std::string resolveOption(const OptionDef &def, const char *&source) const;
    // Option changes made inside retro_run, applied in order after it.
    void deferChange(std::function<void()> fn);
    void runDeferredChanges();
    std::vector<std::function<void()>> deferredChanges;
    // Inline runs, where no owner is ever set: the table uiTable shows.
    std::shared_ptr<const OptionTable> inlineTable;
    std::shared_ptr<const OptionTable> retiredInlineTable;
    uint32_t inlineVersion = 0;
    std::shared_ptr<const OptionTable> buildTable() const;

    bool inRetroRun = false; // retro_run is on the stack
    std::atomic<std::thread::id> owner{};
    std::mutex ownerNotesMutex;
    std::mutex loadErrorsMutex;
    bool loadErrorsOn = false;
    std::string loadErrorLast;
    std::set<std::string> ownerNotes;
};

}  // namespace cx
