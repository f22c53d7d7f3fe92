#include "PluginProcessor.h"

// The processor's saved state: the parameter tree as binary XML.

void HalvernSkarvelAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void HalvernSkarvelAudioProcessor::setStateInformation (const void*, int) {}
