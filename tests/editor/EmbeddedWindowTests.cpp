// The framework's embedding of another program's window, which the browser
// view uses for its helper's window. Some hosts stop running the plug-in's
// message loop once the view is removed and run it again only when they
// release the plug-in: a message the embedding queued must find it gone then
// and do nothing.

#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace
{
// X errors from the requests a resize makes (reading and setting a window's
// geometry) about one window. The framework itself still reads and writes
// properties of a window it has just destroyed, which is not what is sought.
struct WindowErrors
{
    static inline unsigned long window = 0;
    static inline int count = 0;

    static int handler (Display*, XErrorEvent* error)
    {
        if (error->resourceid == window
            && (error->request_code == X_GetWindowAttributes || error->request_code == X_ConfigureWindow))
            ++count;

        return 0;
    }
};
} // namespace

TEST (EmbeddedWindow, AResizeQueuedForAnEmbeddingThatIsGoneDoesNothing)
{
    // As hosts do: Xlib's own handler would end the process on the first error.
    WindowErrors::window = 0;
    WindowErrors::count = 0;
    const auto previous = XSetErrorHandler (WindowErrors::handler);

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto client = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 100, 100, 0, 0, 0);
    XSync (display, False);

    {
        juce::Component top;
        top.setBounds (20, 20, 200, 200);
        top.addToDesktop (0);
        top.setVisible (true);

        auto embedding = std::make_unique<juce::XEmbedComponent> (client, true, false);
        embedding->setBounds (0, 0, 200, 200);
        top.addAndMakeVisible (*embedding);
        pumpFor (200);
        const auto host = embedding->getHostWindowID();
        ASSERT_NE (host, 0ul);

        // The embedded window reports a new size; the embedding answers from the message queue.
        XEvent event {};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.event = client;
        event.xconfigure.window = client;
        event.xconfigure.width = 120;
        event.xconfigure.height = 120;
        // The framework's entry for X events meant for embedded windows.
        ASSERT_TRUE (juce::juce_handleXEmbedEvent (top.getPeer(), &event));

        // The host removes the view before its loop runs again, then runs it.
        embedding.reset();

        WindowErrors::window = host;
        pumpFor (300);

        EXPECT_EQ (WindowErrors::count, 0) << "the queued message worked on the embedding's destroyed window";
    }

    XDestroyWindow (display, client);
    XCloseDisplay (display);
    XSetErrorHandler (previous);
}
