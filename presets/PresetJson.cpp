#include "PresetJson.h"
#include "DecimalNumberText.h"
#include "NestingDepth.h"

namespace
{
constexpr int maximumDecimalPlaces = 15;

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Refuses text nested deeper than the reader can safely follow, writes each
// number whose whole part or exponent would overflow the reader's integers
// as a shorter text of the same value, and writes every character out again
// as well-formed UTF-8: a file's bytes are kept as they are, and the reader
// can step over a malformed multi-byte character past the end of the text.
bool makeSafeToParse (const juce::String& text, juce::String& safeText)
{
    juce::MemoryOutputStream out;
    NestingDepth depth (deepestPresetNesting);
    juce::juce_wchar openQuote = 0;
    bool escaped = false;
    bool inNumber = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (openQuote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == openQuote)
                openQuote = 0;

            out.appendUTF8Char (c);
            continue;
        }

        if (c == '"' || c == '\'')
            openQuote = c;
        else if (c == '{' || c == '[')
        {
            if (! depth.enter())
                return false;
        }
        else if (c == '}' || c == ']')
            depth.leave();

        if (isDigit (c) && ! inNumber)
        {
            inNumber = true;
            const auto start = p - 1;
            const auto run = scanDecimalRun (start);

            if (run.overflowsFrameworkReaders)
                out << toSafeJsonNumberText (readDecimalRun (start, run.end));
            else
                out << juce::String (start, run.end);

            p = run.end;
            continue;
        }

        inNumber = isDigit (c) || (inNumber && (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'));
        out.appendUTF8Char (c);
    }

    safeText = out.toUTF8();
    return true;
}
} // namespace

juce::String toPresetFileText (const juce::var& presetObject)
{
    return juce::JSON::toString (presetObject, true, maximumDecimalPlaces);
}

juce::var parsePresetFileText (const juce::String& text)
{
    juce::String safeText;

    if (! makeSafeToParse (text, safeText))
        return {};

    return juce::JSON::parse (safeText);
}
