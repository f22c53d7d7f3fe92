// Events of the framework's X connection that a round trip read into Xlib's
// own queue. The connection's socket then has nothing to read, so the host's
// run loop never calls the plug-in for them: inside a plug-in, where nothing
// else may come, they must still be handled once the next messages have run
// (an embedded window's "mapped" notice left waiting there kept an editor
// black for good).

#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

TEST (QueuedWindowEvents, AnEventReadByARoundTripIsHandledAfterTheNextMessages)
{
    // Not managed by any window manager: a resize from another client is done at once.
    juce::Component window;
    window.setBounds (20, 20, 200, 120);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    pumpFor (300);
    ASSERT_EQ (window.getWidth(), 200);

    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    XResizeWindow (other, (Window) window.getWindowHandle(), 333, 222);
    XSync (other, False);

    // The resize's notice now waits on the framework's connection. A call that asks the
    // server something reads it into Xlib's queue, as any round trip made while handling a
    // message does, before the run loop has seen the connection ready.
    juce::ModifierKeys::getCurrentModifiersRealtime();

    // Nothing else comes on that connection; only the plug-in's own messages run.
    juce::MessageManager::callAsync ([] {});
    const auto handled = pumpUntil ([&] { return window.getWidth() == 333; }, 3000);

    EXPECT_TRUE (handled) << "the window still thinks it is " << window.getWidth() << " wide";
    EXPECT_EQ (window.getHeight(), 222);

    XCloseDisplay (other);
}
