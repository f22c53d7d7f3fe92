#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

class HalvernSkarvelAudioProcessor;

class HalvernSkarvelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                           private juce::Timer
{
public:
    explicit HalvernSkarvelAudioProcessorEditor (HalvernSkarvelAudioProcessor& processor);
    ~HalvernSkarvelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    HalvernSkarvelAudioProcessor& processorRef;
};
