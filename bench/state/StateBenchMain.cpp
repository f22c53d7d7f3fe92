#include "plugin/PluginProcessor.h"
#include "support/TempHome.h"

#include <chrono>
#include <cstdio>
#include <string>

// A saved state with many attributes the plug-in does not know on its root, as
// a crafted project may carry: how long restoring it takes, and then a save,
// which a host makes at every project save.

namespace
{
juce::MemoryBlock stateWithUnknownRootAttributes (int count)
{
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters currentPreset="Many")";

    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";

    text += R"(><PARAM id="wet" value="12.5"/></Parameters>)";

    juce::MemoryBlock block ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append (&length, sizeof (length));
    block.append (text.data(), text.size() + 1);
    return block;
}

template <typename Job>
double secondsFor (Job&& job)
{
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main()
{
    // The processor writes its factory presets under HOME: keep them out of the real one.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("Saved state with unknown root attributes: restore, then save\n");
    std::printf ("%12s %12s %12s %14s\n", "attributes", "state MB", "restore s", "save s");
    std::fflush (stdout);

    for (const int count : { 1000, 40000, 400000 })
    {
        HalvernSkarvelAudioProcessor processor;
        const auto state = stateWithUnknownRootAttributes (count);
        juce::MemoryBlock saved;

        const auto restore = secondsFor ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
        const auto save = secondsFor ([&] { processor.getStateInformation (saved); });

        std::printf ("%12d %12.2f %12.3f %14.3f  (saved %zu bytes)\n", count, (double) state.getSize() / 1.0e6,
                     restore, save, saved.getSize());
        std::fflush (stdout);
    }

    return 0;
}
