/*
 * Builds the nine host parameters. Each one's ID carries version 1. Time runs in milliseconds and
 * five mix and tone controls run in percent, all with 0.1 steps. Sync and Bypass are switches, and
 * Division is a choice of twelve note values.
 */
#include "PluginProcessor.h"

namespace
{
const juce::NormalisableRange<float> timeRange { 1.0f, 2000.0f, 0.1f, 1.0f };
const juce::NormalisableRange<float> percentRange { 0.0f, 100.0f, 0.1f, 1.0f };
// Every ID made by idOf carries this version.
constexpr int parameterVersion = 1;

juce::ParameterID idOf (const char* id) { return { id, parameterVersion }; }

std::unique_ptr<juce::AudioParameterFloat> percent (const char* id, const char* name, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (idOf (id), name, percentRange, defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel ("%"));
}
} // namespace

// A name's position here is the index stored by Division, and the delay engine uses that index
// into subdivisionFactors, so reordering changes the factor each name selects.
juce::StringArray divisionChoices()
{
    return { "1/4", "1/8", "1/16", "1/4D", "1/8D", "1/16D", "1/4T", "1/8T", "1/16T", "1/4(5)", "1/8(5)", "1/16(5)" };
}

juce::AudioProcessorValueTreeState::ParameterLayout HalvernSkarvelAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (ParameterIds::time), "Time", timeRange, 500.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("ms")));
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (ParameterIds::sync), "Sync", false));
    // Default index 1 is "1/8".
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (ParameterIds::division), "Division", divisionChoices(), 1));
    layout.add (percent (ParameterIds::feedback, "Feedback", 30.0f));
    layout.add (percent (ParameterIds::spread, "Spread", 0.0f));
    layout.add (percent (ParameterIds::mod, "Mod", 0.0f));
    layout.add (percent (ParameterIds::wet, "Wet", 30.0f));
    layout.add (percent (ParameterIds::dry, "Dry", 100.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (ParameterIds::bypass), "Bypass", false));

    return layout;
}
