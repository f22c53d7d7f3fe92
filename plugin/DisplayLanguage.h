#pragma once

#include <juce_core/juce_core.h>

// The display language as the processor keeps it (0, 1, 2) and as the saved
// state and the page name it ("en", "fr", "zh-Hans"). Codes match exactly;
// anything else is English.
namespace DisplayLanguage
{
inline juce::String codeOf (int language)
{
    switch (language)
    {
        case 1:  return "fr";
        case 2:  return "zh-Hans";
        default: return "en";
    }
}

inline int fromCode (const juce::String& code)
{
    if (code == "fr")      return 1;
    if (code == "zh-Hans") return 2;
    return 0;
}
} // namespace DisplayLanguage
