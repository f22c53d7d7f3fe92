#include "HostDisplay.h"

#include <dlfcn.h>

namespace juce::detail
{
// The framework's own dispatch step (its modal loops are compiled out here).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

void installHostXErrorHandler()
{
    using ErrorHandler = int (*) (void*, void*);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

void pumpFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

std::optional<juce::Image> screenshotOf (juce::Rectangle<int> area)
{
    const auto file = juce::File::createTempFile (".png");
    juce::ChildProcess import;

    if (! import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() })
        || ! import.waitForProcessToFinish (20000) || import.getExitCode() != 0)
        return std::nullopt;

    auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();

    if (! image.isValid())
        return std::nullopt;

    return image.getClippedImage (area);
}

float paperShare (const juce::Image& image)
{
    int paper = 0, total = 0;

    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4, ++total)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 120 && c.getRed() - c.getBlue() > 20 && c.getGreen() > c.getBlue())
                ++paper;
        }

    return total > 0 ? (float) paper / (float) total : 0.0f;
}
