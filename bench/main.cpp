/*
 * Registered bench cases form a head-pushed list, so they run in reverse registration order; main
 * runs each case named in argv, or every case when none is named.
 */
#include "bench/bench.h"

#include <cstdio>
#include <cstring>

static BenchCase *g_benchList = nullptr;

void benchRegister(BenchCase *c)
{
    c->next = g_benchList;
    g_benchList = c;
}

int main(int argc, char **argv)
{
    for (BenchCase *c = g_benchList; c; c = c->next) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; i++)
            wanted |= strcmp(argv[i], c->name) == 0;
        if (!wanted)
            continue;
        printf("== %s\n", c->name);
        fflush(stdout);
        c->run();
    }
    return 0;
}
