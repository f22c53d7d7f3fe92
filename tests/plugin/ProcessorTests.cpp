// The processor as the host meets it: identity, buses, programs and parameters.

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// One bus per set, in the given order; an empty vector leaves that side with no bus at all.
juce::AudioProcessor::BusesLayout layoutOf (std::vector<Set> inputs, std::vector<Set> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (auto& set : inputs)
        layout.inputBuses.add (set);
    for (auto& set : outputs)
        layout.outputBuses.add (set);
    return layout;
}

struct ParameterRow
{
    const char* id;
    const char* name;
    const char* label;
    // The normalised default is (plain - min) / (max - min). For example, a time of 500 in 1..2000
    // gives 499/1999, division index 1 of 0..11 gives 1/11, and a percentage divides by 100.
    float defaultPlain;
    float defaultNormalised;
};

// The rows are in the order getParameters() must return the parameters, since the test pairs row i
// with parameter i.
const ParameterRow parameterTable[] {
    { "time", "Time", "ms", 500.0f, 499.0f / 1999.0f },
    { "sync", "Sync", "", 0.0f, 0.0f },
    { "division", "Division", "", 1.0f, 1.0f / 11.0f },
    { "feedback", "Feedback", "%", 30.0f, 0.3f },
    { "spread", "Spread", "%", 0.0f, 0.0f },
    { "mod", "Mod", "%", 0.0f, 0.0f },
    { "wet", "Wet", "%", 30.0f, 0.3f },
    { "dry", "Dry", "%", 100.0f, 1.0f },
    { "bypass", "Bypass", "", 0.0f, 0.0f },
};
} // namespace

// A freshly built processor, before any prepare or processing, reports the host-facing identity,
// zeroed meters and counters, and one stereo input and one stereo output bus that can be neither
// added to nor removed.
TEST (Processor, AFreshProcessorIntroducesItself)
{
    HalvernSkarvelAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Skarvel");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.meterChannelCount.load(), 2);
    EXPECT_EQ (processor.meterLevelLeft.load(), 0.0f);
    EXPECT_EQ (processor.meterLevelRight.load(), 0.0f);
    EXPECT_EQ (processor.uiLanguage.load(), 0);
    EXPECT_EQ (processor.stateRestoreCounter.load(), 0);

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

// The main input and output must hold the same set, and that set must be mono or stereo.
// discreteChannels (2) has two channels but is not the stereo set, so the check compares sets, not
// channel counts. Extra buses after the main ones are ignored.
TEST (Processor, AcceptsOnlyEqualMonoOrStereoMainBuses)
{
    HalvernSkarvelAudioProcessor processor;

    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };

    const Case cases[] {
        { "mono to mono", layoutOf ({ Set::mono() }, { Set::mono() }), true },
        { "stereo to stereo", layoutOf ({ Set::stereo() }, { Set::stereo() }), true },
        { "mono to stereo", layoutOf ({ Set::mono() }, { Set::stereo() }), false },
        { "stereo to mono", layoutOf ({ Set::stereo() }, { Set::mono() }), false },
        { "disabled input", layoutOf ({ Set::disabled() }, { Set::stereo() }), false },
        { "no input bus", layoutOf ({}, { Set::stereo() }), false },
        { "no output bus", layoutOf ({ Set::stereo() }, {}), false },
        { "two channels that are not left and right",
          layoutOf ({ Set::discreteChannels (2) }, { Set::discreteChannels (2) }), false },
        { "LCR on both sides", layoutOf ({ Set::createLCR() }, { Set::createLCR() }), false },
        { "5.1 on both sides", layoutOf ({ Set::create5point1() }, { Set::create5point1() }), false },
        { "a second bus does not matter",
          layoutOf ({ Set::stereo(), Set::create5point1() }, { Set::stereo(), Set::mono() }), true },
    };

    // Every case runs on the one processor, and a failure names the case through its what text.
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

// Indices both inside and outside the single program's range, including -1 and 99, change nothing.
// The name stays empty and the current program stays 0.
TEST (Processor, HasOneNamelessProgramThatNothingChanges)
{
    HalvernSkarvelAudioProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    for (int index : { 0, 1, -1, 99 })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "Renamed");
        EXPECT_EQ (processor.getProgramName (index), "") << index;
        EXPECT_EQ (processor.getCurrentProgram(), 0) << index;
    }
}

TEST (Parameters, NineParametersInHostOrderWithTheirNamesLabelsAndDefaults)
{
    HalvernSkarvelAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Asserted rather than expected, because the loop below indexes both the list and
    // parameterTable by position up to 9.
    ASSERT_EQ (parameters.size(), 9);

    for (int i = 0; i < 9; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // A null result means the parameter is not a RangedAudioParameter; the assert stops the
        // iteration before it is dereferenced.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        // The name is asked for with a 100-character limit, so a longer expected name is never
        // cut.
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getLabel(), row.label);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        // getValue is normalised, hence the tolerance for float rounding of fractions such as
        // 499/1999. The raw value on the next line is in plain units.
        EXPECT_NEAR (parameter->getValue(), row.defaultNormalised, 1.0e-7f);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultPlain);
        // Looking a parameter up by id in apvts must give the same object the host sees in the
        // list.
        EXPECT_EQ (processor.apvts.getParameter (row.id), parameter);
    }
}

TEST (Parameters, RangesSnapToATenthAndMapLinearly)
{
    HalvernSkarvelAudioProcessor processor;
    auto* time = processor.apvts.getParameter ("time");
    auto* wet = processor.apvts.getParameter ("wet");

    EXPECT_FLOAT_EQ (time->convertFrom0to1 (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (time->convertFrom0to1 (1.0f), 2000.0f);
    EXPECT_FLOAT_EQ (time->convertFrom0to1 (time->convertTo0to1 (123.456f)), 123.5f);
    EXPECT_FLOAT_EQ (wet->convertFrom0to1 (wet->convertTo0to1 (42.04f)), 42.0f);
    EXPECT_FLOAT_EQ (wet->convertTo0to1 (30.0f), 0.3f);

    // The top of the normalised range stores the plain maximum, 2000 ms, as the raw value.
    time->setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("time")->load(), 2000.0f);
}

// The default is index 1, which is 1/8. Normalised 1 selects the last choice, index 11, and the
// raw value holds the index as a float.
TEST (Parameters, DivisionOffersTwelveNoteValuesWithTheirLengths)
{
    HalvernSkarvelAudioProcessor processor;
    auto* division = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("division"));
    ASSERT_NE (division, nullptr);

    const juce::StringArray expected { "1/4", "1/8", "1/16", "1/4D", "1/8D", "1/16D",
                                       "1/4T", "1/8T", "1/16T", "1/4(5)", "1/8(5)", "1/16(5)" };
    EXPECT_EQ (division->choices, expected);
    EXPECT_EQ (division->getIndex(), 1);

    division->setValueNotifyingHost (1.0f);
    EXPECT_EQ (division->getIndex(), 11);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("division")->load(), 11.0f);

    // Lengths in quarter notes: dotted values are 1.5 times the plain length, triplets 2/3 of it
    // and quintuplets 4/5 of it, so 1/4(5) is 0.8. The factors are compared exactly against the
    // same values rounded to float.
    const double quarterNotes[] { 1, 0.5, 0.25, 1.5, 0.75, 0.375, 2.0 / 3, 1.0 / 3, 1.0 / 6, 0.8, 0.4, 0.2 };
    for (size_t i = 0; i < subdivisionFactors.size(); ++i)
        EXPECT_EQ (subdivisionFactors[i], static_cast<float> (quarterNotes[i])) << i;
}

TEST (Parameters, TheBypassParameterIsTheTreesBypass)
{
    HalvernSkarvelAudioProcessor processor;
    auto* bypass = processor.getBypassParameter();

    ASSERT_NE (bypass, nullptr);
    // getBypassParameter and the tree's "bypass" entry must be the same object, so host bypass and
    // the tree parameter are one value.
    EXPECT_EQ (bypass, processor.apvts.getParameter ("bypass"));
    EXPECT_EQ (bypass->getParameterID(), "bypass");
}

// Changing feedback to 100 % and the language on the first processor must leave the second at its
// defaults, 30 % and 0, and each must have its own preset manager.
TEST (Processor, TwoProcessorsAreIndependent)
{
    HalvernSkarvelAudioProcessor first, second;

    first.apvts.getParameter ("feedback")->setValueNotifyingHost (1.0f);
    first.uiLanguage = 2;

    EXPECT_FLOAT_EQ (first.apvts.getRawParameterValue ("feedback")->load(), 100.0f);
    EXPECT_FLOAT_EQ (second.apvts.getRawParameterValue ("feedback")->load(), 30.0f);
    EXPECT_EQ (second.uiLanguage.load(), 0);
    EXPECT_NE (&first.presetManager, &second.presetManager);
}
