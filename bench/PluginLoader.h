#pragma once

#include "MeasuredPlugins.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Finds and instantiates plug-ins through the framework's hosting, as a host does, and applies
// their settings through the hosted parameters.
class PluginLoader
{
public:
    PluginLoader();

    // Prepared for stereo where the plug-in takes it, otherwise in its own layout. Returns
    // nullptr and says why in `error` when the plug-in is missing or a setting has no parameter.
    std::unique_ptr<juce::AudioPluginInstance> load (const MeasuredPlugin& plugin, double sampleRate,
                                                     int blockSize, juce::String& error);

    // The value each setting ended up with, in the plug-in's own text, to show what was measured.
    static juce::String describeSettings (juce::AudioPluginInstance& instance, const MeasuredPlugin& plugin);

private:
    juce::AudioPluginFormatManager formats;
};
