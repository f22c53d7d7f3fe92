// The editor inside a host's window, as a plug-in host shows it. Hosts "close"
// a plug-in window by unmapping their own window while the editor's stays
// attached: the editor must then count as hidden (no scripts, the page
// unloaded, its processes asleep) and report a restore once it shows again.

#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

namespace
{
std::set<int> childrenOf (int pid)
{
    std::set<int> children;
    const auto tasks = "/proc/" + std::to_string (pid) + "/task";

    if (auto* dir = opendir (tasks.c_str()))
    {
        while (auto* entry = readdir (dir))
        {
            std::ifstream list (tasks + "/" + entry->d_name + "/children");
            for (int child; list >> child;)
                children.insert (child);
        }

        closedir (dir);
    }

    return children;
}

// Every process under pid (the helper and the browser engine's processes under it).
std::set<int> descendantsOf (int pid)
{
    std::set<int> all;

    for (auto child : childrenOf (pid))
    {
        all.insert (child);
        for (auto grandChild : descendantsOf (child))
            all.insert (grandChild);
    }

    return all;
}

// User and system time the process has used, in clock ticks.
long cpuTicks (int pid)
{
    std::ifstream statFile ("/proc/" + std::to_string (pid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (statFile)), std::istreambuf_iterator<char>());
    const auto afterName = text.rfind (')');

    if (afterName == std::string::npos)
        return 0;

    // Fields after the name: state is the 3rd field of the line, utime the 14th and stime the 15th.
    std::istringstream fields (text.substr (afterName + 2));
    std::string field;
    long utime = 0, stime = 0;

    for (int index = 3; fields >> field; ++index)
    {
        if (index == 14) utime = std::stol (field);
        if (index == 15) { stime = std::stol (field); break; }
    }

    return utime + stime;
}

// The share of one core that the processes started by this editor use while the host runs its loop.
double cpuShareOfStartedProcesses (const std::set<int>& before, int milliseconds)
{
    std::set<int> started;
    for (auto pid : descendantsOf (getpid()))
        if (before.count (pid) == 0)
            started.insert (pid);

    const auto total = [&]
    {
        long sum = 0;
        for (auto pid : started)
            sum += cpuTicks (pid);
        return sum;
    };

    const auto ticksBefore = total();
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    pumpFor (milliseconds);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - startedAt) / 1000.0;

    return (double) (total() - ticksBefore) / (double) sysconf (_SC_CLK_TCK) / seconds;
}

void restoreSavedState (HalvernSkarvelAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

} // namespace

TEST (HiddenHostWindow, UnloadsThePageSleepsAndReportsARestoreOnceShownAgain)
{
    HalvernSkarvelAudioProcessor processor;
    const auto before = descendantsOf (getpid());
    OpenEditor view (processor, OpenEditor::InsideHostWindow{});
    ASSERT_TRUE (view.waitForPage());

    auto& editor = view.editor();
    auto& webView = EditorTestAccess::webView (editor);
    ASSERT_TRUE (webView.isShowing());
    ASSERT_EQ (view.evaluate ("window.__fromBeforeHiding = true; true"), juce::var (true));
    const auto counted = EditorTestAccess::lastStateRestoreCounter (editor);

    // The host unmaps its own window; the editor's window stays mapped inside it.
    view.window().setVisible (false);
    EXPECT_FALSE (editor.isShowing());
    EXPECT_FALSE (webView.isShowing());

    pumpFor (1000);
    EXPECT_FALSE (view.evaluate ("true", 1000).has_value()) << "a script still reaches the hidden view's page";

    // Once the engine has let the old page go (its collector runs for a moment), the
    // processes sleep: shown, they use 6 to 10 % of a core here; asleep, a clock tick now and then.
    pumpFor (2000);
    const auto hiddenCpu = cpuShareOfStartedProcesses (before, 4000);
    std::cout << "hidden editor: helper and browser engine use " << juce::String (hiddenCpu * 100.0, 2) << " % of a core" << std::endl;
    EXPECT_LT (hiddenCpu, 0.04) << "the hidden editor's processes keep working";

    restoreSavedState (processor);
    pumpFor (300);
    EXPECT_EQ (EditorTestAccess::lastStateRestoreCounter (editor), counted) << "a restore was reported while hidden";

    view.window().setVisible (true);
    EXPECT_TRUE (pumpUntil ([&] { return EditorTestAccess::lastStateRestoreCounter (editor) == counted + 1; }, 1000));

    // The page comes back anew: what the old one held went with it.
    ASSERT_TRUE (view.waitForPage());
    EXPECT_EQ (view.evaluate ("window.__fromBeforeHiding === undefined"), juce::var (true));
    pumpFor (300);
    EXPECT_EQ (EditorTestAccess::lastStateRestoreCounter (editor), counted + 1);
}
