/*
 * Hosts one LV2 plug-in and its UI from a bundle's shared library for tests. The constructor opens
 * lib<bundle name>.so, then instantiates and activates the plug-in. openEditor then instantiates
 * the library's first UI inside a desktop component's native window, and idle forwards to that
 * UI's idle interface. Impl holds all shared state: the library, a URID map that numbers URIs in
 * the order they are first mapped, the options array both instances receive, and the resize
 * callback that records the UI's requested size. Failures are kept as text for getError; the
 * destructor closes the UI before cleaning up the plug-in.
 */
#include "Lv2EditorHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorel::test
{
struct Lv2EditorHost::Impl
{
    juce::DynamicLibrary library;
    juce::String bundlePath;
    juce::String uri;
    juce::String error;

    // URIs in the order first mapped; a URI's ID is its index plus one, so 0 is never handed out.
    std::vector<std::string> uris;
    // Linear search, then append: the first URI mapped gets 1 and the second gets 2, and mapping
    // the first one again returns 1.
    LV2_URID_Map map { this, [](LV2_URID_Map_Handle handle, const char* name) -> LV2_URID {
                          auto& known = static_cast<Impl*>(handle)->uris;
                          for (size_t i = 0; i < known.size(); ++i)
                              if (known[i] == name)
                                  return (LV2_URID) (i + 1);
                          known.emplace_back(name);
                          return (LV2_URID) known.size();
                      } };

    // The options array points at these two fields, so they must live as long as the instances
    // that received it.
    int32_t maxBlockLength = 512;
    int32_t minBlockLength = 0;
    // Ends with an all-zero entry. It is filled once in instantiatePlugin, and openEditor passes
    // the same data() pointer to the UI.
    std::vector<LV2_Options_Option> options;

    const LV2_Descriptor* plugin = nullptr;
    LV2_Handle pluginHandle = nullptr;

    const LV2UI_Descriptor* ui = nullptr;
    LV2UI_Handle uiHandle = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    juce::Component* parent = nullptr;
    juce::Rectangle<int> requested;
    // Stores the size, resizes the parent only while an editor is open, and always reports success
    // (0).
    LV2UI_Resize resize { this, [](LV2UI_Feature_Handle handle, int width, int height) -> int {
                             auto& self = *static_cast<Impl*>(handle);
                             self.requested = { width, height };
                             if (self.parent != nullptr)
                                 self.parent->setSize(width, height);
                             return 0;
                         } };

    bool instantiatePlugin(double sampleRate)
    {
        using PluginEntry = const LV2_Descriptor* (*) (uint32_t);
        auto entry = (PluginEntry) library.getFunction("lv2_descriptor");
        if (entry == nullptr)
            return fail("no lv2_descriptor in the bundle's library");
        // Walks the descriptors by index until a URI matches or the library returns null; running
        // out leaves plugin null for the check below.
        for (uint32_t i = 0; (plugin = entry(i)) != nullptr; ++i)
            if (uri == plugin->URI)
                break;
        if (plugin == nullptr)
            return fail("the library has no plug-in " + uri);

        const auto intType = map.map(map.handle, LV2_ATOM__Int);
        options = {
            { LV2_OPTIONS_INSTANCE, 0, map.map(map.handle, LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlockLength },
            { LV2_OPTIONS_INSTANCE, 0, map.map(map.handle, LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &minBlockLength },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        // The feature structs live only for this call; the map and options they point to are
        // members that outlive it.
        const LV2_Feature mapFeature { LV2_URID__map, &map };
        // Only announces the feature, so it carries no data.
        const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[] = { &mapFeature, &bounded, &optionsFeature, nullptr };
        pluginHandle = plugin->instantiate(plugin, sampleRate, bundlePath.toRawUTF8(), features);
        if (pluginHandle == nullptr)
            return fail("the plug-in did not instantiate");
        if (plugin->activate != nullptr)
            plugin->activate(pluginHandle);
        return true;
    }

    bool fail(const juce::String& reason)
    {
        error = reason;
        return false;
    }
};

Lv2EditorHost::Lv2EditorHost(const juce::File& bundle, const juce::String& pluginUri, double sampleRate)
    : impl(std::make_unique<Impl>())
{
    impl->uri = pluginUri;
    // The trailing slash marks the bundle as a directory path, the form instantiate receives it
    // in.
    impl->bundlePath = bundle.getFullPathName() + "/";
    // The binary is named after the bundle folder: for a folder Vorel.lv2 it opens
    // Vorel.lv2/libVorel.so.
    const auto binary = bundle.getChildFile("lib" + bundle.getFileNameWithoutExtension() + ".so");
    if (! impl->library.open(binary.getFullPathName()))
        impl->fail("cannot open " + binary.getFullPathName());
    else
        impl->instantiatePlugin(sampleRate);
}

Lv2EditorHost::~Lv2EditorHost()
{
    // The UI goes first, since it was given the plug-in handle through instance access.
    closeEditor();
    if (impl->pluginHandle != nullptr)
    {
        if (impl->plugin->deactivate != nullptr)
            impl->plugin->deactivate(impl->pluginHandle);
        impl->plugin->cleanup(impl->pluginHandle);
    }
}

juce::String Lv2EditorHost::getError() const
{
    return impl->error;
}

bool Lv2EditorHost::openEditor(juce::Component& parent)
{
    // Any earlier UI is cleaned up first, so calling this twice leaves a single UI.
    closeEditor();
    if (impl->pluginHandle == nullptr)
        return false;

    using UiEntry = const LV2UI_Descriptor* (*) (uint32_t);
    auto entry = (UiEntry) impl->library.getFunction("lv2ui_descriptor");
    if (entry == nullptr)
        return impl->fail("no lv2ui_descriptor in the bundle's library");
    // Only the library's first UI descriptor is tried.
    impl->ui = entry(0);
    if (impl->ui == nullptr)
        return impl->fail("the library has no UI");
    // Without a peer the component has no native window to pass as the UI's parent.
    if (parent.getPeer() == nullptr)
        return impl->fail("the parent is not on the desktop");

    // Set before instantiate, so a resize the UI requests while being created already reaches the
    // parent.
    impl->parent = &parent;
    const LV2_Feature mapFeature { LV2_URID__map, &impl->map };
    const LV2_Feature instance { LV2_INSTANCE_ACCESS_URI, impl->pluginHandle };
    const LV2_Feature parentFeature { LV2_UI__parent, parent.getWindowHandle() };
    const LV2_Feature resizeFeature { LV2_UI__resize, &impl->resize };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, impl->options.data() };
    const LV2_Feature* features[] = { &mapFeature, &instance, &parentFeature, &resizeFeature, &optionsFeature, nullptr };

    // Control and atom writes from the UI are discarded.
    const LV2UI_Write_Function write = [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
    impl->uiHandle = impl->ui->instantiate(impl->ui, impl->uri.toRawUTF8(), impl->bundlePath.toRawUTF8(), write,
                                           impl.get(), &impl->widget, features);
    if (impl->uiHandle == nullptr)
        return impl->fail("the UI did not instantiate");
    // extension_data is optional; without it, or when it returns null, idle() does nothing.
    if (impl->ui->extension_data != nullptr)
        impl->idleInterface = static_cast<const LV2UI_Idle_Interface*>(impl->ui->extension_data(LV2_UI__idleInterface));
    return true;
}

void Lv2EditorHost::idle()
{
    if (impl->uiHandle != nullptr && impl->idleInterface != nullptr)
        impl->idleInterface->idle(impl->uiHandle);
}

juce::Rectangle<int> Lv2EditorHost::getRequestedSize() const
{
    return impl->requested;
}

void Lv2EditorHost::closeEditor()
{
    if (impl->uiHandle != nullptr)
        impl->ui->cleanup(impl->uiHandle);
    // Reset unconditionally, so later idle() calls and a second close are no-ops.
    impl->uiHandle = nullptr;
    impl->idleInterface = nullptr;
    impl->widget = nullptr;
    impl->parent = nullptr;
}
} // namespace vorel::test
