// Which running IDE a start hands its files to: one per user, desktop session and display.
#include "TSingleInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

// Sets the variables for the test's length and puts them back after it.
class Environment {
public:
    // The first Set of a name records its value from before the test, and later Sets of that name
    // leave that record alone, so the destructor puts back the starting value and not one from a
    // middle step. A null value unsets the variable.
    void Set(const char* name, const char* value)
    {
        if (!saved.contains(name)) {
            const char* old = std::getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was unset before the test is unset again here, not set to an empty text.
    ~Environment()
    {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};

// One place a start can run in. A null field means that variable is unset there.
struct Place {
    const char* name;
    const char* runtime;
    const char* display;
    const char* wayland;
};

// All three variables are set on every call, so a variable from the previous place cannot leak
// into the next name.
QString NameAt(Environment& environment, const Place& place)
{
    environment.Set("XDG_RUNTIME_DIR", place.runtime);
    environment.Set("DISPLAY", place.display);
    environment.Set("WAYLAND_DISPLAY", place.wayland);
    return TSingleInstance::DefaultName();
}

TEST(SingleInstanceName, EachSessionAndDisplayHasItsOwn)
{
    const Place home{"home", "/run/user/1000", ":0", nullptr};
    // Each entry differs from home in one variable only, so each inequality shows that this
    // variable alone changes the name.
    const Place others[] = {
        {"another display", "/run/user/1000", ":1", nullptr},
        {"another session", "/run/user/1000-2", ":0", nullptr},
        {"a Wayland display", "/run/user/1000", ":0", "wayland-0"},
        {"no display at all", "/run/user/1000", nullptr, nullptr},
    };
    Environment environment;
    const QString first = NameAt(environment, home);
    EXPECT_EQ(NameAt(environment, home), first) << "the same place, the same instance";
    EXPECT_TRUE(first.startsWith("CorvaneMutex-"));
    EXPECT_LT(first.size(), 60) << "a socket's name must stay short";
    for (const Place& other : others)
        EXPECT_NE(NameAt(environment, other), first) << other.name;
}

} // namespace
