// The bundle's editor in a host: the framework's VST3 hosting opens it in a
// window on the X display while audio runs on another thread, and a
// screenshot of the display must show the rendered page. Needs a display:
// CTest runs these under Xvfb as "host_editor".

#include "HostDisplay.h"
#include "HostedBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
// Streams blocks of a quiet sine through the plug-in, as a host's audio thread does.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& pluginIn) : plugin (pluginIn)
    {
        worker = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            double phase = 0.0;

            while (! stop)
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 440.0 / 48000.0)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * phase));

                plugin.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        worker.join();
    }

    std::atomic<int> blocks { 0 };

private:
    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::thread worker;
};

// Lit segments of the output meter (green) in its column at the right, below
// the preset bar: the page's scripts run and the editor's timer reaches them.
int litMeterPixels (const juce::Image& image)
{
    int lit = 0;

    for (int y = image.getHeight() / 4; y < image.getHeight() * 95 / 100; ++y)
        for (int x = image.getWidth() * 88 / 100; x < image.getWidth() * 98 / 100; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getGreen() > c.getRed() + 25 && c.getGreen() > c.getBlue() + 25)
                ++lit;
        }

    return lit;
}

// White or light grey: what an empty browser window or a bare embedding shows.
float lightGreyShare (const juce::Image& image)
{
    int light = 0, total = 0;

    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4, ++total)
        {
            const auto c = image.getPixelAt (x, y);
            const auto lowest = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
            const auto highest = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());

            if (lowest > 170 && highest - lowest < 25)
                ++light;
        }

    return total > 0 ? (float) light / (float) total : 0.0f;
}

// The bundle loaded through the framework's hosting, on an X display.
class HostEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (CTest runs this under Xvfb)";

        juce::String error;
        plugin = hostedBundle (48000.0, 512, &error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    // The plug-in's editor shown in the window as a host opens it; null if there is none.
    std::unique_ptr<juce::AudioProcessorEditor> openEditorIn (HostWindow& window)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

        if (editor != nullptr)
        {
            window.setContentNonOwned (editor.get(), true);
            window.setTopLeftPosition (40, 40);
            window.setVisible (true);
        }

        return editor;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (HostEditor, OpensTheRenderedPageWhileAudioRunsFiveTimesInARow)
{
    plugin->prepareToPlay (48000.0, 512);

    {
        AudioThread audio (*plugin);

        for (int opening = 1; opening <= 5; ++opening)
        {
            SCOPED_TRACE (opening);
            HostWindow window;
            auto editor = openEditorIn (window);
            ASSERT_NE (editor, nullptr);

            EXPECT_EQ (editor->getWidth(), 700);
            EXPECT_EQ (editor->getHeight(), 196);

            const auto started = juce::Time::getMillisecondCounterHiRes();
            float share = 0.0f;
            int meter = 0;

            while (juce::Time::getMillisecondCounterHiRes() - started < 30000.0 && (share < 0.5f || meter < 50))
            {
                pumpFor (250);
                if (const auto shot = screenshotOf (editor->getScreenBounds()))
                {
                    share = paperShare (*shot);
                    meter = litMeterPixels (*shot);
                }
            }

            EXPECT_GE (share, 0.5f) << "the page did not appear on the display";
            EXPECT_GE (meter, 50) << "the meter does not move";
            std::cout << "host opening " << opening << ": page and moving meter on screen after about "
                      << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started) << " ms" << std::endl;

            editor.reset();
        }

        EXPECT_GT (audio.blocks.load(), 10);
    }

    plugin->releaseResources();
}

TEST_F (HostEditor, ShowsNoLightViewBeforeThePagePaints)
{
    HostWindow window;
    auto editor = openEditorIn (window);
    ASSERT_NE (editor, nullptr);

    // Screenshots from the moment the window appears until the page has painted.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto elapsedMs = [&] { return juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started); };
    int framesBeforePage = 0, lightFrames = 0, lastLightMs = -1;
    bool pageShown = false;

    while (! pageShown && elapsedMs() < 30000)
    {
        pumpFor (20);
        const auto shot = screenshotOf (editor->getScreenBounds());
        ASSERT_TRUE (shot.has_value());
        pageShown = paperShare (*shot) >= 0.5f;

        if (! pageShown)
        {
            ++framesBeforePage;

            if (lightGreyShare (*shot) >= 0.02f)
            {
                ++lightFrames;
                lastLightMs = elapsedMs();
            }
        }
    }

    EXPECT_TRUE (pageShown) << "the page did not appear";
    EXPECT_GT (framesBeforePage, 0) << "the page came before any screenshot could see the view without it";
    EXPECT_EQ (lightFrames, 0) << lightFrames << " of " << framesBeforePage << " screenshots before the page showed a light view,"
                               << " the last " << lastLightMs << " ms after the window appeared";
    std::cout << "page on screen after about " << elapsedMs() << " ms; " << framesBeforePage << " screenshots before it, "
              << lightFrames << " light" << std::endl;

    editor.reset();
}
