// blitcmp: runs content through the core with the blitter comparison
// harness on, so every blit goes through both engines, and prints what the
// harness found:
//
//   blitcmp [--fields N] [--fast] [--frames FIRST:LAST] [--cmd-mask MASK:VALUE]
//           [--verbose] [--system DIR] [--save DIR] CONTENT
//
// Output, one item per line:
//   LOG <level> <text>                       every core log line, in order
//                                            (the harness's "[BLIT CMP] ..." among them)
//   load ok | load failed
//   blits total <n> differing <n> skipped <n>   after the last field
// followed by the histogram of differing commands as LOG INFO lines.
// Fields are numbered from 1; --frames compares only launches in those
// fields. --fast runs launches the harness skips on the fast engine (the
// option corvane_usefastblitter). --cmd-mask compares only commands whose
// bits under MASK equal VALUE (both hexadecimal).
//
// Exit codes: 0 loaded and ran, 1 load failure, 2 bad arguments.
#include "tests/support/fake_frontend.h"
#include "tests/tools/headless_util.h"

#include "blitter/blitter.h"
#include "libretro/libretro.h"
#include "machine/settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

struct Args
{
    unsigned long fields = 1;
    bool fast = false, verbose = false;
    uint32_t first = 0, last = 0xFFFFFFFF;
    uint32_t mask = 0, value = 0;
    std::string systemDir, saveDir, content;
};

void Usage(FILE *out)
{
    fprintf(out, "usage: blitcmp [--fields N] [--fast] [--frames FIRST:LAST] [--cmd-mask MASK:VALUE] [--verbose]\n"
                 "               [--system DIR] [--save DIR] CONTENT\n");
}

using headless::ParseNumber;

// A:B with both numbers in `base`.
bool ParsePair(const char *text, int base, uint32_t *a, uint32_t *b)
{
    const char *colon = text ? strchr(text, ':') : nullptr;
    if (!colon)
        return false;
    unsigned long x, y;
    if (!ParseNumber(std::string(text, colon).c_str(), base, &x) || !ParseNumber(colon + 1, base, &y) ||
        x > 0xFFFFFFFFul || y > 0xFFFFFFFFul)
        return false;
    *a = (uint32_t)x;
    *b = (uint32_t)y;
    return true;
}

int Bad(const char *message)
{
    fprintf(stderr, "blitcmp: %s\n", message);
    return 2;
}

int ParseArgs(int argc, char **argv, Args *args)
{
    auto value = [&](int &i) -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *v = nullptr;
        if (!strcmp(a, "--fields")) {
            if (!ParseNumber(value(i), 10, &args->fields))
                return Bad("--fields needs a number");
        } else if (!strcmp(a, "--fast")) {
            args->fast = true;
        } else if (!strcmp(a, "--verbose")) {
            args->verbose = true;
        } else if (!strcmp(a, "--frames")) {
            if (!ParsePair(value(i), 10, &args->first, &args->last) || args->first > args->last)
                return Bad("--frames needs FIRST:LAST");
        } else if (!strcmp(a, "--cmd-mask")) {
            if (!ParsePair(value(i), 16, &args->mask, &args->value))
                return Bad("--cmd-mask needs MASK:VALUE in hex");
        } else if (!strcmp(a, "--system") || !strcmp(a, "--save")) {
            if (!(v = value(i)))
                return Bad("--system and --save need a folder");
            (!strcmp(a, "--system") ? args->systemDir : args->saveDir) = v;
        } else if (!strcmp(a, "--help")) {
            Usage(stdout);
            exit(0);
        } else if (a[0] == '-' && a[1] == '-') {
            fprintf(stderr, "blitcmp: unknown option %s\n", a);
            return 2;
        } else if (args->content.empty()) {
            args->content = a;
        } else {
            return Bad("more than one content file");
        }
    }
    if (args->content.empty()) {
        Usage(stderr);
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    Args args;
    if (int rc = ParseArgs(argc, argv, &args))
        return rc;
    std::vector<uint8_t> content;
    if (!headless::ReadFile(args.content, &content)) {
        fprintf(stderr, "blitcmp: cannot read %s\n", args.content.c_str());
        return 1;
    }

    fakefe::FakeFrontend fe;
    fe.keepAudioSamples = false;
    if (!args.systemDir.empty())
        fe.systemDir = args.systemDir;
    if (!args.saveDir.empty())
        fe.saveDir = args.saveDir;
    fe.Connect();
    retro_init();
    size_t printed = 0;
    struct retro_game_info info = {args.content.c_str(), content.data(), content.size(), nullptr};
    const bool loaded = retro_load_game(&info);
    headless::FlushLogs(fe, &printed);
    printf("load %s\n", loaded ? "ok" : "failed");
    if (!loaded) {
        retro_deinit();
        return 1;
    }

    cxs.fastBlitter = args.fast ? 1 : 0;
    BlitterCompareSetFrameWindow(args.first, args.last);
    BlitterCompareSetCmdMask(args.mask, args.value);
    BlitterCompareSetVerbose(args.verbose);
    BlitterCompareEnable(1);
    for (unsigned long field = 1; field <= args.fields; field++) {
        BlitterCompareSetFrame((uint32_t)field);
        retro_run();
        fe.frames.clear();
        fe.audio.clear();
        headless::FlushLogs(fe, &printed);
    }

    uint32_t total = 0, differing = 0, skipped = 0;
    BlitterCompareGetStats(&total, &differing, &skipped);
    printf("blits total %u differing %u skipped %u\n", total, differing, skipped);
    BlitterCompareDumpCmdStats();
    headless::FlushLogs(fe, &printed);
    BlitterCompareEnable(0);
    retro_unload_game();
    retro_deinit();
    return 0;
}
