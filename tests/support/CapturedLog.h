#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// Installs itself as the framework's logger for its lifetime and keeps every
// line written, so tests can check log lines exactly. Safe to write from
// several threads at once.
class CapturedLog : public juce::Logger
{
public:
    CapturedLog();
    ~CapturedLog() override;

    juce::StringArray lines() const;

    // Only the lines that begin with the prefix, in the order written.
    juce::StringArray linesStartingWith (const juce::String& prefix) const;

    void clear();

private:
    void logMessage (const juce::String& message) override;

    juce::Logger* previous;
    mutable std::mutex lock;
    juce::StringArray captured;

    JUCE_DECLARE_NON_COPYABLE (CapturedLog)
};
