// Benchmarks register themselves here; bench/main.cpp runs them all (or the
// ones named on the command line) and prints their figures.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>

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

// Resets the kernel's peak resident size of this process (VmHWM).
inline void benchResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident size of this process in KiB; -1 when unknown.
inline long benchPeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return atol(line.c_str() + 6);
    return -1;
}
