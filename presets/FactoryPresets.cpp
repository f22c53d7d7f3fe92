#include "../plugin/PluginProcessor.h"

void HalvernSkarvelAudioProcessor::buildFactoryPresets() {}
