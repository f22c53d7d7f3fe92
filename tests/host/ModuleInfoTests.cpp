// Hosts that read the bundle's moduleinfo.json instead of loading it must see
// what the factory says.

#include "BundleLibrary.h"

#include <gtest/gtest.h>

// Reads the file as plain text and picks values out by string search, without a JSON parser.
TEST (ModuleInfo, ListsTheSameTwoClassesAsTheFactory)
{
    const auto text = juce::File (SKARVEL_VST3_BUNDLE).getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString();
    ASSERT_TRUE (text.isNotEmpty());

    juce::StringArray classIds;
    // For each "CID" key, takes the text after its colon up to the next comma, then trims and
    // unquotes it, so "CID": "X", gives X. Order of appearance is kept, so the comparison below
    // depends on that order.
    for (int at = text.indexOf ("\"CID\""); at >= 0; at = text.indexOf (at + 1, "\"CID\""))
        classIds.add (text.substring (at).fromFirstOccurrenceOf (":", false, false).trim().upToFirstOccurrenceOf (",", false, false).unquoted());

    EXPECT_EQ (classIds, juce::StringArray ({ "ABCDEF019182FAEB486C766E536B766C", "ABCDEF011234ABCD486C766E536B766C" }));
    EXPECT_TRUE (text.contains ("\"Vendor\": \"Halvern Audio\""));
    EXPECT_TRUE (text.contains ("\"Audio Module Class\""));
    EXPECT_TRUE (text.contains ("\"Component Controller Class\""));
    EXPECT_TRUE (text.contains ("\"SDKVersion\": \"VST 3.8.0\""));
}
