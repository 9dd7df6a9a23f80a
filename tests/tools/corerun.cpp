// corerun: loads content into the core through the scripted front-end, runs
// it field by field without a window and prints what a script can compare:
//
//   corerun [--pal] [--option key=value]... [--system DIR] [--save DIR]
//           [--fields N] [--frame-crc-every K] [--dump-ram ADDR:LEN]
//           [--png FILE] CONTENT|--no-content
//
// Output, one item per line:
//   LOG <level> <text>              every core log line, in order (INFO, WARN, ERROR, DEBUG)
//   load ok | load failed
//   field <n> frame <crc> pc <pc> stopped <0|1>   after field n, every K fields
//   fields <n>                      fields run
//   frame <w>x<h> crc <crc>         the visible frame after the last field
//   ram crc <crc>                   main RAM (2 MB) after the last field
//   cpu pc <pc> sp <sp> stopped <0|1>
//   gpu regs pc <G_PC> ctrl <G_CTRL>  the GPU's PC and control registers as the bus reads them
//   ram <addr>: <bytes>             for each --dump-ram, hex
//   png <file>                      after writing the last frame
// CRCs are CRC-32 in hex; a frame is hashed row by row, each XRGB8888 pixel
// as 4 bytes, least significant first. Without a system or save folder the
// front-end's fresh empty folders are used. --pal is the option
// corvane_pal=enabled; every option not given stands at its default, as in a
// real front-end.
//
// Exit codes: 0 loaded and ran, 1 load or output failure, 2 bad arguments.
#include "tests/support/fake_frontend.h"
#include "tests/support/frame_crc.h"
#include "tests/support/frame_png.h"
#include "tests/tools/headless_util.h"

#include "machine/crc32.h"
#include "machine/jaguar.h"
#include "libretro/libretro.h"
#include "libretro/libretro_core.h"
#include "m68k/m68kinterface.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>


namespace {

using headless::ParseNumber;

struct RamDump
{
    uint32_t address, length;
};

struct Args
{
    bool pal = false;
    std::vector<std::pair<std::string, std::string>> options;
    std::string systemDir, saveDir;
    bool haveSystemDir = false, haveSaveDir = false;
    unsigned long fields = 1;
    unsigned long crcEvery = 0;
    std::vector<RamDump> dumps;
    std::string png;
    std::string content;
    bool noContent = false;
};

void Usage(FILE *out)
{
    fprintf(out,
            "usage: corerun [--pal] [--option key=value]... [--system DIR] [--save DIR] [--fields N]\n"
            "               [--frame-crc-every K] [--dump-ram ADDR:LEN] [--png FILE] CONTENT|--no-content\n"
            "options not given stand at their defaults\n");
}

// ADDR:LEN, both hexadecimal (an optional 0x or $ prefix); the range must
// lie inside main RAM.
bool ParseDump(const char *text, RamDump *dump)
{
    std::string s(text);
    const size_t colon = s.find(':');
    if (colon == std::string::npos)
        return false;
    auto strip = [](std::string v) {
        if (v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0)
            return v.substr(2);
        if (v.rfind("$", 0) == 0)
            return v.substr(1);
        return v;
    };
    unsigned long address = 0, length = 0;
    if (!ParseNumber(strip(s.substr(0, colon)).c_str(), 16, &address) ||
        !ParseNumber(strip(s.substr(colon + 1)).c_str(), 16, &length))
        return false;
    if (length == 0 || address >= 0x200000 || length > 0x200000 - address)
        return false;
    *dump = {(uint32_t)address, (uint32_t)length};
    return true;
}

int Missing(const char *option)
{
    fprintf(stderr, "corerun: %s needs a value\n", option);
    return 2;
}

// 0 parsed, 2 bad arguments (message printed).
int ParseArgs(int argc, char **argv, Args *args)
{
    auto value = [&](int &i) -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *v = nullptr;
        if (!strcmp(a, "--pal")) {
            args->pal = true;
        } else if (!strcmp(a, "--no-content")) {
            args->noContent = true;
        } else if (!strcmp(a, "--option")) {
            v = value(i);
            const char *eq = v ? strchr(v, '=') : nullptr;
            if (!eq || eq == v) {
                fprintf(stderr, "corerun: --option needs key=value\n");
                return 2;
            }
            args->options.emplace_back(std::string(v, eq), std::string(eq + 1));
        } else if (!strcmp(a, "--system")) {
            if (!(v = value(i)))
                return Missing(a);
            args->systemDir = v;
            args->haveSystemDir = true;
        } else if (!strcmp(a, "--save")) {
            if (!(v = value(i)))
                return Missing(a);
            args->saveDir = v;
            args->haveSaveDir = true;
        } else if (!strcmp(a, "--fields")) {
            if (!ParseNumber(value(i), 10, &args->fields)) {
                fprintf(stderr, "corerun: --fields needs a number\n");
                return 2;
            }
        } else if (!strcmp(a, "--frame-crc-every")) {
            if (!ParseNumber(value(i), 10, &args->crcEvery)) {
                fprintf(stderr, "corerun: --frame-crc-every needs a number\n");
                return 2;
            }
        } else if (!strcmp(a, "--dump-ram")) {
            RamDump dump;
            if (!ParseDump(value(i), &dump)) {
                fprintf(stderr, "corerun: --dump-ram needs ADDR:LEN in hex inside the 2 MB of RAM\n");
                return 2;
            }
            args->dumps.push_back(dump);
        } else if (!strcmp(a, "--png")) {
            if (!(v = value(i)))
                return Missing(a);
            args->png = v;
        } else if (!strcmp(a, "--help")) {
            Usage(stdout);
            exit(0);
        } else if (a[0] == '-' && a[1] == '-') {
            fprintf(stderr, "corerun: unknown option %s\n", a);
            return 2;
        } else if (args->content.empty()) {
            args->content = a;
        } else {
            fprintf(stderr, "corerun: more than one content file\n");
            return 2;
        }
    }
    if (args->noContent == !args->content.empty()) {
        Usage(stderr);
        return 2;
    }
    return 0;
}

bool WritePng(const std::string &path)
{
    return WriteFramePng(path);
}

}  // namespace

int main(int argc, char **argv)
{
    Args args;
    if (int rc = ParseArgs(argc, argv, &args))
        return rc;

    std::vector<uint8_t> content;
    if (!args.noContent && !headless::ReadFile(args.content, &content)) {
        fprintf(stderr, "corerun: cannot read %s\n", args.content.c_str());
        return 1;
    }

    fakefe::FakeFrontend fe;
    fe.keepAudioSamples = false;
    if (args.haveSystemDir)
        fe.systemDir = args.systemDir;
    if (args.haveSaveDir)
        fe.saveDir = args.saveDir;
    if (args.pal)
        fe.SetVariable("corvane_pal", "enabled");
    for (const auto &[key, value] : args.options)
        fe.SetVariable(key, value);
    fe.variablesUpdated = false;

    fe.Connect();
    retro_init();
    size_t printed = 0;
    struct retro_game_info info = {args.content.c_str(), content.data(), content.size(), nullptr};
    const bool loaded = retro_load_game(args.noContent ? nullptr : &info);
    headless::FlushLogs(fe, &printed);
    printf("load %s\n", loaded ? "ok" : "failed");
    if (!loaded) {
        retro_deinit();
        return 1;
    }

    for (unsigned long field = 1; field <= args.fields; field++) {
        retro_run();
        fe.frames.clear();
        fe.audio.clear();
        headless::FlushLogs(fe, &printed);
        if (args.crcEvery && field % args.crcEvery == 0)
            printf("field %lu frame %08x pc %06x stopped %d\n", field, FrameCRC(), m68k_get_reg(nullptr, 16),
                   m68k_is_stopped());
    }

    printf("fields %lu\n", args.fields);
    printf("frame %ux%u crc %08x\n", game_width, game_height, FrameCRC());
    const uint8_t *ram = (const uint8_t *)retro_get_memory_data(RETRO_MEMORY_SYSTEM_RAM);
    printf("ram crc %08x\n", RamCRC());
    printf("cpu pc %06x sp %06x stopped %d\n", m68k_get_reg(nullptr, 16), m68k_get_reg(nullptr, 15), m68k_is_stopped());
    printf("gpu regs pc %08x ctrl %08x\n", JaguarReadLong(0xF02110, WHO_DEBUGGER), JaguarReadLong(0xF02114, WHO_DEBUGGER));
    for (const RamDump &d : args.dumps) {
        printf("ram %06x:", d.address);
        for (uint32_t i = 0; i < d.length; i++)
            printf(" %02x", ram[d.address + i]);
        printf("\n");
    }

    int rc = 0;
    if (!args.png.empty()) {
        if (WritePng(args.png)) {
            printf("png %s\n", args.png.c_str());
        } else {
            fprintf(stderr, "corerun: cannot write %s\n", args.png.c_str());
            rc = 1;
        }
    }
    retro_unload_game();
    headless::FlushLogs(fe, &printed);
    retro_deinit();
    return rc;
}
