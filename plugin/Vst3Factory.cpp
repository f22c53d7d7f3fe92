// The factory the bundle exports. It stands in front of the framework's own
// factory and forwards to it, with two differences a host can see: only the
// audio module and its edit controller are offered (the framework also lists
// a compatibility class that this plug-in does not use), and every index and
// pointer a host passes in is checked before the framework sees it.

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_core/system/juce_CompilerWarnings.h>

// The framework's entry point is compiled under another name in this target.
#undef GetPluginFactory

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <atomic>
#include <cstring>

extern "C" __attribute__ ((visibility ("hidden"))) Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace
{
using namespace Steinberg;

constexpr int32 offeredClassCount = 2; // audio module, edit controller

bool isAllZero (const char* id)
{
    for (int i = 0; i < 16; ++i)
        if (id[i] != 0)
            return false;
    return true;
}

class Vst3Factory final : public IPluginFactory3
{
public:
    explicit Vst3Factory (IPluginFactory3* frameworkFactory) : inner (frameworkFactory) {}

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (FUnknownPrivate::iidEqual (interfaceId, IPluginFactory3::iid) || FUnknownPrivate::iidEqual (interfaceId, IPluginFactory2::iid)
            || FUnknownPrivate::iidEqual (interfaceId, IPluginFactory::iid) || FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return (uint32) ++refCount; }

    uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete this;

        return (uint32) remaining;
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return inner->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return offeredClassCount; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return isOffered (index) ? inner->getClassInfo (index, info) : kInvalidArgument;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return isOffered (index) ? inner->getClassInfo2 (index, info) : kInvalidArgument;
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return isOffered (index) ? inner->getClassInfoUnicode (index, info) : kInvalidArgument;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString interfaceId, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        *obj = nullptr;

        if (cid == nullptr || interfaceId == nullptr || isAllZero (interfaceId))
            return kInvalidArgument;

        if (! isOfferedClass (cid))
            return kNoInterface;

        return inner->createInstance (cid, interfaceId, obj);
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override { return inner->setHostContext (context); }

private:
    ~Vst3Factory() { inner->release(); }

    static bool isOffered (int32 index) { return index >= 0 && index < offeredClassCount; }

    bool isOfferedClass (FIDString cid)
    {
        for (int32 index = 0; index < offeredClassCount; ++index)
        {
            PClassInfo info {};

            if (inner->getClassInfo (index, &info) == kResultOk && std::memcmp (info.cid, cid, sizeof (TUID)) == 0)
                return true;
        }

        return false;
    }

    std::atomic<int32> refCount { 1 };
    IPluginFactory3* inner;
};
} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* framework = juceGetPluginFactory();
    IPluginFactory3* framework3 = nullptr;

    if (framework->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&framework3)) != kResultOk)
        framework3 = nullptr;

    framework->release();

    if (framework3 == nullptr)
        return nullptr;

    return new Vst3Factory (framework3);
}
