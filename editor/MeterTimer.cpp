#include "PluginEditor.h"
#include "MeterScript.h"
#include "../plugin/PluginProcessor.h"

#include <iomanip>
#include <locale>
#include <sstream>

float meterLevelFor (float left, float right, int channelCount)
{
    const auto level = channelCount >= 2 ? (right + left) * 0.5f : left;
    return juce::jlimit (0.0f, 1.0f, level);
}

juce::String meterScriptFor (float level)
{
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << std::fixed << std::setprecision (4) << static_cast<double> (level);

    return "if (typeof updateLEDMeter === 'function') { updateLEDMeter(" + juce::String (text.str()) + "); }";
}

void HalvernSkarvelAudioProcessorEditor::timerCallback()
{
    const auto level = meterLevelFor (processorRef.meterLevelLeft.load (std::memory_order_relaxed),
                                      processorRef.meterLevelRight.load (std::memory_order_relaxed),
                                      processorRef.meterChannelCount.load (std::memory_order_relaxed));

    if (! webView->isShowing())
        return;

    // A result callback is always passed: the framework hands unclaimed results
    // to other callers' callbacks.
    webView->evaluateJavascript (meterScriptFor (level), [] (juce::WebBrowserComponent::EvaluationResult) {});

    // Several restores between two ticks make one event; while the view is
    // hidden the count is left alone, so the event goes out once it shows.
    if (const auto restores = processorRef.stateRestoreCounter.load(); restores != lastStateRestoreCounter)
    {
        lastStateRestoreCounter = restores;
        webView->emitEventIfBrowserIsVisible ("presetChanged", juce::var());
    }
}
