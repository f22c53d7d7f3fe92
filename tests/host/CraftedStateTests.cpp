// Saved states from a project file are outside input: the framework's VST3
// client reads a private-data trailer at their end, whose size field a crafted
// project can set to anything, and its XML reader follows every level of
// nesting with stack frames of its own, and steps back onto a processing
// instruction inside an element for ever when text follows it. The states go to the bundle's
// component as a host restores a project, through the framework's hosting.

#include "HostedBundle.h"
#include "support/HostThread.h"

#include <gtest/gtest.h>

#include <juce_core/system/juce_CompilerWarnings.h>
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
constexpr const char* trailerMagic = "JUCEPrivateData";
constexpr juce::uint64 magicSize = 15;
constexpr juce::uint64 sizeFieldSize = 8;

// A state of ours that sets the delay time, as the plug-in writes it.
juce::MemoryBlock stateWithTime (double milliseconds)
{
    juce::XmlElement xml ("Parameters");
    auto* time = xml.createNewChildElement ("PARAM");
    time->setAttribute ("id", "time");
    time->setAttribute ("value", milliseconds);

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    return state;
}

void appendSize (juce::MemoryBlock& block, juce::uint64 size)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
    block.append (&littleEndian, sizeof (littleEndian));
}

// The trailer as the framework writes it (a zero, the private data, its
// size, the magic text), but with any size field.
juce::MemoryBlock withTrailer (juce::MemoryBlock state, int privateBytes, juce::uint64 sizeField)
{
    appendSize (state, 0);
    for (int i = 0; i < privateBytes; ++i)
        state.append ("\x5a", 1);
    appendSize (state, sizeField);
    state.append (trailerMagic, magicSize);
    return state;
}

// What a size field must hold so that the unchecked subtraction leaves
// `wrappedSize` (modulo 2^64) as the plug-in's share of a state of `total` bytes.
juce::uint64 sizeFieldWrappingTo (juce::uint64 total, juce::uint64 wrappedSize)
{
    return total - magicSize - sizeFieldSize - sizeFieldSize - wrappedSize;
}

// The binary XML header's text length claims far more text than there is: the
// plug-in's reader then relies on the size it is handed.
juce::MemoryBlock claimingLongText (juce::MemoryBlock state)
{
    const auto longText = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x7fffffff);
    state.copyFrom (&longText, 4, sizeof (longText));
    return state;
}

class ComponentOf final : public juce::ExtensionsVisitor
{
public:
    void visitVST3Client (const VST3Client& client) override
    {
        component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
    }

    Steinberg::Vst::IComponent* component = nullptr;
};

// The delay time in the component's own saved state, or nothing if it has none.
std::optional<double> savedTime (Steinberg::Vst::IComponent& component)
{
    Steinberg::MemoryStream stream;
    if (component.getState (&stream) != Steinberg::kResultOk)
        return std::nullopt;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (stream.getData(), (int) stream.getSize());
    if (xml == nullptr)
        return std::nullopt;

    if (auto* time = xml->getChildByAttribute ("id", "time"))
        return time->getDoubleAttribute ("value");

    return std::nullopt;
}

struct CraftedState
{
    const char* what;
    juce::MemoryBlock bytes;
    bool restoresTheTime;
};

std::vector<CraftedState> craftedStates()
{
    constexpr double restoredTime = 1234.0;
    const auto state = stateWithTime (restoredTime);
    const auto total = [&state] (int privateBytes)
    {
        return (juce::uint64) state.getSize() + sizeFieldSize + (juce::uint64) privateBytes + sizeFieldSize + magicSize;
    };

    juce::MemoryBlock loneTrailer;
    appendSize (loneTrailer, 0);
    loneTrailer.append (trailerMagic, magicSize);

    return {
        { "trailer without private data, as the framework writes it", withTrailer (state, 0, 0), true },
        { "trailer with private data that fits", withTrailer (state, 4, 4), true },
        { "size one byte more than the data holds", withTrailer (state, 4, sizeFieldWrappingTo (total (4), 0) + 1), true },
        { "size that wraps the plug-in's share round to 64 KiB",
          withTrailer (claimingLongText (state), 4, sizeFieldWrappingTo (total (4), 65536)), true },
        { "size of 2^63", withTrailer (state, 4, juce::uint64 { 1 } << 63), true },
        { "size field and magic with nothing before them", loneTrailer, false },
    };
}

std::string repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// The binary XML form around a text written by hand: building such a tree
// through the framework would overflow this program's own stack.
juce::MemoryBlock binaryStateOf (const std::string& text)
{
    juce::MemoryBlock block ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append (&length, sizeof (length));
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

// A state that would set the delay time and a preset name, around the given
// children of its root.
std::string stateTextAround (const std::string& children)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters uiLanguage="fr" currentPreset="Nested">)"
           R"(<PARAM id="time" value="1234.0"/>)" + children + "</Parameters>";
}

std::string componentState (Steinberg::Vst::IComponent& component)
{
    Steinberg::MemoryStream stream;
    if (component.getState (&stream) != Steinberg::kResultOk)
        return {};

    return { stream.getData(), (size_t) stream.getSize() };
}

void setComponentState (Steinberg::Vst::IComponent& component, const juce::MemoryBlock& state)
{
    Steinberg::MemoryStream stream (const_cast<void*> (state.getData()), (Steinberg::TSize) state.getSize());
    component.setState (&stream);
}

struct UnusableState
{
    const char* what;
    juce::MemoryBlock bytes;
};

std::vector<UnusableState> unusableStates()
{
    const auto elements = [] (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); };

    return {
        { "5 000 levels of elements", binaryStateOf (stateTextAround (elements (5000))) },
        { "30 000 levels of elements", binaryStateOf (stateTextAround (elements (30000))) },
        { "30 000 levels in the name of an entity, which the reader reads as elements",
          binaryStateOf (stateTextAround ("&" + repeated ("<a>", 30000) + ";")) },
        { "a processing instruction inside the root, before text, which the reader steps back onto for ever",
          binaryStateOf (stateTextAround ("<?x?>t")) },
        { "a processing instruction inside a child, before text", binaryStateOf (stateTextAround ("<Note><?x?>t</Note>")) },
        { "30 000 levels in an entity of the document type",
          binaryStateOf (R"(<?xml version="1.0"?><!DOCTYPE Parameters [<!ENTITY e ")" + repeated ("<a>", 30000) + R"(">]>)"
                         R"(<Parameters currentPreset="Nested"><PARAM id="time" value="1234.0"/>&e;</Parameters>)") },
    };
}
} // namespace

TEST (CraftedState, DeepNestingAndLoopingShapesOnASmallHostStackAreUnusableAndANormalStateStillRestores)
{
    auto plugin = hostedBundle (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    ComponentOf visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);
    auto& component = *visitor.component;

    for (const auto& row : unusableStates())
    {
        SCOPED_TRACE (row.what);
        std::string before, after;

        onThreadWithStack (smallestHostStack, [&]
        {
            before = componentState (component);
            setComponentState (component, row.bytes);
            after = componentState (component);
        });

        ASSERT_FALSE (before.empty());
        EXPECT_EQ (after, before) << "the parameters and the preset name stay as they were";
    }

    std::optional<double> time;
    onThreadWithStack (smallestHostStack, [&]
    {
        setComponentState (component, binaryStateOf (stateTextAround ("<Note><a><b/></a></Note>")));
        time = savedTime (component);
    });

    ASSERT_TRUE (time.has_value());
    EXPECT_DOUBLE_EQ (*time, 1234.0);
    EXPECT_EQ (componentState (component).find ("<Note>"), std::string::npos) << "only what the plug-in knows is kept";
}

TEST (CraftedState, TrailerSizesThatDoNotFitLeaveTheStateWholeAndReadNothingOutside)
{
    for (auto& row : craftedStates())
    {
        SCOPED_TRACE (row.what);

        auto plugin = hostedBundle (48000.0, 512);
        ASSERT_NE (plugin, nullptr);

        ComponentOf visitor;
        plugin->getExtensions (visitor);
        ASSERT_NE (visitor.component, nullptr);

        const auto before = savedTime (*visitor.component);
        ASSERT_TRUE (before.has_value());

        Steinberg::MemoryStream stream (row.bytes.getData(), (Steinberg::TSize) row.bytes.getSize());
        visitor.component->setState (&stream);

        const auto after = savedTime (*visitor.component);
        ASSERT_TRUE (after.has_value());
        EXPECT_DOUBLE_EQ (*after, row.restoresTheTime ? 1234.0 : *before);
    }
}
