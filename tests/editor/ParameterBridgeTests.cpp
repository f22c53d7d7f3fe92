/*
 * Checks the link between the processor's parameters and the page's controls in both directions,
 * on a page the fixture shares. Host changes are made with notification and read back through the
 * page's juce library, polled by pageShows. Page changes go through that library's control states
 * and are read back from the parameters, while GestureRecorder, added as a processor listener,
 * notes where each gesture begins and ends. The bypass parameter must stay out of the page's
 * reach.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Records the host-visible change gestures, as a host's automation does.
struct GestureRecorder : juce::AudioProcessorListener
{
    // Value changes are ignored; only gestures are recorded, as "begin N" or "end N" with the
    // parameter index, in the order they come.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

    juce::StringArray events;
};

// Start of a promise that loads the page's juce module; each use closes it with ")".
const juce::String pageLibrary = "import('./js/juce/index.js').then(juce => ";
} // namespace

class ParameterBridge : public SharedPage
{
protected:
    static juce::RangedAudioParameter& parameter (const char* id) { return *processor().apvts.getParameter (id); }

    // Evaluates the expression inside that promise until it settles to the expected value, giving
    // up after 5 s.
    static bool pageShows (const juce::String& expression, const juce::var& expected)
    {
        return pumpUntil ([&]
        {
            const auto value = page().evaluatePromise (pageLibrary + expression + ")");
            return value.has_value() && *value == expected;
        }, 5000);
    }
};

TEST_F (ParameterBridge, HostChangesReachThePageControls)
{
    for (const auto* id : { "time", "feedback", "spread", "mod", "wet", "dry" })
    {
        SCOPED_TRACE (id);
        // A normalised 0.25 is compared in the page's scaled units, to within 1e-3.
        parameter (id).setValueNotifyingHost (0.25f);
        const auto expected = parameter (id).convertFrom0to1 (0.25f);
        EXPECT_TRUE (pageShows ("Math.abs(juce.getSliderState('" + juce::String (id) + "').getScaledValue() - "
                                    + juce::String (expected) + ") < 1e-3", true));
    }

    parameter ("sync").setValueNotifyingHost (1.0f);
    EXPECT_TRUE (pageShows ("juce.getToggleState('sync').getValue()", true));

    // Choice 5 is turned into the normalised value a host would send; the page must show index 5.
    parameter ("division").setValueNotifyingHost (parameter ("division").convertTo0to1 (5.0f));
    EXPECT_TRUE (pageShows ("juce.getComboBoxState('division').getChoiceIndex()", 5));
}

TEST_F (ParameterBridge, PageChangesReachTheParametersInsideGestures)
{
    GestureRecorder gestures;
    processor().addListener (&gestures);

    // The drag start and end around the change make the gesture the host sees.
    page().evaluatePromise (pageLibrary + "{ const s = juce.getSliderState('feedback');"
                                          "  s.sliderDragStarted(); s.setNormalisedValue(0.75); s.sliderDragEnded(); })");
    EXPECT_TRUE (pumpUntil ([] { return std::abs (parameter ("feedback").getValue() - 0.75f) < 1e-4f; }, 5000));

    page().evaluatePromise (pageLibrary + "juce.getToggleState('sync').setValue(false))");
    EXPECT_TRUE (pumpUntil ([] { return parameter ("sync").getValue() < 0.5f; }, 5000));

    page().evaluatePromise (pageLibrary + "juce.getComboBoxState('division').setChoiceIndex(9))");
    // The choice parameter's value is turned back into an index and rounded before comparing with
    // 9.
    EXPECT_TRUE (pumpUntil ([] { return juce::roundToInt (parameter ("division").convertFrom0to1 (parameter ("division").getValue())) == 9; }, 5000));

    // A short wait lets late gesture ends arrive before the listener goes.
    pumpFor (200);
    processor().removeListener (&gestures);

    // Each parameter needs a recorded begin with its end after it; indexOf finds the first of
    // each.
    for (const auto* id : { "feedback", "sync", "division" })
    {
        const auto index = juce::String (parameter (id).getParameterIndex());
        const auto begin = gestures.events.indexOf ("begin " + index);
        const auto end = gestures.events.indexOf ("end " + index);
        EXPECT_GE (begin, 0) << id << ": " << gestures.events.joinIntoString (", ");
        EXPECT_GT (end, begin) << id;
    }
}

TEST_F (ParameterBridge, BypassIsOutOfThePagesReach)
{
    ASSERT_FALSE (processor().getBypassParameter()->get());

    // The page tries to switch bypass on; 300 ms later it must still be off.
    page().evaluatePromise (pageLibrary + "{ const s = juce.getToggleState('bypass'); s.setValue(true); return s.getValue(); })");
    pumpFor (300);

    EXPECT_FALSE (processor().getBypassParameter()->get());
}
