#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// The suite library is what the browser view's helper loads here, as it loads
// Skarvel.so in a host: it must carry the same data-folder layer.
#include "editor/WebViewDataFolder.cpp"

namespace
{
constexpr const char* storedSwitch = "window.localStorage.getItem('skv.tipsEnabled')";

juce::String hoverHelpSetting (OpenEditor& view)
{
    return view.evaluate (juce::String ("String(") + storedSwitch + ")").value_or (juce::var()).toString();
}

void pressHoverHelpSwitch (OpenEditor& view)
{
    view.evaluate ("document.getElementById('tips-toggle').click(); true");
}

// Every file and folder below folder, hidden ones included, except one subtree.
juce::StringArray everythingUnder (const juce::File& folder, const juce::File& except)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        if (! entry.getFile().isAChildOf (except) && entry.getFile() != except)
            paths.add (entry.getFile().getRelativePathFrom (folder));

    paths.sort (false);
    return paths;
}

// Runs one test of this suite in a new process (a host restarted) and returns what it printed.
juce::String runInNewProcess (const juce::String& testName)
{
    juce::ChildProcess child;
    const auto launcher = juce::File ("/proc/self/exe").getLinkedTarget();
    EXPECT_TRUE (child.start (juce::StringArray { launcher.getFullPathName(), "--gtest_also_run_disabled_tests",
                                                 "--gtest_filter=WebViewDataFolder." + testName }));
    const auto output = child.readAllProcessOutput();
    EXPECT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    return output;
}
} // namespace

TEST (WebViewDataFolder, HoverHelpSwitchSurvivesReopeningAndANewProcess)
{
    HalvernSkarvelAudioProcessor processor;
    juce::String before;

    {
        OpenEditor view (processor);
        ASSERT_TRUE (view.waitForPage());
        before = hoverHelpSetting (view);
        pressHoverHelpSwitch (view);
        ASSERT_TRUE (pumpUntil ([&] { return hoverHelpSetting (view) != before; }, 3000));
    }

    const auto flipped = before == "false" ? "true" : "false";

    {
        OpenEditor view (processor);
        ASSERT_TRUE (view.waitForPage());
        EXPECT_EQ (hoverHelpSetting (view), flipped);
        EXPECT_EQ (view.evaluate ("document.getElementById('tips-toggle').getAttribute('aria-pressed')").value_or (juce::var()).toString(),
                   flipped);
    }

    EXPECT_TRUE (runInNewProcess ("DISABLED_PrintsStoredHoverHelpSetting").contains (juce::String ("stored hover help: ") + flipped));

    // Put the switch back for whoever runs next.
    OpenEditor view (processor);
    ASSERT_TRUE (view.waitForPage());
    pressHoverHelpSwitch (view);
    EXPECT_TRUE (pumpUntil ([&] { return hoverHelpSetting (view) != flipped; }, 3000));
}

TEST (WebViewDataFolder, DISABLED_PrintsStoredHoverHelpSetting)
{
    HalvernSkarvelAudioProcessor processor;
    OpenEditor view (processor);
    ASSERT_TRUE (view.waitForPage());
    std::cout << "stored hover help: " << hoverHelpSetting (view) << std::endl;
}

TEST (WebViewDataFolder, IsAPrivateTemporaryFolderAndNothingPilesUpInTheHomeFolder)
{
    HalvernSkarvelAudioProcessor processor;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto presets = processor.presetManager.getPresetsDirectory();

    { OpenEditor first (processor); ASSERT_TRUE (first.waitForPage()); }
    const auto afterFirst = everythingUnder (home, presets);

    for (int i = 0; i < 3; ++i)
    {
        OpenEditor view (processor);
        ASSERT_TRUE (view.waitForPage());
    }

    EXPECT_EQ (everythingUnder (home, presets).joinIntoString ("\n"), afterFirst.joinIntoString ("\n"));
    // The host's own toolkit may leave a settings cache there once; the browser
    // view's data never goes there.
    for (const auto& path : afterFirst)
        EXPECT_FALSE (path.containsIgnoreCase ("webkit") || path.contains ("juce_linux_subprocess") || path.startsWith (".local"))
            << path;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (webViewDataFolderName);
    struct stat info {};
    ASSERT_EQ (lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    EXPECT_EQ (info.st_uid, geteuid());
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}
