// The option rows and categories, in publishing order.
#include "libretro/libretro_option_defs.h"

#include <string.h>

// Holds the core's option categories and option rows as mutable file-scope tables, joined in
// options_us for publishing to the front-end, plus three lookups by key. Value lists are written
// once as macros and shared by rows that take the same choices. The per-port RetroPad remap rows
// are generated by REMAP and REMAP_PORT through string-literal concatenation. Every array ends in
// a null terminator, and every scan here and in the host picker walks rows until a null key and
// values until a null value. The host picker rewrites corvane_netlink_host's values in place, so
// the lookups see whatever list was last installed.
#define END_VALUES {nullptr, nullptr}
// Two-choice on/off lists that differ only in order; a null label makes the front-end show the
// value string itself, and each row names its default separately, so picking DIS_EN or EN_DIS only
// changes the order shown.
#define DIS_EN {{"disabled", nullptr}, {"enabled", nullptr}, END_VALUES}
// The on-first variant; it is used by three rows, each defaulting to "enabled".
#define EN_DIS {{"enabled", nullptr}, {"disabled", nullptr}, END_VALUES}
// Eight scale percentages; the stored value is the bare number, e.g. "150" shown as "150%". Both
// sensitivity rows that use it default to "100".
#define PERCENT_8                                                                                    \
    {{"25", "25%"}, {"50", "50%"}, {"75", "75%"}, {"100", "100%"}, {"150", "150%"}, {"200", "200%"}, \
     {"300", "300%"}, {"400", "400%"}, END_VALUES}
// Seven dead-zone sizes, 0 to 4 in steps of one, then 6 and 8; "0" is shown as "Off" and is the
// default of every row using this list.
#define UNITS_8                                                                                    \
    {{"0", "Off"}, {"1", "1 unit"}, {"2", "2 units"}, {"3", "3 units"}, {"4", "4 units"}, {"6", "6 units"}, \
     {"8", "8 units"}, END_VALUES}
// Nine offsets from -4 to +4 in steps of one. Negatives carry no label and so show as written,
// zero shows as "Off", and positives get an explicit plus sign.
#define OFFSET_4                                                                                  \
    {{"-4", nullptr}, {"-3", nullptr}, {"-2", nullptr}, {"-1", nullptr}, {"0", "Off"}, {"1", "+1"}, \
     {"2", "+2"}, {"3", "+3"}, {"4", "+4"}, END_VALUES}
// Same shape as OFFSET_4 but doubling at each step: -16, -8, -4, -2, 0, 2, 4, 8, 16. The analog
// offset rows use it with default "0".
#define OFFSET_16                                                                                    \
    {{"-16", nullptr}, {"-8", nullptr}, {"-4", nullptr}, {"-2", nullptr}, {"0", "Off"}, {"2", "+2"}, \
     {"4", "+4"}, {"8", "+8"}, {"16", "+16"}, END_VALUES}
// Response exponents stored as hundredths: each label is the value divided by 100, e.g. "175" is
// shown as 1.75, and "100" as linear 1.00, the default of every curve row.
#define CURVE                                                                                            \
    {{"100", "Linear (1.00)"}, {"125", "1.25"}, {"150", "1.50"}, {"175", "1.75"}, {"200", "2.00"}, \
     {"250", "2.50"}, {"300", "3.00"}, END_VALUES}
// Analog dead zones in raw counts; each label's percentage matches the count over 128, e.g. 24/128
// = 18.75%, shown as ~19%, and 32/128 = 25%.
#define COUNTS                                                                                        \
    {{"0", "Off"}, {"4", "4 counts (~3%)"}, {"8", "8 counts (~6%)"}, {"12", "12 counts (~9%)"},     \
     {"16", "16 counts (~13%)"}, {"24", "24 counts (~19%)"}, {"32", "32 counts (~25%)"}, END_VALUES}
// Off, or mirror the numpad from the number row or from the keypad; both numpad rows default to
// "disabled".
#define NUMPAD_KB {{"disabled", nullptr}, {"numbers", "Number Row Keys"}, {"keypad", "Keypad Keys"}, END_VALUES}
// The Jaguar inputs a RetroPad button can be mapped to: the four directions, A, B and C, Pause,
// Option, the ten numpad digits, star and hash, then "---" with no label, which the
// analog-direction remap rows take as their default. Every REMAP row shares this one list.
#define JAG_BUTTONS                                                                                       \
    {{"up", "Up"},           {"down", "Down"},         {"left", "Left"},         {"right", "Right"},         \
     {"btn_a", "A"},         {"btn_b", "B"},           {"btn_c", "C"},           {"pause", "Pause"},         \
     {"option", "Option"},   {"num_0", "Numpad 0"},    {"num_1", "Numpad 1"},    {"num_2", "Numpad 2"},      \
     {"num_3", "Numpad 3"},  {"num_4", "Numpad 4"},    {"num_5", "Numpad 5"},    {"num_6", "Numpad 6"},      \
     {"num_7", "Numpad 7"},  {"num_8", "Numpad 8"},    {"num_9", "Numpad 9"},    {"star", "Numpad *"},       \
     {"hash", "Numpad #"},   {"---", nullptr},         END_VALUES}

// Builds one remap row from a port number and three strings by adjacent-literal concatenation; #P
// stringises the port, so P must be a plain token such as 1. Example: REMAP(1, "a", "A", "btn_a")
// gives key corvane_p1_retropad_a, title "Port 1 > RetroPad A", short title "RetroPad A", category
// input_p1 and default btn_a. The fields follow the v2 definition order: key, title, categorised
// title, info, categorised info (null here), category, values, default.
#define REMAP(P, SUFFIX, NAME, DEF)                                                                     \
    {"corvane_p" #P "_retropad_" SUFFIX, "Port " #P " > RetroPad " NAME, "RetroPad " NAME,               \
     "Jaguar input sent when the RetroPad " NAME " button of port " #P " is pressed (used when Core "  \
     "Options Remapping is enabled).",                                                                  \
     nullptr, "input_p" #P, JAG_BUTTONS, DEF}

// Expands to 24 comma-separated rows for one port. The sixteen digital buttons come first, with
// defaults sending A to A, B to B, X to Numpad 0, Y to C, Select to Pause, Start to Option, and
// L1, R1, L2, R2, L3, R3 to Numpad 1 through 6. Eight analog directions follow, defaulting to
// "---". The expansion has no trailing comma, so a use inside the row list needs one after it.
#define REMAP_PORT(P)                                                                                      \
    REMAP(P, "up", "Up", "up"), REMAP(P, "down", "Down", "down"), REMAP(P, "left", "Left", "left"),        \
        REMAP(P, "right", "Right", "right"), REMAP(P, "a", "A", "btn_a"), REMAP(P, "b", "B", "btn_b"),     \
        REMAP(P, "x", "X", "num_0"), REMAP(P, "y", "Y", "btn_c"), REMAP(P, "select", "Select", "pause"),   \
        REMAP(P, "start", "Start", "option"), REMAP(P, "l1", "L1", "num_1"), REMAP(P, "r1", "R1", "num_2"), \
        REMAP(P, "l2", "L2", "num_3"), REMAP(P, "r2", "R2", "num_4"), REMAP(P, "l3", "L3", "num_5"),       \
        REMAP(P, "r3", "R3", "num_6"), REMAP(P, "analog_lu", "Left Analog Up", "---"),                     \
        REMAP(P, "analog_ld", "Left Analog Down", "---"), REMAP(P, "analog_ll", "Left Analog Left", "---"), \
        REMAP(P, "analog_lr", "Left Analog Right", "---"), REMAP(P, "analog_ru", "Right Analog Up", "---"), \
        REMAP(P, "analog_rd", "Right Analog Down", "---"),                                                 \
        REMAP(P, "analog_rl", "Right Analog Left", "---"), REMAP(P, "analog_rr", "Right Analog Right", "---")

// Ten categories plus the null terminator. The size must be at least eleven or the initializer
// does not compile; any extra slots are zero-filled and read as further terminators. Each row's
// category field names one of these keys exactly: video, bios_boot, cdrom, network, input,
// input_p1, input_p2, diagnostics, speed or accuracy. Renaming a key here means renaming it in
// every row that uses it.
struct retro_core_option_v2_category option_cats_us[CX_OPTION_CATEGORY_COUNT + 1] = {
    {"video", "Video", "Blitter implementation and console video standard."},
    {"bios_boot", "BIOS & Boot", "How cartridges boot: emulated (HLE) BIOS services or the real Jaguar boot ROM."},
    {"cdrom", "CD-ROM", "Jaguar CD boot path, CD BIOS selection and drive read speed. Only applies to CD content."},
    {"network", "Network Link", "JagLink / CatBox serial link emulation for networked games."},
    {"input", "Input", "Controller handling shared by both ports."},
    {"input_p1", "Input Port 1", "Change input mappings for port 1."},
    {"input_p2", "Input Port 2", "Change input mappings for port 2."},
    {"diagnostics", "Diagnostics", "Logging and watchdog aids for troubleshooting and bug reports."},
    {"speed", "Speed",
     "Make the emulator faster. Two kinds, and the difference matters: the fast-forward options cost nothing "
     "(identical picture and sound, just less work), while the overclocks change what the game itself computes "
     "and can break it."},
    {"accuracy", "Hardware Timing (Experimental)",
     "Make the emulator slower and more like real silicon. The opposite of Speed above: these exist because parts "
     "of the machine are modelled as free, which lets some games run too fast. Still being calibrated."},
    {nullptr, nullptr, nullptr},
};

// One row per option, ended by an all-null row whose null key stops every scan. Checked row by
// row, each default is one of that row's own values, so option_value_valid(key,
// option_default_value(key)) holds for every key. The host option's first three values are the
// presets the picker snapshots: the first goes before the discovered hosts and the other two after
// them. Reordering them changes that layout.
struct retro_core_option_v2_definition option_defs_us[CX_OPTION_COUNT + 1] = {
    {"corvane_usefastblitter", "Blitter", nullptr,
     "Choose which blitter implementation to use. 'Accurate' is SIMD-accelerated (SSE2 on x86, NEON on ARM) and is "
     "the most compatible. 'Fast' is the older blitter; it trades accuracy for extra speed on low-end hardware and "
     "breaks some games.",
     nullptr, "video", {{"disabled", "Accurate"}, {"enabled", "Fast"}, END_VALUES}, "disabled"},
    {"corvane_true_color", "True Color (Gouraud Precision)", nullptr,
     "Render gouraud-shaded pixels at full precision (chroma x 24-bit intensity) to reduce banding in 3D games. The "
     "game-visible 16-bit framebuffer is unchanged. Applies to CRY 16bpp video modes only.",
     nullptr, "video", DIS_EN, "disabled"},
    {"corvane_internal_resolution", "Internal Resolution (Restart Required)", nullptr,
     "Restart required: applied when content is loaded. Render internally at a multiple of the Jaguar's native "
     "resolution. Presentation only: the game-visible framebuffer and all emulation timing are unchanged. Combines "
     "with True Color.",
     nullptr, "video", {{"1x", "1x (native)"}, {"2x", nullptr}, END_VALUES}, "1x"},
    {"corvane_widescreen", "Widescreen (Stretch to 16:9)", nullptr,
     "Stretch the picture to a 16:9 aspect ratio. The game itself still draws a 4:3 picture.", nullptr, "video",
     DIS_EN, "disabled"},
    {"corvane_pertitle_defaults", "Per-Title Enhancement Defaults", nullptr,
     "Apply known-safe enhancement presets automatically for recognized games (e.g. internal resolution or true "
     "color where a title is verified to benefit). A preset only applies to options you left at their default "
     "value; anything you set yourself always wins. Disable for stock behaviour on every title.",
     nullptr, "video", EN_DIS, "enabled"},
    {"corvane_enhancement_hooks", "Per-Title Enhancement Hooks", nullptr,
     "Restart required: applied when content is loaded. Apply per-game byte patches from the enhancement database "
     "to the loaded cartridge image (game-side fixes that no core option can express). Off by default. Each patch "
     "verifies the bytes it expects and writes nothing if they differ, so it cannot corrupt a dump it was not "
     "written for. Cartridge content only.",
     nullptr, "video", DIS_EN, "disabled"},
    {"corvane_crash_detect", "Crash Detect", nullptr,
     "Watch for a crashed or hung game and report it in the log. 'Verbose' also logs a periodic heartbeat.",
     nullptr, "diagnostics",
     {{"enabled", "Enabled"}, {"disabled", "Disabled"}, {"verbose", "Enabled (verbose / heartbeat)"}, END_VALUES},
     "enabled"},
    {"corvane_risc_idle_skip", "RISC Idle-Loop Fast-Forward (GPU + DSP)", nullptr,
     "Skip ahead when the GPU or DSP spins in an idle loop. Identical results with less host work.", nullptr,
     "speed", DIS_EN, "enabled"},
    {"corvane_blit_memo", "Blit Memoization (Per-Title)", nullptr,
     "Reuse the results of repeated identical blits. 'Verify' recomputes each reused blit and reports mismatches "
     "(debug aid, no speed-up). Cartridge content only.",
     nullptr, "speed",
     {{"disabled", "Disabled"}, {"enabled", "Enabled"}, {"verify", "Verify (debug, no speedup)"}, END_VALUES},
     "disabled"},
    {"corvane_frameskip", "Frameskip", nullptr,
     "Skip drawing fields when the front-end's audio buffer is about to run dry. 'Auto' skips on underrun risk; "
     "the threshold settings skip while the buffer is below that occupancy.",
     nullptr, "speed",
     {{"disabled", "Disabled"},
      {"auto", "Auto"},
      {"auto_threshold_15", "Auto (Threshold 15%)"},
      {"auto_threshold_30", "Auto (Threshold 30%)"},
      {"auto_threshold_45", "Auto (Threshold 45%)"},
      END_VALUES},
     "disabled"},
    {"corvane_frameskip_max", "Frameskip Maximum", nullptr, "Most fields skipped in a row by Frameskip.", nullptr,
     "speed", {{"1", nullptr}, {"2", nullptr}, {"3", nullptr}, {"4", nullptr}, END_VALUES}, "3"},
    {"corvane_enhancement_profile", "Enhancement Profile (Per-Title Defaults)", nullptr,
     "Which per-title enhancement presets apply. 'Quality' always applies them, 'Performance' never applies "
     "internal resolution or true color presets, 'Auto' drops them when the host cannot keep up.",
     nullptr, "speed", {{"auto", "Auto"}, {"quality", "Quality"}, {"performance", "Performance"}, END_VALUES},
     "auto"},
    {"corvane_m68k_clock_scale", "M68K Clock Scale (Overclock)", nullptr,
     "Run the 68000 faster or slower than stock. Changes what the game computes and can break it; timing bug "
     "reports are only valid at 1x.",
     nullptr, "speed", {{"0.5x", nullptr}, {"1x", "1x (stock)"}, {"1.5x", nullptr}, {"2x", nullptr}, {"3x", nullptr}, END_VALUES},
     "1x"},
    {"corvane_risc_clock_scale", "RISC (GPU/DSP) Clock Scale (Overclock)", nullptr,
     "Run the GPU and DSP faster or slower than stock. Changes what the game computes and can break it; timing "
     "bug reports are only valid at 1x.",
     nullptr, "speed", {{"0.5x", nullptr}, {"1x", "1x (stock)"}, {"1.5x", nullptr}, {"2x", nullptr}, END_VALUES}, "1x"},
    {"corvane_dram_timing", "DRAM Timing (Experimental)", nullptr,
     "Charge bus masters for DRAM page misses and refresh. Slower, closer to the real machine.", nullptr,
     "accuracy", DIS_EN, "disabled"},
    {"corvane_gpu_pipeline_timing", "GPU/DSP Pipeline Timing (Experimental)", nullptr,
     "Model the GPU and DSP pipeline stalls instead of one cycle per instruction.", nullptr, "accuracy", DIS_EN,
     "disabled"},
    {"corvane_blitter_timing", "Blitter Bus Timing (Experimental)", nullptr,
     "Charge the bus time of blits to the other bus masters. '68000 only' charges only the 68000.", nullptr,
     "accuracy", {{"disabled", nullptr}, {"enabled", nullptr}, {"m68k", "68000 only"}, END_VALUES}, "disabled"},
    {"corvane_netlink", "Network Link", nullptr,
     "Connect the console's serial link port. 'Automatic' uses the front-end's netplay when it is active.",
     nullptr, "network",
     {{"auto", "Automatic (use netplay when available)"},
      {"disabled", "Off"},
      {"loopback", "Loopback (echo to self)"},
      {"tcp_server", "TCP Host (listen)"},
      {"tcp_client", "TCP Client (connect)"},
      END_VALUES},
     "auto"},
    {"corvane_uart_device", "Network Link Device", nullptr,
     "What is plugged into the serial port: a raw link cable or the Voice Modem.", nullptr, "network",
     {{"jaglink", "JagLink / CatBox (raw cable)"}, {"voicemodem", "Voice Modem (Ultra Vortek)"}, END_VALUES},
     "jaglink"},
    {"corvane_netlink_host", "Network Link Host (TCP Client)", nullptr,
     "Host the TCP client connects to. 'From file' reads it from cx_netlink.txt in the system directory.", nullptr,
     "network",
     {{"127.0.0.1", "127.0.0.1 (localhost)"},
      {"jaglink.local", "jaglink.local (LAN host)"},
      {"cx_netlink.txt", "From file (cx_netlink.txt in system dir)"},
      END_VALUES},
     "127.0.0.1"},
    {"corvane_netlink_port", "Network Link Port", nullptr, "TCP port the link listens on or connects to.", nullptr,
     "network", {{"42171", nullptr}, {"42172", nullptr}, {"42173", nullptr}, {"42174", nullptr}, END_VALUES},
     "42171"},
    {"corvane_netlink_wait", "Network Link Latency Hiding", nullptr,
     "Wait briefly inside a field for the peer's reply instead of letting the game see a late byte.", nullptr,
     "network", EN_DIS, "enabled"},
    {"corvane_netlink_speed", "Network Link Wire Speed (Enhancement)", nullptr,
     "Let two peers agree on a faster wire than the real cable. 'Off' keeps the authentic timing.", nullptr,
     "network", {{"disabled", "Off (authentic hardware timing)"}, {"auto", "Auto (negotiated with peer)"}, END_VALUES},
     "auto"},
    {"corvane_voice_chat", "Voice Chat (Host-Side)", nullptr,
     "Send microphone audio to the link peer and play theirs. Uses the front-end's microphone.", nullptr, "network",
     DIS_EN, "disabled"},
    {"corvane_voice_chat_gate", "Voice Chat Transmit Gate", nullptr,
     "When voice is sent: whenever speech is detected, or only while the push-to-talk key is held.", nullptr,
     "network", {{"open_mic", "Open mic (VAD)"}, {"push_to_talk", "Push to talk (keyboard)"}, END_VALUES},
     "open_mic"},
    {"corvane_voice_chat_ptt_key", "Voice Chat Push-to-Talk Key", nullptr, "Keyboard key held to talk.", nullptr,
     "network",
     {{"v", "V"}, {"c", "C"}, {"space", "Space"}, {"tab", "Tab"}, {"lctrl", "Left Ctrl"}, {"grave", "Backquote (`)"}, END_VALUES},
     "v"},
    {"corvane_voice_chat_volume", "Voice Chat Volume", nullptr, "Playback volume of the peer's voice.", nullptr,
     "network", {{"25", "25%"}, {"50", "50%"}, {"75", "75%"}, {"100", "100%"}, END_VALUES}, "50"},
    {"corvane_voice_chat_vad", "Voice Chat VAD Threshold", nullptr,
     "Microphone level above which open-mic voice is sent.", nullptr, "network",
     {{"200", "Low (200)"}, {"400", "Medium (400)"}, {"800", "High (800)"}, {"1600", "Very high (1600)"}, END_VALUES},
     "400"},
    {"corvane_voice_chat_monitor", "Voice Chat Local Monitor", nullptr, "Also play your own voice locally.",
     nullptr, "network", DIS_EN, "disabled"},
    {"corvane_cd_trace", "CD Trace (Diagnostic)", nullptr, "Log the CD controller's commands and reads.", nullptr,
     "diagnostics", DIS_EN, "disabled"},
    {"corvane_bios", "BIOS (Cartridges)", nullptr,
     "Restart required: applied when content is loaded. Boot cartridges through the real Jaguar boot ROM instead "
     "of the emulated (HLE) start-up.",
     nullptr, "bios_boot", {{"disabled", "HLE"}, {"enabled", "Real"}, END_VALUES}, "disabled"},
    {"corvane_bios_type", "Cart BIOS Type (Restart)", nullptr,
     "Restart required: applied when content is loaded. Which boot ROM the real BIOS path runs.", nullptr,
     "bios_boot", {{"k", "Series K"}, {"m", "Model M"}, {"custom", "Custom (external file)"}, END_VALUES}, "k"},
    {"corvane_texture_dump", "Texture Dump Mode", nullptr, "Write the textures the game draws to files.", nullptr,
     "diagnostics", DIS_EN, "disabled"},
    {"corvane_gdb_stub", "GDB Debug Stub (Restart)", nullptr,
     "Restart required: applied when content is loaded. Let a GDB debugger attach to the 68000.", nullptr,
     "diagnostics", DIS_EN, "disabled"},
    {"corvane_gdb_bind", "GDB Stub: Network Binding (Debug)", nullptr,
     "Where the GDB stub listens. 'LAN' lets any machine on the local network control the emulator.", nullptr,
     "diagnostics", {{"loopback", "Loopback (this machine only)"}, {"lan", "LAN (local network -- see warning)"}, END_VALUES},
     "loopback"},
    {"corvane_gdb_port", "GDB Stub Port (Restart)", nullptr,
     "Restart required: applied when content is loaded. TCP port of the GDB stub.", nullptr, "diagnostics",
     {{"2345", nullptr}, {"2346", nullptr}, {"2347", nullptr}, {"3333", nullptr}, END_VALUES}, "2345"},
    {"corvane_gdb_wait", "GDB Stub: Halt At Boot (Restart)", nullptr,
     "Restart required: applied when content is loaded. Hold the 68000 at its first instruction until a debugger "
     "attaches.",
     nullptr, "diagnostics", DIS_EN, "disabled"},
    {"corvane_gdb_halt_timeout", "GDB Stub: Halt Timeout", nullptr,
     "How long a halt at boot waits for a debugger before running anyway.", nullptr, "diagnostics",
     {{"off", nullptr}, {"30", "30 seconds"}, {"60", "60 seconds"}, {"300", "5 minutes"}, END_VALUES}, "off"},
    {"corvane_texdump_16bpp", "Texture Dump: 16bpp Preview", nullptr,
     "How dumped 16-bit textures are previewed: as CRY colours, as RGB16, or both.", nullptr, "diagnostics",
     {{"cry", "CRY"}, {"rgb", "RGB16"}, {"both", "Both"}, END_VALUES}, "cry"},
    {"corvane_texture_replace", "Texture Replacement", nullptr,
     "Draw replacement textures from the texture pack of the loaded game.", nullptr, "video", DIS_EN, "disabled"},
    {"corvane_jgd", "Jaguar GameDrive (Restart)", nullptr,
     "Restart required: applied when content is loaded. Run the image as on the Jaguar GameDrive cartridge. "
     "'Auto' does so for images over 6 MB.",
     nullptr, "bios_boot",
     {{"auto", "Auto (images over 6 MB)"}, {"disabled", nullptr}, {"enabled", "Enabled (force, for GD-locked images)"}, END_VALUES},
     "auto"},
    {"corvane_jgd_sd", "Jaguar GameDrive SD Card", nullptr,
     "Access of GameDrive content to its SD card folder (jaggd-sd in the save directory).", nullptr, "bios_boot",
     {{"enabled", "Read/write"}, {"readonly", "Read-only"}, {"disabled", nullptr}, END_VALUES}, "enabled"},
    {"corvane_pal", "PAL (Restart)", nullptr,
     "Restart required: applied when content is loaded. Emulate a PAL console (50 Hz) instead of NTSC (60 Hz).",
     nullptr, "video", DIS_EN, "disabled"},
    {"corvane_cd_bios_type", "CD BIOS Type (Restart)", nullptr,
     "Restart required: applied when content is loaded. Which CD BIOS the real-BIOS boot uses.", nullptr, "cdrom",
     {{"retail", "Retail"}, {"dev", "Developer"}, END_VALUES}, "retail"},
    {"corvane_cd_boot_mode", "CD Boot Mode (Restart)", nullptr,
     "Restart required: applied when content is loaded. Boot discs through emulated CD services (HLE) or through "
     "the real CD BIOS.",
     nullptr, "cdrom",
     {{"hle", "HLE (Recommended)"}, {"auto", "Auto (Real BIOS)"}, {"bios", "Real BIOS (User-Supplied)"}, END_VALUES},
     "hle"},
    {"corvane_cd_read_speed", "CD Read Speed (HLE Boot Mode Only)", nullptr,
     "Speed of disc reads under the HLE boot mode. 'Instant' removes the wait; some games need the real speed.",
     nullptr, "cdrom",
     {{"1x", "1x (150 KB/s)"}, {"2x", "2x (Accurate)"}, {"4x", nullptr}, {"8x", nullptr}, {"instant", "Instant"}, END_VALUES},
     "2x"},
    {"corvane_memory_track", "Memory Track (Restart)", nullptr,
     "Restart required: applied when content is loaded. Emulate the Memory Track save cartridge alongside the CD "
     "unit, as on real hardware. CD games detect it and save settings, progress and high scores to its 128 KB "
     "NVRAM (stored in the save file). Disable to emulate a console without the cartridge -- games will warn that "
     "game information cannot be saved.",
     nullptr, "cdrom", EN_DIS, "enabled"},
    {"corvane_alt_inputs", "Enable Core Options Remapping", nullptr,
     "Map the RetroPad buttons to Jaguar buttons with the per-port options below instead of the built-in layout.",
     nullptr, "input", DIS_EN, "disabled"},
    {"corvane_p2_device", "Port 2 > Controller Type", "Controller Type",
     "Device plugged into port 2. 'Auto' uses the device the game is known to need.", nullptr, "input_p2",
     {{"auto", "Auto (per-title default)"},
      {"pad", "Standard Joypad"},
      {"teamtap", "Team Tap (4-player adaptor)"},
      {"pad_pro", "Pro Controller (6-button)"},
      {"mouse_st", "Atari ST / PS2 Mouse"},
      {"mouse_amiga", "Amiga Mouse (ST adapter)"},
      {"mouse_amiga_adapter", "Amiga Mouse (Amiga adapter)"},
      {"rotary", "Rotary (Tempest)"},
      {"analog", "Analog Joystick (bank-switching)"},
      {"driving", "Driving Controller (bank-switching)"},
      {"paddle", "Analog Stick (paddle ADC)"},
      {"6d", "6D Controller (bank-switching)"},
      END_VALUES},
     "auto"},
    {"corvane_p1_device", "Port 1 > Controller Type", "Controller Type",
     "Device plugged into port 1. 'Auto' uses the device the game is known to need.", nullptr, "input_p1",
     {{"auto", "Auto (per-title default)"},
      {"pad", "Standard Joypad"},
      {"teamtap", "Team Tap (4-player adaptor)"},
      {"pad_pro", "Pro Controller (6-button)"},
      {"rotary", "Rotary (Tempest)"},
      {"lightgun", "Light Gun"},
      {"analog", "Analog Joystick (bank-switching)"},
      {"driving", "Driving Controller (bank-switching)"},
      {"paddle", "Analog Stick (paddle ADC)"},
      {"6d", "6D Controller (bank-switching)"},
      END_VALUES},
     "auto"},
    {"corvane_rotary_sensitivity", "Rotary Sensitivity", "Rotary Sensitivity",
     "Scale of the rotary controller's movement.", nullptr, "input", PERCENT_8, "100"},
    {"corvane_rotary_id", "Rotary Reports Controller Type", "Rotary Reports Controller Type",
     "Whether the rotary controller identifies itself as such (diode fitted) or as a plain joypad.", nullptr,
     "input",
     {{"joypad", "Standard Joypad (no diode -- as most real units)"}, {"rotary", "Tempest Rotary (diode fitted)"}, END_VALUES},
     "joypad"},
    {"corvane_rotary_deadzone", "Rotary Dead Zone", "Rotary Dead Zone",
     "Movement ignored around rest for the rotary controller.", nullptr, "input", UNITS_8, "0"},
    {"corvane_rotary_offset", "Rotary Offset", "Rotary Offset", "Constant added to the rotary controller's movement.",
     nullptr, "input", OFFSET_4, "0"},
    {"corvane_rotary_exponent", "Rotary Response Curve", "Rotary Response Curve",
     "Exponent of the rotary controller's response; above 1.00 fine moves get finer.", nullptr, "input", CURVE, "100"},
    {"corvane_analog_deadzone_x", "Analog Controller Dead Zone (X)", "Analog Dead Zone (X)",
     "Horizontal stick travel ignored around the centre for analog devices.", nullptr, "input", COUNTS, "0"},
    {"corvane_analog_deadzone_y", "Analog Controller Dead Zone (Y)", "Analog Dead Zone (Y)",
     "Vertical stick travel ignored around the centre for analog devices.", nullptr, "input", COUNTS, "0"},
    {"corvane_analog_offset_x", "Analog Controller Offset (X)", "Analog Offset (X)",
     "Constant added to the horizontal position of analog devices.", nullptr, "input", OFFSET_16, "0"},
    {"corvane_analog_offset_y", "Analog Controller Offset (Y)", "Analog Offset (Y)",
     "Constant added to the vertical position of analog devices.", nullptr, "input", OFFSET_16, "0"},
    {"corvane_analog_exponent_x", "Analog Controller Response Curve (X)", "Analog Response Curve (X)",
     "Exponent of the horizontal response of analog devices.", nullptr, "input", CURVE, "100"},
    {"corvane_analog_exponent_y", "Analog Controller Response Curve (Y)", "Analog Response Curve (Y)",
     "Exponent of the vertical response of analog devices.", nullptr, "input", CURVE, "100"},
    {"corvane_mouse_sensitivity", "Port 2 > Mouse Sensitivity", "Mouse Sensitivity", "Scale of the mouse's movement.",
     nullptr, "input_p2", PERCENT_8, "100"},
    {"corvane_mouse_deadzone_x", "Port 2 > Mouse Dead Zone (X)", "Mouse Dead Zone (X)",
     "Horizontal mouse movement ignored per field.", nullptr, "input_p2", UNITS_8, "0"},
    {"corvane_mouse_deadzone_y", "Port 2 > Mouse Dead Zone (Y)", "Mouse Dead Zone (Y)",
     "Vertical mouse movement ignored per field.", nullptr, "input_p2", UNITS_8, "0"},
    {"corvane_mouse_offset_x", "Port 2 > Mouse Offset (X)", "Mouse Offset (X)",
     "Constant added to the horizontal mouse movement.", nullptr, "input_p2", OFFSET_4, "0"},
    {"corvane_mouse_offset_y", "Port 2 > Mouse Offset (Y)", "Mouse Offset (Y)",
     "Constant added to the vertical mouse movement.", nullptr, "input_p2", OFFSET_4, "0"},
    {"corvane_mouse_exponent_x", "Port 2 > Mouse Response Curve (X)", "Mouse Response Curve (X)",
     "Exponent of the horizontal mouse response.", nullptr, "input_p2", CURVE, "100"},
    {"corvane_mouse_exponent_y", "Port 2 > Mouse Response Curve (Y)", "Mouse Response Curve (Y)",
     "Exponent of the vertical mouse response.", nullptr, "input_p2", CURVE, "100"},
    {"corvane_p1_numpad_to_kb", "Port 1 > Numpad Buttons to Keyboard Keys", "Numpad Buttons to Keyboard Keys",
     "Also press the port 1 numpad buttons from the keyboard's number row or keypad.", nullptr, "input_p1",
     NUMPAD_KB, "disabled"},
    REMAP_PORT(1),
    {"corvane_p2_numpad_to_kb", "Port 2 > Numpad Buttons to Keyboard Keys", "Numpad Buttons to Keyboard Keys",
     "Also press the port 2 numpad buttons from the keyboard's number row or keypad.", nullptr, "input_p2",
     NUMPAD_KB, "disabled"},
    REMAP_PORT(2),
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {END_VALUES}, nullptr},
};

// The bundle the host picker hands to SET_CORE_OPTIONS_V2, so edits made to option_defs_us in
// place go out with the next publish.
struct retro_core_options_v2 options_us = {option_cats_us, option_defs_us};

// Linear scan in table order. A null key returns nullptr, an unknown key runs to the terminator
// and returns nullptr, and a key that appeared twice would match its first row.
const struct retro_core_option_v2_definition *option_def_find(const char *key)
{
    if (!key)
        return nullptr;
    // Scans the same live table the picker edits, so the row found carries the values last
    // installed.
    for (const retro_core_option_v2_definition *d = option_defs_us; d->key; d++)
        if (!strcmp(d->key, key))
            return d;
    return nullptr;
}

// Returns the row's compiled default, e.g. "42171" for corvane_netlink_port, or null for an
// unknown or null key. In-place edits to the values list leave it unchanged.
const char *option_default_value(const char *key)
{
    const retro_core_option_v2_definition *d = option_def_find(key);
    // The pointer stored in the row is returned as is, so it lives as long as the table.
    return d ? d->default_value : nullptr;
}

// True only when the exact string is in the row's current list; comparison is case-sensitive, so
// "Enabled" fails where "enabled" passes.
bool option_value_valid(const char *key, const char *value)
{
    const retro_core_option_v2_definition *d = option_def_find(key);
    // A null value or an unknown key is rejected rather than matched.
    if (!d || !value)
        return false;
    // For corvane_netlink_host this is the list last installed by the host picker. A discovered
    // address is valid only while it is listed, and after a reset only the three presets are.
    for (const retro_core_option_value *v = d->values; v->value; v++)
        if (!strcmp(v->value, value))
            return true;
    return false;
}
