#pragma once

#include <juce_core/juce_core.h>

// Decimal numbers in stored text (preset files, saved states) as the
// framework's number readers take them: digits, at most one point and more
// digits, then an exponent ("e" or "E", an optional sign, digits) when digits
// follow it; the number's own sign stands outside. Those readers gather the
// whole part of a JSON number and any exponent in fixed-size integers that
// overflow on long ones, so such a number is recognised here and read
// carefully instead.
struct DecimalRun
{
    juce::CharPointer_UTF8 end;     // just past the run
    bool overflowsFrameworkReaders; // a whole part or an exponent too long for them
};

// Scans the run that starts at start (a digit or a point).
DecimalRun scanDecimalRun (juce::CharPointer_UTF8 start);

// The value of the run [start, end), correctly rounded: infinity beyond the
// double range, zero below it.
double readDecimalRun (juce::CharPointer_UTF8 start, juce::CharPointer_UTF8 end);

// A text of the framework's JSON number form for a value of 0 or more that
// none of its readers overflow on: the shortest that reads back as the value,
// "1e999" for infinity.
juce::String toSafeJsonNumberText (double nonNegativeValue);
