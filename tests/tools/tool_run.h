// Runs a test tool in a shell and collects its exit code and standard
// output lines (standard error is dropped).
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

namespace toolrun {

struct Output
{
    int exitCode = -1;
    std::vector<std::string> lines;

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
};

inline std::string Quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline Output Run(const std::string &tool, const std::vector<std::string> &args)
{
    std::string cmd = Quote(tool);
    for (const std::string &a : args)
        cmd += " " + Quote(a);
    cmd += " 2>/dev/null";
    Output run;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return run;
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, got);
    const int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        run.lines.push_back(line);
    return run;
}

}  // namespace toolrun
