#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// The page's files as compiled into the module, served to the browser view
// from memory by exact request path.
namespace PageFiles
{
std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& path);
} // namespace PageFiles
