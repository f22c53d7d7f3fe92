/*
 * Exercises the processor's saved-state format from both the saving and the restoring side: a
 * block holding the four bytes VC2!, a little-endian length field, the XML text and a closing
 * zero. The tests build blocks by hand with the fixture's helpers and hand them to
 * setStateInformation. They then check the parameters, the preset name, the language and
 * stateRestoreCounter, and often save again to see what survives. Every restore is expected to
 * move the counter by exactly one, usable or not, and an unusable block changes nothing else. The
 * nesting tests restore on a thread with the smallest host stack.
 */
#include "support/HostThread.h"
#include "support/ProcessorInTempHome.h"

#include "presets/NestingDepth.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace
{
// Adds byte-level helpers to the temp-home processor fixture; they treat a block as an 8-byte
// header, the text and one trailing zero.
class SavedState : public ProcessorInTempHome
{
protected:
    // Static so it can also save processors other than the fixture's, such as a freshly restored
    // one.
    static juce::MemoryBlock saveOf (HalvernSkarvelAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    juce::MemoryBlock save() { return saveOf (processor); }

    // The size is narrowed to int because setStateInformation takes it as an int.
    void restore (const void* data, size_t size) { processor.setStateInformation (data, (int) size); }
    void restore (const juce::MemoryBlock& block) { restore (block.getData(), block.getSize()); }
    void restore (const std::string& bytes) { restore (bytes.data(), bytes.size()); }

    // A block in the binary XML form around the given text, with its own length field.
    static std::string blockOf (const std::string& text, juce::int64 lengthField)
    {
        std::string block ("VC2!");
        // swapIfBigEndian writes the field little-endian on any host; a negative lengthField
        // wraps, so -5 is written as 4294967291.
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) lengthField);
        block.append (reinterpret_cast<const char*> (&length), 4);
        // The trailing zero is left out of the length field, just as DefaultStateIsExact expects
        // of real saves.
        return block + text + '\0';
    }

    static std::string blockOf (const std::string& text) { return blockOf (text, (juce::int64) text.size()); }

    static std::string textOf (const juce::MemoryBlock& block)
    {
        // Drops the 8-byte header and the trailing zero, so the block must hold at least 9 bytes.
        return { static_cast<const char*> (block.getData()) + 8, block.getSize() - 9 };
    }

    static std::string stateText (const std::string& attributes, const std::string& children = {})
    {
        // attributes are appended directly after the root name, so each one must begin with a
        // space.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters" + attributes + ">" + children + "</Parameters>";
    }

    // Reads the plain, unnormalised value the parameter holds, such as 30 for a feedback of 30%.
    float plain (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
};
} // namespace

TEST_F (SavedState, DefaultStateIsExact)
{
    const auto block = save();
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // The framework stores plain values, widened from the float the percent defaults round-trip through.
    const std::string expectedText =
        R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters uiLanguage="en" currentPreset="Default">)"
        R"(<PARAM id="bypass" value="0.0"/><PARAM id="division" value="1.0"/><PARAM id="dry" value="100.0"/>)"
        R"(<PARAM id="feedback" value="30.00000190734863"/><PARAM id="mod" value="0.0"/><PARAM id="spread" value="0.0"/>)"
        R"(<PARAM id="sync" value="0.0"/><PARAM id="time" value="500.0"/><PARAM id="wet" value="30.00000190734863"/></Parameters>)";

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (static_cast<const char*> (block.getData()), 4), "VC2!");
    // The length field counts only the text, which is the block size minus the 8 header bytes and
    // the closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (textOf (block), expectedText);
}

TEST_F (SavedState, SavingReplacesWhatTheBlockHeld)
{
    // The block starts as 100000 zero bytes; equality with a fresh save shows that
    // getStateInformation replaces both contents and size rather than appending.
    juce::MemoryBlock block (100000, true);
    processor.getStateInformation (block);

    EXPECT_EQ (block, save());
}

TEST_F (SavedState, RoundTripIntoANewProcessor)
{
    setAwayFromDefaults();
    processor.uiLanguage = 2;
    presets.setCurrentPresetName ("My Take");
    const auto expected = allNormalised();
    const auto block = save();

    HalvernSkarvelAudioProcessor restored;
    // A fresh processor has restored nothing yet.
    ASSERT_EQ (restored.stateRestoreCounter.load(), 0);
    restored.setStateInformation (block.getData(), (int) block.getSize());

    std::vector<float> values;
    for (auto* p : restored.getParameters())
        values.push_back (p->getValue());

    EXPECT_EQ (values, expected);
    EXPECT_EQ (restored.getBypassParameter()->get(), true);
    EXPECT_EQ (restored.uiLanguage.load(), 2);
    EXPECT_EQ (restored.presetManager.getCurrentPresetName(), "My Take");
    EXPECT_EQ (restored.stateRestoreCounter.load(), 1);
    // Saving the restored processor gives back the same bytes, so nothing is lost or reordered
    // along the way.
    EXPECT_EQ (saveOf (restored), block);
}

TEST_F (SavedState, UnusableBlocksOnlyMoveTheCounter)
{
    const auto good = save();
    const std::string goodBytes (static_cast<const char*> (good.getData()), good.getSize());
    const auto text = textOf (good);

    std::vector<std::pair<std::string, std::string>> blocks;
    // Prefixes of 0 to 9 bytes, none of which carries the whole text; 9 bytes is the header plus a
    // single character.
    for (size_t size = 0; size <= 9; ++size)
        blocks.push_back ({ "first " + std::to_string (size) + " bytes", goodBytes.substr (0, size) });
    blocks.push_back ({ "another magic", "VC3!" + goodBytes.substr (4) });
    blocks.push_back ({ "length 0", blockOf (text, 0) });
    // -5 wraps to a huge unsigned length.
    blocks.push_back ({ "negative length", blockOf (text, -5) });
    // Twenty bytes short, the length cuts the closing root tag off the text.
    blocks.push_back ({ "cut short by its length", blockOf (text, (juce::int64) text.size() - 20) });
    blocks.push_back ({ "not XML", blockOf ("currentPreset=\"Nope\" uiLanguage=\"fr\"") });
    blocks.push_back ({ "no root element", blockOf ("<?xml version=\"1.0\"?>") });

    setAwayFromDefaults();
    presets.setCurrentPresetName ("Kept");
    const auto values = allNormalised();
    // Each restore is expected to add one to the counter, even though nothing else may change.
    int expectedCount = 0;

    for (const auto& [what, bytes] : blocks)
    {
        SCOPED_TRACE (what);
        restore (bytes);

        EXPECT_EQ (processor.stateRestoreCounter.load(), ++expectedCount);
        EXPECT_EQ (allNormalised(), values);
        EXPECT_EQ (presets.getCurrentPresetName(), "Kept");
    }
}

TEST_F (SavedState, UnusableBlocksBringBackTheLanguageTheTreeCarries)
{
    processor.uiLanguage = 1;
    // Only the four magic bytes, so there is no usable state; the language then comes from
    // whatever the state tree last held.
    restore (std::string ("VC2!"));
    EXPECT_EQ (processor.uiLanguage.load(), 1) << "no save yet, so the tree carries no language";

    processor.uiLanguage = 0;
    // Saving writes language 0 into the tree, and the next unusable restore brings that value
    // back.
    save();
    processor.uiLanguage = 1;
    restore (std::string ("VC2!"));
    EXPECT_EQ (processor.uiLanguage.load(), 0);
}

TEST_F (SavedState, ALengthFieldLongerThanTheDataStopsAtItsEnd)
{
    const auto text = stateText (R"( currentPreset="Far")");
    // A length of 2^30 runs far past the data, and once the closing zero is removed the reader
    // must stop at the buffer's end and still find the name.
    std::string block = blockOf (text, 1 << 30);
    block.pop_back(); // the text now runs to the very end of the block

    restore (block);

    EXPECT_EQ (presets.getCurrentPresetName(), "Far");
}

TEST_F (SavedState, RootElementsByName)
{
    setAwayFromDefaults();
    const auto values = allNormalised();

    // A root named Preset supplies its name, but its PARAM is ignored, so every parameter value
    // stays as it was.
    restore (blockOf (R"(<?xml version="1.0"?><Preset currentPreset="Tape Echo"><PARAM id="wet" value="10.0"/></Preset>)"));
    EXPECT_EQ (allNormalised(), values);
    EXPECT_EQ (presets.getCurrentPresetName(), "Tape Echo");

    // The upper-case root, given without a declaration, is read as parameters, so wet takes 10.
    restore (blockOf (R"(<PARAMETERS currentPreset="Upper"><PARAM id="wet" value="10.0"/></PARAMETERS>)"));
    EXPECT_FLOAT_EQ (plain ("wet"), 10.0f);
    EXPECT_EQ (presets.getCurrentPresetName(), "Upper");
}

TEST_F (SavedState, CurrentPresetAttribute)
{
    presets.setCurrentPresetName ("Before");
    // A missing attribute sets the name to Default, an empty one keeps the empty name, and
    // attribute names are matched with their case.
    restore (blockOf (stateText ("")));
    EXPECT_EQ (presets.getCurrentPresetName(), "Default");

    restore (blockOf (stateText (R"( currentPreset="")")));
    EXPECT_EQ (presets.getCurrentPresetName(), "");

    restore (blockOf (stateText (R"( CurrentPreset="Wrong case")")));
    EXPECT_EQ (presets.getCurrentPresetName(), "Default");
}

TEST_F (SavedState, LanguageCodes)
{
    struct Case { const char* attributes; int start; int expected; };
    // Only the exact codes en, fr and zh-Hans give 0, 1 and 2. Any other value, including a change
    // of case or empty text, gives 0, while a missing attribute leaves the language where it
    // started.
    const Case cases[] = {
        { R"( uiLanguage="en")", 2, 0 },
        { R"( uiLanguage="fr")", 0, 1 },
        { R"( uiLanguage="zh-Hans")", 0, 2 },
        { R"( uiLanguage="zh-hans")", 2, 0 },
        { R"( uiLanguage="FR")", 1, 0 },
        { R"( uiLanguage="de")", 1, 0 },
        { R"( uiLanguage="")", 1, 0 },
        { "", 1, 1 },
        { "", 2, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        processor.uiLanguage = c.start;
        restore (blockOf (stateText (c.attributes)));
        EXPECT_EQ (processor.uiLanguage.load(), c.expected);
    }

    // The out-of-range languages 3 and -1 are both saved as en.
    for (const auto& [language, code] : { std::pair { 0, "en" }, { 1, "fr" }, { 2, "zh-Hans" }, { 3, "en" }, { -1, "en" } })
    {
        processor.uiLanguage = language;
        EXPECT_NE (textOf (save()).find ("uiLanguage=\"" + std::string (code) + "\""), std::string::npos) << language;
    }
}

TEST_F (SavedState, ParametersWithoutAValueOrAChild)
{
    setNormalised ("feedback", 0.9f);
    setNormalised ("spread", 0.9f);
    const auto spread = normalised ("spread");

    // A PARAM with neither a value nor a child resets feedback to its default of 30, while spread,
    // absent from the state, keeps its earlier value.
    restore (blockOf (stateText ("", R"(<PARAM id="feedback"/>)")));

    EXPECT_FLOAT_EQ (plain ("feedback"), 30.0f);
    EXPECT_EQ (normalised ("spread"), spread);
}

TEST_F (SavedState, OnlyWhatThePluginKnowsIsKept)
{
    // Brings unknown root attributes, unknown elements, an unknown id and an extra PARAM
    // attribute; wet appears twice, and the first value, 12.5, is the one kept.
    restore (blockOf (stateText (R"( extra="1" currentPreset="Old" uiLanguage="fr")",
                                 R"(<PARAM id="wet" value="12.5" extra="2"/><Note text="a &lt;b&gt; &amp; &quot;c&quot;"/>)"
                                 R"(<PARAM id="unknown" value="1.0"/><PARAM id="wet" value="50.0"/><Other id="dry" value="5.0"/>)")));
    // Changed after the restore, so the save shows the live name instead of the restored one.
    presets.setCurrentPresetName ("New");

    const auto text = textOf (save());

    // The root must carry exactly these two attributes in this order; dry, absent from the
    // restored state, is saved at its default of 100.
    EXPECT_EQ (text.find (R"(<Parameters uiLanguage="fr" currentPreset="New">)"), text.find ("<Parameters")) << text;
    EXPECT_NE (text.find (R"(<PARAM id="wet" value="12.5"/>)"), std::string::npos) << text;
    EXPECT_NE (text.find (R"(<PARAM id="dry" value="100.0"/>)"), std::string::npos) << text;

    for (const auto* foreign : { "extra", "Note", "unknown", "Other", R"(value="50.0")" })
        EXPECT_EQ (text.find (foreign), std::string::npos) << foreign << " in " << text;
}

// The framework writes each attribute of a tree by searching those before it,
// so a save that carried them all would take minutes (bench/state prints it).
TEST_F (SavedState, FourHundredThousandUnknownRootAttributesAreNotKept)
{
    std::string attributes;
    for (int i = 0; i < 400000; ++i)
        attributes += " a" + std::to_string (i) + "=\"1\"";

    // The preset name comes after all 400000 attributes, so reading still has to reach it.
    restore (blockOf (stateText (attributes + R"( currentPreset="Many")", R"(<PARAM id="wet" value="12.5"/>)")));

    EXPECT_EQ (presets.getCurrentPresetName(), "Many");
    EXPECT_FLOAT_EQ (plain ("wet"), 12.5f);
    EXPECT_FALSE (processor.apvts.state.hasProperty ("a0"));
    EXPECT_FALSE (processor.apvts.state.hasProperty ("a399999"));
    // No attribute at all is left as a property of the state tree, so none of them is written back
    // on a save.
    EXPECT_EQ (processor.apvts.state.getNumProperties(), 0);
}

TEST_F (SavedState, NamesThatAreNotTextRestoreAsTheDefaultAndAreNeverSavedBack)
{
    struct Case { const char* attribute; const char* expectedUtf8; };
    // Character references and raw bytes that the test expects to restore as Default, and a last
    // case expected to restore as the three characters given in UTF-8.
    const Case cases[] = {
        { "&#xD800;", "Default" },
        { "a&#xdfff;b", "Default" },
        { "&#55296;", "Default" },
        { "&#x110000;", "Default" },
        { "&#xFFFFFFFF;", "Default" },
        { "\xed\xa0\x80", "Default" },
        { "&#x1F600; &#xFFFF; &#x10FFFF;", "\xf0\x9f\x98\x80 \xef\xbf\xbf \xf4\x8f\xbf\xbf" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attribute);
        presets.setCurrentPresetName ("Kept");

        restore (blockOf (stateText (std::string (" currentPreset=\"") + c.attribute + "\"")));

        const auto expected = juce::String::fromUTF8 (c.expectedUtf8);
        EXPECT_EQ (presets.getCurrentPresetName(), expected);
        // Parsing the saved text checks that what is written back is well-formed XML carrying the
        // same name.
        const auto saved = juce::parseXML (juce::String::fromUTF8 (textOf (save()).c_str()));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("currentPreset"), expected);
    }
}

TEST_F (SavedState, MarkupInTheNameSurvivesTheRoundTrip)
{
    // Markup characters, quotes, a tab, a newline and a CDATA terminator, all of which the save
    // has to carry through intact.
    const auto name = juce::String::fromUTF8 ("<a & \"b\"> 'c' \xc3\xa9\t\n/ ]]>");
    presets.setCurrentPresetName (name);
    const auto block = save();

    presets.setCurrentPresetName ("Other");
    restore (block);

    EXPECT_EQ (presets.getCurrentPresetName(), name);
    // No raw newline appears in the saved text, so the newline in the name must be written in
    // escaped form.
    EXPECT_EQ (textOf (block).find ('\n'), std::string::npos);
}

TEST_F (SavedState, MalformedUtf8IsReadWithinTheBlock)
{
    // Texts that stop inside, or are broken by, multi-byte characters; each is
    // handed over in a buffer of exactly its size and without the closing 0, so
    // a sanitizer or memory checker sees any read past its end.
    const std::string texts[] = {
        "<Parameters currentPreset=\"a\xe2\x82",
        "<Parameters currentPreset=\"\xf0\x9f\"/>\xff",
        "<Parameters currentPreset=\"b\xc3\"/></P\xe1rameters\xf7",
        "<Parameters currentPreset=\"\x80\xbf\xfe\"/>",
    };

    for (const auto& text : texts)
    {
        auto block = blockOf (text);
        // Without the closing zero, the text runs right up to the last byte of the buffer.
        block.pop_back();
        auto exact = std::make_unique<char[]> (block.size());
        std::memcpy (exact.get(), block.data(), block.size());
        const auto counter = processor.stateRestoreCounter.load();

        processor.setStateInformation (exact.get(), (int) block.size());

        // Only the counter is checked, because the point is that reading such bytes stays within
        // the block.
        EXPECT_EQ (processor.stateRestoreCounter.load(), counter + 1);
    }
}

TEST_F (SavedState, ValuesThatAreNoFiniteNumberOrOverflowTheReader)
{
    enum Expected { parameterDefault, rangeStart, rangeEnd };
    struct Case { const char* text; Expected expected; };
    // Non-numbers, infinities and exponents too large to read are expected to give the default. An
    // exponent too small, or zero to any power, is expected at the range start, 1e300 at the range
    // end and -3.5e38 at the range start.
    const Case cases[] = {
        { "nan", parameterDefault },
        { "-NaN", parameterDefault },
        { "inf", parameterDefault },
        { " -inf", parameterDefault },
        { "1e999", parameterDefault },
        { "1e4294967297", parameterDefault },
        { "-1e99999999999999999999", parameterDefault },
        { "1e-4294967297", rangeStart },
        { "0e4294967297", rangeStart },
        { "1e300", rangeEnd },
        { "-3.5e38", rangeStart },
    };

    for (auto* p : processor.getParameters())
    {
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*p);
        const auto id = parameter.getParameterID();
        const auto& range = parameter.getNormalisableRange();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (id + " = " + c.text);
            setAwayFromDefaults();

            restore (blockOf (stateText ("", "<PARAM id=\"" + id.toStdString() + "\" value=\"" + c.text + "\"/>")));

            // convertFrom0to1 turns the normalised default into the plain value that plain()
            // reports.
            const auto expected = c.expected == rangeStart ? range.start
                                : c.expected == rangeEnd   ? range.end
                                                           : parameter.convertFrom0to1 (parameter.getDefaultValue());
            EXPECT_EQ (plain (id.toRawUTF8()), expected);

            // Lower-cased so that NaN, Inf and other spellings are all caught.
            const auto saved = juce::String (textOf (save())).toLowerCase();
            EXPECT_FALSE (saved.contains ("nan") || saved.contains ("inf")) << saved;
        }
    }
}

TEST_F (SavedState, ANaNFromTheHostIsSavedAsTheDefault)
{
    for (auto* p : processor.getParameters())
    {
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*p);
        SCOPED_TRACE (parameter.getParameterID());
        setAwayFromDefaults();
        // The NaN enters through the same path a host's value would take.
        parameter.setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        // The framework's choice parameter turns a NaN into a choice of its own.
        const auto live = plain (parameter.getParameterID().toRawUTF8());

        const auto block = save();
        const auto saved = juce::String (textOf (block)).toLowerCase();
        EXPECT_FALSE (saved.contains ("nan") || saved.contains ("inf")) << saved;

        HalvernSkarvelAudioProcessor restored;
        restored.setStateInformation (block.getData(), (int) block.getSize());
        // A finite live value, such as the one a choice parameter makes of the NaN, must come back
        // normalised as it was; otherwise the default is expected.
        EXPECT_EQ (restored.getParameters()[p->getParameterIndex()]->getValue(),
                   std::isfinite (live) ? parameter.convertTo0to1 (live) : parameter.getDefaultValue());
    }
}

namespace
{
// Concatenates text the given number of times; zero or fewer gives an empty string.
std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}
} // namespace

TEST_F (SavedState, NestingUpToTheLimitIsKeptAndDeeperIsUnusable)
{
    // The root element is the first level.
    const auto nestedState = [] (int levels)
    {
        // levels - 1 nested a elements sit next to the PARAM inside the root.
        return blockOf (stateText (R"( currentPreset="Nested")",
                                   R"(<PARAM id="wet" value="12.5"/>)" + repeated ("<a>", levels - 1) + repeated ("</a>", levels - 1)));
    };

    setAwayFromDefaults();
    presets.setCurrentPresetName ("Kept");
    const auto values = allNormalised();
    const auto counter = processor.stateRestoreCounter.load();
    std::string savedAfterTooDeep, savedAtTheLimit;

    // Restoring and saving on a thread with smallestHostStack checks that parsing the deepest
    // nesting fits that stack.
    onThreadWithStack (smallestHostStack, [&]
    {
        restore (nestedState (deepestSavedStateNesting + 1));
        savedAfterTooDeep = textOf (save());
    });

    // One level too deep: the counter moves, the values and the name stay, and no a element
    // reaches the save.
    EXPECT_EQ (processor.stateRestoreCounter.load(), counter + 1);
    EXPECT_EQ (allNormalised(), values);
    EXPECT_EQ (presets.getCurrentPresetName(), "Kept");
    EXPECT_EQ (savedAfterTooDeep.find ("<a>"), std::string::npos);

    onThreadWithStack (smallestHostStack, [&]
    {
        restore (nestedState (deepestSavedStateNesting));
        savedAtTheLimit = textOf (save());
    });

    // At the limit the state is used, yet the a elements are still dropped from the save.
    EXPECT_EQ (processor.stateRestoreCounter.load(), counter + 2);
    EXPECT_FLOAT_EQ (plain ("wet"), 12.5f);
    EXPECT_EQ (presets.getCurrentPresetName(), "Nested");
    EXPECT_EQ (savedAtTheLimit.find ("<a"), std::string::npos) << "only what the plug-in knows is kept: " << savedAtTheLimit;
}

TEST_F (SavedState, OnlyWhatTheReaderNestsCountsAndEntitiesItWouldReadAsElementsAreRefused)
{
    // A thousand openings, which would count as nesting only if they were read as elements.
    const auto manyOpenings = repeated ("<a>", 1000);
    struct Case { const char* what; std::string beforeTheRoot, children; bool usable; };
    // The usable cases put the openings where the reader does not nest. The refused ones use a
    // document type, entities beyond the escapes the save writes, or a processing instruction
    // inside an element.
    const Case cases[] = {
        { "openings in a comment", "", "<!--" + manyOpenings + "-->", true },
        { "openings in character data", "", "<Note><![CDATA[" + manyOpenings + "]]></Note>", true },
        { "openings in a processing instruction", "<?note " + manyOpenings + "?>", "", true },
        { "openings in quoted values", "", "<Note text=\"" + manyOpenings + "\" other='" + manyOpenings + "'/>", true },
        { "escaped openings", "", repeated ("&lt;a&gt; &#60;a&#62; &#x3C;a&#x3e; &LT;", 1000), true },
        { "a thousand elements side by side", "", repeated ("<a/><a x=\"1\"></a>", 1000), true },
        { "closing tags whose names do not match", "", repeated ("<a><b></c></d>", 1000), true },
        { "a document type", "<!DOCTYPE Parameters>", "", false },
        { "an entity the framework never writes", "", "<Note text=\"&nbsp;\"/>", false },
        { "an entity whose name holds elements", "", "&<a><a></a></a>;", false },
        // Before text, the reader steps back onto the instruction for ever.
        { "a processing instruction inside the root, before text", "", R"(<?x?>t<PARAM id="wet" value="10.0"/>)", false },
        { "a processing instruction inside a child, before text", "", R"(<Note><?x?> t</Note>)", false },
        { "a processing instruction inside the root, before an element", "", R"(<?x?><PARAM id="wet" value="10.0"/>)", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets.setCurrentPresetName ("Kept");
        const auto counter = processor.stateRestoreCounter.load();
        const auto text = "<?xml version=\"1.0\"?>" + c.beforeTheRoot + R"(<Parameters currentPreset="Read">)" + c.children + "</Parameters>";

        // Each text is parsed on the smallest host stack.
        onThreadWithStack (smallestHostStack, [&] { restore (blockOf (text)); });

        EXPECT_EQ (processor.stateRestoreCounter.load(), counter + 1);
        // A refused state must leave the earlier name in place.
        EXPECT_EQ (presets.getCurrentPresetName(), juce::String (c.usable ? "Read" : "Kept"));
    }
}

// The framework moves a value into the tree only when the parameter changes:
// the second restore of a value the parameter limits finds it already there.
TEST_F (SavedState, ValuesOutOfRangeAreSavedAsTheParametersHaveThem)
{
    const auto state = blockOf (stateText ("", R"(<PARAM id="feedback" value="1562.0"/><PARAM id="sync" value="  12"/>)"
                                               R"(<PARAM id="spread" value="-40"/><PARAM id="time" value="99999"/>)"
                                               R"(<PARAM id="division" value="-3.5"/><PARAM id="wet" value=" 250 "/>)"));
    restore (state);
    restore (state);

    const auto saved = juce::parseXML (juce::String (textOf (save())));
    ASSERT_NE (saved, nullptr);

    struct Case { const char* id; double value; };
    // Each value is expected at its range limit: a feedback of 1562 becomes 100, sync 12 becomes
    // 1, time 99999 becomes 2000, and the negatives become 0.
    for (const auto& c : { Case { "feedback", 100.0 }, { "sync", 1.0 }, { "spread", 0.0 }, { "time", 2000.0 }, { "division", 0.0 }, { "wet", 100.0 } })
    {
        SCOPED_TRACE (c.id);
        auto* child = saved->getChildByAttribute ("id", c.id);
        ASSERT_NE (child, nullptr);
        // juce::String (value, 1) writes one decimal place, such as 100.0, which is the form the
        // saved PARAM is expected to use.
        EXPECT_EQ (child->getStringAttribute ("value"), juce::String (c.value, 1)) << "live value " << plain (c.id);
        EXPECT_EQ (plain (c.id), (float) c.value);
    }
}
