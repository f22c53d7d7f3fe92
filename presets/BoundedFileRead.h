#pragma once

#include <juce_core/juce_core.h>

// A preset is a few hundred bytes and the version marker a few; anything much
// larger is not one of ours.
inline constexpr juce::int64 largestReadableFileSize = 1024 * 1024;

// Whether the path leads, after symbolic links, to a regular file of at most
// largestReadableFileSize bytes.
bool isReadableRegularFile (const juce::File& file);

// The text of such a file, decoded as the framework decodes a file's text.
// Anything else (nothing there, a folder, a FIFO, a device, a file that cannot
// be read or is too large) reads as the empty text, without blocking and
// without reading more than the size cap.
juce::String readRegularFileText (const juce::File& file);
