/*
 * Checks which folder getUserProfileFolder returns for each value of HOME. ScopedHome sets or
 * removes HOME for one case and restores it afterwards; only an absolute HOME is used, and every
 * other value, including relative, tilde forms, empty and unset, must give the home from the
 * password database.
 */
#include "support/JucePrinters.h"
#include "support/TempHome.h"

#include "plugin/UserFolders.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace
{
// Sets HOME to a value, or removes it, for its lifetime.
class ScopedHome
{
public:
    explicit ScopedHome (const std::optional<std::string>& value)
    {
        // An unset HOME is remembered as empty, so the destructor unsets it again.
        if (const char* current = std::getenv ("HOME"))
            previous = current;

        if (value)
            setenv ("HOME", value->c_str(), 1);
        else
            unsetenv ("HOME");
    }

    ~ScopedHome()
    {
        if (previous)
            setenv ("HOME", previous->c_str(), 1);
        else
            unsetenv ("HOME");
    }

private:
    std::optional<std::string> previous;
};

// The home the password database gives this user (only read, never touched).
juce::File passwordDatabaseHome()
{
    const auto* entry = getpwuid (getuid());
    // A missing entry or a relative directory gives a default File, matching what the case
    // expects.
    return entry != nullptr && entry->pw_dir[0] == '/' ? juce::File (entry->pw_dir) : juce::File();
}
} // namespace

TEST (UserProfileFolder, OnlyAnAbsoluteHomeIsTakenAsIs)
{
    const ScopedTempHome temporary;
    const auto absolute = temporary.folder().getFullPathName().toStdString();
    // Restored at the end, as the test changes the working directory.
    const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
    // A relative HOME must not land in the host's working folder.
    temporary.folder().setAsCurrentWorkingDirectory();

    struct Case { std::optional<std::string> home; juce::File expected; };
    const Case cases[] = {
        { absolute, temporary.folder() },
        { "/", juce::File ("/") },
        { "~", passwordDatabaseHome() },
        { "~/x", passwordDatabaseHome() },
        { "~root", passwordDatabaseHome() },
        { "x", passwordDatabaseHome() },
        { "./x", passwordDatabaseHome() },
        { "../x", passwordDatabaseHome() },
        { "", passwordDatabaseHome() },
        { std::nullopt, passwordDatabaseHome() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.home.value_or ("(unset)"));
        const ScopedHome home (c.home);

        // Compared by full path name, so an empty File and the result must both be empty paths.
        EXPECT_EQ (getUserProfileFolder().getFullPathName(), c.expected.getFullPathName());
    }

    previousDirectory.setAsCurrentWorkingDirectory();
}
