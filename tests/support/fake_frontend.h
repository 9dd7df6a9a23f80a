// A scripted libretro front-end for tests and benchmarks of the core.
//
// One FakeFrontend lives at a time; while it does, the core's callbacks lead
// to it. It answers the environment commands the core uses from a per-test
// script and records everything the core hands over:
//
//   fakefe::FakeFrontend fe;                            // default answers
//   fe.Refuse(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS);     // script first
//   fe.SetVariable("corvane_p1_device", "rotary");
//   fe.Connect();        // retro_set_environment and the five callbacks
//   retro_init();
//   ...                  // load, retro_run, ...
//   EXPECT_EQ(fe.frames.size(), 1u);
//   retro_deinit();      // before fe goes away: the core keeps its pointers
//
// Environment commands. Every call is appended to `commands` (number only,
// in call order). A command with a handler set by Handle() gets that
// handler's answer; a command marked by Refuse() answers false and leaves
// the data alone; otherwise the built-in answer below applies. Commands
// without a built-in answer are refused.
//
//   6 SET_MESSAGE, 60 SET_MESSAGE_EXT      -> `messages`
//   8 SET_PERFORMANCE_LEVEL                -> `performanceLevel`
//   9 GET_SYSTEM_DIRECTORY, 31 GET_SAVE_DIRECTORY -> `systemDir`, `saveDir`
//                                             (fresh folders per instance;
//                                             an empty string answers NULL)
//   10 SET_PIXEL_FORMAT                    -> `pixelFormat`
//   11 SET_INPUT_DESCRIPTORS               -> `inputDescriptors`
//   12 SET_KEYBOARD_CALLBACK               -> kept; SendKey() calls it
//   13 SET_DISK_CONTROL_INTERFACE, 58 SET_DISK_CONTROL_EXT_INTERFACE
//                                          -> `diskControl`, `diskControlCommand`
//   15 GET_VARIABLE                        -> from `variables`, else the default of the
//                                             option tables the core set (53, 54, 67,
//                                             68), as real front-ends answer; refused
//                                             when neither has the key
//   16 SET_VARIABLES                       -> `legacyVariables`
//   17 GET_VARIABLE_UPDATE                 -> `variablesUpdated`, then cleared
//   18 SET_SUPPORT_NO_GAME, $1002A SET_SUPPORT_ACHIEVEMENTS -> `supportsNoGame`, `supportsAchievements`
//   27 GET_LOG_INTERFACE                   -> lines into `logs`
//   28 GET_PERF_INTERFACE                  -> a recording performance interface (`perf`)
//   35 SET_CONTROLLER_INFO                 -> `controllerInfo`
//   37 SET_GEOMETRY                        -> `geometries`
//   39 GET_LANGUAGE                        -> `language`
//   44 SET_SERIALIZATION_QUIRKS            -> `serializationQuirks`
//   52 GET_CORE_OPTIONS_VERSION            -> `coreOptionsVersion`
//   53, 54, 67, 68 (core option tables)    -> `optionTableCommands`, defaults into
//                                             `optionDefaults`
//   55 SET_CORE_OPTIONS_DISPLAY            -> `optionDisplay`
//   57 GET_DISK_CONTROL_INTERFACE_VERSION  -> `diskControlVersion`
//   59 GET_MESSAGE_INTERFACE_VERSION       -> 1
//   62 SET_AUDIO_BUFFER_STATUS_CALLBACK    -> kept; ReportAudioBuffer() calls it
//   63 SET_MINIMUM_AUDIO_LATENCY           -> `minimumAudioLatency`
//   65 SET_CONTENT_INFO_OVERRIDE           -> `contentOverrides`
//   69 SET_CORE_OPTIONS_UPDATE_DISPLAY_CALLBACK -> `updateDisplayCallback`
//   78 SET_NETPACKET_INTERFACE             -> `netpacket`
//   $10024 SET_MEMORY_MAPS                 -> `memoryMaps`
//   $1002D GET_VFS_INTERFACE               -> `vfsInterface` when set (with
//                                             `vfsVersion`), else refused
//   $1002F GET_AUDIO_VIDEO_ENABLE          -> `avEnable`
//   $10033 GET_INPUT_BITMASKS              -> true
//   $10048 GET_SAVESTATE_CONTEXT           -> `savestateContext`
//   $1004B GET_MICROPHONE_INTERFACE        -> `microphone` when set, else refused
//
// Input: joypads answer from SetJoypad() masks (bitmask id 256 and the 16
// button ids), the keyboard from SetKey(), anything else from SetInput().
// Every input_state call is recorded in `inputQueries`, every poll counted.
#pragma once

#include "libretro/libretro.h"

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fakefe {

struct LogLine
{
    int level;  // retro_log_level
    std::string text;
};

struct Message
{
    unsigned command;  // 6 or 60
    std::string text;
    unsigned duration;  // ms for 60, frames for 6
    unsigned priority;
    int level;
    int target;
    int type;
    int progress;
};

struct VideoFrame
{
    const void *data;  // NULL: the frame was skipped (dupe)
    unsigned width, height;
    size_t pitch;
};

struct AudioBatch
{
    size_t frames;
    bool silent;                  // every sample was 0
    std::vector<int16_t> samples;  // only with keepAudioSamples
};

struct InputQuery
{
    unsigned port, device, index, id;
};

struct ControllerType
{
    std::string desc;
    unsigned id;
};

struct ContentOverride
{
    std::string extensions;
    bool needFullpath;
    bool persistentData;
};

struct OptionDisplay
{
    std::string key;
    bool visible;
};

struct MemoryDescriptor
{
    uint64_t flags;
    void *ptr;
    size_t offset, start, select, disconnect, len;
    std::string addrspace;
};

// Calls per counter name. The perf callbacks run around every slice of
// emulation, so a call finds its counter by address in a small open-addressed
// table; names are compared only when a test reads.
class PerfTally
{
public:
    // A counter is nearly always in its home slot.
    void Add(const retro_perf_counter *counter)
    {
        Slot &s = slots_[Home(counter)];
        if (s.counter == counter && s.ident == counter->ident) {
            s.count++;
            return;
        }
        AddSlow(counter);
    }
    unsigned operator[](const std::string &ident) const;  // 0 when never called
    bool empty() const { return used_ == 0; }
    void clear();

private:
    struct Slot
    {
        const retro_perf_counter *counter;
        const char *ident;
        unsigned count;
    };
    void AddSlow(const retro_perf_counter *counter);

    static constexpr size_t kSlots = 64;
    static size_t Home(const retro_perf_counter *counter) { return ((uintptr_t)counter >> 3) % kSlots; }
    Slot slots_[kSlots] = {};
    size_t used_ = 0;
    std::vector<Slot> overflow_;  // beyond half the table
};

// The recording performance interface handed out for command 28.
struct PerfRecord
{
    bool acceptRegistrations = true;  // perf_register sets `registered`
    std::vector<retro_perf_counter *> registered;
    PerfTally starts, stops;
    unsigned logs = 0;
};

class FakeFrontend
{
public:
    FakeFrontend();
    ~FakeFrontend();
    FakeFrontend(const FakeFrontend &) = delete;
    FakeFrontend &operator=(const FakeFrontend &) = delete;

    // The instance the callbacks lead to, or NULL.
    static FakeFrontend *Current();

    // retro_set_environment, then the video, audio-sample, audio-batch,
    // input-poll and input-state callbacks.
    void Connect();

    // The callbacks themselves, for tests that hand over only some.
    static bool Environment(unsigned cmd, void *data);
    static void Video(const void *data, unsigned width, unsigned height, size_t pitch);
    static void AudioSample(int16_t left, int16_t right);
    static size_t AudioBatchCb(const int16_t *data, size_t frames);
    static void InputPoll(void);
    static int16_t InputState(unsigned port, unsigned device, unsigned index, unsigned id);

    // Script.
    void Refuse(unsigned cmd);
    void Accept(unsigned cmd);  // back to the built-in answer
    void Handle(unsigned cmd, std::function<bool(void *data)> handler);
    void SetVariable(const std::string &key, const std::string &value);  // also marks an update
    void ClearVariable(const std::string &key);
    void SetJoypad(unsigned port, uint16_t mask);  // bit = RetroPad id
    void SetKey(unsigned keycode, bool down);
    void SetInput(unsigned port, unsigned device, unsigned index, unsigned id, int16_t value);

    // Front-end events toward the core; false when the core registered no
    // callback for them.
    bool SendKey(bool down, unsigned keycode, uint32_t character = 0, uint16_t modifiers = 0);
    bool ReportAudioBuffer(bool active, unsigned occupancy, bool underrunLikely);

    // Queries of the records.
    size_t Count(unsigned cmd) const;
    bool Saw(unsigned cmd) const { return Count(cmd) != 0; }
    // The first log line containing `text` (at `level`, or any level when
    // -1), or NULL.
    const LogLine *FindLog(const std::string &text, int level = -1) const;
    size_t CountLogs(const std::string &text) const;
    // Forgets every record (not the script).
    void ClearRecords();

    // Answers.
    int avEnable = RETRO_AV_ENABLE_VIDEO | RETRO_AV_ENABLE_AUDIO;
    unsigned coreOptionsVersion = 2;
    unsigned language = 0;
    unsigned diskControlVersion = 1;
    int savestateContext = 0;
    unsigned vfsVersion = 0;
    struct retro_vfs_interface *vfsInterface = nullptr;
    struct retro_microphone_interface *microphone = nullptr;
    std::string systemDir, saveDir;
    std::map<std::string, std::string> variables;
    std::map<std::string, std::string> optionDefaults;  // from the core's option tables
    bool variablesUpdated = false;
    bool keepAudioSamples = true;
    bool echoLogs = false;  // also print log lines to standard error

    // Hooks run around every callback into the front-end (for example to
    // leave the front-end's own allocations out of a count).
    void (*onCallbackEnter)(void) = nullptr;
    void (*onCallbackLeave)(void) = nullptr;

    // Records.
    std::vector<unsigned> commands;
    std::vector<LogLine> logs;
    std::vector<Message> messages;
    std::vector<retro_game_geometry> geometries;
    std::vector<VideoFrame> frames;
    std::vector<AudioBatch> audio;
    std::vector<InputQuery> inputQueries;
    unsigned polls = 0;
    unsigned performanceLevel = 0;
    int pixelFormat = -1;
    bool supportsNoGame = false;
    bool supportsAchievements = false;
    uint64_t serializationQuirks = 0;
    std::vector<unsigned> minimumAudioLatency;
    std::vector<retro_input_descriptor> inputDescriptors;  // descriptions not copied
    std::vector<std::vector<ControllerType>> controllerInfo;
    std::vector<ContentOverride> contentOverrides;
    std::vector<unsigned> optionTableCommands;
    std::vector<OptionDisplay> optionDisplay;
    unsigned legacyVariables = 0;
    std::vector<MemoryDescriptor> memoryMaps;
    unsigned diskControlCommand = 0;  // 13 or 58
    struct retro_disk_control_ext_callback diskControl = {};
    bool hasNetpacket = false;
    struct retro_netpacket_callback netpacket = {};
    retro_keyboard_event_t keyboardCallback = nullptr;
    retro_audio_buffer_status_callback_t audioBufferStatusCallback = nullptr;
    retro_core_options_update_display_callback_t updateDisplayCallback = nullptr;
    unsigned vfsAskedVersion = 0;
    PerfRecord perf;

private:
    bool Answer(unsigned cmd, void *data);
    void MakeDirs();

    std::set<unsigned> refused_;
    std::map<unsigned, std::function<bool(void *)>> handlers_;
    std::map<unsigned, uint16_t> joypads_;
    std::set<unsigned> keys_;
    std::map<std::tuple<unsigned, unsigned, unsigned, unsigned>, int16_t> inputs_;
    std::string baseDir_;
};

}  // namespace fakefe
