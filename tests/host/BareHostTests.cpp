// A host at the lowest level: open the module, call its exported factory and
// read every record byte for byte.

#include "BareHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

using namespace Steinberg;

namespace
{
using TuidBytes = std::array<char, 16>;

// Class IDs as their canonical text, which is the same on every platform;
// the byte order in memory is the SDK's own.
TuidBytes idFromText (const char* text)
{
    // FUID parses the 32 hex digits, then writes its 16 bytes into the array through a TUID view,
    // so the array can be passed wherever the SDK takes a class or interface id.
    FUID uid;
    uid.fromString (text);
    TuidBytes id {};
    uid.toTUID (*reinterpret_cast<TUID*> (id.data()));
    return id;
}

std::string textOf (const TUID id)
{
    // Room for the 32 hex digits and a terminating zero.
    char8 text[33] {};
    FUID::fromTUID (id).toString (text);
    return text;
}

constexpr const char* componentText = "ABCDEF019182FAEB486C766E536B766C";
constexpr const char* controllerText = "ABCDEF011234ABCD486C766E536B766C";

// unknownId differs from both real ids only in its middle sixteen digits, so it must be refused as
// an unknown class even though its outer parts look familiar.
const TuidBytes componentId = idFromText (componentText);
const TuidBytes controllerId = idFromText (controllerText);
const TuidBytes unknownId = idFromText ("ABCDEF0100000000486C766E536B766C");

// The pointer is valid only while the array lives; the ids above live for the whole run.
const char* asFid (const TuidBytes& id) { return id.data(); }

// The expected text, zero-filled to the field's whole width.
template <typename Char, size_t width>
std::array<Char, width> field (const char* text)
{
    // Copies each char of text, cast to Char, and leaves the rest zero: field<char, 8> ("Fx") is
    // 'F', 'x' and six zeros. The text must be at most width characters long.
    std::array<Char, width> expected {};
    for (size_t i = 0; text[i] != 0; ++i)
        expected[i] = (Char) text[i];
    return expected;
}

template <typename Char, size_t width>
bool sameField (const Char (&actual)[width], const char* text)
{
    // Compares the whole array byte for byte, so the trailing zeros must match too. Combined with
    // garbageFilled, a field the factory did not pad still holds 0xAB bytes and fails. For
    // example, sameField (info.url, "") holds only if every byte of url is zero.
    const auto expected = field<Char, width> (text);
    return std::memcmp (actual, expected.data(), sizeof (actual)) == 0;
}

template <typename Record>
Record garbageFilled()
{
    // Every byte starts as 0xAB, so any byte the call under test does not write stays visible to
    // the comparisons that follow.
    Record record;
    std::memset (static_cast<void*> (&record), 0xAB, sizeof (record));
    return record;
}

// One expected row per class index; classRows is in index order, and the tests index it by the
// class index they query.
struct ClassRow
{
    const char* id;
    const char* category;
};

const std::array<ClassRow, 2> classRows { { { componentText, "Audio Module Class" },
                                            { controllerText, "Component Controller Class" } } };

class BareHost : public ::testing::Test
{
protected:
    // The Module member has already loaded and entered the module. A fatal assertion here makes
    // gtest skip the test body, and TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE (module.ok) << module.failure;
        getFactory = module.getFactory;
        factory = module.factory;
        // The query adds a reference of its own, which TearDown gives back; the module's
        // destructor releases the factory itself.
        ASSERT_EQ (factory->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&factory3)), kResultOk);
    }

    void TearDown() override
    {
        // factory3 stays null when the query in SetUp failed.
        if (factory3 != nullptr)
            factory3->release();
    }

    // Declared first so it is destroyed last: after TearDown it releases the factory, calls
    // ModuleExit and unloads, once per test.
    bare_host::Module module;
    GetFactoryProc getFactory = nullptr;
    IPluginFactory* factory = nullptr;
    IPluginFactory3* factory3 = nullptr;
};
} // namespace

TEST_F (BareHost, FactoryInfoNamesTheVendorWithEmptyContactsAndUnicode)
{
    // The record starts as garbage, so each checked field must have been written out in full.
    auto info = garbageFilled<PFactoryInfo>();
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_TRUE (sameField (info.vendor, "Halvern Audio"));
    EXPECT_TRUE (sameField (info.url, ""));
    EXPECT_TRUE (sameField (info.email, ""));
    EXPECT_EQ (info.flags, 16);
}

TEST_F (BareHost, OffersExactlyTheAudioModuleAndItsController)
{
    EXPECT_EQ (factory->countClasses(), 2);

    // Each index is read through all three record forms, and each form must agree on the shared
    // fields.
    for (int32 index = 0; index < 2; ++index)
    {
        SCOPED_TRACE (index);
        const auto& row = classRows[(size_t) index];

        auto basic = garbageFilled<PClassInfo>();
        ASSERT_EQ (factory->getClassInfo (index, &basic), kResultOk);
        // Compared as text, so the check does not depend on how the SDK orders the bytes in
        // memory.
        EXPECT_EQ (textOf (basic.cid), row.id);
        EXPECT_EQ (basic.cardinality, 0x7FFFFFFF);
        EXPECT_TRUE (sameField (basic.category, row.category));
        EXPECT_TRUE (sameField (basic.name, "Skarvel"));

        auto extended = garbageFilled<PClassInfo2>();
        ASSERT_EQ (factory3->getClassInfo2 (index, &extended), kResultOk);
        EXPECT_EQ (textOf (extended.cid), row.id);
        EXPECT_EQ (extended.cardinality, 0x7FFFFFFF);
        EXPECT_TRUE (sameField (extended.category, row.category));
        EXPECT_TRUE (sameField (extended.name, "Skarvel"));
        EXPECT_EQ (extended.classFlags, 0u);
        EXPECT_TRUE (sameField (extended.subCategories, "Fx"));
        EXPECT_TRUE (sameField (extended.vendor, "Halvern Audio"));
        EXPECT_TRUE (sameField (extended.version, "1.9.1"));
        EXPECT_TRUE (sameField (extended.sdkVersion, "VST 3.8.0"));

        auto wide = garbageFilled<PClassInfoW>();
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &wide), kResultOk);
        EXPECT_EQ (textOf (wide.cid), row.id);
        EXPECT_EQ (wide.cardinality, 0x7FFFFFFF);
        EXPECT_TRUE (sameField (wide.category, row.category));
        EXPECT_TRUE (sameField (wide.name, "Skarvel"));
        EXPECT_EQ (wide.classFlags, 0u);
        EXPECT_TRUE (sameField (wide.subCategories, "Fx"));
        EXPECT_TRUE (sameField (wide.vendor, "Halvern Audio"));
        EXPECT_TRUE (sameField (wide.version, "1.9.1"));
        EXPECT_TRUE (sameField (wide.sdkVersion, "VST 3.8.0"));
    }
}

TEST_F (BareHost, RefusesClassIndicesOutsideTheTwoClasses)
{
    // Below the range, just past its end and far beyond it: all three queries must refuse each
    // one. Only the result code is checked, so the records start zeroed rather than garbage.
    for (int32 index : { -1, 2, 3, 1000 })
    {
        SCOPED_TRACE (index);
        PClassInfo basic {};
        PClassInfo2 extended {};
        PClassInfoW wide {};
        EXPECT_EQ (factory->getClassInfo (index, &basic), kInvalidArgument);
        EXPECT_EQ (factory3->getClassInfo2 (index, &extended), kInvalidArgument);
        EXPECT_EQ (factory3->getClassInfoUnicode (index, &wide), kInvalidArgument);
    }

    // Null record pointers are refused too, not written through.
    EXPECT_EQ (factory->getClassInfo (0, nullptr), kInvalidArgument);
    EXPECT_EQ (factory->getFactoryInfo (nullptr), kInvalidArgument);
}

TEST_F (BareHost, EachCallMakesASeparateFactoryWithTheSameRecords)
{
    // A second call must hand out a distinct object whose records match the first's byte for byte.
    auto* second = getFactory();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, factory);

    PFactoryInfo a {}, b {};
    ASSERT_EQ (factory->getFactoryInfo (&a), kResultOk);
    ASSERT_EQ (second->getFactoryInfo (&b), kResultOk);
    EXPECT_EQ (std::memcmp (&a, &b, sizeof (a)), 0);

    for (int32 index = 0; index < 2; ++index)
    {
        PClassInfo ca {}, cb {};
        ASSERT_EQ (factory->getClassInfo (index, &ca), kResultOk);
        ASSERT_EQ (second->getClassInfo (index, &cb), kResultOk);
        EXPECT_EQ (std::memcmp (&ca, &cb, sizeof (ca)), 0);
    }

    // The count must reach zero, so the factory from the second call held only the reference it
    // was returned with.
    EXPECT_EQ (second->release(), 0u);
}

TEST_F (BareHost, CreatesTheComponentWhichNamesItsController)
{
    void* object = nullptr;
    ASSERT_EQ (factory->createInstance (asFid (componentId), Vst::IComponent::iid, &object), kResultOk);
    ASSERT_NE (object, nullptr);
    auto* component = static_cast<Vst::IComponent*> (object);

    TUID controllerClass {};
    // The component must name the controller class that createInstance accepts under
    // controllerText.
    ASSERT_EQ (component->getControllerClassId (controllerClass), kResultOk);
    EXPECT_EQ (textOf (controllerClass), controllerText);

    Vst::IAudioProcessor* processor = nullptr;
    EXPECT_EQ (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)), kResultOk);
    ASSERT_NE (processor, nullptr);
    // The query added a reference; it is given back before the final release, which must then
    // bring the count to zero.
    processor->release();

    EXPECT_EQ (component->release(), 0u);
}

TEST_F (BareHost, CreatesTheEditController)
{
    void* object = nullptr;
    ASSERT_EQ (factory->createInstance (asFid (controllerId), Vst::IEditController::iid, &object), kResultOk);
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (static_cast<Vst::IEditController*> (object)->release(), 0u);
}

TEST_F (BareHost, RefusedCreationsAnswerAnErrorAndANullPointer)
{
    const TuidBytes zeroId {};

    // what labels the trace; expected is the result code the factory must return.
    struct Case
    {
        const char* what;
        const char* classId;
        const char* interfaceId;
        tresult expected;
    };

    const Case cases[] {
        { "null class id", nullptr, Vst::IComponent::iid, kInvalidArgument },
        { "null interface id", asFid (componentId), nullptr, kInvalidArgument },
        { "all-zero interface id", asFid (componentId), asFid (zeroId), kInvalidArgument },
        { "unknown class id", asFid (unknownId), Vst::IComponent::iid, kNoInterface },
        { "all-zero class id", asFid (zeroId), Vst::IComponent::iid, kNoInterface },
        { "interface the component lacks", asFid (componentId), IPlugView::iid, kNoInterface },
        { "interface the controller lacks", asFid (controllerId), Vst::IAudioProcessor::iid, kNoInterface },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A non-null start value shows that the factory clears the caller's pointer on refusal
        // instead of leaving it untouched.
        void* object = reinterpret_cast<void*> (0x1);
        EXPECT_EQ (factory->createInstance (c.classId, c.interfaceId, &object), c.expected);
        EXPECT_EQ (object, nullptr);
    }

    // A null output pointer must be refused rather than written through.
    EXPECT_EQ (factory->createInstance (asFid (componentId), Vst::IComponent::iid, nullptr), kInvalidArgument);
}

TEST_F (BareHost, FactoryAnswersItsOwnInterfacesOnly)
{
    void* object = nullptr;
    EXPECT_EQ (factory->queryInterface (IPluginFactory2::iid, &object), kResultOk);
    // The factory answers the older interface with the same pointer the fixture got for
    // IPluginFactory3. The reference this query added is released on the next line.
    ASSERT_EQ (object, static_cast<void*> (factory3));
    static_cast<IPluginFactory2*> (object)->release();

    // The factory must refuse a plug-in interface and clear the output.
    object = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (factory->queryInterface (Vst::IComponent::iid, &object), kNoInterface);
    EXPECT_EQ (object, nullptr);
}
