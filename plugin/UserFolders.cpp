#include "UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace
{
// Anything else would reach the framework's path parsing as a relative path:
// it resolves one against the host's working folder and expands a leading "~"
// by asking for the home folder again, for ever when HOME is "~".
bool isAbsolutePath (const char* path)
{
    return path != nullptr && path[0] == '/';
}

juce::File homeFromPasswordDatabase()
{
    const auto suggested = ::sysconf (_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer ((size_t) (suggested > 0 ? suggested : 4096));

    for (;;)
    {
        passwd entry {};
        passwd* found = nullptr;
        const auto error = ::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found);

        if (error == ERANGE && buffer.size() < 1024 * 1024)
        {
            buffer.resize (buffer.size() * 2);
            continue;
        }

        if (error != 0 || found == nullptr || ! isAbsolutePath (found->pw_dir))
            return {};

        return juce::File (juce::CharPointer_UTF8 (found->pw_dir));
    }
}
} // namespace

juce::File getUserProfileFolder()
{
    if (const char* home = std::getenv ("HOME"); isAbsolutePath (home))
        return juce::File (juce::CharPointer_UTF8 (home));

    return homeFromPasswordDatabase();
}
