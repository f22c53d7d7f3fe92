#include "CheckedFileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace
{
bool writeAll (int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
}

bool writeNewFile (const juce::File& file, const juce::MemoryOutputStream& bytes)
{
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (descriptor < 0)
        return false;

    // A full disk may only show when the data is flushed or the file closed.
    const auto written = writeAll (descriptor, static_cast<const char*> (bytes.getData()), bytes.getDataSize())
                         && ::fsync (descriptor) == 0;
    return ::close (descriptor) == 0 && written;
}
} // namespace

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");

    // Removes the temporary file on every path that leaves it behind.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    if (! writeNewFile (temporary.getFile(), bytes))
        return false;

    // rename never removes a folder in the target's place (the framework's
    // fallback copy would remove an empty one) and never leaves a half file.
    return std::rename (temporary.getFile().getFullPathName().toRawUTF8(),
                        target.getFullPathName().toRawUTF8()) == 0;
}
