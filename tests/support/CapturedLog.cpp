/*
 * Collects framework log messages into a mutex-guarded list. The constructor saves the previous
 * logger and installs this one, and the destructor puts the previous one back. Readers get copies
 * taken under the lock.
 */
#include "CapturedLog.h"

CapturedLog::CapturedLog() : previous (juce::Logger::getCurrentLogger())
{
    juce::Logger::setCurrentLogger (this);
}

CapturedLog::~CapturedLog()
{
    juce::Logger::setCurrentLogger (previous);
}

juce::StringArray CapturedLog::lines() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return captured;
}

juce::StringArray CapturedLog::linesStartingWith (const juce::String& prefix) const
{
    juce::StringArray matching;

    // Filters a copy from lines(), so the lock is held only while copying, not while matching.
    for (const auto& line : lines())
        if (line.startsWith (prefix))
            matching.add (line);

    return matching;
}

void CapturedLog::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    captured.clear();
}

void CapturedLog::logMessage (const juce::String& message)
{
    const std::lock_guard<std::mutex> guard (lock);
    captured.add (message);
}
