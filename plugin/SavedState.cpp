#include "PluginProcessor.h"
#include "DisplayLanguage.h"
#include "../presets/DecimalNumberText.h"
#include "../presets/NestingDepth.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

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

using TextPointer = juce::String::CharPointerType;

bool startsWith (TextPointer p, const char* ascii)
{
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
}

// Moves past the next occurrence of the ASCII text, as the reader searches for
// the end of a comment, a processing instruction, character data or a closing
// tag; false, with p left as it was, when there is none.
bool skipPast (TextPointer& p, const char* ascii)
{
    const auto found = p.indexOf (juce::CharPointer_ASCII (ascii));

    if (found < 0)
        return false;

    p += found + (int) std::strlen (ascii);
    return true;
}

// The ASCII share of the characters the reader takes into a name; anything
// beyond it is refused, never read differently.
bool isNameCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || c == '_' || c == '-' || c == ':' || c == '.';
}

void skipSpaces (TextPointer& p)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
}

// Steps over an entity the reader turns into one character (the five named
// ones and character numbers), exactly as far as the reader does. Any other
// entity is refused: the reader looks it up in the document type, and the
// text it stands for, or its own name, may be read as further elements.
bool skipCharacterEntity (TextPointer& p)
{
    auto q = p + 1;

    for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        const auto length = (int) std::strlen (name);

        if (q.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
        {
            p = q + length;
            return true;
        }
    }

    if (*q != '#')
        return false;

    ++q;
    const auto isHex = *q == 'x' || *q == 'X';

    if (isHex)
        ++q;

    int digits = 0;

    for (; isHex ? juce::CharacterFunctions::getHexDigitValue (*q) >= 0 : (*q >= '0' && *q <= '9'); ++q)
        ++digits;

    if (digits == 0 || digits > (isHex ? 8 : 12) || *q != ';')
        return false;

    p = q + 1;
    return true;
}

// The attributes the plug-in reads, on whichever element.
bool isKnownAttributeName (TextPointer start, TextPointer end)
{
    const juce::String name (start, end);
    return name == "id" || name == "value" || name == uiLanguageProperty.toString() || name == currentPresetAttribute;
}

// A stretch of a text's bytes.
using TextSpan = std::pair<const char*, const char*>;

// The text without the given stretches, which lie in it in order.
juce::String without (const juce::String& text, const std::vector<TextSpan>& spans)
{
    if (spans.empty())
        return text;

    juce::MemoryOutputStream out;
    auto copied = text.toRawUTF8();

    for (const auto& [start, end] : spans)
    {
        out.write (copied, (size_t) (start - copied));
        copied = end;
    }

    out.write (copied, std::strlen (copied));
    return out.toUTF8();
}

// Whether the framework's XML reader can take the text without nesting
// deeper than a saved state may. The reader, and the trees made from what it
// reads, descend a few stack frames per level, so a crafted state of a few
// thousand levels would overflow a host thread's stack. This follows the
// reader's own steps (comments, processing instructions before the root,
// character data, quoted values, entities, and a closing tag that closes the
// innermost element whatever its name), so it counts the elements the reader
// opens; what it cannot follow step by step is refused rather than guessed
// at: a document type, an entity other than a character's, a tag the
// framework never writes, a processing instruction inside an element (before
// text, the reader steps back onto one for ever). On the way it notes each
// attribute the plug-in does not read: the reader would make a name of each
// one the framework keeps for the process's life, inserted in order among all
// the others, which takes quadratic time over a state with many of them.
bool isWithinNestingLimit (const juce::String& text, std::vector<TextSpan>& unknownAttributes)
{
    NestingDepth depth (deepestSavedStateNesting);
    auto p = text.getCharPointer();

    // Where the reader's text ends inside something, it reads nothing further.
    for (;;)
    {
        const auto c = *p;

        if (c == 0)
            return true;

        if (c == '&')
        {
            if (! skipCharacterEntity (p))
                return false;

            continue;
        }

        if (c != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))
        {
            p += 4;
            if (! skipPast (p, "-->"))
                return true;
        }
        else if (startsWith (p, "<?"))
        {
            // Inside an element, the reader steps over one only when an
            // element follows it; before text it steps back onto it for ever.
            if (depth.level() > 0)
                return false;

            p += 2;
            if (! skipPast (p, "?>"))
                return true;
        }
        else if (depth.level() > 0 && startsWith (p, "<![CDATA["))
        {
            p += 9;
            if (! skipPast (p, "]]>"))
                return true;
        }
        else if (p[1] == '/')
        {
            // Once the root element closes, the reader is done.
            if (depth.level() <= 1 || ! skipPast (p, ">"))
                return true;

            depth.leave();
        }
        else
        {
            if (! isNameCharacter (p[1]) || ! depth.enter())
                return false;

            ++p;
            while (isNameCharacter (*p))
                ++p;

            // The attributes, each a name, "=" and a quoted value, up to "/>" or ">".
            for (;;)
            {
                skipSpaces (p);

                if (*p == '/' && p[1] == '>')
                {
                    p += 2;

                    if (depth.level() <= 1)
                        return true;

                    depth.leave();
                    break;
                }

                if (*p == '>')
                {
                    ++p;
                    break;
                }

                if (! isNameCharacter (*p))
                    return *p == 0;

                const auto attributeStart = p;

                while (isNameCharacter (*p))
                    ++p;

                const auto isKnown = isKnownAttributeName (attributeStart, p);

                skipSpaces (p);
                if (*p != '=')
                    return *p == 0;

                ++p;
                skipSpaces (p);
                const auto quote = *p;

                if (quote != '"' && quote != '\'')
                    return quote == 0;

                for (++p; *p != quote;)
                {
                    if (*p == 0)
                        return true;

                    if (*p != '&')
                        ++p;
                    else if (! skipCharacterEntity (p))
                        return false;
                }

                ++p;

                if (! isKnown)
                    unknownAttributes.push_back ({ attributeStart.getAddress(), p.getAddress() });
            }
        }
    }
}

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

    const juce::String xmlText (juce::CharPointer_UTF8 (static_cast<const char*> (text.getData())), usableLength);

    std::vector<TextSpan> unknownAttributes;

    if (! isWithinNestingLimit (xmlText, unknownAttributes))
        return {};

    return juce::parseXML (without (xmlText, unknownAttributes));
}

// What the plug-in knows of a restored state: the display language on its
// root and, for each of its parameters, the first PARAM child naming it, with
// the child's value. Anything else would be saved back with every project,
// and the framework writes each attribute of a tree by searching those written
// before it: a state with many of them made every later save take minutes.
juce::ValueTree knownPartsOf (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& tree)
{
    static const juce::Identifier parameterType { "PARAM" };
    juce::ValueTree known (tree.state.getType());

    if (xml.hasAttribute (uiLanguageProperty))
        known.setProperty (uiLanguageProperty, xml.getStringAttribute (uiLanguageProperty), nullptr);

    for (const auto* child : xml.getChildIterator())
    {
        const auto id = child->getStringAttribute (idProperty);

        if (! child->hasTagName (parameterType) || tree.getParameter (id) == nullptr
            || known.getChildWithProperty (idProperty, id).isValid())
            continue;

        juce::ValueTree parameter (parameterType, { { idProperty, id } });

        if (child->hasAttribute (valueProperty))
            parameter.setProperty (valueProperty, child->getStringAttribute (valueProperty), nullptr);

        known.appendChild (parameter, nullptr);
    }

    return known;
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

// The framework moves a parameter's value into its tree only when the value
// changes, and leaves a text there that reads as nearly the value the
// parameter has. So a restored text that the parameter limited to the value it
// already had ("1562.0" for a feedback already at 100 %, "  12" for a switch
// that is on) would be saved as it came. A text is kept only when it reads as
// the parameter's value within the framework's tolerance and stands in the
// form the framework writes (so a state restores to the same bytes); every
// other child takes the value the parameter really has.
void writeLiveValues (juce::AudioProcessorValueTreeState& tree, juce::ValueTree& state)
{
    for (auto* parameter : tree.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();
        auto child = state.getChildWithProperty (idProperty, id);

        if (! child.isValid())
            continue;

        const auto live = tree.getRawParameterValue (id)->load();
        const auto& value = child.getProperty (valueProperty);
        const auto read = (float) value;

        if (! (juce::approximatelyEqual (read, live) && value.toString() == juce::var ((double) read).toString()))
            child.setProperty (valueProperty, live, nullptr);
    }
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
    writeLiveValues (apvts, state);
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
            auto restored = knownPartsOf (*xml, apvts);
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
