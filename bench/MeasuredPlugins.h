#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A parameter set through the hosted instance: found by its name or id (LV2 control ports are
// "sym:" and the port symbol), given as the plug-in's own text for the value (the host-side
// parameter turns it into a normalised value).
struct ParameterSetting
{
    juce::String parameter;
    juce::String text;
};

// One plug-in as a host finds it: VST3 by the bundle's path, LV2 by the plug-in's URI.
struct MeasuredPlugin
{
    juce::String label;
    juce::String formatName;
    juce::String identifier;
    std::vector<ParameterSetting> settings;
    juce::String settingsNote; // what stands in for the typical delay setting, printed with the table
};

// Skarvel and the peers it is compared with, each set as close to the typical delay setting
// (500 ms, feedback 50 %, mod 30 %, spread 50 %, wet 40 %) as its parameters allow.
std::vector<MeasuredPlugin> measuredPlugins (const juce::String& skarvelBundle);
