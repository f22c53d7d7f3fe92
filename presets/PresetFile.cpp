#include "HalvernPresetManager.h"
#include "PresetJson.h"

// The parameters a preset stores: every ranged parameter but the bypass switch,
// in the processor's order.
template <typename Visit>
static void forEachStoredParameter (juce::AudioProcessor& processor, Visit&& visit)
{
    for (auto* parameter : processor.getParameters())
    {
        if (parameter == processor.getBypassParameter())
            continue;

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            visit (*ranged);
    }
}

// A stored number limited to 0..1; comparing as double first keeps numbers far
// beyond the float range out of the float conversion.
static float toNormalisedValue (double number)
{
    if (number >= 1.0)
        return 1.0f;

    if (number > 0.0)
        return (float) number;

    return 0.0f;
}

static bool isStoredNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
}

juce::var HalvernPresetManager::createPresetState() const
{
    auto* parameters = new juce::DynamicObject();
    juce::var parametersVar (parameters);

    forEachStoredParameter (apvts.processor, [&] (juce::RangedAudioParameter& parameter)
    {
        parameters->setProperty (parameter.getParameterID(), (double) parameter.getValue());
    });

    auto* preset = new juce::DynamicObject();
    juce::var presetVar (preset);
    preset->setProperty ("parameters", parametersVar);
    preset->setProperty ("version", presetFileVersion);
    preset->setProperty ("plugin", pluginName);
    return presetVar;
}

bool HalvernPresetManager::applyPresetState (const juce::var& state)
{
    auto* preset = state.getDynamicObject();

    if (preset == nullptr)
        return false;

    auto* stored = preset->getProperty ("parameters").getDynamicObject();

    if (stored == nullptr)
        return true;

    forEachStoredParameter (apvts.processor, [&] (juce::RangedAudioParameter& parameter)
    {
        const auto& member = stored->getProperty (parameter.getParameterID());
        const auto value = isStoredNumber (member) ? toNormalisedValue ((double) member)
                                                   : parameter.getDefaultValue();

        // One gesture per parameter, so the host records each change.
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (value);
        parameter.endChangeGesture();
    });

    return true;
}
