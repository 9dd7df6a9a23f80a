// Stand-in for libFuzzer's driver in builds without it (the sanitizer pass of
// make test): runs the target once over every file in the folders or files
// given, so the seed corpora stay a regression test. Built with
// CORVANE_FUZZ_TABLE it holds every target, and the first argument names the
// one to run.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef CORVANE_FUZZ_TABLE
struct FuzzTarget {
    const char *name;
    int (*run)(const uint8_t *data, size_t size);
};
#include CORVANE_FUZZ_TABLE
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
#endif

int main(int argc, char **argv)
{
    int first = 1;
#ifdef CORVANE_FUZZ_TABLE
    int (*LLVMFuzzerTestOneInput)(const uint8_t *, size_t) = nullptr;
    for (const FuzzTarget &t : kFuzzTargets)
        if (argc > 1 && strcmp(argv[1], t.name) == 0)
            LLVMFuzzerTestOneInput = t.run;
    if (!LLVMFuzzerTestOneInput) {
        fprintf(stderr, "usage: %s TARGET INPUT...: no fuzz target named %s\n", argv[0], argc > 1 ? argv[1] : "");
        return 1;
    }
    first = 2;
#endif
    std::vector<std::filesystem::path> files;
    for (int i = first; i < argc; i++) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto &e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
        } else {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        fprintf(stderr, "no inputs given\n");
        return 1;
    }
    for (const auto &f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            fprintf(stderr, "cannot read %s\n", f.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        printf("running %s (%zu bytes)\n", f.c_str(), bytes.size());
        fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    printf("%zu inputs ran\n", files.size());
    return 0;
}
