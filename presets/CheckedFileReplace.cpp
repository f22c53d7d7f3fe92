#include "CheckedFileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// ".partial-" and 16 hexadecimal digits, then ".tmp": hidden, and nothing
// that ends in ".json".
constexpr const char* temporaryPrefix = ".partial-";
constexpr const char* temporarySuffix = ".tmp";
constexpr size_t temporaryDigits = 16;

bool isTemporaryFileName (const char* name)
{
    const auto prefixLength = std::strlen (temporaryPrefix), suffixLength = std::strlen (temporarySuffix);

    if (std::strlen (name) != prefixLength + temporaryDigits + suffixLength
        || std::strncmp (name, temporaryPrefix, prefixLength) != 0
        || std::strcmp (name + prefixLength + temporaryDigits, temporarySuffix) != 0)
        return false;

    for (size_t i = prefixLength; i < prefixLength + temporaryDigits; ++i)
        if (std::strchr ("0123456789abcdef", name[i]) == nullptr)
            return false;

    return true;
}

std::string newTemporaryName (juce::Random& random)
{
    std::string name (temporaryPrefix);

    for (size_t i = 0; i < temporaryDigits; ++i)
        name += "0123456789abcdef"[random.nextInt (16)];

    return name + temporarySuffix;
}

// The folder itself is the lock: writers hold it shared for the whole of a
// write, the cleaner exclusively while it removes temporary files, so no
// temporary file is removed while a write is in flight in any process. A file
// system without such locks refuses them to both, and then nothing is removed.
class OpenFolder
{
public:
    explicit OpenFolder (const juce::File& folder)
        : descriptor (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

    ~OpenFolder()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    bool isOpen() const { return descriptor >= 0; }
    int get() const { return descriptor; }

    bool lockExclusiveUnlessHeld() const
    {
        int result;
        while ((result = ::flock (descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
        return result == 0;
    }

    // Shares the folder with other writers, waiting out a cleaner for at most
    // the limit; polling holds nothing meanwhile. A file system without such
    // locks counts as shared: its cleaner removes nothing.
    bool shareWithinWaitLimit() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (folderWaitLimitMs);

        for (;;)
        {
            if (::flock (descriptor, LOCK_SH | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR))
                return true;

            if (std::chrono::steady_clock::now() >= deadline)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    // A file system that cannot sync a folder has nothing more to write for it.
    bool sync() const { return ::fsync (descriptor) == 0 || errno == EINVAL; }

private:
    const int descriptor;

    JUCE_DECLARE_NON_COPYABLE (OpenFolder)
};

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

// A full disk may only show when the data is flushed or the file closed.
bool writeAndClose (int descriptor, const juce::MemoryOutputStream& bytes)
{
    const auto written = writeAll (descriptor, static_cast<const char*> (bytes.getData()), bytes.getDataSize())
                         && ::fsync (descriptor) == 0;
    return ::close (descriptor) == 0 && written;
}
} // namespace

FileReplace replaceFileWithText (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");

    const OpenFolder folder (target.getParentDirectory());

    if (! folder.isOpen())
        return FileReplace::failed;

    if (! folder.shareWithinWaitLimit())
        return FileReplace::folderHeldElsewhere;

    juce::Random random;
    std::string temporaryName;
    auto descriptor = -1;

    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt)
    {
        temporaryName = newTemporaryName (random);
        descriptor = ::openat (folder.get(), temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (descriptor < 0 && errno != EEXIST)
            return FileReplace::failed;
    }

    if (descriptor < 0)
        return FileReplace::failed;

    // rename never removes a folder in the target's place (the framework's
    // fallback copy would remove an empty one) and never leaves a half file.
    if (! writeAndClose (descriptor, bytes)
        || ::renameat (folder.get(), temporaryName.c_str(), folder.get(), target.getFileName().toRawUTF8()) != 0)
    {
        ::unlinkat (folder.get(), temporaryName.c_str(), 0);
        return FileReplace::failed;
    }

    return folder.sync() ? FileReplace::done : FileReplace::failed;
}

void removeAbandonedTemporaryFiles (const juce::File& folder)
{
    const OpenFolder open (folder);

    if (! open.isOpen() || ! open.lockExclusiveUnlessHeld())
        return;

    // The listing gets a descriptor of its own; the lock stays with the first.
    const auto listed = ::dup (open.get());

    if (listed < 0)
        return;

    auto* entries = ::fdopendir (listed);

    if (entries == nullptr)
    {
        ::close (listed);
        return;
    }

    while (const auto* entry = ::readdir (entries))
        if (isTemporaryFileName (entry->d_name))
            ::unlinkat (open.get(), entry->d_name, 0);

    ::closedir (entries);
}
