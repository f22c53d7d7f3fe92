#include "PresetJson.h"
#include "DecimalNumberText.h"
#include "NestingDepth.h"

namespace
{
constexpr int maximumDecimalPlaces = 15;

using TextPointer = juce::CharPointer_UTF8;

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Every character written out again as well-formed UTF-8: a file's bytes are
// kept as they are, and the reader can step over a malformed multi-byte
// character past the end of the text.
juce::String asWellFormedUtf8 (const juce::String& text)
{
    juce::MemoryOutputStream out;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        out.appendUTF8Char (p.getAndAdvance());

    return out.toUTF8();
}

// Takes the framework's JSON reader's steps over a text, one for one, without
// building anything: the same whitespace, the same string escapes, the same
// numbers, objects and arrays, each entered where the reader enters it. So it
// knows how deep the reader will go, and where each number the reader reads
// begins and ends. It stops (answers false) where the reader would go deeper
// than a preset may, where the reader would fail anyway, and where the reader
// would take a character that is no digit as one: after a "-", the reader
// reads whatever comes next as the number's first digit, a quote, a bracket
// or the text's closing zero (then on past the end of the text), which a
// preset never holds and no other reading of the text agrees with.
// Meanwhile it copies what the reader will read, writing each number whose
// whole part or exponent would overflow the reader's integers as a shorter
// text of the same value.
class ReaderSteps
{
public:
    explicit ReaderSteps (const juce::String& wellFormedUtf8) : text (wellFormedUtf8), p (text.getCharPointer()) {}

    bool readDocument()
    {
        skipWhitespace();
        const auto c = take();

        if (c == '{')
            return readObject();

        if (c == '[')
            return readArray();

        return false;
    }

    juce::String copy() { return out.toUTF8(); }

private:
    juce::juce_wchar take()
    {
        const auto c = p.getAndAdvance();
        out.appendUTF8Char (c);
        return c;
    }

    bool takeIf (juce::juce_wchar expected)
    {
        if (*p != expected)
            return false;

        take();
        return true;
    }

    void skipWhitespace()
    {
        while (juce::CharacterFunctions::isWhitespace (*p))
            take();
    }

    bool readValue()
    {
        skipWhitespace();

        // The reader steps back onto a digit and reads the number from there.
        if (isDigit (*p))
            return readNumber();

        switch (take())
        {
            case '{':  return readObject();
            case '[':  return readArray();
            case '"':  return readString ('"');
            case '\'': return readString ('\'');
            case '-':  skipWhitespace(); return readNumber();
            case 't':  return takeWord ("rue");
            case 'f':  return takeWord ("alse");
            case 'n':  return takeWord ("ull");
            default:   return false;
        }
    }

    bool takeWord (const char* rest)
    {
        for (; *rest != 0; ++rest)
            if (! takeIf ((juce::juce_wchar) *rest))
                return false;

        return true;
    }

    // The reader takes the whole part, then hands a number that goes on with a
    // point or an exponent to its decimal reader, which stops where the
    // decimal run ends; one without them ends at its last digit.
    bool readNumber()
    {
        if (! isDigit (*p))
            return false;

        const auto start = p;
        const auto run = scanDecimalRun (start);

        if (run.overflowsFrameworkReaders)
            out << toSafeJsonNumberText (readDecimalRun (start, run.end));
        else
            out << juce::String (start, run.end);

        p = run.end;
        return true;
    }

    int hexDigit()
    {
        return juce::CharacterFunctions::getHexDigitValue (take());
    }

    // Four hex digits; -1 where the reader would fail.
    int codeUnit()
    {
        int unit = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto digit = hexDigit();

            if (digit < 0)
                return -1;

            unit = (unit << 4) | digit;
        }

        return unit;
    }

    bool readEscapedCodeUnits()
    {
        const auto first = codeUnit();

        if (first < 0 || juce::CharacterFunctions::isNonSurrogateCodePoint ((juce::juce_wchar) first))
            return first > 0; // the reader refuses an escaped zero as the end of the text

        if (! juce::CharacterFunctions::isHighSurrogate ((juce::juce_wchar) first) || take() != '\\' || take() != 'u')
            return false;

        const auto second = codeUnit();
        return second >= 0 && juce::CharacterFunctions::isLowSurrogate ((juce::juce_wchar) second);
    }

    bool readString (juce::juce_wchar quote)
    {
        for (;;)
        {
            auto c = take();

            if (c == quote)
                return true;

            if (c == '\\')
            {
                c = take();

                if (c == 'u' && ! readEscapedCodeUnits())
                    return false;
            }

            if (c == 0)
                return false;
        }
    }

    bool readObject()
    {
        if (! depth.enter())
            return false;

        for (;;)
        {
            skipWhitespace();
            const auto c = take();

            if (c == '}')
                break;

            // A member's name is never empty.
            if (c != '"' || *p == '"' || ! readString ('"'))
                return false;

            skipWhitespace();

            if (take() != ':' || ! readValue())
                return false;

            skipWhitespace();

            if (takeIf (','))
                continue;

            if (! takeIf ('}'))
                return false;

            break;
        }

        depth.leave();
        return true;
    }

    bool readArray()
    {
        if (! depth.enter())
            return false;

        for (;;)
        {
            skipWhitespace();

            if (takeIf (']'))
                break;

            if (*p == 0 || ! readValue())
                return false;

            skipWhitespace();

            if (takeIf (','))
                continue;

            if (! takeIf (']'))
                return false;

            break;
        }

        depth.leave();
        return true;
    }

    const juce::String text;
    TextPointer p;
    juce::MemoryOutputStream out;
    NestingDepth depth { deepestPresetNesting };
};
} // namespace

juce::String toPresetFileText (const juce::var& presetObject)
{
    return juce::JSON::toString (presetObject, true, maximumDecimalPlaces);
}

juce::var parsePresetFileText (const juce::String& text)
{
    ReaderSteps steps (asWellFormedUtf8 (text));

    if (! steps.readDocument())
        return {};

    return juce::JSON::parse (steps.copy());
}
