#include "DecimalNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace
{
// A JSON number's whole part is gathered in 64 bits (18 digits always fit) and
// an exponent in 32 (9 digits always fit); leading zeros add nothing.
constexpr int longestSafeWholePart = 18;
constexpr int longestSafeExponent = 9;

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Steps over a run of digits and counts those after any leading zeros.
int skipDigits (juce::CharPointer_UTF8& p)
{
    int significant = 0;

    for (; isDigit (*p); ++p)
        if (significant > 0 || *p != '0')
            ++significant;

    return significant;
}
} // namespace

DecimalRun scanDecimalRun (juce::CharPointer_UTF8 start)
{
    auto p = start;
    const auto wholeStart = p;
    const auto wholeDigits = skipDigits (p);
    auto hasDigits = p != wholeStart;

    if (*p == '.')
    {
        ++p;
        const auto fractionStart = p;
        skipDigits (p);
        hasDigits = hasDigits || p != fractionStart;
    }

    int exponentDigits = 0;

    if (hasDigits && (*p == 'e' || *p == 'E'))
    {
        auto q = p + 1;

        if (*q == '+' || *q == '-')
            ++q;

        if (isDigit (*q))
        {
            exponentDigits = skipDigits (q);
            p = q;
        }
    }

    return { p, wholeDigits > longestSafeWholePart || exponentDigits > longestSafeExponent };
}

double readDecimalRun (juce::CharPointer_UTF8 start, juce::CharPointer_UTF8 end)
{
    // The run is plain ASCII; the C locale keeps the point a point whatever the host set.
    static const auto cLocale = ::newlocale (LC_ALL_MASK, "C", nullptr);
    const std::string run (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));
    return ::strtod_l (run.c_str(), nullptr, cLocale);
}

juce::String toSafeJsonNumberText (double nonNegativeValue)
{
    if (std::isinf (nonNegativeValue))
        return "1e999"; // beyond the double range, which the framework reads as infinity

    if (nonNegativeValue <= 0.0)
        return "0.0";

    // One digit before the point and at most three in the exponent.
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), nonNegativeValue, std::chars_format::scientific);
    return juce::String (text, (size_t) (result.ptr - text));
}
