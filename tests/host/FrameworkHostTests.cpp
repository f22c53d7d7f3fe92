// The bundle as a DAW sees it through the framework's own VST3 hosting.

#include "BundleLibrary.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Each test scans the bundle in SetUp and requires exactly one description. A failed assertion
// there skips the test body, so instantiate always has that description to work from.
class FrameworkHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, juce::File (SKARVEL_VST3_BUNDLE).getFullPathName());
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    // Makes a new, independent instance for 48 kHz and 512-sample blocks. A failure is recorded as
    // a non-fatal expectation and returns null, so callers assert on the result.
    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

// One expected parameter, in the order the host lists them. defaultNormalised lies in the 0 to 1
// range the host sees.
struct ParameterRow
{
    const char* name;
    const char* label;
    float defaultNormalised;
    const char* defaultText;
};

// Builds a layout with one input bus and one output bus and asks the plug-in whether it accepts
// that layout.
bool isSupported (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return plugin.checkBusesLayoutSupported (layout);
}
} // namespace

TEST_F (FrameworkHost, ScanFindsTheEffectWithItsIdentity)
{
    EXPECT_EQ (description.name, "Skarvel");
    EXPECT_EQ (description.manufacturerName, "Halvern Audio");
    EXPECT_EQ (description.version, "1.9.1");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");

    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
}

TEST_F (FrameworkHost, ListsTheNineParametersAsADawShowsThem)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    // Each normalised default is checked against both the default and the current value, so a
    // fresh instance must rest at its defaults. Time's 499/1999 equals (500 − 1) / (2000 − 1), the
    // position of 500 on a linear 1 to 2000 scale.
    const ParameterRow rows[] {
        { "Time", "ms", 499.0f / 1999.0f, "500.0" },
        { "Sync", "", 0.0f, "Off" },
        { "Division", "", 1.0f / 11.0f, "1/8" },
        { "Feedback", "%", 0.3f, "30.0" },
        { "Spread", "%", 0.0f, "0.0" },
        { "Mod", "%", 0.0f, "0.0" },
        { "Wet", "%", 0.3f, "30.0" },
        { "Dry", "%", 1.0f, "100.0" },
        { "Bypass", "", 0.0f, "Off" },
    };

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 9);

    for (int i = 0; i < 9; ++i)
    {
        // Tags every failure in this pass with the parameter's name.
        SCOPED_TRACE (rows[i].name);
        auto* parameter = parameters[i];
        EXPECT_EQ (parameter->getName (100), rows[i].name);
        EXPECT_EQ (parameter->getLabel(), rows[i].label);
        EXPECT_NEAR (parameter->getDefaultValue(), rows[i].defaultNormalised, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), rows[i].defaultNormalised, 1.0e-6f);
        // The displayed text is taken at the current value, so a default that is off shows up as a
        // text mismatch as well.
        EXPECT_EQ (parameter->getText (parameter->getValue(), 100), rows[i].defaultText);
        EXPECT_TRUE (parameter->isAutomatable());
    }

    // Bypass must also be the parameter the host treats as its bypass, not only the ninth entry in
    // the list.
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter()->getName (100), "Bypass");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST_F (FrameworkHost, AcceptsMonoOrStereoWithEqualSidesOnly)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (isSupported (*plugin, Set::mono(), Set::mono()));
    EXPECT_TRUE (isSupported (*plugin, Set::stereo(), Set::stereo()));
    EXPECT_FALSE (isSupported (*plugin, Set::mono(), Set::stereo()));
    EXPECT_FALSE (isSupported (*plugin, Set::stereo(), Set::mono()));
    // Surround layouts are rejected even when both sides match.
    EXPECT_FALSE (isSupported (*plugin, Set::create5point1(), Set::create5point1()));
}

TEST_F (FrameworkHost, TwoInstancesRunSideBySide)
{
    auto first = instantiate();
    auto second = instantiate();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Moves the first instance's Time parameter to the top of its range. The second instance
    // staying at 499/1999 shows that parameter values are not shared between instances.
    first->getParameters()[0]->setValueNotifyingHost (1.0f);
    EXPECT_NEAR (first->getParameters()[0]->getValue(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (second->getParameters()[0]->getValue(), 499.0f / 1999.0f, 1.0e-6f);
}
