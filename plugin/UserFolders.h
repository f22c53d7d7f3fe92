#pragma once

#include <juce_core/juce_core.h>

// The user's profile (home) folder, the base of the preset folders: HOME when
// it is an absolute path, else the user's entry in the password database.
// A failed look-up gives the empty base, from which the presets root falls
// back to a folder at the top of the file system.
juce::File getUserProfileFolder();
