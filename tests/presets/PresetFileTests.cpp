/*
 * Checks the text form of a preset and how applyPresetState reads it. Tests save, build, apply and
 * re-parse preset state on the fixture's processor. They then compare normalised parameter values,
 * the saved bytes or the gestures a listener sees. Cases cover the exact layout of a saved file,
 * bypass being left out, clamping and fallback for each kind of JSON value, letter case in keys,
 * inputs that are not objects, and nesting too deep for the preset reader.
 */
#include "support/ProcessorInTempHome.h"

#include "presets/PresetJson.h"

#include <cmath>

namespace
{
using PresetFile = ProcessorInTempHome;

// Counts the change gestures each parameter index receives.
struct GestureCounter : juce::AudioProcessorListener
{
    // Keyed by parameter index; operator[] inserts zero, so an index that never saw a gesture
    // reads 0.
    std::map<int, int> begun, ended;

    // These two are pure virtual in the listener base, so empty bodies are needed.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }
};
} // namespace

TEST_F (PresetFile, DefaultUserPresetIsOneExactLine)
{
    ASSERT_TRUE (presets.savePreset ("Defaults"));

    // Members keep this order with no trailing newline; each value is a float widened to double,
    // so 0.3 is written 0.300000011920929.
    EXPECT_EQ (readBytes (userFolder().getChildFile ("Defaults.json")),
               R"({"parameters": {"time": 0.249624818563461, "sync": 0.0, "division": 0.090909093618393, )"
               R"("feedback": 0.300000011920929, "spread": 0.0, "mod": 0.0, "wet": 0.300000011920929, "dry": 1.0}, )"
               R"("version": "1.9.1", "plugin": "Skarvel"})");
}

TEST_F (PresetFile, StateLeavesBypassOutAndMatchesTheParameters)
{
    setAwayFromDefaults();
    const auto state = presets.createPresetState();
    const auto* stored = state["parameters"].getDynamicObject();

    ASSERT_NE (stored, nullptr);
    EXPECT_FALSE (stored->hasProperty ("bypass"));
    EXPECT_EQ (stored->getProperties().size(), 8);
    // Both sides are widened to double, so the stored number must equal the float parameter value
    // exactly.
    EXPECT_EQ ((double) stored->getProperty ("feedback"), (double) normalised ("feedback"));
    EXPECT_EQ ((double) stored->getProperty ("division"), (double) normalised ("division"));
}

TEST_F (PresetFile, SaveThenApplyRestoresEveryStoredParameter)
{
    setAwayFromDefaults();
    const auto saved = presets.createPresetState();
    const auto expected = allNormalised();

    // An empty parameters object must move the values first, so the second apply is shown to be
    // what restores them.
    ASSERT_TRUE (presets.applyPresetState (juce::JSON::parse (R"({"parameters": {}})")));
    ASSERT_NE (allNormalised(), expected);

    ASSERT_TRUE (presets.applyPresetState (parsePresetFileText (toPresetFileText (saved))));
    EXPECT_EQ (allNormalised(), expected);
}

TEST_F (PresetFile, EmptyParametersResetAllButBypassEachInItsOwnGesture)
{
    setAwayFromDefaults();
    GestureCounter gestures;
    processor.addListener (&gestures);

    EXPECT_TRUE (presets.applyPresetState (juce::JSON::parse (R"({"parameters": {}})")));
    processor.removeListener (&gestures);

    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        const auto isBypass = id == "bypass";
        SCOPED_TRACE (id.toStdString());

        // Bypass must read 1.0 with no gesture; every other parameter returns to its default in
        // exactly one begin and one end.
        EXPECT_EQ (p->getValue(), isBypass ? 1.0f : p->getDefaultValue());
        EXPECT_EQ (gestures.begun[p->getParameterIndex()], isBypass ? 0 : 1);
        EXPECT_EQ (gestures.ended[p->getParameterIndex()], isBypass ? 0 : 1);
    }
}

TEST_F (PresetFile, ValueKindsClampOrFallBackToTheDefault)
{
    struct Case { const char* json; float expected; };
    const auto feedbackDefault = parameter ("feedback").getDefaultValue();

    // Values clamp into 0 to 1 and booleans give 1 or 0; "12300000000000000000000e-23" is 1.23e22
    // times 1e-23, so 0.123, and an exponent past any float range gives infinity or zero before
    // the clamp. Texts, null, arrays and objects leave the parameter at its default.
    const Case cases[] = {
        { "0.25", 0.25f },
        { "1.7", 1.0f },
        { "-3", 0.0f },
        { "1", 1.0f },
        { "0", 0.0f },
        { "5e-1", 0.5f },
        { "true", 1.0f },
        { "false", 0.0f },
        { "1e400", 1.0f },
        { "-1e400", 0.0f },
        { "3.5e38", 1.0f },
        { "99999999999999999999999999", 1.0f },
        { "18446744073709551616", 1.0f },
        { "-18446744073709551617", 0.0f },
        // Whole parts and exponents too long for the framework reader's integers.
        { "1234567890123456789", 1.0f },
        { "9223372036854775808.5", 1.0f },
        { "-99999999999999999999e-5", 0.0f },
        { "12300000000000000000000e-23", 0.123f },
        { "00000000000000000000000000.5", 0.5f },
        { "5e4294967297", 1.0f },
        { "-5e4294967297", 0.0f },
        { "5e-4294967297", 0.0f },
        { "0e99999999999999999999", 0.0f },
        { "0.5e+00000000000000000000000", 0.5f },
        // The reader lets white space follow the sign.
        { "- \t99999999999999999999999", 0.0f },
        { "\"0.5\"", feedbackDefault },
        { "null", feedbackDefault },
        { "[0.5]", feedbackDefault },
        { "{\"value\": 0.5}", feedbackDefault },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // Starting each case at 0.77 exposes a case that leaves the value alone instead of setting
        // it.
        setNormalised ("feedback", 0.77f);
        const auto text = juce::String (R"({"parameters": {"feedback": )") + c.json + "}}";

        ASSERT_TRUE (presets.applyPresetState (parsePresetFileText (text)));
        EXPECT_NEAR (normalised ("feedback"), c.expected, 1.0e-6f);
    }
}

TEST_F (PresetFile, KeysMatchWithLetterCaseAndUnknownMembersAreIgnored)
{
    setNormalised ("time", 0.9f);
    setNormalised ("bypass", 1.0f);

    ASSERT_TRUE (presets.applyPresetState (juce::JSON::parse (
        R"({"parameters": {"Time": 0.1, "bypass": 0.0, "other": 1.0, "wet": 0.5}, "version": "0.1", "plugin": "Else"})")));

    // "Time" does not match "time", so time counts as absent and is reset to its default; bypass
    // ignores the file's 0.0, and the unknown member, version and plugin do not stop the load.
    EXPECT_EQ (normalised ("time"), parameter ("time").getDefaultValue());
    EXPECT_EQ (normalised ("bypass"), 1.0f);
    EXPECT_EQ (normalised ("wet"), 0.5f);
}

TEST_F (PresetFile, WhatIsNotAnObjectChangesNothing)
{
    struct Case { const char* text; bool result; };
    // Text that does not parse to an object answers false; an object whose parameters member is
    // missing or not an object answers true yet changes nothing, unlike an empty parameters
    // object, which resets values.
    const Case cases[] = {
        { "", false },
        { "not json", false },
        { "[1, 2]", false },
        { R"({"parameters": )", false },
        { "{}", true },
        { R"({"parameters": null})", true },
        { R"({"parameters": [0.5]})", true },
        { R"({"parameters": 3})", true },
        { R"({"parameters": "time"})", true },
    };

    setAwayFromDefaults();
    const auto before = allNormalised();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (presets.applyPresetState (parsePresetFileText (c.text)), c.result);
        EXPECT_EQ (allNormalised(), before);
    }

    // Values that are not objects are refused even when passed straight in, without the text
    // reader.
    for (const auto& other : { juce::var (1.0), juce::var ("text"), juce::var (true), juce::var() })
        EXPECT_FALSE (presets.applyPresetState (other));

    EXPECT_EQ (allNormalised(), before);
}

TEST_F (PresetFile, NestingBeyondWhatThePresetReaderFollowsGivesNoObject)
{
    // Far deeper than any stack allows the framework's recursive reader to go.
    const auto depth = 1000000;
    const auto nested = juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);

    // Too deep gives void both at the top level and inside a member, rather than a partly read
    // object.
    EXPECT_TRUE (parsePresetFileText (nested).isVoid());
    EXPECT_TRUE (parsePresetFileText (R"({"parameters": {"x": )" + nested + "}}").isVoid());

    // Moderate nesting inside an ignored member still loads.
    const auto shallow = juce::String::repeatedString ("[", 100) + juce::String::repeatedString ("]", 100);
    setNormalised ("wet", 0.9f);
    // The 100-deep array sits in an ignored member, and the wet value beside it still applies.
    EXPECT_TRUE (presets.applyPresetState (parsePresetFileText (R"({"extra": )" + shallow + R"(, "parameters": {"wet": 0.5}})")));
    EXPECT_EQ (normalised ("wet"), 0.5f);
}

TEST_F (PresetFile, BracketsAndDigitsInsideTextsAreNotMistaken)
{
    const auto brackets = juce::String::repeatedString ("[{", 2000);
    // The note holds 4000 bracket characters, an escaped quote and a 24-digit run, all inside one
    // string.
    const auto text = R"({"parameters": {"note": ")" + brackets + R"(\" 123456789012345678901234", "mod": 0.5}})";

    setNormalised ("mod", 0.0f);
    ASSERT_TRUE (presets.applyPresetState (parsePresetFileText (text)));
    EXPECT_EQ (normalised ("mod"), 0.5f);
    // The escape decodes to a plain quote and the text comes back whole.
    EXPECT_EQ (parsePresetFileText (text)["parameters"]["note"].toString(), brackets + "\" 123456789012345678901234");
}
