#pragma once

#include <juce_core/juce_core.h>

// Replaces the file's content with the text in the form of the framework's
// replaceWithText with its defaults (UTF-8 without byte-order mark, each line
// feed as CR LF): the bytes go to a hidden temporary file beside the target,
// which then takes the target's place. Unlike it, this answers done only when
// every byte, and the folder entry that names them, reached the disk. When the
// temporary file could not be written or could not take the target's place,
// it is removed and whatever stood at the target, a folder included, stays as
// it was; when only the folder could not be synced, the new content is in
// place but may not survive a power loss, and the answer is failed.
//
// A temporary file's name never ends in ".json", so no listing, load or
// factory test ever takes one for a preset, whichever process wrote it.
//
// A write waits for its folder only while another process cleans it, and
// never longer than folderWaitLimitMs: a process frozen while it holds the
// folder makes the write answer folderHeldElsewhere, having changed nothing.
enum class FileReplace { done, failed, folderHeldElsewhere };

inline constexpr int folderWaitLimitMs = 2000;

FileReplace replaceFileWithText (const juce::File& target, const juce::String& text);

// Removes the temporary files that writers which died mid-write left in the
// folder. A write in flight, in this process or another, holds the folder
// against this, and its temporary file is never touched; the cleaning is then
// skipped, never waited for.
void removeAbandonedTemporaryFiles (const juce::File& folder);
