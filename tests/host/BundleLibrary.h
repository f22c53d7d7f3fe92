#pragma once

#include <juce_core/juce_core.h>

// The bundle's binary, opened the way a VST3 host opens it on Linux.
inline juce::File bundleBinary()
{
    return juce::File (SKARVEL_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Skarvel.so");
}
