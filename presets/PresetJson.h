#pragma once

#include <juce_core/juce_core.h>

// The plug-in version every preset file and the Factory folder's marker carry.
inline constexpr const char* presetFileVersion = JucePlugin_VersionString;

// A preset object as the one line of JSON stored in its file.
juce::String toPresetFileText (const juce::var& presetObject);

// The parsed text of a preset file, or the void value when it does not parse.
juce::var parsePresetFileText (const juce::String& text);
