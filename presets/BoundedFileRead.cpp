/*
 * Checks and reads small regular files. The path check uses stat, which follows symbolic links.
 * The read opens without blocking and checks the opened descriptor again with fstat, so a swap
 * between check and open is still caught. It then reads at most one byte past the cap, and drops
 * the whole text if that byte arrives or a read fails.
 */
#include "BoundedFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{
bool isRegularWithinCap (const struct stat& status)
{
    return S_ISREG (status.st_mode) && status.st_size <= largestReadableFileSize;
}
} // namespace

bool isReadableRegularFile (const juce::File& file)
{
    struct stat status {};
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && isRegularWithinCap (status);
}

juce::String readRegularFileText (const juce::File& file)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return {};

    juce::MemoryBlock bytes;
    struct stat status {};

    if (::fstat (descriptor, &status) == 0 && isRegularWithinCap (status))
    {
        // One byte more than the cap tells a file that grew since fstat.
        bytes.setSize ((size_t) largestReadableFileSize + 1);
        size_t total = 0;

        while (total < bytes.getSize())
        {
            const auto got = ::read (descriptor, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

            if (got > 0)
                total += (size_t) got;
            else if (got == 0)
                break;
            else if (errno != EINTR)
            {
                // A read error pushes total past the cap, so the size check below empties the
                // block, the same as for a file that grew.
                total = bytes.getSize();
                break;
            }
        }

        bytes.setSize (total <= (size_t) largestReadableFileSize ? total : 0);
    }

    ::close (descriptor);
    return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
}
