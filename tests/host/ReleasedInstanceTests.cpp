// A host that terminates and releases the plug-in's component and controller
// while it still holds the open editor view, then removes the view later:
// against the VST3 rules, but hosts do it. The editor must keep working
// and go cleanly. A bare host drives the module here, with its own frame and
// run loop, since the framework's hosting would itself touch the instance it
// freed. Needs a display: CTest runs it under Xvfb, in a process of its own,
// as "host_released_instance".

#include "BareHost.h"
#include "HostDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Steinberg;
using bare_host::classId;
using bare_host::queried;
using bare_host::HostFrame;

namespace
{
bool paperShows (juce::Component& window, juce::Rectangle<int> area, double withinMs)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();

    while (juce::Time::getMillisecondCounterHiRes() - started < withinMs)
    {
        pumpFor (250);
        if (const auto shot = screenshotOf (area.translated (window.getScreenX(), window.getScreenY())))
            if (paperShare (*shot) >= 0.5f)
                return true;
    }

    return false;
}
} // namespace

TEST (ReleasedInstance, OpenViewKeepsItsPageAndGoesCleanly)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (CTest runs this under Xvfb)";

    auto* module = dlopen (bundleBinary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (module, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryProc> (dlsym (module, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry (module));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    const auto componentClass = classId ("ABCDEF019182FAEB486C766E536B766C");
    const auto controllerClass = classId ("ABCDEF011234ABCD486C766E536B766C");
    void* object = nullptr;
    ASSERT_EQ (factory->createInstance (componentClass.toTUID(), Vst::IComponent::iid, &object), kResultOk);
    auto* component = static_cast<Vst::IComponent*> (object);
    ASSERT_EQ (factory->createInstance (controllerClass.toTUID(), Vst::IEditController::iid, &object), kResultOk);
    auto* controller = static_cast<Vst::IEditController*> (object);

    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);
    auto* componentPoint = queried<Vst::IConnectionPoint> (*component);
    auto* controllerPoint = queried<Vst::IConnectionPoint> (*controller);
    ASSERT_TRUE (componentPoint != nullptr && controllerPoint != nullptr);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    auto* view = controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);

    HostFrame frame;
    HostWindow window;
    window.setVisible (true);
    pumpFor (200);

    ViewRect size {};
    ASSERT_EQ (view->getSize (&size), kResultOk);
    const auto editorArea = juce::Rectangle<int> (size.getWidth(), size.getHeight());
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (window.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_TRUE (paperShows (window, editorArea, 30000.0)) << "the page did not appear";

    // The host lets the instance go first, as it would close a project.
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();

    // The editor's timers keep running, and the page stays whole.
    EXPECT_TRUE (paperShows (window, editorArea, 5000.0)) << "the page went with the instance";

    EXPECT_EQ (view->removed(), kResultOk);
    view->setFrame (nullptr);
    view->release();
    pumpFor (200);

    factory->release();
    EXPECT_TRUE (exit());
    dlclose (module);
}
