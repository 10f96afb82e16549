#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace ormo::test
{
/** Sets or unsets environment variables and puts the previous values back when it goes. */
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

    ~ScopedEnvironment()
    {
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it)
        {
            if (it->second)
                setenv (it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv (it->first.c_str());
        }
    }

    /** An empty optional unsets the variable. */
    void set (const std::string& name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv (name.c_str());
        _saved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);
        if (value)
            setenv (name.c_str(), value->c_str(), 1);
        else
            unsetenv (name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};
} // namespace ormo::test
