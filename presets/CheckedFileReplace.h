#pragma once

#include <juce_core/juce_core.h>

// Replaces the file's content with the text in the form of the framework's
// replaceWithText with its defaults (UTF-8 without byte-order mark, each line
// feed as CR LF, written to a hidden temporary file beside the target that
// then takes the target's place). Unlike it, this answers true only when every
// byte reached the disk and the temporary file took the target's place; on any
// failure the temporary file is removed and whatever stood at the target,
// a folder included, stays as it was.
bool replaceFileWithText (const juce::File& target, const juce::String& text);
