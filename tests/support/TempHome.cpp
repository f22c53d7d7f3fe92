#include "TempHome.h"

#include <cstdlib>

ScopedTempHome::ScopedTempHome()
{
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("skarvel-home-", "", false);
    home.createDirectory();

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
