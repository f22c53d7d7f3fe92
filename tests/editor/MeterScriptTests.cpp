/*
 * Tests the two functions behind the meter: meterLevelFor, which turns the channel levels into one
 * level, and meterScriptFor, which writes the script that hands that level to the page. Each
 * script is compared whole with the text scriptWith builds, first in the default locale and then
 * under a global locale with a comma decimal point.
 */
#include "editor/MeterScript.h"

#include <gtest/gtest.h>

#include <locale>

namespace
{
juce::String scriptWith (const char* levelText)
{
    // The typeof guard lets a page without updateLEDMeter run the script without an error.
    return juce::String ("if (typeof updateLEDMeter === 'function') { updateLEDMeter(") + levelText + "); }";
}

// A locale whose decimal separator is a comma and which groups thousands, as
// many hosts' users have set.
struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class CommaLocale
{
public:
    // Installs the comma locale globally and keeps the old one, which the destructor puts back so
    // later tests see the usual locale.
    CommaLocale() : previous (std::locale::global (std::locale (std::locale::classic(), new CommaDecimals))) {}
    ~CommaLocale() { std::locale::global (previous); }

private:
    std::locale previous;
};
} // namespace

TEST (MeterScript, LevelIsTheLeftChannelOrTheMeanOfTwoHeldToTheUnitRange)
{
    struct Case { float left, right; int channels; float expected; };

    // Zero channels use the left level as one does; three channels take the mean of two, (0.2 +
    // 0.6) / 2 = 0.4; levels are held to 0 through 1.
    for (const auto& c : { Case { 0.25f, 0.75f, 1, 0.25f },   // mono: the right field is stale
                           Case { 0.8f,  0.0f,  0, 0.8f },
                           Case { 0.25f, 0.75f, 2, 0.5f },
                           Case { 0.2f,  0.6f,  3, 0.4f },
                           Case { 1.5f,  1.5f,  2, 1.0f },    // louder than full scale
                           Case { 3.0f,  0.0f,  1, 1.0f },
                           Case { -0.5f, 0.0f,  1, 0.0f },
                           Case { 0.0f,  0.0f,  2, 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.left) + " " + juce::String (c.right) + " " + juce::String (c.channels));
        EXPECT_FLOAT_EQ (meterLevelFor (c.left, c.right, c.channels), c.expected);
    }
}

TEST (MeterScript, WritesExactlyFourDecimalsWithAPointInAnyLocale)
{
    struct Case { float level; const char* text; };
    // Rounding to four places turns 0.99996 into 1.0000 and 0.00004 into 0.0000.
    const Case cases[] { { 0.0f, "0.0000" }, { 0.5f, "0.5000" }, { 1.0f, "1.0000" },
                         { 0.12345678f, "0.1235" }, { 0.00004f, "0.0000" }, { 0.99996f, "1.0000" },
                         { 1.0e-7f, "0.0000" }, { 0.375f, "0.3750" } };

    for (const auto& c : cases)
        EXPECT_EQ (meterScriptFor (c.level), scriptWith (c.text)) << c.level;

    // The same cases again: a point, never a comma, must be written.
    const CommaLocale comma;

    for (const auto& c : cases)
        EXPECT_EQ (meterScriptFor (c.level), scriptWith (c.text)) << c.level;
}
