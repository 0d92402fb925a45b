// Sets (or removes) one environment variable for the life of the object and puts the old value
// back afterwards, so that a test can point the registry root or the settings folder somewhere
// without leaking into the next test.
#pragma once

#include <cstdlib>
#include <string>

struct ScopedEnv {
    std::string name;
    std::string oldValue;
    bool hadValue = false;

    ScopedEnv(const std::string& variable, const char* value) : name(variable)
    {
        const char* old = std::getenv(name.c_str());
        hadValue = old != nullptr;
        if (old)
            oldValue = old;
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }
    ScopedEnv(const std::string& variable, const std::string& value) : ScopedEnv(variable, value.c_str()) {}
    ~ScopedEnv()
    {
        if (hadValue)
            setenv(name.c_str(), oldValue.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
};
