#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// What the host tests that show the bundle's editor need of the X display.

// Hosts install their own X error handler; without one, Xlib ends the process
// on the first error, such as a window-manager property looked up under Xvfb.
void installHostXErrorHandler();

// Dispatches the host's messages (and so the plug-in's, through the host's
// run loop) for a while.
void pumpFor (int milliseconds);

// The part of a screenshot of the whole display that the area covers.
std::optional<juce::Image> screenshotOf (juce::Rectangle<int> area);

// The page's aged paper: warm, light pixels, red above blue. Neither the
// editor's black nor an empty white view counts.
float paperShare (const juce::Image& image);

// A top-level window like a host's, which the user cannot close.
struct HostWindow : juce::DocumentWindow
{
    HostWindow() : juce::DocumentWindow ("Skarvel", juce::Colours::darkgrey, 0, true) {}
    void closeButtonPressed() override {}
};
