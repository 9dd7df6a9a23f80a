// The application object: owns every front-end service, starts them from the
// command line, hands over to the interactive loop or a headless runner and
// tears everything down in a fixed order with time limits, so that a blocked
// core cannot hang the exit. Exactly one exists per process.
//
// This header stays the same while subsystems grow: each area keeps its App
// methods in a source file of its own (start-up, shutdown, settings, the
// emulation thread, the runners, save states here in shell/; the desktop,
// IPS and TV-script methods in their subsystems' folders).
#pragma once

#include "achievements/achievements.h"
#include "cheats/cheat_store.h"
#include "cheats/cheats.h"
#include "cheats/ips.h"
#include "content_server/browser.h"
#include "debug/debug_session.h"
#include "debug/file_watch.h"
#include "desktop/desktop.h"
#include "desktop/theme.h"
#include "desktop/theme_custom.h"
#include "fonts/fonts.h"
#include "host/audio.h"
#include "host/config.h"
#include "host/core_host.h"
#include "host/display_lock.h"
#include "host/emu_thread.h"
#include "host/inline_grid.h"
#include "host/instance.h"
#include "host/late_latch.h"
#include "host/pacing_wait.h"
#include "host/paths.h"
#include "host/perf.h"
#include "host/perf_trace.h"
#include "host/triple_buffer.h"
#include "input/input.h"
#include "integrations/discord.h"
#include "integrations/neuro.h"
#include "integrations/neuro_watch.h"
#include "library/bios.h"
#include "library/library.h"
#include "library/library_service.h"
#include "netplay/netplay.h"
#include "shell/app_setting_keys.h"
#include "shell/cli.h"
#include "shell/dev_debugger.h"
#include "shell/inline_step.h"
#include "shell/slot_thumbs.h"
#include "shell/stall_probe.h"
#include "tv/tv.h"
#include "video/video.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_misc.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace cx {

// Set by SIGINT or SIGTERM during a headless run; the headless runner, the
// debugger's quit test and the interactive loop poll it.
extern std::atomic<bool> g_signalQuit;
// Dear ImGui's layout file path. Dear ImGui keeps a pointer to its
// characters, so it lives as long as the process.
extern std::string g_imguiIni;
// The framebuffer scale a forced --pixel-density simulates (1.0 without one).
extern float g_simDensity;
// The folder of the file opened last: where the file dialogs start.
extern std::string g_openLastDir;

class App
{
public:
    // Break at boot, reload on change, and the breakpoints and watchpoint of
    // the command line, armed at the next load (dev_workflow.cpp).
    struct DebugWorkflow {
        bool breakAtBoot{};    // debug.break_at_boot
        bool reloadOnChange{}; // debug.reload_on_change
        std::vector<std::string> breaks;
        std::string watch;
        bool arm = false;          // specs armed: cleared by the first plan that uses them
        FileWatch contentWatch;    // the loaded program's file
        double nextPoll = 0.0;     // now() before which the file is not looked at
        bool reloadPending = false; // a change seen while halted inline waits for the halt's end
        int32_t pollsAfterReload = -1; // polls since the last reload until they are logged; -1 when not counting
        // The debugger as the workflow reaches it; the session's own unless
        // a test scripts one.
        std::shared_ptr<DevDebugger> debugger;
    };

    // The application settings and this run's overrides. The saved ones
    // start at the defaults of the settings table (applySettingDefaults).
    struct Settings {
        bool videoInteger{};
        bool videoLinear{};
        bool videoStretch{};
        float videoAspect{};
        bool vsync{};
        bool displayPacing{};
        float volume{};
        bool mute{};
        float audioTargetMs{};
        bool showFps{};
        bool homeLibrary{};
        bool autosave{};
        bool tray{};
        bool keepAwake{};
        bool viewports{};
        bool menubarInWindow{};
        bool fullscreenAutohideMenu{};
        int32_t resumeMode{};
        int32_t emuThread{};   // ui.emu_thread: -1 unset, 0 off, 1 on
        int32_t windowWidth{};  // at least 320
        int32_t windowHeight{}; // at least 240
        float uiScale{};        // held to its range when the window is made
        tv::TvSetting tvSetting{};
        std::vector<std::string> recent;
        bios::Selection bios;
        // A theme preview is on; the choice from before it is what is saved.
        bool themePreview = false;
        std::string themeBeforePreview;
        // This run's overrides.
        bool themeFromCli = false;
        bool tvForced = false;
        std::string shaderOverride; // "off", a preset path, or empty
        std::string shaderError;
        int32_t cliPacing = -1;
    };

    // The emulation thread's view of the application: every call comes from
    // the thread that runs the core (app_emu_client.cpp).
    class EmuClient : public EmuThread::Client
    {
    public:
        explicit EmuClient(App &app) : app(&app) {}
        void threadStarted() override;
        void threadStopping() override;
        bool canRun() override;
        double framePeriod() override;
        double audioQueuedMs() override;
        void runFrame() override;
        void framePaced(double late, const PacingClock &clock) override;
        bool takeGrid(double now, double &takeTime, double &takePeriod) override;
        bool displayGrid(double now, DisplayGrid &grid) override;
        void afterCommands() override;
        void commandFailed(const std::string &text) override;

        App *app; // not owned
    };

    // One on-screen notice; the desktop interface colours it by kind and
    // removes it when it expires.
    struct Notice {
        std::string text;
        double created = 0.0;  // now() when it was added
        double duration = 0.0; // seconds
        int kind = 1;          // 1 confirmation, 2 refusal or warning, 3 failure
    };

    // The debug boot plan handed from the UI thread to the load command and
    // back: what the load arms before the program's first instruction.
    struct DebugBoot {
        DebugBoot()
        {
            carry.watchLength = 1;
            carry.watchAccess = 1;
        }

        bool arm = false;          // a break at start, a breakpoint or the watchpoint
        bool breakAtStart = false; // halt the 68000 before its first instruction
        bool sameContent = false;  // a reload of the program already loaded
        bool armed = false;        // the core accepted the debugger and the plan was armed
        DebugCarry carry;          // breakpoints and the watchpoint to arm
        int32_t rebound = 0;       // breakpoints that followed their symbols to a new build
        std::vector<std::string> notes; // problems with the command line's specs
    };

    // One load of a headless run: the final frame and what the core offered.
    struct HeadlessResult {
        std::string label;        // the entry as typed, or "(no content)"
        uint32_t hash = 0;        // frameHash of the shown frame
        uint32_t width = 0;       // 0 when the core showed no frame
        uint32_t height = 0;
        uint64_t audioFrames = 0; // stereo frames since the load's frames began
        bool blank = false;       // every pixel the same colour
        uint32_t optionsVisible = 0;
        uint32_t optionsTotal = 0;
    };

    // The offer to resume from the automatic state after a load.
    struct ResumePrompt {
        bool open = false;
        int32_t slot = 0;
        int64_t time = 0;  // the automatic state's modification time (SDL time), 0 when unknown
        std::string name;  // the game the prompt names
        std::string disc;  // a playlist's disc to mount before the load; empty: the mounted one
        bool unrecorded = false; // the state has no readable record of its game
        bool recordUnreadable = false; // it has one, but empty or damaged
    };

    // A state load waiting for frames to run first (a resume after a load).
    struct PendingLoad {
        bool active = false;
        int32_t slot = 0;
        uint64_t frameMark = 0; // threaded: the thread's frames-run count to reach
        uint32_t countdown = 0; // inline: frames still to run
    };

    // The display grid the UI thread publishes for match-display pacing,
    // under its mutex.
    struct DisplayGridShare {
        std::mutex mutex;
        bool active = false;
        uint64_t refreshCount = 0;
        uint64_t lastSwapNs = 0; // SDL nanosecond clock
        uint64_t periodNs = 0;
        uint32_t refreshesPerFrame = 0;
        double ratio = 1.0;
    };

    App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;
    ~App();

    // Start-up, dispatch to a runner and shutdown; returns the exit code.
    int run(const CliArgs &args);
    // Starts SDL (dummy drivers when headless); false when it failed.
    bool initSdl(const CliArgs &args);
    // Takes an instance number on the resolved data directory and applies
    // it to the paths. A copy whose own saves folder cannot be made still
    // starts, with its save RAM in its rescued saves folder. False (with
    // the start-up failure) when every number is taken.
    bool takeInstance();
    // Tears the running application down; safe to call more than once.
    void shutdown();
    // Marks the App as quitting and releases a debugger halt so that the
    // emulation thread can be stopped.
    void beginQuit();
    // The saved choice asks for the emulation thread (on or unset).
    bool emuThreadWanted() const;
    // Seconds on the performance counter.
    double now() const;

    // Settings (app_settings.cpp; the keys and their defaults are the table
    // of app_setting_keys.h).
    // Gives every setting held in a member its default (the constructor).
    void applySettingDefaults();
    void loadConfig();
    void applySettingsFromConfig();
    // The store's save result: true when the file was written (or nothing
    // needed writing).
    bool saveConfig();
    theme::Store themeStore() const;
    // False only when a custom theme failed to load. Unusable theme files
    // and a missing custom theme are logged and noticed.
    bool applyThemeChoice(const std::string &choice);
    // The unusable theme files already noticed (each once a run).
    std::set<std::string> themeProblemsReported;
    // A choice made in the settings: ends a preview and a command-line theme.
    bool setThemeChoice(const std::string &choice);
    void applyAudioSettings();
    // Hands the TV setting (and its automatic switches) to TV mode.
    void configureTvMode();

    // Core host wiring, the emulation thread and save states.
    void wireHost();
    // The core host's save-RAM keeper: names, the last guard, where a
    // refused save goes, keeping saves from before records (app_save_ram.cpp).
    void wireSaveRam();
    void startEmuThread();
    void stopEmuThread();
    void syncEmuFlags();
    // One frame on the thread that owns the core (app_emu_frame.cpp).
    void emuRunOneFrame();
    // Negative when sound does not pace emulation now.
    double emuAudioQueuedMs() const;
    // The frame the UI shows now; empty before the first frame of the
    // current epoch.
    const Frame &shownFrame();
    void adoptFrameEpoch();
    void publishInput();
    // The UI thread's emulation work of one loop turn: with the thread,
    // inline, and while the debugger holds the core inside a frame.
    void threadedFrame();
    void stepEmulation();
    void haltedFrame();
    // One frame drawn while the UI thread waits in an emulation-thread call.
    void busyFrame(double seconds, unsigned count);
    // Give-up predicates for commands: releaseForCall first releases a
    // debugger halt; haltGiveUp gives up as soon as the core halts.
    EmuThread::GiveUp releaseForCall();
    EmuThread::GiveUp haltGiveUp() const;
    // Runs the command once on the thread that owns the core with the
    // predicate of releaseForCall, arming breakpoints after it there and once
    // more here whatever became of it; true when it ran (app_released_call.cpp).
    bool callReleased(const std::function<void()> &command);
    // Runs frames on this thread (inline); only the last renders video.
    void runInlineFrames(int32_t frames);
    // Core messages become notices.
    void takeCoreMessages();
    // Runs fn as one command on the thread that owns the core: submitted to
    // the emulation thread, called here when none runs (or this is it), not
    // at all when the thread was abandoned. True when it ran.
    bool runOnCore(const std::function<void()> &fn, const EmuThread::GiveUp &giveUp);
    // The predicate of a command that must not run on a halted core: with
    // the thread running a halt is released first.
    EmuThread::GiveUp commandGiveUp();
    // The debugger holds the game halted and emulation runs inline: such a
    // command is refused.
    bool haltedInline();
    // The refusal notice of a halted game.
    void toastHalted();

    // Events (app_events.cpp): every SDL event of the UI thread, in a fixed
    // order to Dear ImGui, the debugger's step key, the input manager, TV
    // mode and the desktop pad, then by type; headlessRun keeps it from Dear
    // ImGui.
    void handleEvent(const SDL_Event &event, bool headlessRun);
    // A key-down that is not a repeat and that nothing before took
    // (app_hotkeys.cpp).
    void handleHotkey(const SDL_KeyboardEvent &key);
    // With viewports on: an event of another platform window than the main
    // one (Dear ImGui's alone).
    bool fromExtraWindow(const SDL_Event &event) const;
    // The library home screen shows: the setting is on, no content is
    // loaded and TV mode is off.
    bool homeVisible() const;
    // The pacing resets of a display change; entering or leaving full
    // screen keeps the present nap's cached display period.
    void displayChanged(bool keepNapPeriod = false);

    // Window commands, pause and notices (app_pause.cpp,
    // app_window_commands.cpp, app_dialogs.cpp, app_tv_settings.cpp,
    // app_theme_viewports.cpp).
    void togglePause();
    // False with the reason when a pause is refused now.
    bool pauseAllowed(std::string &reason);
    // The TV in-game menu opened and closed; menuPause is always true.
    bool menuPause(std::string &reason);
    void menuResume();
    void tvFullscreenEdge();
    // Shows or hides the menu bar for full screen: engaging hides it and
    // keeps how it was, disengaging puts that back.
    void engageAutoHide(bool engage);
    // Starts another copy of the program in a window of its own; a failure
    // of its start-up reaches pumpNewWindows.
    void newWindow();
    // Tells, in a notice, why a copy newWindow started could not start.
    void pumpNewWindows();
    void toggleLibrary();
    // A desktop window or a Dear ImGui popup is open (the TV menu not counted).
    bool desktopWindowOpen() const;
    void openLibrary();
    void openSettings();
    bool inWindowMenuBar() const;
    // The native file dialogs; each choice comes back as an event.
    void showOpenDialog();
    void showImportBiosDialog();
    static void SDLCALL dialogDone(void *userdata, const char *const *files, int filter);
    static void SDLCALL discDialogDone(void *userdata, const char *const *files, int filter);
    static void SDLCALL importDialogDone(void *userdata, const char *const *files, int filter);
    void setTvSetting(tv::TvSetting setting);
    // which: true the full-screen switch, false the controller switch.
    void setTvAuto(bool which, bool on);
    // A pad button-down that only switched TV mode on: true (consumed).
    bool tvAutoPadPress(const SDL_Event &event);
    // The theme's style on Dear ImGui once the interface is up.
    void applyTheme();
    void themePreview(const theme::Custom &custom);
    void themePreviewEnd(bool keep);
    // Why interface windows stay inside the main window; empty with the
    // setting off.
    const char *viewportsNote() const;
    void applyViewports();
    void presentViewports();

    // The content session (app_content.cpp).
    void handleDrop(const std::string &path);
    bool openContent(const std::string &path);
    bool openContentImpl(const std::string &path, std::shared_ptr<const ips::Cartridge> cartridge);
    // On the core's thread; owner is the content's identity, which its save
    // RAM is kept under.
    bool openContentOnCore(const std::string &path, std::string &error, std::vector<std::string> &messages,
                           const std::vector<uint8_t> *image, const std::string &identity,
                           const lib::StateIdentity &owner);
    void closeContent();
    // The steps every way out of a session takes first (opening a game,
    // booting a BIOS, closing): closes the in-game TV menu, drops held inputs,
    // the resume prompt and a pending state load, chooses the give-up
    // predicate (releasing a debugger halt when the thread runs) and, when
    // writeState, writes the automatic state of the game being left. Returns
    // that predicate for the command that follows.
    EmuThread::GiveUp leaveSession(bool writeState);
    // Its counterpart for the ways into one (opening a game, booting a
    // BIOS). enterSessionOnCore runs first in the load command: it hands the
    // core host the folders and BIOS files and starts the frame counts of a
    // new session. enterSession follows the command on the UI thread with
    // started telling whether the game or BIOS runs: it re-arms the
    // breakpoints, settles the debug boot plan, names a load the debugger
    // gave up as "the debugger halted the game again" in error, drops the
    // patched cartridge when no game is left, pins the snapshot and adopts
    // the new frame epoch; when started it also lets the game run (not
    // paused, a fresh inline clock), drops the slot thumbnails, refreshes
    // the debugger's views and notes the start for Discord. Returns started.
    void enterSessionOnCore();
    bool enterSession(const DebugBoot &plan, bool started, const std::string &path, std::string &error);
    bool reset();
    bool reloadContent();
    bool testRestartGiveUp();
    void addRecent(const std::string &path);

    // BIOS boots (app_bios.cpp).
    void applyBios();
    // Makes the file (absolute; empty: Auto) the choice of role 1 or 2: saved
    // at once and handed to the core host for the next load or boot.
    void setBiosChoice(int32_t role, const std::string &path);
    bool importBios(const std::string &path, bool acceptBySize);
    bool openNoContent();
    // The BIOS-only boot's half on the thread that owns the core.
    bool openNoContentOnCore(std::string &error);
    // Boots without content from the BIOS of the role (a file, or the
    // current choice when path is empty).
    bool bootBios(int32_t role, const std::string &path);
    // Shows the Settings window on its BIOS page.
    void openBiosSettings();

    // Discs in a running session (app_discs.cpp).
    // Appends the image to the running game's disc list and selects it;
    // true when it is selected or inserted.
    bool addDisc(const std::string &path);
    // The add-disc file dialog; its choice comes back as a "CXDA" event.
    void showDiscDialog();

    // The homebrew workflow (dev_workflow.cpp): the debug boot plan of a
    // load, the two settings, reload on change and the per-frame glue to the
    // debug session.
    DebugBoot planDebugBoot(const std::string &path);
    void armDebugBootOnCore(DebugBoot &plan);
    void finishDebugBoot(const DebugBoot &plan, bool loaded, const std::string &path);
    void setBreakAtBoot(bool on);
    void setReloadOnChange(bool on);
    bool toolsAllowedNextGame() const;
    void attachGdbHostOnCore();
    void haltWait();
    void fillDebugViews();
    void syncDebug();
    void syncHardcoreLock();
    void pollContentChange();
    DevDebugger &devDebugger();
    // An on-screen notice; kind 1 confirmation, 2 refusal or warning, 3
    // failure. A headless run also prints it.
    void toast(const std::string &text, double seconds, int kind);
    // Takes every notice of exactly that text off the screen before it
    // expires.
    void dropNotice(const std::string &text);
    bool loadState(int32_t slot);
    // Loads the state file into the running game (a state the Save states
    // tab lists without a record); label names it in the notices.
    bool loadStateFile(const std::string &path, const std::string &label);
    // The refusals every state load starts with, told; true when refused.
    bool stateLoadRefused();
    // Loads a state file that exists, unless it is another game's.
    bool loadStateAt(const std::string &path, const std::string &label);
    // Save-state slots and resume (app_states.cpp).
    void offerResume();
    void invalidateThumbs();
    // The state and thumbnail files of a slot (-1 the automatic state, 0 and
    // up the numbered slots) for the loaded game; empty below -1. The state
    // is the newest of the game's own files of the slot (under its plain or
    // its own name, or where a save of this session went apart), else where
    // the game's name puts it.
    std::string statePath(int32_t slot);
    std::string thumbPath(int32_t slot);
    // The newest of the game's own state files of the slot; empty when it
    // has none. The folder of the slot's states.
    std::string slotFile(int32_t slot);
    std::string slotFolder(int32_t slot) const;
    // The name the running game's states go under (lib::stateBaseFor): the
    // core host's displayName, or the game's own name when that name's
    // states are another game's. Chosen at the open and for each mounted
    // disc, and again before every save (another running copy may have
    // saved meanwhile).
    std::string stateBase();
    // The name the states of another file (a disc of the running playlist)
    // go under.
    std::string stateBaseOf(const std::string &file);
    // A game is loaded and the slot has a state file of this game's
    // (slotFile).
    bool slotExists(int32_t slot);
    // The running game as its states record it: the CRC-32 and size of the
    // mounted file (or patched image, with its "IPS-" identity); a disc's
    // first track as the library knows it, or as checksummed the same way
    // when the disc was opened or put in the drive; unknown when neither
    // can be had. Taken at the open, again when another disc is mounted;
    // while that disc's checksum is still computed it is unknown, unless
    // wait, which waits for it (before a state is written or loaded).
    const lib::StateIdentity &stateIdentity(bool wait = false);
    // The identity of content about to be opened: of image (with label, a
    // patched game's "IPS-" identity) when it is loaded from memory, else of
    // the file. A disc the library does not list is unknown here and its
    // checksum is started (LibraryService::discIdentities) for the load to
    // wait for.
    lib::StateIdentity openedIdentity(const std::string &file, const std::vector<uint8_t> *image,
                                      const std::string &label);
    // Takes the identity of the game just opened: opened (or the disc
    // checksum it started) when the mounted file is the opened file, else
    // the mounted file's (a playlist's disc), starting its checksum when
    // nothing knows it.
    void noteStateIdentity(const lib::StateIdentity &opened, const std::string &openedFile);
    // The checksum the disc identities computed for the file, waited for
    // or only looked at; false while it is still computed. A disc that
    // gives none is told once, in a notice.
    bool takeDiscIdentity(const std::string &file, bool wait, lib::StateIdentity &identity);
    // The state file's modification time (SDL time), 0 when there is none.
    int64_t slotTime(int32_t slot);
    // The slot's thumbnail texture; null without a game, before Dear ImGui
    // is up, or when the slot has no readable thumbnail.
    const SlotThumb *slotThumb(int32_t slot);
    // Saves the slot; quiet shows no notice. An empty giveUp refuses while
    // the debugger holds the game halted and otherwise gives up at a halt.
    bool saveState(int32_t slot, bool quiet, const EmuThread::GiveUp &giveUp);
    // Opens the game (unless it runs already) and loads the slot, after
    // mounting the disc the state was saved with when one is given.
    void openAndLoadState(const std::string &contentPath, int32_t slot, const std::string &disc);
    // The interface's answer to the resume prompt.
    void answerResume(bool yes, bool always);
    // Puts the disc of the running game's list whose path is disc into the
    // drive; true when it is the mounted disc afterwards.
    bool mountStateDisc(const std::string &disc);
    // Lets the services that identify the game follow a changed disc.
    void followDiscSwap();
    void guardSwap();
    void updateTitle();
    // Writes the automatic state when one is due; giveUp ends a wait on the
    // emulation thread.
    bool autoSave(const EmuThread::GiveUp &giveUp);

    // Runners.
    int runInteractive(const CliArgs &args);
    int runHeadless(const CliArgs &args);

    // The window, OpenGL and Dear ImGui (app_window.cpp), the interactive
    // loop (app_loop.cpp) and the display pacing it calls (app_pacing.cpp).
    // Each start-up step is false with SDL's error text set when it failed.
    bool initWindow();
    bool initImGui();
    // One start-up screen with the status text (the same text object is the
    // same step); true without drawing when a quit was requested.
    bool startupFrame(const char *text);
    // The loop's periodic save-RAM flush, every 5 s with a game loaded and
    // autosave on; threaded, it is posted to the emulation thread and never
    // queued twice.
    void flushSaveRamWhenDue(bool threaded);
    // The loop's last save-RAM flush: at most 1 s on the emulation thread,
    // none on a halted core; a failure is logged and the end goes on.
    void flushSaveRamAtQuit();
    // Clears the window and draws Dear ImGui's rendered frame into it.
    void renderInterface();
    // Acts on --show-window NAME at start-up.
    void openStartWindow(const std::string &name);
    // Window diagnostics of --screenshot runs.
    void saveWindowScreenshot(const std::string &path);
    // Logs the name and place of each window the shot shows.
    void logShotWindows() const;
    void logDensity();
    void simulateDensity();
    // Display pacing on the UI thread.
    void presentNap();
    void latchWait();
    void publishTakeGrid(uint64_t takeNs);
    void displayLockAfterSwap(uint64_t swapStartNs, uint64_t swapEndNs);
    void inlineStepGrid(uint64_t swapStartNs, uint64_t swapEndNs);
    void syncSwapInterval();
    // The frame-timing report and the pacing trace (app_perf.cpp).
    void perfSetup(const CliArgs &args);
    // The turn boundary with the probes; true when the report was printed
    // and the loop ends.
    bool perfTurn();
    void perfSample();
    std::string perfLabel();
    void notePresented(uint64_t presentNs);
    // One event-to-poll sample for an input time stamp; the latency in ns,
    // 0 when the stamp is not a sample.
    uint64_t noteInputLatency(uint64_t stampNs);
    void tracePaced(double lateness, const PacingClock &clock);
    void traceUi(uint64_t takeNs, uint64_t serial, uint64_t swapStartNs, uint64_t swapEndNs);
    // The --perf-input timer: an F24 key press and release for the window.
    static Uint64 SDLCALL perfInputKey(void *userdata, SDL_TimerID timer, Uint64 interval);
    // Opens every debugger tool; the suffix ends each log line.
    void openToolWindows(const char *suffix);
    void setFullscreen(bool on);
    // The display's refresh period for the present nap (cached until a
    // display change) and the display mode's exact period; 0 without a
    // window, a mode or a rate.
    uint64_t displayPeriodNs();
    uint64_t displayModePeriodNs();
    // The vsync setting changed (also applied once the loop starts).
    void applyVsync();
    // The sleep guard followed by the swap; SDL's answer to the swap.
    bool swapWindow();
    // The late latch: the display mode's period read again, the swap
    // bookkeeping of a threaded turn, its log line on changes, and the timed
    // event wait of its waits.
    void latchUpdatePeriod();
    void latchAfterSwap(uint64_t swapStartNs, uint64_t swapEndNs);
    void latchLog();
    bool waitEventUntil(SDL_Event &event, uint64_t deadlineNs, int timeoutMs);
    // The match-display lock's notice after each check.
    void displayLockNotice();
    static const char *lockReasonText(LockReason reason);
    // The pacing choice's status line for the settings.
    std::string pacingStatus() const;

    // The headless runner's frame operations (app_headless_frames.cpp;
    // frameHash in headless.cpp).
    // True when the emulation thread ran every frame asked for so far.
    bool headlessAdvance(uint32_t frames);
    // Frames with no checks and no output, on the thread or inline.
    void runHeadlessFrames(uint32_t frames);
    void runHeadlessFrames60();
    void headlessAfterFrame();
    // Paces a run with a Neuro server: frame i starts no earlier than i/60 s
    // after startTicks (performance counter).
    void headlessNeuroFrame(uint64_t startTicks, uint32_t frame);
    // 32-bit FNV-1a over the frame's pixel bytes in memory order.
    static uint32_t frameHash(const Frame &frame);
    // Emulated seconds since the content was opened.
    double runSeconds();
    // Headless checks of disc handling (app_disc_checks.cpp).
    bool discSwapHeadlessCheck(const std::string &image);
    bool discInsertHeadlessCheck(const std::string &image);
    bool discListHeadlessCheck(uint32_t count);

    // Desktop platform layer (desktop/).
    void desktopInit();
    void desktopFrame();
    void desktopShutdown();
    // Switches the tray to the setting; false without a window or when the
    // tray could not be switched on.
    bool applyTray();
    // A fresh snapshot of what the native menus and the tray show.
    platform::MenuState menuState();
    // Runs a native command on the application (desktop.cpp); false for an
    // unknown command or an argument out of range, when nothing ran. A disc
    // command is complete when it returns.
    bool runNativeCommand(platform::Cmd cmd, int32_t arg);

    // IPS patch window (cheats/ips_ui.cpp). Opens the window for a patch,
    // with the given base, else the gamepad-focused or the loaded cartridge;
    // refused with a notice without the window and its renderer.
    void openIpsPatch(const std::string &patchPath, const std::string &basePath);
    // Prepares the open patch against a base file.
    void prepareIpsBase(const std::string &basePath);
    // A "CXQI" event: 1 a chosen base file, 2 a chosen folder for a copy,
    // 3 the boot of the prepared cartridge; an empty path is a cancel.
    void ipsDialogResult(int action, const std::string &path);
    // The IPS patch window, drawn by the interface frame each frame.
    void drawIpsPatch();
    // Prepares and boots a cartridge and patch a content server delivered,
    // against the base the server names; false with the reason in error.
    bool bootServerPatch(const ContentServerTab::PatchLaunch &launch, std::string &error);
    // The callback of the window's file and folder dialogs (user data: the
    // kind); any thread. Queues the "CXQI" event with a copy of the path.
    static void SDLCALL ipsPicked(void *userdata, const char *const *files, int filter);

    // TV scripts (tv/tv_script*.cpp). The state of a running script; its
    // lines and fields are in tv/tv_script.h.
    struct TvScriptRun;
    // A headless run of the script: 0 when every line passed, else 1.
    int runTvScript(const CliArgs &args);
    // Reads the script and attaches its virtual gamepad; false (with its
    // FAIL line printed) when the script cannot run.
    bool tvScriptBegin(const CliArgs &args, bool windowed);
    // Runs the lines that are due: 0 waiting, 1 every line has run, 2 a step
    // failed in a headless run.
    int tvScriptStep();
    // Takes a screenshot a shot step asked for; after rendering, before the swap.
    void tvScriptFrameEnd();
    // Removes the virtual gamepad and the script.
    void tvScriptEnd();
    // Every pending SDL event to handleEvent.
    void tvScriptDrain();

    // Members in construction order; destruction runs in reverse after
    // shutdown.
    std::string graphicsFailure; // why graphics could not start; read by the entry
    std::string startupFailure;  // why the run ended before its window; read by the entry
    Paths paths;                 // its data directory is handed to a relaunched copy
    Config config;
    CoreHost &host;              // the process-wide core host, not owned
    AudioOut audio;
    VideoOut video;
    InputManager input;
    LibraryService library;
    ContentServerBrowser servers;
    Achievements achievements;
    Perf perf;
    PerfTrace perfTrace;
    Netplay netplay;
    DebugSession debug;
    EmuThread emu;
    InputSnapshot inputHandOver;
    DebugWorkflow devFlow;
    discord::Presence discord;
    // The Discord tick's clock and choices (integrations/discord.cpp).
    double discordLastTick = 0.0;     // now() of the last tick that did work
    int64_t discordSessionStart = 0;  // Unix seconds of the first working tick
    int64_t discordGameStart = 0;     // Unix seconds the current content opened
    std::string discordArtKey;        // content path "|" thumbnail name of discordArtUrl
    std::string discordArtUrl;        // the box-art address chosen last; may be empty
    double discordArtCheck = 0.0;     // now() when discordArtUrl was chosen
    neuro::Agent neuro;
    // The agent's hooks (integrations/neuro.cpp).
    neuro::WatchFeed neuroWatch;       // the profile's RAM watches, read through a view slot
    std::string neuroCliUrl;           // "--neuro"; empty without it
    neuro::AgentSettings neuroSettings; // read last from the settings store
    double neuroSettingsAt = 0.0;      // now() of that read
    fonts::Settings fontSettings;
    CheatManager cheats;
    Worker cheatWorker;
    CheatStore cheatStore;
    Settings settings;
    tv::TvMode tvMode;
    DesktopPad deskPad;
    std::unique_ptr<tv::AppHost> tvHost; // created last by the constructor
    std::unique_ptr<tv::Shell> tvShell;  // created right after tvHost
    // The IPS patch window's state.
    ips::Cartridge ipsCartridge;  // empty patchedBytes: no base prepared
    std::string ipsPatchPath;     // absolute; empty: no patch open
    std::string ipsStatus;        // the last failure, at the window's foot
    char ipsExpectedBase[128] = {};
    char ipsExpectedPatched[128] = {};
    bool ipsOpenRequest = false;     // the next frame opens the window
    bool ipsBusy = false;            // a dialog or a boot is pending
    bool ipsConfirmReplace = false;  // the replacement question is shown
    bool ipsCanReplace = false;      // "Replace original..." is offered
    StallProbe stallProbe;
    std::map<int32_t, SlotThumb> slotThumbs;
    InstanceLock instanceLock;
    std::string dataDirArg;   // absolute --data-dir, or empty
    std::string tempDataDir;  // made by this run for a headless run without --data-dir, or empty
    std::string bootBiosFiles[3]; // by BIOS role: the files of the current BIOS-only boot
    std::string cliBios[3];       // by BIOS role: absolute --cart-bios and --cd-bios
    int32_t bootRole = 0;         // 1 when --boot-bios named "cart"
    std::atomic<uint64_t> audioFramesProduced{0};

    // The content session.
    std::shared_ptr<const ips::Cartridge> patchedCart; // the running game's patched image, or null
    lib::StateIdentity stateOwner;    // stateIdentity's value
    std::string stateOwnerMounted;    // the mounted file it was taken of
    bool stateOwnerPending = false;   // the mounted disc's checksum is still computed
    std::set<std::string> discsToldUnidentified; // discs whose missing checksum was told
    std::string stateBaseName;        // stateBase's choice
    std::string stateBasePlain;       // the displayName it was chosen for
    bool stateBaseChosen = false;     // false: stateBase chooses again
    // Slots whose save went under a free name this session (neither of the
    // game's names could take it): slot -> state file. Forgotten with the
    // identity.
    std::map<int32_t, std::string> statesApart;
    // Whose the save RAM is, on the core's thread only: the content being
    // loaded (set by the load command) and the loaded content (taken when
    // the core host names its save).
    lib::StateIdentity saveRamOwnerNext;
    lib::StateIdentity saveRamOwner;
    std::string saveRamPlain;  // the plain stem the loaded content's save was named from
    bool reloading = false;
    bool launchNoResume = false;      // the open under way offers no resume
    std::atomic<bool> sessionHardcore{false};
    std::atomic<bool> hardcoreNextGame{false}; // kept by the debugger synchronisation
    std::atomic<bool> gdbStubEnabled{false};
    bool optionOverrideError = false;
    int32_t restartGiveUps = -1;      // CX_TEST_RESTART_GIVEUPS; -1 until read
    uint32_t discChangeSeen = 0;      // the core host's disc-change count already followed

    // Input hand-over to the core and its latency measure.
    CoreInput emuInput;               // the emulation thread's copy
    // Per console port, whether it holds the Pro Controller: written by the
    // port-device step, read by the core host's lock callback on the
    // emulation thread.
    std::atomic<bool> proPort[kConsolePortCount] = {false, false};
    uint64_t inputPublishNs = 0;      // under inputHandOver.mutex; 0 when none waits
    uint64_t pendingKeyNs = 0;        // first key event since the last inline poll
    uint64_t inputToPresentNs = 0;    // a key event waiting to be seen on screen
    std::atomic<uint64_t> inputLatencySumNs{0};
    std::atomic<uint64_t> inputLatencyCount{0};
    bool imguiWantsKeyboard = false;
    neuro::AgentPlayer agentPlayer;

    // Start-up and shutdown state.
    bool headless = false;
    bool sdlUp = false;
    int32_t exitCode = 1;
    SDL_Window *window = nullptr;
    SDL_GLContext glContext = nullptr;
    bool imguiUp = false;
    std::atomic<bool> quitting{false};
    bool quitRequested = false;
    bool useEmuThread = false;
    // The instance lock could not be taken at all; the run goes on as
    // instance 1 without one (the interactive loop says so).
    bool instanceUnlocked = false;
    // Why this copy's own saves folder (saves/instance-N/) could not be
    // made; its saves go to its rescued saves folder instead. Empty when
    // the folder is in use.
    std::string instanceSavesFailure;
    uint64_t perfFrequency = 1; // never 0, so now() never divides by zero

    // Emulation: the run's state, the frame hand-over and the counters.
    bool fastForward = false;
    bool paused = false;
    TripleBuffer frames;
    Frame inlineFrame;                   // the core host's frame when no thread runs
    std::atomic<uint64_t> frameEpoch{0}; // one more per content open
    uint64_t lastPublishedSerial = 0;    // thread that runs frames
    uint64_t adoptedEpoch = 0;           // UI thread
    std::atomic<uint64_t> lastDisplayTick{0};
    uint64_t pacedTick = 0;              // thread that runs frames
    bool pacedLocked = false;            // thread that runs frames
    double gridRatio = 1.0;              // thread that runs frames
    std::atomic<bool> fastForwardCopy{false};
    std::atomic<bool> muteCopy{false};
    std::atomic<uint64_t> coreTicks{0};  // performance-counter ticks in runFrame
    std::atomic<uint64_t> framesSinceOpen{0};
    uint64_t framesSeen = 0;
    int32_t slowCallMs = 0;              // CX_TEST_SLOW_CALL_MS, 0 to 5000
    InlineClock inlineClock;
    bool inlineGridValid = false;        // the display published a step grid this turn
    double inlineGridPhase = 0.0;        // s, SDL nanosecond clock
    bool swapInterval = false;
    std::atomic<uint64_t> lastInputStamp{0}; // stamp of the newest input a poll took
    uint64_t pendingInputStamp = 0;
    std::deque<std::pair<uint64_t, uint64_t>> latencyQueue; // {publication, stamp}, at most 64
    PendingLoad pendingLoad;
    int32_t currentSlot = 0;             // the slot the save and load hotkeys use
    uint64_t titleFrames = 0;            // frames for the title's frame rate
    uint64_t toastCount = 0;             // every notice ever added
    std::deque<Notice> notices;          // at most kMaxNotices, oldest first
    static constexpr size_t kMaxNotices = 6;
    std::string haltNotice;              // the shown halt's notice, gone when the halt ends
    ResumePrompt resumePrompt;
    DisplayGridShare displayShare;
    double displayResumedAt = 0.0;       // now() when the debugger last let the game go on
    std::atomic<uint64_t> takeTimeNs{0}; // the late latch's take point; 0 when none
    std::atomic<uint64_t> takePeriodNs{0};
    std::unique_ptr<EmuClient> emuClient; // made by the first startEmuThread

    // The window, Dear ImGui and the interactive loop (UI thread).
    // --show-window startup: every turn draws the start-up screen in place
    // of the interface.
    bool startupScreenOnly = false;
    PresentRect pictureRect;      // the game picture drawn last, relative to the main viewport
    float uiScale = 1.0f;         // the interface scale chosen at start-up
    float cliUiScale = 0.0f;      // --ui-scale; 0 when not given
    uint32_t forcedDensity = 0;   // --pixel-density 2 to 4; 0 when none
    bool noHighDensity = false;   // forced density or --low-dpi
    bool displayAsleep = false;
    bool displayAsleepAtStart = false;
    bool vsyncActive = false;
    double startupBegan = 0.0;        // now() when start-up began
    const char *startupText = nullptr; // the start-up text shown last
    uint32_t startupFrames = 0;
    bool startupFailed = false;
    bool fullscreen = false;
    bool lateLatchOn = true;
    bool paceSteerOn = true;
    bool viewportsOn = false;     // Dear ImGui may open platform windows
    bool densityLogged = false;
    double lastFlush = 0.0;       // now() of the last periodic save-RAM flush
    std::atomic<bool> flushPending{false}; // cleared by the posted flush
    uint64_t waitEndNs = 0;       // end of the last wait (threaded)

    // Display pacing on the UI thread (app_pacing.cpp, app_display_lock.cpp).
    LateLatch lateLatch;
    DisplayLock displayLock;
    InlineStepGrid inlineGrid;
    uint64_t napPeriodNs = 0;         // cached display period of the present nap
    bool napPeriodValid = false;
    uint64_t napTargetNs = 0;         // 0: none
    uint64_t nextSleepCheckNs = 0;
    double swapIntervalChangedAt = 0.0; // inline running time of the last change
    uint32_t latchWaits = 0;          // latch waits so far (the period is read every 60th)
    LatchWaitRecord latchRecord;      // the last latch wait, for the pacing trace
    std::atomic<uint32_t> lockReasonCopy{(uint32_t)LockReason::Setting}; // read by the pacing trace

    // The headless run: every load's result, in load order, and the loads
    // started (numbers their save folders).
    std::vector<HeadlessResult> headlessResults;
    uint32_t headlessLoads = 0;
    // Removes the empty save folders of the loads above (at shutdown).
    void removeEmptyLoadSaves();

    // The Settings window: shown, and the page it is asked to show.
    bool settingsWindowOpen = false;
    std::string settingsRequestedPage;
    char optionFilter[64] = {}; // the "Core options" tab's filter, kept across frames
    char discordIdText[64] = {}; // the Discord tab's application id box, and whether it is typed in
    bool discordIdEditing = false;
    // The Settings window was opened from TV mode (tv_more_settings).
    bool settingsFromTv = false;
    // The one-time hint on entering TV mode with the pad was given this run.
    bool tvHintGiven = false;
    // The other desktop windows: open while set; their close boxes clear them.
    bool statesWindowOpen = false;  // "Save states"
    bool aboutOpen = false;         // "About Corvane"
    bool cheatsOpen = false;
    bool netplayOpen = false;
    bool showThemeEditor = false;

    // The menu bar and full screen (UI thread).
    bool menuPinned = true;         // the menu bar is shown
    bool autoHideActive = false;    // full screen hides the menu bar now
    bool pinBeforeAutoHide = true;  // menuPinned when auto-hide engaged
    bool pinnedByKey = false;       // F1 showed the menu bar in full screen
    bool menuBarDrawn = false;      // the in-window menu bar was drawn this frame
    bool tvToldFullscreen = false;  // the full-screen state TV mode was told last
    uint64_t lastMenuStateMs = 0;   // SDL ticks of the last menu-state build by desktopFrame
    uint64_t menuStatesBuilt = 0;   // menu-state snapshots built so far
    float dropX = 0.0f;             // the last drop position
    float dropY = 0.0f;

    // Pause with the TV in-game menu.
    bool menuPaused = false;        // the menu paused the game
    bool pausedBeforeMenu = false;  // paused when the menu paused it
    bool menuRefused = false;       // the menu opened without the pause it asked for
    bool forceHardcoreRefusal = false; // a TV script makes every pause a hardcore refusal
    // The running TV script; empty while none runs.
    std::shared_ptr<TvScriptRun> tvScriptRun;

    // The title and its frame rate.
    double titleChangedAt = 0.0;    // now() of the last title change
    double fpsWindowAt = 0.0;       // now() when the frame-rate window began
    float fps = 0.0f;

    // SDL's open-file dialog and the start of another copy of the program;
    // tests put stand-ins here (SDL's dialogs need a desktop portal).
    using OpenFileDialog = void(SDLCALL *)(SDL_DialogFileCallback callback, void *userdata, SDL_Window *window,
                                          const SDL_DialogFileFilter *filters, int count, const char *location,
                                          bool many);
    using SpawnWindow = bool (*)(const std::string &dataDirArg, std::string &error,
                                 const std::shared_ptr<StartReport> &report);
    OpenFileDialog openFileDialog = SDL_ShowOpenFileDialog;
    SpawnWindow spawnWindow = spawnNewInstance;
    // The start-ups of the copies newWindow started that have not said yet.
    std::vector<std::shared_ptr<StartReport>> newWindowReports;
    // SDL's folder dialog and its opener of web addresses, with stand-ins
    // from tests as above.
    using OpenFolderDialog = void(SDLCALL *)(SDL_DialogFileCallback callback, void *userdata, SDL_Window *window,
                                            const char *location, bool many);
    using OpenUrl = bool(SDLCALL *)(const char *url);
    OpenFolderDialog openFolderDialog = SDL_ShowOpenFolderDialog;
    OpenUrl openUrl = SDL_OpenURL;
    // The one-time hint about the build's default shader was shown in this
    // run; a settings reset clears it (and tvHintGiven) so it may come again.
    bool shaderHintShown = false;
    mutable std::string viewportsNoteText;

private:
    // A failure that ends the run before its window: printed, and kept for
    // the program entry to show where nobody reads standard error.
    void startFailed(const std::string &text);
    // Removes the temporary data directory this run made, once.
    void removeTempDataDir();
};

}  // namespace cx
