// The bundle's dynamic symbol table holds its entry points and nothing else,
// so no other library loaded into the host can bind to, or override, its insides.

#include "BundleLibrary.h"

#include "support/JucePrinters.h"

#include <gtest/gtest.h>

TEST (ExportList, HoldsTheEntryPointsAlone)
{
    juce::ChildProcess nm;
    ASSERT_TRUE (nm.start (juce::StringArray { "nm", "-D", "--defined-only", bundleBinary().getFullPathName() }));
    const auto output = nm.readAllProcessOutput();
    ASSERT_EQ (nm.getExitCode(), 0u) << output;

    juce::StringArray exported;
    for (const auto& line : juce::StringArray::fromLines (output.trim()))
        exported.add (line.fromLastOccurrenceOf (" ", false, false));
    exported.sort (false);

    EXPECT_EQ (exported, juce::StringArray ({ "GetPluginFactory", "ModuleEntry", "ModuleExit", "juce_gtkWebkitMain" }));
}
