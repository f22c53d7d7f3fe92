// Hosts that break the VST3 rules in ways a released DAW does: one agrees to a
// layout and then hands buses of another width; another holds a lock around
// setComponentState that its own restartComponent takes again. A bare host
// drives the bundle here, with a host context that lends the plug-in its run
// loop, as hosts on Linux do, so the plug-in's messages run on this thread.

#include "BareHost.h"
#include "HostDisplay.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Steinberg;
using bare_host::queried;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

bool sameIid (const TUID a, const TUID b) { return FUnknownPrivate::iidEqual (a, b); }

// The host application as the plug-in sees it, with the host's run loop.
class HostContext final : public Vst::IHostApplication,
                          public bare_host::RunLoop
{
public:
    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        if (sameIid (requested, Vst::IHostApplication::iid) || sameIid (requested, FUnknown::iid))
            *object = static_cast<Vst::IHostApplication*> (this);
        else if (sameIid (requested, Linux::IRunLoop::iid))
            *object = static_cast<Linux::IRunLoop*> (this);
        else
            *object = nullptr;

        return *object != nullptr ? kResultOk : kNoInterface;
    }

    // Owned by the test, which outlives every use.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16 text[] = u"Quirky host";
        std::copy (std::begin (text), std::end (text), name);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
};

// A plain, non-recursive lock like a DAW's process lock: taking it again on
// the thread that holds it never succeeds. The wait is bounded only so that a
// host waiting on itself fails the test instead of hanging it.
class HostLock
{
public:
    bool take (std::chrono::seconds patience = std::chrono::seconds (10))
    {
        std::unique_lock<std::mutex> guard (mutex);
        if (! freed.wait_for (guard, patience, [this] { return ! held; }))
            return false;
        held = true;
        return true;
    }

    void give()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            held = false;
        }
        freed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable freed;
    bool held = false;
};

// The host's side of the controller: a restart takes the host's lock, then
// reads the parameter values back, as a host refreshes its own copies.
class LockingHandler final : public Vst::IComponentHandler
{
public:
    LockingHandler (HostLock& lockIn, Vst::IEditController& controllerIn, Vst::ParamID watchedIn)
        : lock (lockIn), controller (controllerIn), watched (watchedIn) {}

    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        *object = sameIid (requested, Vst::IComponentHandler::iid) || sameIid (requested, FUnknown::iid) ? this : nullptr;
        return *object != nullptr ? kResultOk : kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (! lock.take())
        {
            waitedOnItself = true;
            return kResultFalse;
        }

        restartFlags |= flags;
        ++restarts;
        restartThread = std::this_thread::get_id();
        watchedValueSeen = controller.getParamNormalized (watched);
        lock.give();
        return kResultOk;
    }

    HostLock& lock;
    Vst::IEditController& controller;
    const Vst::ParamID watched;

    bool waitedOnItself = false;
    int restarts = 0;
    int32 restartFlags = 0;
    std::thread::id restartThread;
    double watchedValueSeen = -1.0;
};

// A saved state of ours with the given plain parameter values; the others
// keep theirs.
juce::MemoryBlock stateWith (const std::map<juce::String, double>& values)
{
    juce::XmlElement xml ("Parameters");
    for (const auto& [id, value] : values)
    {
        auto* param = xml.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    return state;
}

IPtr<MemoryStream> streamOf (const juce::MemoryBlock& block)
{
    auto stream = owned (new MemoryStream());
    int32 written = 0;
    stream->write (const_cast<void*> (block.getData()), (int32) block.getSize(), &written);
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

// 250 ms and feedback 50 % at 48 kHz: an impulse comes back 12000 samples
// later at the wet level (30 %), and every 12001 samples after that (the
// feedback re-enters the line one sample after it leaves it) at half the level.
const std::map<juce::String, double> echoSettings { { "time", 250.0 }, { "feedback", 50.0 } };
constexpr int impulseAt = 100;
constexpr int totalSamples = 72 * blockSize;

std::map<int, float> expectedEchoes()
{
    return { { impulseAt, 1.0f },
             { impulseAt + 12000, 0.3f },
             { impulseAt + 12000 + 12001, 0.15f },
             { impulseAt + 12000 + 2 * 12001, 0.075f } };
}

class QuirkyHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = std::make_unique<bare_host::Module>();
        ASSERT_TRUE (module->ok) << module->failure;
        auto* factory3 = queried<IPluginFactory3> (*module->factory);
        ASSERT_NE (factory3, nullptr);
        factory3->setHostContext (static_cast<Vst::IHostApplication*> (&context));
        factory3->release();

        instance = std::make_unique<bare_host::Instance> (*module->factory, static_cast<Vst::IHostApplication*> (&context));
        ASSERT_TRUE (instance->ok);
        component = instance->component;
        controller = instance->controller;

        processor = queried<Vst::IAudioProcessor> (*component);
        ASSERT_NE (processor, nullptr);
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->release();
        if (controller != nullptr)
            controller->setComponentHandler (nullptr);
        instance.reset();
        pumpFor (50);
        module.reset();
    }

    Vst::ParamID parameterTitled (const juce::String& title) const
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk
                && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == title)
                return info.id;
        }

        ADD_FAILURE() << "no parameter titled " << title;
        return Vst::kNoParamId;
    }

    HostContext context;
    std::unique_ptr<bare_host::Module> module;
    std::unique_ptr<bare_host::Instance> instance;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
};

struct Widths
{
    Vst::SpeakerArrangement layout;
    int hostInputs;
    int hostOutputs;
};

std::string describe (const Widths& w)
{
    return std::string (w.layout == Vst::SpeakerArr::kMono ? "mono" : "stereo") + " layout, host gives "
         + std::to_string (w.hostInputs) + " in, " + std::to_string (w.hostOutputs) + " out";
}
} // namespace

// Each output channel the host gives that the layout has carries the dry
// impulse and its echoes; host channels beyond the layout stay silent, and a
// host input beyond the layout is not heard.
TEST_F (QuirkyHost, BusesWiderOrNarrowerThanTheLayoutCarryTheChannelsBothHave)
{
    using namespace Vst::SpeakerArr;
    const Widths cases[] {
        { kMono, 2, 2 },   // a mono track that hands stereo buffers
        { kMono, 1, 2 },
        { kMono, 2, 1 },
        { kMono, 1, 1 },
        { kStereo, 1, 1 }, // fewer channels than agreed
        { kStereo, 2, 2 },
    };

    auto state = streamOf (stateWith (echoSettings));
    ASSERT_EQ (component->setState (state), kResultOk);

    for (const auto& widths : cases)
    {
        SCOPED_TRACE (describe (widths));
        const auto layoutChannels = widths.layout == kMono ? 1 : 2;

        auto in = widths.layout, out = widths.layout;
        ASSERT_EQ (processor->setBusArrangements (&in, 1, &out, 1), kResultTrue);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
        ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (component->activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultOk);
        ASSERT_EQ (component->activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
        ASSERT_EQ (component->setActive (true), kResultOk);
        processor->setProcessing (true);

        std::vector<std::vector<float>> inputs ((size_t) widths.hostInputs, std::vector<float> (totalSamples, 0.0f));
        std::vector<std::vector<float>> outputs ((size_t) widths.hostOutputs, std::vector<float> (totalSamples, 0.0f));
        // An impulse on each channel the layout has; on a host channel beyond
        // it, one that must not be heard anywhere.
        for (int ch = 0; ch < widths.hostInputs; ++ch)
            inputs[(size_t) ch][(size_t) (ch < layoutChannels ? impulseAt : impulseAt + 7)] = 1.0f;

        for (int start = 0; start < totalSamples; start += blockSize)
        {
            std::vector<float*> inPointers, outPointers;
            for (auto& channel : inputs)
                inPointers.push_back (channel.data() + start);
            for (auto& channel : outputs)
            {
                // What the host's buffers held before: none of it may remain.
                std::fill (channel.begin() + start, channel.begin() + start + blockSize, 0.25f);
                outPointers.push_back (channel.data() + start);
            }

            Vst::AudioBusBuffers inBus, outBus;
            inBus.numChannels = widths.hostInputs;
            inBus.channelBuffers32 = inPointers.data();
            outBus.numChannels = widths.hostOutputs;
            outBus.channelBuffers32 = outPointers.data();

            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockSize;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inBus;
            data.outputs = &outBus;
            ASSERT_EQ (processor->process (data), kResultOk);
        }

        processor->setProcessing (false);
        component->setActive (false);

        const auto expected = expectedEchoes();
        for (int ch = 0; ch < widths.hostOutputs; ++ch)
        {
            SCOPED_TRACE ("output channel " + std::to_string (ch));
            const auto carries = ch < layoutChannels && ch < widths.hostInputs;
            int wrong = 0;

            for (int i = 0; i < totalSamples; ++i)
            {
                const auto it = expected.find (i);
                const auto want = carries && it != expected.end() ? it->second : 0.0f;
                const auto got = outputs[(size_t) ch][(size_t) i];

                if (std::abs (got - want) > 1.0e-4f && ++wrong <= 3)
                    ADD_FAILURE() << "sample " << i << ": " << got << ", expected " << want;
            }

            EXPECT_EQ (wrong, 0);
        }
    }
}

// The host holds its lock while it restores the component's state and hands
// it to the controller; the controller must return without calling back into
// the host, which then learns of the new values from its own run loop.
TEST_F (QuirkyHost, StateRestoreUnderTheHostsLockReturnsAndTheHostHearsOfItAfterwards)
{
    const auto timeId = parameterTitled ("Time");
    const auto feedbackId = parameterTitled ("Feedback");
    HostLock lock;
    LockingHandler handler (lock, *controller, timeId);
    ASSERT_EQ (controller->setComponentHandler (&handler), kResultOk);
    pumpFor (50);
    handler.restarts = 0;
    handler.restartFlags = 0;

    const auto state = stateWith (echoSettings);
    const auto time = (250.0 - 1.0) / 1999.0;

    ASSERT_TRUE (lock.take());
    auto toComponent = streamOf (state);
    EXPECT_EQ (component->setState (toComponent), kResultOk);
    auto toController = streamOf (state);
    EXPECT_EQ (controller->setComponentState (toController), kResultOk);
    const auto restartsInside = handler.restarts;
    const auto timeOnReturn = controller->getParamNormalized (timeId);
    const auto feedbackOnReturn = controller->getParamNormalized (feedbackId);
    lock.give();

    EXPECT_FALSE (handler.waitedOnItself) << "the controller called back into the host from inside setComponentState";
    EXPECT_EQ (restartsInside, 0);
    EXPECT_NEAR (timeOnReturn, time, 1.0e-6);
    EXPECT_NEAR (feedbackOnReturn, 0.5, 1.0e-6);

    for (int waited = 0; handler.restarts == 0 && waited < 10000; waited += 20)
        pumpFor (20);

    EXPECT_GE (handler.restarts, 1);
    EXPECT_NE (handler.restartFlags & Vst::kParamValuesChanged, 0);
    EXPECT_EQ (handler.restartThread, std::this_thread::get_id()) << "the restart did not come through the host's run loop";
    EXPECT_NEAR (handler.watchedValueSeen, time, 1.0e-6);
}
