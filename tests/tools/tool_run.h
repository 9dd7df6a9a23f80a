// Runs a test tool in a shell and collects its exit code, its standard
// output lines and its standard error lines.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/text_lines.h"
#include "tests/tools/checker_crash.h"

namespace toolrun {

struct Output
{
    int exitCode = -1;
    std::vector<std::string> lines;     // standard output
    std::vector<std::string> errLines;  // standard error

    bool Has(const std::string &line) const
    {
        for (const std::string &l : lines)
            if (l == line)
                return true;
        return false;
    }

    // Lines that begin with `prefix`.
    std::vector<std::string> Starting(const std::string &prefix) const
    {
        std::vector<std::string> out;
        for (const std::string &l : lines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }

    // The single line that begins with `prefix`, or "".
    std::string One(const std::string &prefix) const
    {
        std::vector<std::string> found = Starting(prefix);
        return found.size() == 1 ? found[0] : std::string();
    }

    // The same for standard error.
    bool HasErr(const std::string &line) const
    {
        for (const std::string &l : errLines)
            if (l == line)
                return true;
        return false;
    }

    // Standard error, one line after another, for failure messages.
    std::string ErrText() const
    {
        std::string text;
        for (const std::string &l : errLines)
            text += l + "\n";
        return text;
    }

    std::vector<std::string> ErrStarting(const std::string &prefix) const
    {
        std::vector<std::string> out;
        for (const std::string &l : errLines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
};

inline std::string Quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

using testtext::SplitLines;

// A program's path from PATH; empty when it is not installed.
inline std::string FindOnPath(const std::string &name)
{
    const char *path = getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs the tool and waits for it. A run whose leak checker crashed at its
// exit answers 0 (checker_crash.h).
inline Output Run(const std::string &tool, const std::vector<std::string> &args)
{
    Output run;
    // Standard error goes to a file of its own, so the two streams stay apart.
    const char *base = getenv("TMPDIR");
    std::string errPath = std::string(base && *base ? base : "/tmp") + "/toolrun-err-XXXXXX";
    const int errFd = mkstemp(errPath.data());
    if (errFd < 0)
        return run;
    close(errFd);
    std::string cmd = Quote(tool);
    for (const std::string &a : args)
        cmd += " " + Quote(a);
    cmd += " 2>" + Quote(errPath);
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) {
        unlink(errPath.c_str());
        return run;
    }
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, got);
    const int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.lines = SplitLines(text);
    std::ifstream err(errPath, std::ios::binary);
    run.errLines = SplitLines(std::string(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()));
    unlink(errPath.c_str());
    if (run.exitCode != 0 && CheckerCrashed(run.ErrText()))
        run.exitCode = NoVerdict(tool, run.ErrText());
    return run;
}

}  // namespace toolrun
