#pragma once

#include "CapturedLog.h"
#include "JucePrinters.h"
#include "TempHome.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A processor built in a fresh temporary home, with the framework's log
// captured from before its construction (which writes the factory presets).
class ProcessorInTempHome : public testing::Test
{
protected:
    ScopedTempHome home;
    CapturedLog log;
    HalvernSkarvelAudioProcessor processor;
    HalvernPresetManager& presets = processor.presetManager;

    juce::File presetsRoot() const   { return home.folder().getChildFile ("Library/Skarvel/Presets"); }
    juce::File factoryFolder() const { return presetsRoot().getChildFile ("Factory"); }
    juce::File userFolder() const    { return presetsRoot().getChildFile ("User"); }

    juce::StringArray presetLog() const { return log.linesStartingWith ("[PresetManager] "); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

    float normalised (const char* id) { return parameter (id).getValue(); }

    void setNormalised (const char* id, float value) { parameter (id).setValueNotifyingHost (value); }

    // Every parameter's normalised value, in the processor's order.
    std::vector<float> allNormalised()
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    // Moves all nine parameters away from their defaults, to values on their grids.
    void setAwayFromDefaults()
    {
        setNormalised ("time", 0.75f);
        setNormalised ("sync", 1.0f);
        setNormalised ("division", 7.0f / 11.0f);
        setNormalised ("feedback", 0.62f);
        setNormalised ("spread", 0.4f);
        setNormalised ("mod", 0.25f);
        setNormalised ("wet", 0.55f);
        setNormalised ("dry", 0.8f);
        setNormalised ("bypass", 1.0f);
    }

    static std::string readBytes (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
    }
};
