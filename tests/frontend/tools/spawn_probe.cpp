// Stands in for a new copy of the program in the instance tests: writes what
// it received to <folder>/probe.txt, where the folder follows "--data-dir"
// (or ./probe.txt without one). One line per item: "arg:" + argument,
// "env:" + environment entry, "fd:" + the target of each descriptor above the
// standard three. The file appears complete (written aside, then renamed).
// Given a start-report channel (host/start_report.h), it sends there what
// <folder>/say.txt holds, as a copy whose start-up failed says why, once
// the report is in place.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

int main(int argc, char **argv)
{
    // Descriptors first, before this program opens anything of its own.
    std::vector<std::string> fds;
    if (DIR *d = opendir("/proc/self/fd")) {
        const int own = dirfd(d);
        while (dirent *e = readdir(d)) {
            const int fd = atoi(e->d_name);
            if (e->d_name[0] == '.' || fd <= 2 || fd == own)
                continue;
            char target[4096];
            const ssize_t n = readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
            target[n > 0 ? n : 0] = '\0';
            fds.push_back(target);
        }
        closedir(d);
    }

    std::string folder = ".";
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "--data-dir") == 0)
            folder = argv[i + 1];
    const std::string out = folder + "/probe.txt";
    const std::string tmp = out + ".part";
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f)
        return 1;
    for (int i = 0; i < argc; i++)
        fprintf(f, "arg:%s\n", argv[i]);
    for (char **e = environ; *e; e++)
        fprintf(f, "env:%s\n", *e);
    for (const std::string &t : fds)
        fprintf(f, "fd:%s\n", t.c_str());
    fclose(f);
    const bool written = rename(tmp.c_str(), out.c_str()) == 0;

    const char *channel = getenv("CX_START_REPORT_FD");
    if (channel) {
        const int fd = atoi(channel);
        if (FILE *say = fopen((folder + "/say.txt").c_str(), "rb")) {
            char buf[4096];
            const size_t n = fread(buf, 1, sizeof buf, say);
            fclose(say);
            if (n > 0 && write(fd, buf, n) != (ssize_t)n)
                return 1;
        }
        close(fd);
    }
    return written ? 0 : 1;
}
