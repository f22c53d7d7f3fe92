#pragma once

#include <juce_core/juce_core.h>

// Shapes shared by the page's native functions.

// The argument at index as text when it was passed and is not empty (null
// counts as empty), else the fallback. Not trimmed: spaces are used as given.
juce::String getArgumentOrDefault (const juce::Array<juce::var>& args, int index, const juce::String& fallback);

// The answer of the dialog and the file chooser: "success" first, then "name".
juce::var successAndName (bool success, const juce::String& name);
