// Hosts that work in plain values (a control's range, its steps, a typed
// entry) read each parameter in its own units from the controller: the bare
// host converts between plain values, normalised values and text, and all
// three must name the same setting.

#include "BareHost.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <map>

using namespace Steinberg;

namespace
{
juce::String textOf (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

class PlainValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.ok) << module.failure;
        instance = std::make_unique<bare_host::Instance> (*module.factory);
        ASSERT_TRUE (instance->ok);
        controller = instance->controller;

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
            infos[textOf (info.title)] = info;
        }
    }

    const Vst::ParameterInfo& info (const char* title)
    {
        const auto found = infos.find (title);
        if (found == infos.end())
            throw std::runtime_error (std::string ("no parameter titled ") + title);
        return found->second;
    }

    bare_host::Module module;
    std::unique_ptr<bare_host::Instance> instance;
    Vst::IEditController* controller = nullptr;
    std::map<juce::String, Vst::ParameterInfo> infos;
};

// Plain values come back as the plug-in's float, snapped to the range's steps.
constexpr double plainTolerance = 1.0e-3;
} // namespace

// What a host builds a control from: both ends of the range and the default
// in the parameter's own units, with its unit and its number of steps.
TEST_F (PlainValues, RangeDefaultAndStepsAreTheParametersOwn)
{
    struct Row
    {
        const char* title;
        double lower, upper, defaultValue;
        int32 steps;
        const char* units;
    };

    const Row rows[] {
        { "Time", 1.0, 2000.0, 500.0, 0, "ms" },
        { "Sync", 0.0, 1.0, 0.0, 1, "" },
        { "Division", 0.0, 11.0, 1.0, 11, "" },
        { "Feedback", 0.0, 100.0, 30.0, 0, "%" },
        { "Spread", 0.0, 100.0, 0.0, 0, "%" },
        { "Mod", 0.0, 100.0, 0.0, 0, "%" },
        { "Wet", 0.0, 100.0, 30.0, 0, "%" },
        { "Dry", 0.0, 100.0, 100.0, 0, "%" },
        { "Bypass", 0.0, 1.0, 0.0, 1, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.title);
        const auto& p = info (row.title);
        EXPECT_EQ (p.stepCount, row.steps);
        EXPECT_EQ (textOf (p.units), row.units);
        EXPECT_NEAR (controller->normalizedParamToPlain (p.id, 0.0), row.lower, plainTolerance);
        EXPECT_NEAR (controller->normalizedParamToPlain (p.id, 1.0), row.upper, plainTolerance);
        EXPECT_NEAR (controller->normalizedParamToPlain (p.id, p.defaultNormalizedValue), row.defaultValue, plainTolerance);
        // Values beyond the range are the range's ends.
        EXPECT_DOUBLE_EQ (controller->plainParamToNormalized (p.id, row.lower - 1000.0), 0.0);
        EXPECT_DOUBLE_EQ (controller->plainParamToNormalized (p.id, row.upper + 1000.0), 1.0);
    }

    EXPECT_NE (info ("Bypass").flags & Vst::ParameterInfo::kIsBypass, 0);
}

// Each plain value goes to a normalised value whose text names it, that
// text (as a host's typed entry gives it) comes back to the same normalised
// value, and that value back to the same plain value.
TEST_F (PlainValues, PlainNormalisedAndTextNameTheSameSetting)
{
    struct Row
    {
        const char* title;
        double plain;
        const char* text;
    };

    const Row rows[] {
        { "Time", 1.0, "1.0" },       { "Time", 250.0, "250.0" },      { "Time", 500.0, "500.0" },
        { "Time", 1234.5, "1234.5" }, { "Time", 2000.0, "2000.0" },
        { "Division", 0, "1/4" },     { "Division", 1, "1/8" },        { "Division", 2, "1/16" },
        { "Division", 3, "1/4D" },    { "Division", 4, "1/8D" },       { "Division", 5, "1/16D" },
        { "Division", 6, "1/4T" },    { "Division", 7, "1/8T" },       { "Division", 8, "1/16T" },
        { "Division", 9, "1/4(5)" },  { "Division", 10, "1/8(5)" },    { "Division", 11, "1/16(5)" },
        { "Feedback", 0.0, "0.0" },   { "Feedback", 30.0, "30.0" },    { "Feedback", 62.5, "62.5" },
        { "Feedback", 100.0, "100.0" },
        { "Spread", 0.0, "0.0" },     { "Spread", 40.0, "40.0" },      { "Spread", 100.0, "100.0" },
        { "Mod", 0.0, "0.0" },        { "Mod", 25.0, "25.0" },         { "Mod", 100.0, "100.0" },
        { "Wet", 0.0, "0.0" },        { "Wet", 55.0, "55.0" },         { "Wet", 100.0, "100.0" },
        { "Dry", 0.0, "0.0" },        { "Dry", 80.0, "80.0" },         { "Dry", 100.0, "100.0" },
        { "Sync", 0, "Off" },         { "Sync", 1, "On" },
        { "Bypass", 0, "Off" },       { "Bypass", 1, "On" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.title) + " at " + juce::String (row.plain));
        const auto id = info (row.title).id;

        const auto normalised = controller->plainParamToNormalized (id, row.plain);
        EXPECT_GE (normalised, 0.0);
        EXPECT_LE (normalised, 1.0);
        EXPECT_NEAR (controller->normalizedParamToPlain (id, normalised), row.plain, plainTolerance);

        Vst::String128 text {};
        ASSERT_EQ (controller->getParamStringByValue (id, normalised, text), kResultOk);
        EXPECT_EQ (textOf (text), row.text);

        Vst::ParamValue typed = -1.0;
        ASSERT_EQ (controller->getParamValueByString (id, const_cast<Vst::TChar*> (text), typed), kResultOk);
        EXPECT_NEAR (typed, normalised, 1.0e-6);
        EXPECT_NEAR (controller->normalizedParamToPlain (id, typed), row.plain, plainTolerance);
    }
}

// A normalised value between two steps plays as the step the plug-in rounds
// it to, and hosts are told that step's plain value.
TEST_F (PlainValues, NormalisedValuesBetweenStepsGiveTheStepThePlugInPlays)
{
    struct Row
    {
        const char* title;
        double normalised, plain;
    };

    const Row rows[] {
        { "Division", 4.4 / 11.0, 4.0 }, { "Division", 4.6 / 11.0, 5.0 },
        { "Sync", 0.4, 0.0 },            { "Sync", 0.6, 1.0 },
        { "Time", 0.125, 250.9 },        { "Feedback", 0.6262, 62.6 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.title) + " at " + juce::String (row.normalised));
        const auto id = info (row.title).id;
        EXPECT_NEAR (controller->normalizedParamToPlain (id, row.normalised), row.plain, plainTolerance);

        Vst::String128 text {};
        ASSERT_EQ (controller->getParamStringByValue (id, row.normalised, text), kResultOk);
        Vst::ParamValue fromText = -1.0;
        ASSERT_EQ (controller->getParamValueByString (id, text, fromText), kResultOk);
        EXPECT_NEAR (controller->normalizedParamToPlain (id, fromText), row.plain, plainTolerance);
    }
}
