#include "tests/support/fake_frontend.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>

namespace fakefe {

namespace {

// The one live instance, set by the constructor and cleared by the destructor. Callbacks that
// arrive while it is null record nothing and return a neutral value.
FakeFrontend *g_current = nullptr;

// Runs the instance's enter and leave hooks around one callback.
struct CallbackScope
{
    FakeFrontend *fe;
    explicit CallbackScope(FakeFrontend *f) : fe(f)
    {
        if (fe && fe->onCallbackEnter)
            fe->onCallbackEnter();
    }
    ~CallbackScope()
    {
        if (fe && fe->onCallbackLeave)
            fe->onCallbackLeave();
    }
};

// Formats into a 4096-byte buffer, so vsnprintf cuts longer lines short. The text keeps whatever
// trailing newline the core sent, which is why the stderr echo adds none.
void Log(enum retro_log_level level, const char *fmt, ...)
{
    FakeFrontend *fe = g_current;
    CallbackScope scope(fe);
    char line[4096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (!fe)
        return;
    fe->logs.push_back({(int)level, line});
    if (fe->echoLogs)
        fprintf(stderr, "[fake-frontend log %d] %s", (int)level, line);
}

// These timing queries always return zero, so a core that measures elapsed time through them sees
// no time pass.
retro_time_t PerfTimeUsec(void) { return 0; }
uint64_t PerfCpuFeatures(void) { return 0; }
retro_perf_tick_t PerfCounter(void) { return 0; }

// Every registration is recorded, including repeats of the same counter. The counter's registered
// flag takes acceptRegistrations, which lets a test make registration fail.
void PerfRegister(struct retro_perf_counter *counter)
{
    FakeFrontend *fe = g_current;
    CallbackScope scope(fe);
    if (!fe)
        return;
    fe->perf.registered.push_back(counter);
    counter->registered = fe->perf.acceptRegistrations;
}

void PerfStart(struct retro_perf_counter *counter)
{
    FakeFrontend *fe = g_current;
    CallbackScope scope(fe);
    if (fe)
        fe->perf.starts.Add(counter);
}

void PerfStop(struct retro_perf_counter *counter)
{
    FakeFrontend *fe = g_current;
    CallbackScope scope(fe);
    if (fe)
        fe->perf.stops.Add(counter);
}

void PerfLog(void)
{
    FakeFrontend *fe = g_current;
    CallbackScope scope(fe);
    if (fe)
        fe->perf.logs++;
}

// Turns a null C string into an empty one, so records and map keys never hold null.
std::string Str(const char *s) { return s ? s : ""; }

// An option's default as a front-end takes it: the default value, else the
// first of the values.
template <class Definition> const char *DefaultOf(const Definition &d)
{
    // If the default is null and the first value is also null, the result is null and KeepDefaults
    // skips that key.
    return d.default_value ? d.default_value : d.values[0].value;
}

template <class Definition> void KeepDefaults(const Definition *d, std::map<std::string, std::string> *out)
{
    // The walk stops at a null table pointer or at the entry whose key is null, which ends
    // libretro option tables. A key whose default resolves to null gets no entry, so GET_VARIABLE
    // fails for it unless a test set a value.
    for (; d && d->key; d++)
        if (const char *v = DefaultOf(*d))
            (*out)[d->key] = v;
}

}  // namespace

// Uses linear probing from the counter's home slot. An entry matching both the pointer and the
// ident gains one count, and an empty slot ends the search. A new entry goes into that empty slot
// only while fewer than half the slots are used; otherwise it goes to the overflow vector, which
// is searched linearly.
void PerfTally::AddSlow(const retro_perf_counter *counter)
{
    size_t i = Home(counter);
    for (size_t probe = 0; probe < kSlots; probe++, i = (i + 1) % kSlots) {
        Slot &s = slots_[i];
        // The ident is compared by pointer, so one counter struct seen with two different ident
        // pointers gets two entries.
        if (s.counter == counter && s.ident == counter->ident) {
            s.count++;
            return;
        }
        // The break leaves i on the empty slot, and that slot is where the insert below goes.
        if (!s.counter)
            break;
    }
    // If the probe wrapped through every slot without finding an empty one, i is back at the
    // occupied home slot, so this test fails and the entry goes to overflow.
    if (used_ < kSlots / 2 && !slots_[i].counter) {
        slots_[i] = {counter, counter->ident, 1};
        used_++;
        return;
    }
    for (Slot &s : overflow_) {
        if (s.counter == counter && s.ident == counter->ident) {
            s.count++;
            return;
        }
    }
    overflow_.push_back({counter, counter->ident, 1});
    // used_ also counts overflow entries. Once it reaches half of kSlots, every later new counter
    // lands in overflow.
    used_++;
}

// Sums counts by ident text, not by pointer, and a null ident matches the empty string. For
// example, two counters both named "frame", started 3 and 2 times, give 5.
unsigned PerfTally::operator[](const std::string &ident) const
{
    unsigned n = 0;
    for (const Slot &s : slots_)
        if (s.counter && ident == (s.ident ? s.ident : ""))
            n += s.count;
    for (const Slot &s : overflow_)
        if (ident == (s.ident ? s.ident : ""))
            n += s.count;
    return n;
}

void PerfTally::clear()
{
    for (Slot &s : slots_)
        s = Slot{};
    overflow_.clear();
    used_ = 0;
}

// The static callbacks can reach only one instance, so creating a second live one aborts the
// process.
FakeFrontend::FakeFrontend()
{
    if (g_current) {
        fprintf(stderr, "fake_frontend: only one FakeFrontend may exist at a time\n");
        abort();
    }
    g_current = this;
    MakeDirs();
}

FakeFrontend::~FakeFrontend()
{
    g_current = nullptr;
    // baseDir_ is empty when mkdtemp failed, so there is nothing to remove then. Removal errors
    // are swallowed by the error_code overload.
    if (!baseDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(baseDir_, ec);
    }
}

// Makes a unique directory under TMPDIR, or under /tmp when TMPDIR is unset or empty. If mkdtemp
// fails, systemDir and saveDir are not set here. Errors creating the two subdirectories are
// ignored.
void FakeFrontend::MakeDirs()
{
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/corvane-fe-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        return;
    baseDir_ = tmpl;
    systemDir = baseDir_ + "/system";
    saveDir = baseDir_ + "/saves";
    std::error_code ec;
    std::filesystem::create_directories(systemDir, ec);
    std::filesystem::create_directories(saveDir, ec);
}

FakeFrontend *FakeFrontend::Current() { return g_current; }

void FakeFrontend::Connect()
{
    // The environment callback is registered first. Commands the core issues from inside
    // retro_set_environment already reach this instance, because the constructor set g_current.
    retro_set_environment(Environment);
    retro_set_video_refresh(Video);
    retro_set_audio_sample(AudioSample);
    retro_set_audio_sample_batch(AudioBatchCb);
    retro_set_input_poll(InputPoll);
    retro_set_input_state(InputState);
}

// Refuse, Accept and Handle keep a command in at most one of handlers_ and refused_. Refuse makes
// the command answer false, Accept restores the built-in answer, and Handle installs a test
// function that takes priority over both.
void FakeFrontend::Refuse(unsigned cmd)
{
    handlers_.erase(cmd);
    refused_.insert(cmd);
}

void FakeFrontend::Accept(unsigned cmd)
{
    handlers_.erase(cmd);
    refused_.erase(cmd);
}

void FakeFrontend::Handle(unsigned cmd, std::function<bool(void *data)> handler)
{
    refused_.erase(cmd);
    handlers_[cmd] = std::move(handler);
}

void FakeFrontend::SetVariable(const std::string &key, const std::string &value)
{
    variables[key] = value;
    // Sets the flag, so the core's next GET_VARIABLE_UPDATE reports true once.
    variablesUpdated = true;
}

void FakeFrontend::ClearVariable(const std::string &key)
{
    variables.erase(key);
    variablesUpdated = true;
}

void FakeFrontend::SetJoypad(unsigned port, uint16_t mask) { joypads_[port] = mask; }

void FakeFrontend::SetKey(unsigned keycode, bool down)
{
    if (down)
        keys_.insert(keycode);
    else
        keys_.erase(keycode);
}

void FakeFrontend::SetInput(unsigned port, unsigned device, unsigned index, unsigned id, int16_t value)
{
    // The device is stored masked with RETRO_DEVICE_MASK, so a subclassed device id finds the same
    // entry as its base device. InputState masks its lookup the same way.
    inputs_[{port, device & RETRO_DEVICE_MASK, index, id}] = value;
}

bool FakeFrontend::SendKey(bool down, unsigned keycode, uint32_t character, uint16_t modifiers)
{
    // Returns false when the core never registered a keyboard callback, so a test can tell the key
    // was not delivered. ReportAudioBuffer below does the same for the buffer-status callback.
    if (!keyboardCallback)
        return false;
    keyboardCallback(down, keycode, character, modifiers);
    return true;
}

bool FakeFrontend::ReportAudioBuffer(bool active, unsigned occupancy, bool underrunLikely)
{
    if (!audioBufferStatusCallback)
        return false;
    audioBufferStatusCallback(active, occupancy, underrunLikely);
    return true;
}

// Counts how often the core issued cmd since the last ClearRecords.
size_t FakeFrontend::Count(unsigned cmd) const
{
    size_t n = 0;
    for (unsigned c : commands)
        n += c == cmd;
    return n;
}

// Matches by substring, and any negative level matches every level. The result points into logs,
// so a later push_back can invalidate it.
const LogLine *FakeFrontend::FindLog(const std::string &text, int level) const
{
    for (const LogLine &l : logs)
        if ((level < 0 || l.level == level) && l.text.find(text) != std::string::npos)
            return &l;
    return nullptr;
}

size_t FakeFrontend::CountLogs(const std::string &text) const
{
    size_t n = 0;
    for (const LogLine &l : logs)
        n += l.text.find(text) != std::string::npos;
    return n;
}

// Clears what the core reported, but not the callbacks, descriptors, option defaults, variables or
// directories it set up, so a test can examine one phase on its own.
void FakeFrontend::ClearRecords()
{
    commands.clear();
    logs.clear();
    messages.clear();
    geometries.clear();
    frames.clear();
    audio.clear();
    inputQueries.clear();
    polls = 0;
    minimumAudioLatency.clear();
    optionTableCommands.clear();
    optionDisplay.clear();
    perf.starts.clear();
    perf.stops.clear();
    perf.logs = 0;
}

bool FakeFrontend::Environment(unsigned cmd, void *data)
{
    FakeFrontend *fe = g_current;
    CallbackScope scope(fe);
    if (!fe)
        return false;
    // The command is recorded before dispatch, so refused and test-handled commands are counted
    // too.
    fe->commands.push_back(cmd);
    auto handler = fe->handlers_.find(cmd);
    if (handler != fe->handlers_.end())
        return handler->second(data);
    if (fe->refused_.count(cmd))
        return false;
    return fe->Answer(cmd, data);
}

bool FakeFrontend::Answer(unsigned cmd, void *data)
{
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_MESSAGE: {
        const auto *m = static_cast<const retro_message *>(data);
        // A plain message is stored in the same shape as an extended one. Its frame count fills
        // the duration slot, with priority 0, info level, all targets, notification type and
        // progress -1.
        messages.push_back({cmd, Str(m->msg), m->frames, 0, RETRO_LOG_INFO, RETRO_MESSAGE_TARGET_ALL,
                            RETRO_MESSAGE_TYPE_NOTIFICATION, -1});
        return true;
    }
    case RETRO_ENVIRONMENT_SET_MESSAGE_EXT: {
        const auto *m = static_cast<const retro_message_ext *>(data);
        messages.push_back({cmd, Str(m->msg), m->duration, m->priority, (int)m->level, (int)m->target, (int)m->type,
                            (int)m->progress});
        return true;
    }
    case RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL:
        performanceLevel = *static_cast<const unsigned *>(data);
        return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
        *static_cast<const char **>(data) = systemDir.empty() ? nullptr : systemDir.c_str();
        return true;
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
        *static_cast<const char **>(data) = saveDir.empty() ? nullptr : saveDir.c_str();
        return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        pixelFormat = *static_cast<const int *>(data);
        return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        inputDescriptors.clear();
        for (const auto *d = static_cast<const retro_input_descriptor *>(data); d->description; d++)
            inputDescriptors.push_back(*d);
        return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        keyboardCallback = static_cast<const retro_keyboard_callback *>(data)->callback;
        return true;
    case RETRO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE:
        // The older disk-control struct is copied over a zeroed extended struct, so the fields
        // only the extended interface has stay null. diskControlCommand records which form the
        // core used.
        diskControl = {};
        memcpy(&diskControl, data, sizeof(retro_disk_control_callback));
        diskControlCommand = cmd;
        return true;
    case RETRO_ENVIRONMENT_SET_DISK_CONTROL_EXT_INTERFACE:
        diskControl = *static_cast<const retro_disk_control_ext_callback *>(data);
        diskControlCommand = cmd;
        return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto *var = static_cast<retro_variable *>(data);
        const std::string key = Str(var->key);
        auto it = variables.find(key);
        // A value a test set takes priority over the default from the option tables. A key found
        // in neither gets a null value and a false answer.
        if (it == variables.end()) {
            it = optionDefaults.find(key);
            if (it == optionDefaults.end()) {
                var->value = nullptr;
                return false;
            }
        }
        var->value = it->second.c_str();
        return true;
    }
    case RETRO_ENVIRONMENT_SET_VARIABLES:
        // Only the number of legacy entries is kept, counted up to the null-key terminator.
        legacyVariables = 0;
        for (const auto *v = static_cast<const retro_variable *>(data); v->key; v++)
            legacyVariables++;
        return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool *>(data) = variablesUpdated;
        // Read-and-clear: true is reported once after each SetVariable or ClearVariable.
        variablesUpdated = false;
        return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        supportsNoGame = *static_cast<const bool *>(data);
        return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS:
        supportsAchievements = *static_cast<const bool *>(data);
        return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback *>(data)->log = Log;
        return true;
    case RETRO_ENVIRONMENT_GET_PERF_INTERFACE:
        *static_cast<retro_perf_callback *>(data) = {PerfTimeUsec, PerfCpuFeatures, PerfCounter, PerfRegister,
                                                     PerfStart,    PerfStop,        PerfLog};
        return true;
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO:
        controllerInfo.clear();
        // The port list ends at the entry whose types pointer is null, and each port keeps its
        // description and id pairs.
        for (const auto *info = static_cast<const retro_controller_info *>(data); info->types; info++) {
            std::vector<ControllerType> port;
            for (unsigned i = 0; i < info->num_types; i++)
                port.push_back({Str(info->types[i].desc), info->types[i].id});
            controllerInfo.push_back(port);
        }
        return true;
    case RETRO_ENVIRONMENT_SET_MEMORY_MAPS: {
        memoryMaps.clear();
        const auto *map = static_cast<const retro_memory_map *>(data);
        for (unsigned i = 0; i < map->num_descriptors; i++) {
            const retro_memory_descriptor &d = map->descriptors[i];
            memoryMaps.push_back({d.flags, d.ptr, d.offset, d.start, d.select, d.disconnect, d.len, Str(d.addrspace)});
        }
        return true;
    }
    case RETRO_ENVIRONMENT_SET_GEOMETRY:
        geometries.push_back(*static_cast<const retro_game_geometry *>(data));
        return true;
    case RETRO_ENVIRONMENT_GET_LANGUAGE:
        *static_cast<unsigned *>(data) = language;
        return true;
    case RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS:
        serializationQuirks = *static_cast<const uint64_t *>(data);
        return true;
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
        *static_cast<unsigned *>(data) = coreOptionsVersion;
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS:
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL:
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2:
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL:
        optionTableCommands.push_back(cmd);
        // A null table is still logged as an option-table command, but it keeps the earlier
        // defaults.
        if (!data)
            return true;
        // A new table replaces every earlier default. The internationalized forms take their
        // defaults from the us table only, and the V2 form skips a null us table.
        optionDefaults.clear();
        if (cmd == RETRO_ENVIRONMENT_SET_CORE_OPTIONS)
            KeepDefaults(static_cast<const retro_core_option_definition *>(data), &optionDefaults);
        else if (cmd == RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL)
            KeepDefaults(static_cast<const retro_core_options_intl *>(data)->us, &optionDefaults);
        else if (cmd == RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2)
            KeepDefaults(static_cast<const retro_core_options_v2 *>(data)->definitions, &optionDefaults);
        else if (const retro_core_options_v2 *us = static_cast<const retro_core_options_v2_intl *>(data)->us)
            KeepDefaults(us->definitions, &optionDefaults);
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY: {
        const auto *d = static_cast<const retro_core_option_display *>(data);
        optionDisplay.push_back({Str(d->key), d->visible});
        return true;
    }
    case RETRO_ENVIRONMENT_GET_DISK_CONTROL_INTERFACE_VERSION:
        *static_cast<unsigned *>(data) = diskControlVersion;
        return true;
    case RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION:
        *static_cast<unsigned *>(data) = 1;
        return true;
    case RETRO_ENVIRONMENT_SET_AUDIO_BUFFER_STATUS_CALLBACK:
        audioBufferStatusCallback =
            data ? static_cast<const retro_audio_buffer_status_callback *>(data)->callback : nullptr;
        return true;
    case RETRO_ENVIRONMENT_SET_MINIMUM_AUDIO_LATENCY:
        minimumAudioLatency.push_back(*static_cast<const unsigned *>(data));
        return true;
    case RETRO_ENVIRONMENT_SET_CONTENT_INFO_OVERRIDE:
        contentOverrides.clear();
        for (const auto *o = static_cast<const retro_system_content_info_override *>(data); o->extensions; o++)
            contentOverrides.push_back({o->extensions, o->need_fullpath, o->persistent_data});
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_UPDATE_DISPLAY_CALLBACK:
        updateDisplayCallback =
            data ? static_cast<const retro_core_options_update_display_callback *>(data)->callback : nullptr;
        return true;
    case RETRO_ENVIRONMENT_SET_NETPACKET_INTERFACE:
        hasNetpacket = data != nullptr;
        netpacket = data ? *static_cast<const retro_netpacket_callback *>(data) : retro_netpacket_callback{};
        return true;
    case RETRO_ENVIRONMENT_GET_VFS_INTERFACE: {
        auto *info = static_cast<retro_vfs_interface_info *>(data);
        vfsAskedVersion = info->required_interface_version;
        // The asked version is recorded before the check. The command fails when no interface is
        // set or when the offered version is older than the one required.
        if (!vfsInterface || vfsVersion < info->required_interface_version)
            return false;
        info->required_interface_version = vfsVersion;
        info->iface = vfsInterface;
        return true;
    }
    case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
        *static_cast<int *>(data) = avEnable;
        return true;
    case RETRO_ENVIRONMENT_GET_INPUT_BITMASKS:
        // Answers true without writing anything. InputState then serves
        // RETRO_DEVICE_ID_JOYPAD_MASK with the whole button mask.
        return true;
    case RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT:
        *static_cast<int *>(data) = savestateContext;
        return true;
    case RETRO_ENVIRONMENT_GET_MICROPHONE_INTERFACE:
        // With no microphone interface set, the command fails and data is left untouched.
        if (!microphone)
            return false;
        *static_cast<retro_microphone_interface *>(data) = *microphone;
        return true;
    default:
        return false;
    }
}

void FakeFrontend::Video(const void *data, unsigned width, unsigned height, size_t pitch)
{
    FakeFrontend *fe = g_current;
    CallbackScope scope(fe);
    // The record keeps the core's pointer, not a copy of the pixels. The pointer may be null for a
    // repeated frame.
    if (fe)
        fe->frames.push_back({data, width, height, pitch});
}

// Single samples are dropped; only batches are recorded.
void FakeFrontend::AudioSample(int16_t left, int16_t right) {}

size_t FakeFrontend::AudioBatchCb(const int16_t *data, size_t frames)
{
    FakeFrontend *fe = g_current;
    CallbackScope scope(fe);
    if (!fe)
        return frames;
    AudioBatch batch{frames, true, {}};
    // frames counts stereo pairs, so frames * 2 values are scanned; 800 frames means 1600 values.
    // A batch counts as silent when every value is zero or when data is null.
    for (size_t i = 0; data && i < frames * 2; i++)
        batch.silent = batch.silent && data[i] == 0;
    if (fe->keepAudioSamples && data)
        batch.samples.assign(data, data + frames * 2);
    fe->audio.push_back(std::move(batch));
    // Always reports the whole batch as consumed.
    return frames;
}

void FakeFrontend::InputPoll(void)
{
    FakeFrontend *fe = g_current;
    CallbackScope scope(fe);
    if (fe)
        fe->polls++;
}

int16_t FakeFrontend::InputState(unsigned port, unsigned device, unsigned index, unsigned id)
{
    FakeFrontend *fe = g_current;
    CallbackScope scope(fe);
    if (!fe)
        return 0;
    fe->inputQueries.push_back({port, device, index, id});
    const unsigned base = device & RETRO_DEVICE_MASK;
    // For example, a mask of 0x0005 answers 1 for ids 0 and 2, 0 for id 1, and 5 for
    // RETRO_DEVICE_ID_JOYPAD_MASK. Other ids of 16 or more answer 0.
    if (base == RETRO_DEVICE_JOYPAD) {
        auto it = fe->joypads_.find(port);
        const uint16_t mask = it == fe->joypads_.end() ? 0 : it->second;
        if (id == RETRO_DEVICE_ID_JOYPAD_MASK)
            return (int16_t)mask;
        return id < 16 ? (int16_t)((mask >> id) & 1) : 0;
    }
    // Keys are looked up by keycode alone, whatever the port or index.
    if (base == RETRO_DEVICE_KEYBOARD)
        return fe->keys_.count(id) ? 1 : 0;
    // Any other device is answered from the SetInput table, and an unset entry reads as 0.
    auto it = fe->inputs_.find({port, base, index, id});
    return it == fe->inputs_.end() ? 0 : it->second;
}

}  // namespace fakefe
