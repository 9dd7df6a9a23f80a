// An environment variable set (or cleared, with nullptr) for one test and put
// back afterwards; the programs a test starts inherit it.
#pragma once

#include <stdlib.h>

#include <string>

class ScopedEnvVar
{
public:
    ScopedEnvVar(const char *name, const char *value) : name_(name)
    {
        const char *old = getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvVar()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnvVar(const ScopedEnvVar &) = delete;
    ScopedEnvVar &operator=(const ScopedEnvVar &) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};
