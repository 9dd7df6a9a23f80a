// The core host's session life: the owner-thread rule, starting and ending a
// core session, loading content, running and resetting frames.
#include "host/core_host.h"

#include "host/paths.h"

#include "content/file.h"

#include <cstdio>
#include <utility>

namespace cx {

// These are assigned only together with the members in setDirectories.
std::string g_systemDirStr;
std::string g_saveDirStr;

namespace {

const char kOffOwner[] = "called off the emulation thread";
const char kHalted[] = "the debugger has the game halted (resume it first: F9)";

// True when ext is one of the "|"-separated entries of list; a file without
// an extension matches none.
bool listHas(const std::string &list, const std::string &ext)
{
    // An empty extension could match an empty entry (for example after a trailing "|"), so it is
    // refused first.
    if (ext.empty())
        return false;
    size_t start = 0;
    // "bin|cue" with "cue": "bin" fails, start becomes 4, no "|" follows so bar is 7, and "cue"
    // matches.
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos)
            bar = list.size();
        if (list.compare(start, bar - start, ext) == 0 && bar - start == ext.size())
            return true;
        start = bar + 1;
    }
    return false;
}

}  // namespace

CoreHost &CoreHost::instance()
{
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe.
    static CoreHost host;
    return host;
}

// --- owner-thread rule ---

void CoreHost::setOwner(std::thread::id id)
{
    // Clearing the owner stores the empty id only. The UI copies and the pinned snapshot stay as
    // they were.
    if (id == std::thread::id()) {
        owner.store(id);
        return;
    }
    // The UI side starts from the live values and a table of its own.
    uiUserValues = userValues;
    uiOverrides = overrides;
    discDirty = true;
    // This makes publishedVersion differ from tableVersion, so the published table counts as out
    // of date and publishSnapshot rebuilds it.
    publishedVersion = tableVersion - 1;
    owner.store(id);
    publishSnapshot();
    // The UI thread starts with a pinned copy of what was just published.
    std::lock_guard<std::mutex> lock(snapshotMutex);
    pinned = published;
}

bool CoreHost::onOwner() const
{
    const std::thread::id o = owner.load();
    // Without an owner, every caller counts as the owner.
    return o == std::thread::id() || o == std::this_thread::get_id();
}

void CoreHost::noteOnce(const std::string &line)
{
    bool first;
    {
        std::lock_guard<std::mutex> lock(ownerNotesMutex);
        // The set is checked under the lock but printed after it, so stderr output never holds the
        // mutex. Each text is printed once per process, or again after forgetNotesForTest.
        first = ownerNotes.insert(line).second;
    }
    if (first)
        fprintf(stderr, "%s\n", line.c_str());
}

void CoreHost::forgetNotesForTest()
{
    std::lock_guard<std::mutex> lock(ownerNotesMutex);
    ownerNotes.clear();
}

bool CoreHost::noteOffOwner(const char *name)
{
    if (onOwner())
        return false;
    noteOnce(std::string("[core_host] owner violation: ") + name + " called off the emulation thread");
    return true;
}

const char *CoreHost::refusal(const char *name, bool needsContent)
{
    // Checked off-owner first, so a call from the wrong thread is logged even when no game is
    // loaded.
    if (noteOffOwner(name))
        return kOffOwner;
    if (needsContent && !contentLoaded)
        return "no game loaded";
    if (inRetroRun)
        return kHalted;
    return nullptr;
}

bool CoreHost::noteWaitingRead(const char *name)
{
    if (!uiWaiting.load() || onOwner())
        return false;
    noteOnce(std::string("[core_host] owner violation: ") + name + " while the UI waits in a call");
    return true;
}

void CoreHost::queue(std::function<void()> fn)
{
    // Without a poster the function is dropped and never runs. The drop is logged only once.
    if (!poster) {
        noteOnce("[core_host] owner violation: queue without post called off the emulation thread");
        return;
    }
    poster(std::move(fn));
}

// --- session ---

void CoreHost::setDirectories(const std::string &system, const std::string &save)
{
    systemDir = system;
    saveDir = save;
    g_systemDirStr = system;
    g_saveDirStr = save;
}

bool CoreHost::startSession(std::string &error)
{
    // The verbose flag is copied at every start, so a change to it takes effect from the next
    // session.
    g_logVerbose.store(verbose);
    // Ends any earlier session first: its save RAM is flushed, its game unloaded and the core
    // deinitialised before retro_init runs again.
    stopSession();

    // Per-session state is cleared before retro_init, so whatever the core reports during start-up
    // fills fresh tables.
    categories.clear();
    defs.clear();
    visibility.clear();
    answeredValues.clear();
    // Bumping the version marks the option table as changed.
    tableVersion++;
    diskControlSet = false;
    updateDisplayCallback = nullptr;
    keyboardCallback = nullptr;
    controllerPorts.clear();
    variablesUpdated = false;
    extActive = false;

    events.keepOptionEvents();

    for (BiosReport &r : biosReport)
        r = BiosReport();
    fullpathExtensions.clear();
    supportsNoGame = false;
    audioBufferCb = nullptr;
    frameWidth = frameHeight = 0;
    // Swapping with an empty vector also releases the memory, which clear would keep.
    std::vector<uint32_t>().swap(framePixels);
    frameSerial = 0;
    framesRun.store(0);

    // The environment callback goes in before retro_init, so environment calls made during init
    // are answered. sessionStarted follows init at once, so even the failure below ends with
    // retro_deinit.
    retro_set_environment(&CoreHost::envCb);
    retro_init();
    sessionStarted = true;
    retro_set_video_refresh(&CoreHost::videoCb);
    retro_set_audio_sample(&CoreHost::audioSampleCb);
    retro_set_audio_sample_batch(&CoreHost::audioBatchCb);
    retro_set_input_poll(&CoreHost::inputPollCb);
    retro_set_input_state(&CoreHost::inputStateCb);
    systemInfo = retro_system_info{};
    retro_get_system_info(&systemInfo);

    if (defs.empty()) {
        // The core stays initialised: the next session operation ends it.
        error = "core did not register its options";
        publishSnapshot();
        return false;
    }
    return true;
}

bool CoreHost::loadContent(const std::string &path, std::string &error, const std::vector<uint8_t> *bytes,
                           const std::string &label)
{
    if (const char *why = refusal("loadContent", false)) {
        error = why;
        return false;
    }
    if (!startSession(error))
        return false;

    std::vector<std::string> discs;
    std::string file = path;
    // A playlist loads its first disc. An empty playlist leaves file as the .m3u path itself.
    if (pathExt(path) == "m3u") {
        if (!readPlaylist(path, discs, error)) {
            stopSession();
            return false;
        }
        if (!discs.empty())
            file = discs.front();
    }

    retro_game_info game{};
    game.path = file.c_str();
    // Extensions the core opens itself only need the file to exist. Any other content is read by
    // the host and passed as bytes.
    const bool fullPath = listHas(fullpathExtensions, pathExt(file));

    bytesHeld = false;
    contentBytes.clear();
    if (bytes) {
        // game.data points into contentBytes, which therefore has to outlive retro_load_game. The
        // copy is kept until the session ends.
        contentBytes = *bytes;
        bytesHeld = true;
        game.data = contentBytes.data();
        game.size = contentBytes.size();
    } else if (fullPath) {
        if (!fileExists(file)) {
            error = "cannot open " + file;
            stopSession();
            return false;
        }
    } else {
        // Nothing larger than the largest image the core takes is read,
        // and nothing but a regular file is opened.
        std::string readError;
        ReadFailure failure = ReadFailure::None;
        // An empty file fails too. Only a refusal (not a regular file, or over the size limit)
        // keeps readFile's own message.
        if (!readFile(file, contentBytes, JAG_MAX_CONTENT_FILE, &readError, &failure) || contentBytes.empty()) {
            const bool refused = failure == ReadFailure::NotRegular || failure == ReadFailure::TooLarge;
            error = refused ? readError : "cannot read " + file;
            stopSession();
            return false;
        }
        game.data = contentBytes.data();
        game.size = contentBytes.size();
    }

    mountedPath = file;
    // The bracket collects the core's last error line, giving errors such as "the core rejected
    // x.cue: <reason>".
    beginLoadErrors();
    const bool accepted = retro_load_game(&game);
    const std::string reason = endLoadErrors();
    if (!accepted) {
        error = withCoreReason("the core rejected " + file, reason);
        mountedPath.clear();
        stopSession();
        return false;
    }

    // Without a playlist, the disc list is just the requested path.
    if (discs.empty())
        discs.push_back(path);
    // The list is filled only when the core offers disc control and reports no images of its own.
    // A disc that cannot be added is logged, and the load still goes on.
    if (isDiscImage(file) && diskControlSet && diskControl.get_num_images && diskControl.get_num_images() == 0) {
        for (const std::string &disc : discs)
            if (appendDiscImage(disc) < 0)
                fprintf(stderr, "disc list: could not add %s (the list is full?)\n", disc.c_str());
    }

    // finishLoad gets the requested path (the playlist, not its disc) as the content path.
    return finishLoad(label.empty() ? pathStem(file) : label, error, path, label);
}

bool CoreHost::loadNoContent(std::string &error)
{
    if (const char *why = refusal("loadNoContent", false)) {
        error = why;
        return false;
    }
    if (!startSession(error))
        return false;
    // startSession resets this flag and then runs the core's start-up, so it is only meaningful
    // afterwards.
    if (!supportsNoGame) {
        error = "the core does not support booting without content";
        stopSession();
        return false;
    }
    mountedPath.clear();
    beginLoadErrors();
    const bool booted = retro_load_game(nullptr);
    const std::string reason = endLoadErrors();
    if (!booted) {
        error = withCoreReason("the core failed to boot without content", reason);
        stopSession();
        return false;
    }
    // True unless the extension is active, BIOS services are offered and boot target 1 asks for
    // the cartridge boot ROM. In other words, the boot runs the CD BIOS.
    noContentCdBoot = !(extActive && offerBiosServices && bootTarget == 1);
    return finishLoad("(no cartridge)", error, std::string(), std::string());
}

bool CoreHost::finishLoad(const std::string &name, std::string &error, const std::string &contentPathIn,
                          const std::string &label)
{
    avInfo = retro_system_av_info{};
    retro_get_system_av_info(&avInfo);
    contentLoaded = true;
    watchdogCount.store(0);
    discDirty = true;
    displayName = name;
    // For "games/set.m3u", contentPath is the playlist while mountedPath is its first disc. A boot
    // without content leaves both empty.
    contentPath = contentPathIn.empty() ? mountedPath : contentPathIn;
    // The stem comes from the label, else the requested path's stem, else the name. A boot without
    // content therefore saves under "(no cartridge)" unless the keeper renames it.
    if (!label.empty())
        saveStem = label;
    else if (!contentPathIn.empty())
        saveStem = pathStem(contentPathIn);
    else
        saveStem = name;
    // Another game's save of the same name keeps its file: the application
    // may give this content a name of its own.
    if (saveRamKeeper.stem)
        saveStem = saveRamKeeper.stem(saveStem, contentPathIn);
    // Failure bookkeeping is reset, so the new session reports its first save failure again.
    saveRamFailureTold = false;
    saveRamFailure.clear();
    saveRamAway.clear();
    saveRamUnsaved = false;
    if (primeKeyboard)
        sendKeyEvent(false, 0, 0, 0);
    loadSaveRam();
    // Read again: the save RAM in place may change what the core reports.
    retro_get_system_av_info(&avInfo);
    publishSnapshot();
    return true;
}

void CoreHost::stopSession()
{
    // The debugger table is dropped, and its listener told, before the core unloads, so nothing
    // keeps using the core's table.
    if (debugIface) {
        debugIface = nullptr;
        if (debugIfaceListener)
            debugIfaceListener(nullptr);
    }
    if (contentLoaded) {
        // Save RAM is forced out while the game is still loaded and its region still readable.
        // What could be written nowhere is reported lost before unloading.
        flushSaveRam(true);
        tellSaveRamLost();
        saveRamUnsaved = false;
        saveRamAway.clear();
        retro_unload_game();
        contentLoaded = false;
    }
    // Each step checks its own flag, so a second stopSession skips both unload and deinit.
    if (sessionStarted) {
        retro_deinit();
        sessionStarted = false;
    }
    bytesHeld = false;
    std::vector<uint8_t>().swap(contentBytes);
    audioBufferCb = nullptr;
    mountedPath.clear();
    displayName.clear();
    contentPath.clear();
    saveStem.clear();
    diskControlSet = false;
    noContentCdBoot = false;
    saveRamHashValid = false;
    updateDisplayCallback = nullptr;
    keyboardCallback = nullptr;
    memoryDescriptors.clear();
    memoryMap = retro_memory_map{};
    discDirty = true;
    publishSnapshot();
}

void CoreHost::unloadContent()
{
    if (refusal("unloadContent", false))
        return;
    stopSession();
}

void CoreHost::runFrame()
{
    if (refusal("runFrame", true))
        return;
    // The application's buffer status reaches the core before every frame, but only when both
    // callables are set.
    if (audioBufferCb && audioStatus) {
        bool active = false, underrunLikely = false;
        unsigned occupancy = 0;
        audioStatus(active, occupancy, underrunLikely);
        audioBufferCb(active, occupancy, underrunLikely);
    }
    // While this flag is set, refusal returns the halt message to any session call made from
    // inside retro_run, such as during a debugger halt.
    inRetroRun = true;
    retro_run();
    inRetroRun = false;
    framesRun.fetch_add(1);
    // Option changes the core caused inside retro_run are applied now, in order.
    runDeferredChanges();
}

void CoreHost::reset()
{
    if (refusal("reset", true))
        return;
    retro_reset();
}

// --- readers ---

const CoreHost::BiosReport &CoreHost::stagedBios(int role) const
{
    static const BiosReport none;
    // A role outside 0..2 gets one shared empty report.
    return role >= 0 && role < 3 ? biosReport[role] : none;
}

bool CoreHost::frame(uint32_t &width, uint32_t &height, const uint32_t *&pixels, uint64_t &serial) const
{
    if (framePixels.empty())
        return false;
    width = frameWidth;
    height = frameHeight;
    pixels = framePixels.data();
    serial = frameSerial;
    return true;
}

std::string CoreHost::validExtensions() const
{
    // Asks the core afresh instead of reading systemInfo. A null list comes back as empty text.
    retro_system_info info{};
    retro_get_system_info(&info);
    return info.valid_extensions ? info.valid_extensions : "";
}

float CoreHost::aspectLive() const
{
    // The core's positive ratio wins, else the last frame's shape (320x240 gives 1.333), else 4:3
    // before any frame.
    if (avInfo.geometry.aspect_ratio > 0.0f)
        return avInfo.geometry.aspect_ratio;
    if (frameHeight != 0)
        return (float)frameWidth / (float)frameHeight;
    return 4.0f / 3.0f;
}

}  // namespace cx
