#pragma once

#include "BundleLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A new instance of the bundle through the framework's VST3 hosting, as a DAW
// scans and creates it; null if either fails.
inline std::unique_ptr<juce::AudioPluginInstance> hostedBundle (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (SKARVEL_VST3_BUNDLE).getFullPathName());

    if (found.size() != 1)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}
