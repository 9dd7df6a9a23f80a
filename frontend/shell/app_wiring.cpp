// The hooks through which the core host, the input manager and the debug
// session call back into the application. Every hook captures only the
// App's address; the App outlives all of them.
#include "shell/app.h"

#include "debug/debug_ui.h"

#include <stdio.h>

#include <mutex>

namespace cx {

namespace {

constexpr int32_t kReasonStep = 2;
constexpr int32_t kReasonWatchpoint = 4;

}  // namespace

static void audioSink(App &app, const int16_t *samples, size_t count)
{
    app.audioFramesProduced.fetch_add(count);
    bool drop;
    if (app.host.ownerSet())
        drop = app.fastForwardCopy.load(std::memory_order_relaxed) || app.muteCopy.load(std::memory_order_relaxed);
    else
        drop = app.fastForward || app.settings.mute;
    if (!drop)
        app.audio.push(samples, (uint32_t)count);
}

static void inputPoll(App &app)
{
    if (app.host.ownerSet()) {
        uint64_t publishedNs;
        {
            std::lock_guard<std::mutex> lock(app.inputHandOver.mutex);
            uint64_t stamp;
            app.inputHandOver.consumeLocked(app.emuInput, stamp);
            publishedNs = app.inputPublishNs;
            app.inputPublishNs = 0;
            // Kept until newer input comes: a frame the UI never shows
            // must not take the stamp with it, the next frame shows that
            // input as well.
            if (stamp != 0)
                app.lastInputStamp.store(stamp, std::memory_order_relaxed);
        }
        if (publishedNs != 0)
            app.noteInputLatency(publishedNs);
        const ControlSet agent = neuro::pollAgent(app.inputHandOver, app.agentPlayer);
        if (agent != 0)
            app.emuInput.addControls(0, agent);
        return;
    }
    if (app.pendingKeyNs != 0) {
        app.noteInputLatency(app.pendingKeyNs);
        if (app.inputToPresentNs == 0)
            app.inputToPresentNs = app.pendingKeyNs;
        app.pendingKeyNs = 0;
    }
    app.input.poll(!app.imguiWantsKeyboard, 1);
    const ControlSet agent = neuro::pollAgent(app.inputHandOver, app.agentPlayer);
    if (agent != 0)
        app.input.addAgentControls(agent);
}

// A notice of the halt while it lasts; a headless run has no keys to name.
static void onHaltNotice(App &app, int32_t target, uint32_t address, int32_t reason)
{
    if (reason == kReasonStep)
        return;
    char text[160];
    snprintf(text, sizeof text, reason == kReasonWatchpoint ? "Watchpoint: %s touched $%06X" : "Halted: %s at $%06X",
             dbgTargetName(target).c_str(), (unsigned)address);
    std::string notice = text;
    if (!app.headless)
        notice += " - F9 continues, F10 steps";
    app.dropNotice(app.haltNotice);
    app.haltNotice = notice;
    app.toast(notice, 4.0, 1);
}

void App::wireHost()
{
    App *app = this;
    // 1 to 7: the core host's audio, input and option hooks.
    host.audioSink = [app](const int16_t *samples, size_t count) { audioSink(*app, samples, count); };
    host.inputPoll = [app] { inputPoll(*app); };
    input.toast = [app](const std::string &text) { app->toast(text, 3.0, 1); };
    host.lockPolicy = [app](const std::string &key, std::string &value) {
        // Achievements hardcore keeps the GDB stub off whatever the user chose.
        if (key == "corvane_gdb_stub" && app->hardcoreNextGame.load()) {
            value = "disabled";
            return true;
        }
        return lockedCoreOptionFor(key, value, {app->proPort[0].load(), app->proPort[1].load()});
    };
    host.inputState = [app](unsigned port, unsigned device, unsigned index, unsigned id) -> int16_t {
        if (app->host.ownerSet())
            return app->emuInput.state(port, device, index, id);
        return app->input.state(port, device, index, id);
    };
    host.audioStatus = [app](bool &active, unsigned &occupancy, bool &underrunLikely) {
        app->audio.bufferStatus(active, occupancy, underrunLikely);
    };
    host.valueListener = [app](const std::string &key, const std::string &value, bool erased) {
        if (erased)
            app->config.erase("opt." + key);
        else
            app->config.set("opt." + key, value);
    };

    wireSaveRam();

    // 8: the core's debugger table; start-up turns verbose logging back on
    // afterwards, so the hand-over itself stays quiet.
    host.verbose = false;
    host.debugIfaceListener = [app](const cx_debug_iface *table) {
        app->debug.onCoreIface(table);
        if (!app->host.ownerSet())
            app->debug.syncCore();
    };
    // What the GDB stub does, for the halt bar: a halt with the stub
    // listening and no client waits for a debugger to attach.
    host.extEventListener = [app](const CXExtEvent &event) {
        if (event.kind == CX_EVENT_GDB_STUB)
            app->debug.gdbStub.note(event.value, event.text);
    };

    // 9 to 13: the debug session's ways to the core and the interface.
    debug.callCoreHook = [app](std::function<void()> fn) { app->emu.submit(std::move(fn), EmuCommands::Debug); };
    debug.postCoreHook = [app](std::function<void()> fn) { app->emu.debugPost(std::move(fn)); };
    debug.haltedFrameHook = [app] { app->haltedFrame(); };
    debug.quitTest = [app] { return app->quitting.load() || g_signalQuit.load(); };
    debug.core.wake = [app] { app->emu.debugPost([] {}); };
    debug.registerPlaceholderTools();

    // 14 to 17: halt and resume, on the emulation thread and on the UI.
    debug.core.haltListeners.push_back([app](int32_t target, uint32_t address, int32_t reason) {
        app->audio.setPaused(true);
        // A step of a sleeping 68000 ends in a way worth a line too.
        const std::string sleep = dbgSleepText(app->debug.core.halt());
        if (reason != kReasonStep || !sleep.empty())
            fprintf(stderr, "[debug] halt: %s at $%06X (%s)%s%s\n", dbgTargetName(target).c_str(), (unsigned)address,
                    dbgReasonName(reason).c_str(), sleep.empty() ? "" : ": ", sleep.c_str());
    });
    debug.core.resumeListeners.push_back([app] {
        app->audio.clear();
        // The sound stays held only while the game itself is paused.
        app->audio.setPaused(app->paused && !app->headless);
    });
    debug.haltListeners.push_back(
        [app](int32_t target, uint32_t address, int32_t reason) { onHaltNotice(*app, target, address, reason); });
    debug.notice = [app](const std::string &text) { app->toast(text, 8.0, 2); };
    debug.resumeListeners.push_back([app] {
        app->dropNotice(app->haltNotice);
        app->haltNotice.clear();
        {
            std::lock_guard<std::mutex> lock(app->displayShare.mutex);
            app->displayShare.active = false;
            app->displayShare.refreshCount = 0;
            app->displayShare.lastSwapNs = 0;
        }
        app->displayResumedAt = app->now();
    });

    addDebugTools(*this);
}

}  // namespace cx
