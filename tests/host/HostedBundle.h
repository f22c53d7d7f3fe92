#pragma once

#include "BundleLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A new instance of the bundle through the framework's VST3 hosting, as a DAW
// scans and creates it; null if either fails, and why in `whyNot` if given.
inline std::unique_ptr<juce::AudioPluginInstance> hostedBundle (double sampleRate, int blockSize, juce::String* whyNot = nullptr)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (SKARVEL_VST3_BUNDLE).getFullPathName());

    juce::String error = juce::String (found.size()) + " plug-ins found in the bundle";
    auto instance = found.size() == 1 ? format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error) : nullptr;

    if (instance == nullptr && whyNot != nullptr)
        *whyNot = error;

    return instance;
}
