/*
 * Turns a MeasuredPlugin into a running hosted instance. load asks each registered format whose
 * name matches to find the plug-in at its identifier, and instantiates the first description
 * found. It then takes a stereo layout when the plug-in accepts one, prepares the instance, and
 * applies each setting through the hosted parameter that findParameter matches. describeSettings
 * reads the same parameters back as the plug-in's own text.
 */
#include "PluginLoader.h"

namespace
{
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& nameOrId)
{
    for (auto* parameter : instance.getParameters())
    {
        // The display name is tried first and the hosted parameter ID second, so a setting can
        // name either.
        if (parameter->getName (256) == nameOrId)
            return parameter;

        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == nameOrId)
                return parameter;
    }

    return nullptr;
}

void preferStereo (juce::AudioPluginInstance& instance)
{
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());

    // Only a layout the instance accepts is applied; otherwise it keeps its own, which is how a
    // mono peer ends up with one channel.
    if (instance.checkBusesLayoutSupported (stereo))
        instance.setBusesLayout (stereo);
}
} // namespace

PluginLoader::PluginLoader()
{
    formats.addDefaultFormats();
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const MeasuredPlugin& plugin, double sampleRate,
                                                               int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : formats.getFormats())
        if (format->getName() == plugin.formatName)
            format->findAllTypesForFile (found, plugin.identifier);

    if (found.isEmpty())
    {
        error = "not found: " + plugin.formatName + " " + plugin.identifier;
        return nullptr;
    }

    // One file can yield several descriptions; the first is the one instantiated.
    auto instance = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        return nullptr;

    preferStereo (*instance);
    // The layout is settled before preparing, so the instance prepares for the channels it will
    // actually be given.
    instance->prepareToPlay (sampleRate, blockSize);

    for (const auto& setting : plugin.settings)
    {
        auto* parameter = findParameter (*instance, setting.parameter);

        if (parameter == nullptr)
        {
            error = "no parameter \"" + setting.parameter + "\" in " + plugin.label;
            // One setting that cannot be placed fails the whole load: the instance is dropped
            // here, and the caller leaves this plug-in's rows out.
            return nullptr;
        }

        // The plug-in's own parsing turns the text into a normalised value, e.g. "500" for Time,
        // and that value is set directly.
        parameter->setValue (parameter->getValueForText (setting.text));
    }

    return instance;
}

juce::String PluginLoader::describeSettings (juce::AudioPluginInstance& instance, const MeasuredPlugin& plugin)
{
    juce::StringArray values;

    for (const auto& setting : plugin.settings)
        if (auto* parameter = findParameter (instance, setting.parameter))
        {
            const auto label = parameter->getLabel().trim();
            // Each entry is the setting's name, the current value as text (at most 32 characters)
            // and the unit label when there is one; settings with no matching parameter are left
            // out.
            values.add (setting.parameter + " " + parameter->getText (parameter->getValue(), 32)
                        + (label.isEmpty() ? "" : " " + label));
        }

    return values.joinIntoString (", ");
}
