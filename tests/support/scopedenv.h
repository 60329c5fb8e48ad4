// Sets (or, with a null value, removes) an environment variable for one scope and
// puts the old value back afterwards. Use only while no other thread runs.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value) : name(std::move(name))
    {
        if (const char* old = std::getenv(this->name.c_str()))
            saved = old;
        set(value);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() { set(saved ? saved->c_str() : nullptr); }

private:
    void set(const char* value)
    {
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

    std::string name;
    std::optional<std::string> saved;
};
