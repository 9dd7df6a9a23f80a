// Benchmarks register themselves here; bench/main.cpp runs them all (or the
// ones named on the command line) and prints their figures.
#pragma once

#include <chrono>

struct BenchCase {
    const char *name;
    void (*run)();
    BenchCase *next;
};

void benchRegister(BenchCase *c);

struct BenchRegistrar {
    BenchCase c;
    BenchRegistrar(const char *name, void (*run)()) : c{name, run, nullptr} { benchRegister(&c); }
};

#define CORVANE_BENCH(fn) static BenchRegistrar fn##_registrar(#fn, fn)

inline double benchSeconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
