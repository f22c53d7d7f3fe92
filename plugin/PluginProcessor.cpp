/*
 * Sets up the processor's fixed parts and gives hosts fixed answers about it. The constructor
 * builds stereo in/out buses, the parameter tree, and the preset manager bound to that tree. It
 * then caches the tree's atomic value pointers and the bypass parameter for later reads, and
 * registers factory presets. The remaining methods report no MIDI, one unnamed program and an
 * editor, and accept only matching mono or stereo layouts.
 */
#include "PluginProcessor.h"
#include "../editor/PluginEditor.h"

HalvernSkarvelAudioProcessor::HalvernSkarvelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout()),
      presetManager (apvts, pluginName)
{
    // Each id must match one created in createParameterLayout; an unknown id gives a null pointer.
    // Looking them up once here spares later code a search by id.
    rawTime     = apvts.getRawParameterValue (ParameterIds::time);
    rawSync     = apvts.getRawParameterValue (ParameterIds::sync);
    rawDivision = apvts.getRawParameterValue (ParameterIds::division);
    rawFeedback = apvts.getRawParameterValue (ParameterIds::feedback);
    rawSpread   = apvts.getRawParameterValue (ParameterIds::spread);
    rawMod      = apvts.getRawParameterValue (ParameterIds::mod);
    rawWet      = apvts.getRawParameterValue (ParameterIds::wet);
    rawDry      = apvts.getRawParameterValue (ParameterIds::dry);
    rawBypass   = apvts.getRawParameterValue (ParameterIds::bypass);

    // Null if the bypass parameter were not an AudioParameterBool; getBypassParameter passes this
    // pointer to the host unchanged.
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter (ParameterIds::bypass));

    buildFactoryPresets();
}

HalvernSkarvelAudioProcessor::~HalvernSkarvelAudioProcessor() = default;

const juce::String HalvernSkarvelAudioProcessor::getName() const { return pluginName; }

bool HalvernSkarvelAudioProcessor::acceptsMidi() const { return false; }
bool HalvernSkarvelAudioProcessor::producesMidi() const { return false; }

juce::AudioParameterBool* HalvernSkarvelAudioProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* HalvernSkarvelAudioProcessor::createEditor()
{
    // The host owns the returned editor and deletes it.
    return new HalvernSkarvelAudioProcessorEditor (*this);
}

bool HalvernSkarvelAudioProcessor::hasEditor() const { return true; }

// A single, nameless program: hosts that insist on programs see exactly one.
int HalvernSkarvelAudioProcessor::getNumPrograms() { return 1; }
int HalvernSkarvelAudioProcessor::getCurrentProgram() { return 0; }
void HalvernSkarvelAudioProcessor::setCurrentProgram (int) {}
const juce::String HalvernSkarvelAudioProcessor::getProgramName (int) { return {}; }
void HalvernSkarvelAudioProcessor::changeProgramName (int, const juce::String&) {}

bool HalvernSkarvelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // Input and output must be the same enabled set, so mono in with stereo out is refused.
    if (input.isDisabled() || output.isDisabled() || input != output)
        return false;

    // Surround or other matching sets are refused here, even when input equals output.
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HalvernSkarvelAudioProcessor();
}
