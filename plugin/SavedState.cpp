#include "PluginProcessor.h"
#include "DisplayLanguage.h"
#include "../presets/DecimalNumberText.h"

#include <cmath>
#include <limits>

// The processor's saved state: the parameter tree as binary XML, with the
// display language as a root property and the current preset name as an
// attribute of the root element.

namespace
{
const juce::Identifier uiLanguageProperty { "uiLanguage" };
const juce::Identifier idProperty { "id" }, valueProperty { "value" };
constexpr const char* currentPresetAttribute = "currentPreset";

// The framework's binary XML header: magic "VC2!" then the text length.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int binaryXmlHeaderSize = 8;

// The framework's binary XML reading rule, with the text decoded from a
// zero-ended copy into well-formed UTF-8. The framework's own reader keeps the
// host's bytes as they are, and its XML parser steps over a malformed
// multi-byte character without looking, past the end of the text and on into
// whatever memory follows.
std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= binaryXmlHeaderSize || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return {};

    const auto usableLength = (size_t) juce::jmin (sizeInBytes - binaryXmlHeaderSize, textLength);
    juce::MemoryBlock text (juce::addBytesToPointer (data, binaryXmlHeaderSize), usableLength);
    text.append ("", 1);

    return juce::parseXML (juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (text.getData())), usableLength));
}

// The framework's tree gives a parameter without a child element in a restored
// state its default value; a state that does not mention a parameter should
// leave it as it is, so such a parameter gets a child with its current value.
void keepParametersTheStateLeavesOut (juce::AudioProcessorValueTreeState& tree, juce::ValueTree& restored)
{
    static const juce::Identifier parameterType { "PARAM" };

    for (auto* parameter : tree.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();

        if (! restored.getChildWithProperty (idProperty, id).isValid())
            restored.appendChild (juce::ValueTree (parameterType, { { idProperty, id },
                                                                    { valueProperty, tree.getRawParameterValue (id)->load() } }),
                                  nullptr);
    }
}

// A value text read as the framework reads it, except for a number whose
// exponent would overflow the framework's reader: that one is read carefully
// and reported, so its text never reaches the framework.
double readValueText (const juce::String& text, bool& readCarefully)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto isNegative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    if (juce::CharacterFunctions::isDigit (*p) || *p == '.')
    {
        if (const auto run = scanDecimalRun (p); run.overflowsFrameworkReaders)
        {
            readCarefully = true;
            const auto magnitude = readDecimalRun (p, run.end);
            return isNegative ? -magnitude : magnitude;
        }
    }

    return text.getDoubleValue();
}

// Makes every parameter value in a state one the framework reads safely and
// the engine can use: a value that is not a finite number (a restored "nan" or
// "inf", or a host's NaN) becomes the parameter's default, and one the
// framework cannot read without overflow, or that lies beyond the 32-bit float
// range, becomes the nearest end of the parameter's range, where the framework
// would limit it anyway.
void makeParameterValuesSafe (juce::AudioProcessorValueTreeState& tree, juce::ValueTree& state)
{
    for (auto child : state)
    {
        auto* parameter = tree.getParameter (child.getProperty (idProperty).toString());

        if (parameter == nullptr || ! child.hasProperty (valueProperty))
            continue;

        const auto& value = child.getProperty (valueProperty);
        auto readCarefully = false;
        const auto number = value.isString() ? readValueText (value.toString(), readCarefully) : (double) value;
        const auto& range = parameter->getNormalisableRange();

        if (! std::isfinite (number))
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        else if (readCarefully || std::abs (number) > std::numeric_limits<float>::max())
            child.setProperty (valueProperty, juce::jlimit ((double) range.start, (double) range.end, number), nullptr);
    }
}
} // namespace

void HalvernSkarvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Stays on the live tree. Root properties are touched only here and in
    // restore, on the host's state thread; the framework's timer on the message
    // thread writes only the parameters' child elements.
    apvts.state.setProperty (uiLanguageProperty, DisplayLanguage::codeOf (uiLanguage.load()), nullptr);

    auto state = apvts.copyState();
    makeParameterValuesSafe (apvts, state);
    auto xml = state.createXml();

    if (xml == nullptr)
        return;

    xml->setAttribute (currentPresetAttribute, presetManager.getCurrentPresetName());
    copyXmlToBinary (*xml, destData);
}

void HalvernSkarvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = xmlFromBinary (data, sizeInBytes))
    {
        if (xml->hasTagName (apvts.state.getType()))
        {
            auto restored = juce::ValueTree::fromXml (*xml);
            keepParametersTheStateLeavesOut (apvts, restored);
            makeParameterValuesSafe (apvts, restored);
            apvts.replaceState (restored);
        }

        presetManager.setCurrentPresetName (xml->getStringAttribute (currentPresetAttribute,
                                                                     HalvernPresetManager::defaultPresetName));
    }

    const auto language = apvts.state.getProperty (uiLanguageProperty);

    if (! language.isVoid())
        uiLanguage = DisplayLanguage::fromCode (language.toString());

    ++stateRestoreCounter;
}
