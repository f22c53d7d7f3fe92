#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A top-level window like a host's, which the user cannot close, made at its
// size and shown with setVisible. (Put on the desktop while being made, the
// framework maps a window at 1x1 before it has a size, and a window manager
// busy at that moment can keep it at 1x1 for good, hiding the editor.)
struct HostWindow : juce::DocumentWindow
{
    explicit HostWindow (juce::Colour background = juce::Colours::darkgrey,
                         juce::Rectangle<int> bounds = { 40, 40, 700, 196 })
        : juce::DocumentWindow ("Skarvel", background, 0, false)
    {
        setBounds (bounds);
        addToDesktop();
    }

    void closeButtonPressed() override {}
};
