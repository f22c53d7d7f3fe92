#pragma once

#include "support/HostWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// What the host tests that show the bundle's editor need of the X display.

// Dispatches the host's messages (and so the plug-in's, through the host's
// run loop) for a while.
void pumpFor (int milliseconds);

// The part of a screenshot of the whole display that the area covers.
std::optional<juce::Image> screenshotOf (juce::Rectangle<int> area);

// The page's aged paper: warm, light pixels, red above blue. Neither the
// editor's black nor an empty white view counts.
float paperShare (const juce::Image& image);

// Gives the keyboard focus to the editor's own window inside the host's
// window, as a click into the editor does; false while it is not on screen.
bool focusEditorIn (HostWindow& window);

// Asks the window manager to close the window, as its title bar's close
// button does.
void closeThroughWindowManager (HostWindow& window);
