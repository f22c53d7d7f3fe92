/*
 * Drives a processor from tests: parameters are set through host notification, and audio is run
 * through processBlock as consecutive slices of the caller's buffer.
 */
#include "ProcessorDriver.h"

void setPlainValue (juce::AudioProcessorValueTreeState& parameters, const char* id, float plainValue)
{
    auto* parameter = parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio,
                      const std::vector<int>& blockSizes)
{
    juce::MidiBuffer midi;
    size_t nextSize = 0;

    for (int start = 0; start < audio.getNumSamples();)
    {
        // The last block is cut to what remains, so 1000 samples with sizes {256, 300} run as 256,
        // 300, 256, 188.
        const int length = juce::jmin (blockSizes[nextSize], audio.getNumSamples() - start);
        nextSize = (nextSize + 1) % blockSizes.size();

        // This block points into audio's own channels at offset start, so processing writes in
        // place.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        processor.processBlock (block, midi);
        start += length;
    }
}
