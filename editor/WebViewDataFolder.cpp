// Where the browser view keeps its data on Linux.
//
// WebKit names its data folders after the running program, and the framework
// runs WebKit in a helper program written to the temporary folder under a new
// random name for every editor: left alone, the page's local storage would be
// lost at every opening and a new folder would be left in the user's home each
// time. The helper loads this very binary before WebKit starts, so this
// constructor runs inside it: there, and only there, it points WebKit's data
// and cache folders into "<temp>/Skarvel_WebView" and fixes the program name.
// It never touches the host's own environment.

#include "WebViewDataFolder.h"

#include <dlfcn.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr const char* helperNameSuffix = "_juce_linux_subprocess";
constexpr const char* programName = "Skarvel";

std::vector<std::string> commandLine()
{
    std::ifstream file ("/proc/self/cmdline", std::ios::binary);
    const std::string all { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };

    std::vector<std::string> args;

    for (std::string::size_type start = 0; start < all.size();)
    {
        const auto end = all.find ('\0', start);
        args.push_back (all.substr (start, end - start));
        start = (end == std::string::npos) ? all.size() : end + 1;
    }

    return args;
}

bool endsWith (const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isSameFile (const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    return stat (a.c_str(), &first) == 0 && stat (b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string thisBinary()
{
    Dl_info info {};

    if (dladdr (reinterpret_cast<const void*> (&thisBinary), &info) == 0 || info.dli_fname == nullptr)
        return {};

    return info.dli_fname;
}

// The framework's helper is started as: <helper> <this binary> <entry point> ...
bool isWebViewHelperForThisBinary()
{
    const auto args = commandLine();
    return args.size() >= 2 && endsWith (args[0], helperNameSuffix) && isSameFile (args[1], thisBinary());
}

// A folder of ours, private to the user; one that exists but is not a folder
// owned by the user (a link planted by someone else, say) is not used.
bool makePrivateFolder (const std::string& path)
{
    if (mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;

    struct stat info {};
    return lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == geteuid();
}

void setGLibProgramName()
{
    // The framework loads the same GLib later by its soname; the handle is kept
    // open so the name stays set.
    if (auto* glib = dlopen ("libglib-2.0.so.0", RTLD_NOW | RTLD_GLOBAL))
        if (auto* setPrgname = reinterpret_cast<void (*) (const char*)> (dlsym (glib, "g_set_prgname")))
            setPrgname (programName);
}

__attribute__ ((constructor)) void useStableWebViewDataFolder()
{
    if (! isWebViewHelperForThisBinary())
        return;

    const char* tmp = std::getenv ("TMPDIR");
    const auto base = std::string (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + webViewDataFolderName;
    const auto data = base + "/data";
    const auto cache = base + "/cache";

    if (! makePrivateFolder (base) || ! makePrivateFolder (data) || ! makePrivateFolder (cache))
        return;

    setenv ("XDG_DATA_HOME", data.c_str(), 1);
    setenv ("XDG_CACHE_HOME", cache.c_str(), 1);
    setGLibProgramName();
}
} // namespace
