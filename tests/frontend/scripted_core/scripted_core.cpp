/*
 * A libretro core whose behaviour a test sets in Script and whose observed calls it reads back
 * from Record; reset() puts both back to their defaults. retro_set_environment registers options,
 * disc control, keyboard and content overrides as Script asks. retro_init takes the log interface
 * and, if scripted, does the extension handshake and offers a debug table. retro_load_game sets
 * the pixel format, decides whether to accept the content, and rebuilds the disc list and save
 * RAM. retro_run then produces pictures and audio from pixel() and sample(), so tests can predict
 * every value. The TitleDB and cheat hooks at the end read from Script and write into Record as
 * well.
 */
#include "tests/frontend/scripted_core/scripted_core.h"

#include "libretro/cx_frontend_ext.h"
#include "libretro/libretro.h"
#include "content/titledb.h"
#include "machine/cheat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace scripted {

namespace {

// g_script holds what the test asked for, and g_record holds what the frontend did.
Script g_script;
Record g_record;

// Callbacks the frontend hands in; each stays null until its setter is called.
retro_environment_t g_env = nullptr;
retro_video_refresh_t g_video = nullptr;
retro_audio_sample_batch_t g_audioBatch = nullptr;
retro_input_poll_t g_poll = nullptr;
retro_input_state_t g_inputState = nullptr;

// The registered option table must outlive the registration call.
std::vector<retro_core_option_v2_definition> g_defs;
// g_table points into g_defs and g_categories, whose strings in turn point into g_script. The
// scripted strings must therefore stay unchanged while the table is registered.
std::vector<retro_core_option_v2_category> g_categories;
retro_core_options_v2 g_table{};
retro_core_options_v2_intl g_intl{};
std::vector<retro_system_content_info_override> g_overrides;

// Reused on every run instead of being allocated per frame.
std::vector<uint8_t> g_frame;
std::vector<int16_t> g_audio;
retro_log_printf_t g_log = nullptr;

// --- disc control over g_record.discList ---

// The selected image went into the drive.
void discInserted()
{
    // A slot that is out of range, or one with an empty path (as added by discAdd), counts as no
    // insertion.
    const unsigned index = g_record.discIndex;
    if (index >= g_record.discList.size() || g_record.discList[index].path.empty())
        return;
    if (g_script.logInserts)
        scripted::log(RETRO_LOG_INFO, "[CD] disk control: inserted '%s', booting via 'scripted'\n",
                      g_record.discList[index].path.c_str());
    if (g_script.onInsert)
        g_script.onInsert(index);
}

bool discSetEject(bool ejected)
{
    // Only an open-to-closed change inserts a disc; ejecting a closed tray just opens it.
    const bool closing = g_record.trayOpen && !ejected;
    g_record.trayOpen = ejected;
    if (closing)
        discInserted();
    return true;
}
bool discGetEject() { return g_record.trayOpen; }
unsigned discGetIndex() { return g_record.discIndex; }
bool discSetIndex(unsigned index)
{
    // failSetIndex makes every index change fail.
    if (g_script.failSetIndex || index >= g_record.discList.size())
        return false;
    g_record.discIndex = index;
    // With the tray closed, changing the index counts as an insertion. With it open, insertion
    // waits until the tray closes.
    if (!g_record.trayOpen)
        discInserted();
    return true;
}
unsigned discCount() { return (unsigned)g_record.discList.size(); }
bool discReplace(unsigned index, const retro_game_info *info)
{
    if (index >= g_record.discList.size())
        return false;
    if (!info) {
        // A null info removes the slot. If the index then points past the end it steps back by
        // one: with 2 discs and index 1, removing slot 1 leaves index 0.
        g_record.discList.erase(g_record.discList.begin() + index);
        if (g_record.discIndex >= g_record.discList.size() && g_record.discIndex > 0)
            g_record.discIndex--;
        return true;
    }
    if (g_script.failReplace || !info->path)
        return false;
    // A replaced disc loses its label.
    g_record.discList[index] = {info->path, ""};
    return true;
}
bool discAdd()
{
    // maxDiscs caps the list; the new slot has an empty path and label.
    if (g_record.discList.size() >= g_script.maxDiscs)
        return false;
    g_record.discList.push_back({});
    return true;
}
bool discSetInitial(unsigned index, const char *path) { return false; }
// Copies at most len-1 characters and always terminates: "disc.cue" with len 5 gives "disc". Empty
// text returns false, so a disc with no label reports failure.
bool copyOut(const std::string &text, char *out, size_t len)
{
    if (text.empty() || !out || len == 0)
        return false;
    const size_t n = text.size() < len - 1 ? text.size() : len - 1;
    memcpy(out, text.data(), n);
    out[n] = '\0';
    return true;
}
bool discGetPath(unsigned index, char *out, size_t len)
{
    return index < g_record.discList.size() && copyOut(g_record.discList[index].path, out, len);
}
bool discGetLabel(unsigned index, char *out, size_t len)
{
    return index < g_record.discList.size() && copyOut(g_record.discList[index].label, out, len);
}

// The order must match the fields of retro_disk_control_ext_callback.
retro_disk_control_ext_callback g_discControl = {discSetEject, discGetEject, discGetIndex,   discSetIndex,
                                                 discCount,    discReplace,  discAdd,        discSetInitial,
                                                 discGetPath,  discGetLabel};

void keyboard(bool down, unsigned keycode, uint32_t character, uint16_t modifiers)
{
    // Every key event is recorded in arrival order.
    g_record.keys.push_back({down, keycode, character, modifiers});
}

bool updateDisplay()
{
    // Counts calls, then sends the scripted visibility for each key back through the environment.
    g_record.displayCallbackCalls++;
    for (const auto &[key, visible] : g_script.display) {
        retro_core_option_display d = {key.c_str(), visible};
        g_env(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY, &d);
    }
    return true;
}

void buildTable()
{
    if (g_script.table.empty()) {
        // One extra zeroed entry ends the table. In this mode each key gets the values on and off
        // with default off, and values[2] stays zero to end the list.
        g_defs.assign(g_script.optionKeys.size() + 1, retro_core_option_v2_definition{});
        for (size_t i = 0; i < g_script.optionKeys.size(); i++) {
            g_defs[i].key = g_script.optionKeys[i].c_str();
            g_defs[i].desc = "scripted option";
            g_defs[i].values[0] = {"on", "On"};
            g_defs[i].values[1] = {"off", "Off"};
            g_defs[i].default_value = "off";
        }
    } else {
        g_defs.assign(g_script.table.size() + 1, retro_core_option_v2_definition{});
        for (size_t i = 0; i < g_script.table.size(); i++) {
            const Script::Option &o = g_script.table[i];
            g_defs[i].key = o.key.c_str();
            g_defs[i].desc = "scripted option";
            // An empty category or default value is passed as null.
            g_defs[i].category_key = o.category.empty() ? nullptr : o.category.c_str();
            g_defs[i].default_value = o.defaultValue.empty() ? nullptr : o.defaultValue.c_str();
            // Values beyond RETRO_NUM_CORE_OPTION_VALUES_MAX are dropped, and value labels are
            // left null.
            for (size_t v = 0; v < o.values.size() && v < RETRO_NUM_CORE_OPTION_VALUES_MAX; v++)
                g_defs[i].values[v] = {o.values[v].c_str(), nullptr};
        }
    }
    // Categories also get an extra zeroed entry to end the list.
    g_categories.assign(g_script.categories.size() + 1, retro_core_option_v2_category{});
    for (size_t i = 0; i < g_script.categories.size(); i++)
        g_categories[i] = {g_script.categories[i].c_str(), "scripted category", nullptr};
    g_table = {g_categories.data(), g_defs.data()};
}

void registerOptions()
{
    // Nothing is registered when options are None or when the frontend reports an options version
    // below 2.
    if (g_script.options == Script::Options::None)
        return;
    unsigned version = 0;
    if (!g_env(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version) || version < 2)
        return;
    buildTable();
    // The intl form wraps the same table as its us entry, with no local table.
    g_intl = {&g_table, nullptr};
    if (g_script.options == Script::Options::V2)
        g_env(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &g_table);
    else
        g_env(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL, &g_intl);
}

}  // namespace

Script &script() { return g_script; }
Record &record() { return g_record; }

void reset()
{
    g_script = Script();
    g_record = Record();
}

// Packs the low 8 bits of frame, x and y into bits 16-23, 8-15 and 0-7. Frame 1, x 2, y 3 gives
// 0x010203, and frame 257 wraps to the same value as frame 1.
uint32_t pixel(unsigned frame, unsigned x, unsigned y)
{
    return ((frame & 0xFFu) << 16) | ((x & 0xFFu) << 8) | (y & 0xFFu);
}

int16_t sample(unsigned frame, unsigned index, unsigned channel)
{
    // frame*1000 + index*2 + channel, masked to 15 bits so it is never negative: frame 2, index 3,
    // channel 1 gives 2007.
    return (int16_t)((frame * 1000u + index * 2u + channel) & 0x7FFF);
}

bool env(unsigned cmd, void *data)
{
    // Returns false when no environment callback has been set.
    return g_env && g_env(cmd, data);
}

int16_t inputState(unsigned port, unsigned device, unsigned index, unsigned id)
{
    return g_inputState ? g_inputState(port, device, index, id) : 0;
}

bool emit(int32_t kind, int32_t value, uint32_t a, uint32_t b, int32_t c, const char *text)
{
    CXExtEvent event = {kind, value, a, b, c, text};
    return env(CX_ENV_EVENT, &event);
}

bool log(int level, const char *fmt, ...)
{
    if (!g_log)
        return false;
    // Longer messages are cut to 4095 characters by vsnprintf.
    char text[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // Handed on as a format of its own, so the host does the formatting.
    g_log((retro_log_level)level, "%s", text);
    return true;
}

std::string variable(const char *key)
{
    retro_variable var = {key, nullptr};
    // "(none)" means the environment refused the request, and "(null)" means it accepted it but
    // gave no value.
    if (!env(RETRO_ENVIRONMENT_GET_VARIABLE, &var))
        return "(none)";
    return var.value ? var.value : "(null)";
}

bool registerOptionsAgain()
{
    // Rebuilds from the current script and always uses the V2 call, whatever Script::options says.
    buildTable();
    return env(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &g_table);
}

bool message(const char *text, unsigned durationMs, int level, int target)
{
    retro_message_ext m{};
    m.msg = text;
    m.duration = durationMs;
    m.level = (retro_log_level)level;
    m.target = (retro_message_target)target;
    // -1 marks the message as having no progress value.
    m.progress = -1;
    return env(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &m);
}

}  // namespace scripted

using namespace scripted;

extern "C" {

unsigned retro_api_version(void) { return RETRO_API_VERSION; }

void retro_set_environment(retro_environment_t cb)
{
    // Calls are counted even with a null callback, which clears g_env and skips the rest.
    g_record.setEnvironmentCalls++;
    g_env = cb;
    if (!cb)
        return;
    registerOptions();
    if (g_script.displayCallback) {
        retro_core_options_update_display_callback d = {updateDisplay};
        cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_UPDATE_DISPLAY_CALLBACK, &d);
    }
    if (g_script.declareNoGame) {
        bool yes = true;
        cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &yes);
    }
    if (g_script.discControl)
        cb(RETRO_ENVIRONMENT_SET_DISK_CONTROL_EXT_INTERFACE, &g_discControl);
    // The keyboard callback is registered on every call, whatever the script says.
    retro_keyboard_callback kb = {keyboard};
    cb(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &kb);
    if (!g_script.fullpathExtensions.empty()) {
        // A single override entry with need_fullpath true and persistent_data false, ended by a
        // null entry; g_overrides keeps it alive after the call.
        g_overrides = {{g_script.fullpathExtensions.c_str(), true, false}, {nullptr, false, false}};
        cb(RETRO_ENVIRONMENT_SET_CONTENT_INFO_OVERRIDE, g_overrides.data());
    }
}

void retro_set_video_refresh(retro_video_refresh_t cb) { g_video = cb; }
void retro_set_audio_sample(retro_audio_sample_t cb) {}
void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { g_audioBatch = cb; }
void retro_set_input_poll(retro_input_poll_t cb) { g_poll = cb; }
void retro_set_input_state(retro_input_state_t cb) { g_inputState = cb; }

void retro_init(void)
{
    g_record.initCalls++;
    g_record.initialised = true;
    retro_log_callback logIface{};
    // The log callback is null if there is no environment or it refuses the request.
    g_log = g_env && g_env(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logIface) ? logIface.log : nullptr;
    // Handshake results are cleared on each init so that an earlier answer does not carry over.
    g_record.handshakeAnswered = false;
    g_record.handshakeFlags = 0;
    if (g_script.handshake && g_env) {
        CXExtHandshake hs = {g_script.handshakeVersion, "scripted 1", 0};
        g_record.handshakeAnswered = g_env(CX_ENV_HANDSHAKE, &hs);
        g_record.handshakeFlags = hs.flags;
    }
    g_record.debugTableTaken = false;
    // A debug table is offered only when the handshake was answered, its flags include
    // CX_EXT_CAP_DEBUG and the script supplies a table.
    if (g_record.handshakeAnswered && (g_record.handshakeFlags & CX_EXT_CAP_DEBUG) && g_script.debugTable)
        g_record.debugTableTaken = g_env(CX_ENV_DEBUG_IFACE, const_cast<cx_debug_iface *>(g_script.debugTable));
}

void retro_deinit(void)
{
    g_record.deinitCalls++;
    g_record.initialised = false;
    g_log = nullptr;
    g_record.loaded = false;
}

void retro_get_system_info(struct retro_system_info *info)
{
    memset(info, 0, sizeof(*info));
    info->library_name = "Scripted";
    info->library_version = "1";
    info->valid_extensions = "j64|rom|cue";
}

void retro_get_system_av_info(struct retro_system_av_info *info)
{
    memset(info, 0, sizeof(*info));
    // Base and max sizes are both the scripted size, so the geometry never changes.
    info->geometry.base_width = info->geometry.max_width = g_script.width;
    info->geometry.base_height = info->geometry.max_height = g_script.height;
    info->geometry.aspect_ratio = g_script.aspect;
    info->timing.fps = 60.0;
    info->timing.sample_rate = 48000.0;
}

void retro_set_controller_port_device(unsigned port, unsigned device)
{
    g_record.devices.push_back({port, device});
}

bool retro_load_game(const struct retro_game_info *game)
{
    g_record.loadCalls++;
    g_record.lastLoadHadGame = game != nullptr;
    // The arguments are recorded before any check, so even refused loads can be inspected.
    g_record.lastPath = game && game->path ? game->path : "";
    g_record.lastHadData = game && game->data;
    g_record.lastData.clear();
    if (game && game->data)
        g_record.lastData.assign((const uint8_t *)game->data, (const uint8_t *)game->data + game->size);

    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    // Loading fails if the frontend rejects XRGB8888.
    if (!g_env || !g_env(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format))
        return false;
    // The scripted log lines go out even when the content is then refused.
    if (g_log)
        for (const auto &[level, text] : g_script.loadLog)
            g_log((retro_log_level)level, "%s\n", text.c_str());
    // A real game is judged by acceptContent and a null game by acceptNoGame.
    if (!(game ? g_script.acceptContent : g_script.acceptNoGame))
        return false;
    g_record.loaded = true;
    g_record.frame = 0;
    // The disc list is rebuilt from the script on each load, and a missing label becomes an empty
    // one.
    g_record.discList.clear();
    for (size_t i = 0; i < g_script.discs.size(); i++)
        g_record.discList.push_back(
            {g_script.discs[i], i < g_script.discLabels.size() ? g_script.discLabels[i] : std::string()});
    g_record.trayOpen = false;
    g_record.discIndex = 0;
    // Save RAM starts as saveRamSize bytes of saveRamFill.
    g_record.saveRam.assign(g_script.saveRamSize, g_script.saveRamFill);
    if (g_script.onLoad)
        g_script.onLoad();
    return true;
}

bool retro_load_game_special(unsigned game_type, const struct retro_game_info *info, size_t num_info)
{
    return false;
}

void retro_unload_game(void)
{
    g_record.unloadCalls++;
    if (g_script.onUnload)
        g_script.onUnload();
    g_record.loaded = false;
}

void retro_run(void)
{
    g_record.runCalls++;
    // Incremented before use, so the first run produces frame 1.
    const unsigned frame = ++g_record.frame;
    if (g_poll)
        g_poll();
    if (g_script.onRun)
        g_script.onRun();

    if (g_video) {
        const unsigned w = g_script.width, h = g_script.height;
        // nullFrames sends a null picture with pitch 0.
        if (g_script.nullFrames) {
            g_video(nullptr, w, h, 0);
        } else {
            // 4 bytes per pixel plus padding: width 320 with 16 bytes of padding gives 1296.
            // Padding bytes keep the 0xEE fill.
            const size_t pitch = (size_t)w * 4 + g_script.pitchPadding;
            g_frame.assign(pitch * h, 0xEE);
            for (unsigned y = 0; y < h; y++)
                for (unsigned x = 0; x < w; x++) {
                    // Each pixel is copied in native byte order.
                    const uint32_t p = g_script.picture ? g_script.picture(frame, x, y) : pixel(frame, x, y);
                    memcpy(&g_frame[y * pitch + (size_t)x * 4], &p, 4);
                }
            g_video(g_frame.data(), w, h, pitch);
        }
    }
    if (g_audioBatch && g_script.audioFrames) {
        // Interleaved stereo takes two samples per audio frame.
        g_audio.resize((size_t)g_script.audioFrames * 2);
        for (unsigned i = 0; i < g_script.audioFrames; i++)
            for (unsigned c = 0; c < 2; c++)
                g_audio[i * 2 + c] = sample(frame, i, c);
        // Adds up what the batch callback reports it took.
        g_record.audioFramesTaken += g_audioBatch(g_audio.data(), g_script.audioFrames);
    }
}

void retro_reset(void) { g_record.resetCalls++; }

size_t retro_serialize_size(void) { return g_script.stateSize; }

bool retro_serialize(void *data, size_t size)
{
    // Layout is "SCRP", then the frame counter in 4 native bytes, then save RAM's first byte, or 0
    // if there is none. The size must equal stateSize and be at least 9.
    if (g_script.failSerialize || size < 9 || size != g_script.stateSize)
        return false;
    uint8_t *out = (uint8_t *)data;
    memcpy(out, "SCRP", 4);
    memcpy(out + 4, &g_record.frame, 4);
    out[8] = g_record.saveRam.empty() ? 0 : g_record.saveRam[0];
    return true;
}

bool retro_unserialize(const void *data, size_t size)
{
    // Counted before checking, so rejected calls are counted too.
    g_record.unserializeCalls++;
    const uint8_t *in = (const uint8_t *)data;
    if (size != g_script.stateSize || size < 9 || memcmp(in, "SCRP", 4) != 0)
        return false;
    memcpy(&g_record.frame, in + 4, 4);
    // The save RAM byte is restored only if save RAM exists.
    if (!g_record.saveRam.empty())
        g_record.saveRam[0] = in[8];
    return true;
}
void retro_cheat_reset(void)
{
    scripted::g_record.cheatCalls.push_back("reset");
}
void retro_cheat_set(unsigned index, bool enabled, const char *code)
{
    // Recorded as text such as "set 3 1 CODE", with a null code written as an empty one.
    scripted::g_record.cheatCalls.push_back("set " + std::to_string(index) + " " + (enabled ? "1" : "0") + " " +
                                            (code ? code : ""));
}
unsigned retro_get_region(void) { return 0; }
void *retro_get_memory_data(unsigned id)
{
    // onMemory runs before every lookup.
    if (g_script.onMemory)
        g_script.onMemory();
    std::vector<uint8_t> &region = id == RETRO_MEMORY_SAVE_RAM ? g_record.saveRam : g_record.systemRam;
    // Only the save and system RAM IDs return memory, and an empty region returns null.
    return (id == RETRO_MEMORY_SAVE_RAM || id == RETRO_MEMORY_SYSTEM_RAM) && !region.empty() ? region.data() : nullptr;
}

size_t retro_get_memory_size(unsigned id)
{
    return id == RETRO_MEMORY_SAVE_RAM ? g_record.saveRam.size()
           : id == RETRO_MEMORY_SYSTEM_RAM ? g_record.systemRam.size()
                                           : 0;
}

}  // extern "C"

uint32_t TitleDBContentCRC(void)
{
    // Both TitleDB hooks answer from the script, and an empty title name is returned as null.
    return scripted::g_script.contentCrc;
}

const char *TitleDBTitleName(void)
{
    return scripted::g_script.titleName.empty() ? nullptr : scripted::g_script.titleName.c_str();
}

void cheat_write_jaguar(uint32_t address, uint32_t value, uint32_t size, void *)
{
    // Keeps 24 address bits and records every write, even one of an odd size. Values are stored
    // high byte first: size 2, value 0x1234 puts 0x12 at a and 0x34 at a+1. Bytes past the end of
    // system RAM are dropped.
    const uint32_t a = address & 0xFFFFFF;
    scripted::g_record.busWrites.push_back({a, value, size});
    std::vector<uint8_t> &ram = scripted::g_record.systemRam;
    if (size != 1 && size != 2 && size != 4)
        return;
    for (uint32_t i = 0; i < size; ++i)
        if (a + i < ram.size())
            ram[a + i] = (uint8_t)(value >> (8 * (size - 1 - i)));
}
