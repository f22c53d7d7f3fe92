#pragma once

// A bare VST3 host for the bundle's editor: it loads the module itself, talks
// to the factory directly and lends the view its frame and run loop, so a test
// decides exactly when the plug-in's messages run and when the module goes.

#include "BundleLibrary.h"

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_core/system/juce_CompilerWarnings.h>
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace bare_host
{
using namespace Steinberg;

// The class ids as their canonical text; the byte order in memory is the SDK's own.
inline FUID classId (const char* text)
{
    FUID id;
    id.fromString (text);
    return id;
}

template <typename Interface>
Interface* queried (FUnknown& object)
{
    void* result = nullptr;
    object.queryInterface (Interface::iid, &result);
    return static_cast<Interface*> (result);
}

// The host's run loop as it lends it to the plug-in: the plug-in's descriptors
// are watched by this thread's message loop, so its messages run here, and
// only while the test dispatches its own.
class RunLoop : public Linux::IRunLoop
{
public:
    ~RunLoop()
    {
        for (const auto& entry : handlers)
            juce::LinuxEventLoop::unregisterFdCallback (entry.fd);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        juce::LinuxEventLoop::registerFdCallback (fd, [handler] (int descriptor) { handler->onFDIsSet (descriptor); });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto it = handlers.begin(); it != handlers.end();)
        {
            if (it->handler != handler)
            {
                ++it;
                continue;
            }

            juce::LinuxEventLoop::unregisterFdCallback (it->fd);
            it = handlers.erase (it);
        }

        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

private:
    struct Entry
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };

    std::vector<Entry> handlers;
};

// The host's side of the view: it takes resize requests and lends the plug-in
// its run loop while the view is attached.
class HostFrame final : public IPlugFrame,
                        public RunLoop
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *object = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *object = static_cast<Linux::IRunLoop*> (this);
        else
            *object = nullptr;

        return *object != nullptr ? kResultOk : kNoInterface;
    }

    // Owned by the test, which outlives every use.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override { return view->onSize (size); }
};

// The module, loaded and entered as a host does; `ok` says whether all of it
// worked, and `failure` which step did not.
struct Module
{
    Module()
    {
        handle = dlopen (bundleBinary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            failure = dlerror();
            return;
        }

        entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        getFactory = reinterpret_cast<GetFactoryProc> (dlsym (handle, "GetPluginFactory"));

        if (entry == nullptr || exit == nullptr || getFactory == nullptr)
        {
            failure = "an entry point is not exported";
            return;
        }

        if (! entry (handle))
        {
            failure = "ModuleEntry failed";
            return;
        }

        entered = true;
        factory = getFactory();
        ok = factory != nullptr;

        if (! ok)
            failure = "GetPluginFactory returned no factory";
    }

    // Exit and unload: what a host does when it closes its last project or quits.
    ~Module()
    {
        if (factory != nullptr)
            factory->release();

        if (entered)
            exit();

        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool (*entry) (void*) = nullptr;
    bool (*exit)() = nullptr;
    GetFactoryProc getFactory = nullptr;
    IPluginFactory* factory = nullptr;
    bool entered = false, ok = false;
    std::string failure;
};

// A component and its controller, initialised (with the host's context, if
// one is given) and connected.
struct Instance
{
    explicit Instance (IPluginFactory& factory, FUnknown* hostContext = nullptr)
    {
        const auto componentClass = classId ("ABCDEF019182FAEB486C766E536B766C");
        const auto controllerClass = classId ("ABCDEF011234ABCD486C766E536B766C");
        void* object = nullptr;

        if (factory.createInstance (componentClass.toTUID(), Vst::IComponent::iid, &object) != kResultOk)
            return;

        component = static_cast<Vst::IComponent*> (object);

        if (factory.createInstance (controllerClass.toTUID(), Vst::IEditController::iid, &object) != kResultOk)
            return;

        controller = static_cast<Vst::IEditController*> (object);

        if (component->initialize (hostContext) != kResultOk || controller->initialize (hostContext) != kResultOk)
            return;

        componentPoint = queried<Vst::IConnectionPoint> (*component);
        controllerPoint = queried<Vst::IConnectionPoint> (*controller);

        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;

        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        ok = true;
    }

    ~Instance()
    {
        if (ok)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool ok = false;
};
} // namespace bare_host
