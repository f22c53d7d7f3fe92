// The framework's embedding of another program's window, which the browser
// view uses for its helper's window. Some hosts stop running the plug-in's
// message loop once the view is removed and run it again only when they
// release the plug-in: a message the embedding queued must find it gone then
// and do nothing.

#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace juce
{
// The framework's entry for X events meant for embedded windows.
bool juce_handleXEmbedEvent (ComponentPeer*, void*);
} // namespace juce

namespace
{
// X errors about one window, counted while a test looks for them.
struct WindowErrors
{
    static inline unsigned long window = 0;
    static inline int count = 0;

    static int handler (Display*, XErrorEvent* error)
    {
        if (error->resourceid == window)
            ++count;

        return 0;
    }
};
} // namespace

TEST (EmbeddedWindow, AResizeQueuedForAnEmbeddingThatIsGoneDoesNothing)
{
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
        ASSERT_TRUE (juce::juce_handleXEmbedEvent (top.getPeer(), &event));

        // The host removes the view before its loop runs again, then runs it.
        embedding.reset();

        WindowErrors::window = host;
        WindowErrors::count = 0;
        const auto previous = XSetErrorHandler (WindowErrors::handler);
        pumpFor (300);
        XSetErrorHandler (previous);

        EXPECT_EQ (WindowErrors::count, 0) << "the queued message worked on the embedding's destroyed window";
    }

    XDestroyWindow (display, client);
    XCloseDisplay (display);
}
