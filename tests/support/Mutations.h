#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

// Random damage to real files and state blocks: truncations, byte flips,
// insertions (of bytes that matter to the format and of any byte), deletions
// and duplicated slices. Counts what it did, for the test's report.
class Mutator
{
public:
    explicit Mutator (juce::int64 seed) : random (seed) {}

    std::string mutate (std::string bytes, const std::string& meaningfulBytes);

    const std::map<std::string, int>& counts() const { return done; }
    juce::String summary() const;

    juce::Random random;

private:
    std::map<std::string, int> done;
};
