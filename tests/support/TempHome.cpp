#include "TempHome.h"

#include <cstdlib>

ScopedTempHome::ScopedTempHome()
{
    // Made and named in one step: test programs running side by side must never share a home
    // (the first to finish would delete the other's presets).
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("skarvel-home-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    home = juce::File (pattern);

    if (const char* current = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = current;
    }
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

ScopedTempHome::~ScopedTempHome()
{
    if (hadHome)
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        unsetenv ("HOME");

    home.deleteRecursively();
}
