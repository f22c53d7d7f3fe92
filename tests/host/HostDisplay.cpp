/*
 * Helpers for the host tests that show the bundle's editor. pumpFor drives the framework's message
 * dispatch by hand, screenshotOf grabs the whole display with the external import command and cuts
 * out an area, and paperShare scores such a cut-out. The two window helpers each open a private
 * Xlib connection that closes when the call returns, so they keep no X state between calls.
 */
#include "HostDisplay.h"

#include <X11/Xlib.h>

#include <memory>

namespace juce::detail
{
// The framework's own dispatch step (its modal loops are compiled out here).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

// Each turn dispatches at most one pending message without blocking and sleeps 1 ms when none was
// waiting, so the loop returns close to the deadline without spinning a core.
void pumpFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Gives nullopt if import cannot start, takes longer than 20 s, exits non-zero, or leaves a file
// that does not decode. The temporary file is deleted once it is loaded.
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

    // The shot is of the root window, so its pixels share the screen coordinates in which callers
    // pass the area.
    return image.getClippedImage (area);
}

// Samples every fourth pixel in each direction. For example, (200, 170, 140) counts, since red
// exceeds 120, red minus blue is 60, and green exceeds blue; white (255, 255, 255) fails the
// red-over-blue test. An empty image gives 0.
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

namespace
{
// A connection of the test's own, with Xlib's default error handling: a
// mistake of the test ends the host as any other X error would.
using Connection = std::unique_ptr<Display, decltype (&XCloseDisplay)>;

// If XOpenDisplay fails, the pointer holds null and XCloseDisplay is not called on it.
Connection connect()
{
    return { XOpenDisplay (nullptr), &XCloseDisplay };
}
} // namespace

// Returns false without a connection, with a zero window handle, or when XQueryTree fails.
bool focusEditorIn (HostWindow& window)
{
    const auto display = connect();
    if (display == nullptr)
        return false;

    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    const auto host = (Window) window.getWindowHandle();

    if (host == 0 || XQueryTree (display.get(), host, &root, &parent, &children, &count) == 0)
        return false;

    bool focused = false;

    // The editor's window is the host window's one visible child of its size.
    for (unsigned int i = 0; i < count && ! focused; ++i)
    {
        XWindowAttributes attributes;

        // The first child that is mapped, accepts input and output, and is at least 100 pixels
        // wide takes the focus, and the loop then stops.
        if (XGetWindowAttributes (display.get(), children[i], &attributes) != 0
            && attributes.map_state == IsViewable && attributes.c_class == InputOutput && attributes.width >= 100)
        {
            XSetInputFocus (display.get(), children[i], RevertToParent, CurrentTime);
            // XSync waits until the server has handled the request, so the focus is in place when
            // the call returns.
            XSync (display.get(), False);
            focused = true;
        }
    }

    XFree (children);
    return focused;
}

// A _NET_CLOSE_WINDOW client message sent to the root window with both substructure masks is the
// form the window manager listens for. With no window manager running, nothing acts on it.
void closeThroughWindowManager (HostWindow& window)
{
    const auto display = connect();
    if (display == nullptr)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window.getWindowHandle();
    event.xclient.message_type = XInternAtom (display.get(), "_NET_CLOSE_WINDOW", False);
    // Format 32 makes the data words 32-bit values, as this message type requires.
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager or the user, not the application

    XSendEvent (display.get(), DefaultRootWindow (display.get()), False,
                SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync (display.get(), False);
}
