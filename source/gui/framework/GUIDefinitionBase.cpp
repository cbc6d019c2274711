/*
 * Implements the screen definition declared in GUIDefinitionBase.h, plus the artwork loader shared
 * with the component definitions. Colour mode and editor size come from the user settings, are
 * checked against the fixed key lists and fall back to the constructor's values. Each apply first
 * swaps keys that no definition in the tree registers for the fallbacks, then runs every component
 * definition and pushes the resulting keys down to the child screens. Settings writes silently do
 * nothing when there is no properties service or no user settings file.
 */
#include "gui/framework/GUIDefinitionBase.h"

#include "presets/AppPropertiesService.h"

namespace zel::components
{
namespace
{
const char* const colorModeKey = "defaultColorMode";
const char* const editorSizeKey = "defaultEditorSize";
} // namespace

juce::Image loadArtwork(const juce::File& dataFolder, const char* guiFolder, const std::string& colorMode,
                        const std::string& size, const std::string& imageName)
{
    const auto relativePath = colorMode + "/" + size + "/" + imageName + ".png";
    const auto file = dataFolder.getChildFile(guiFolder).getChildFile(relativePath);
    // The key hashes the full path, so the same image name under another size or colour mode gets
    // its own cache entry.
    const auto key = file.getFullPathName().hashCode64();

    auto image = juce::ImageCache::getFromHashCode(key);
    // Only a successful decode is cached, so a missing file is looked for again on every call and
    // yields a null image each time.
    if (image.isNull())
    {
        image = juce::ImageFileFormat::loadFrom(file);
        if (image.isValid())
            juce::ImageCache::addImageToCache(image, key);
    }
    return image;
}

GUIDefinitionBase::GUIDefinitionBase(std::shared_ptr<zel::services::AppPropertiesService> appPropertiesToUse,
                                     std::string fallbackColorModeToUse, std::string fallbackEditorSizeToUse)
    : fallbackColorMode(std::move(fallbackColorModeToUse)),
      fallbackEditorSize(std::move(fallbackEditorSizeToUse)),
      appProperties(std::move(appPropertiesToUse))
{
}

GUIDefinitionBase::~GUIDefinitionBase() = default;

void GUIDefinitionBase::loadSettings()
{
    auto* settings = appProperties != nullptr ? appProperties->getUserSettings() : nullptr;
    const auto read = [settings](const char* key, const std::string& fallback) {
        // getValue returns the fallback when the key is absent.
        return settings != nullptr ? settings->getValue(key, fallback).toStdString() : fallback;
    };

    // A hand-edited file may name a size or colour mode no screen has a layout for.
    colorMode = read(colorModeKey, fallbackColorMode);
    // A stored "x3" is not in the editor size list and becomes the fallback size.
    if (! keys::isColorMode(colorMode))
        colorMode = fallbackColorMode;

    editorSize = read(editorSizeKey, fallbackEditorSize);
    if (! keys::isEditorSize(editorSize))
        editorSize = fallbackEditorSize;
}

void GUIDefinitionBase::initialise(std::shared_ptr<juce::Component> owner)
{
    // buildLayout runs after the keys are loaded, so the layout can already read colorMode and
    // editorSize.
    loadSettings();
    buildLayout(owner);
    layoutBuilt(owner);
}

void GUIDefinitionBase::setKeys(const std::string& colorModeToUse, const std::string& editorSizeToUse,
                                const std::string& guiStateToUse)
{
    colorMode = colorModeToUse;
    editorSize = editorSizeToUse;
    guiState = guiStateToUse;
    apply();
}

void GUIDefinitionBase::apply()
{
    // This may rewrite colorMode and editorSize, so the definitions and children below all see the
    // corrected keys.
    useRegisteredKeys();

    for (auto& [id, definition] : definitions)
        definition->apply(colorMode, editorSize, guiState);

    for (auto& child : children)
    {
        // A screen listed as its own child would otherwise recurse without end.
        if (child.get() == this)
            continue;
        child->colorMode = colorMode;
        child->editorSize = editorSize;
        child->guiState = guiState;
        child->apply();
    }
}

void GUIDefinitionBase::saveEditorSize()
{
    writeSetting(editorSizeKey, editorSize.empty() ? fallbackEditorSize : editorSize);
}

void GUIDefinitionBase::chooseEditorSize(const std::string& size)
{
    // apply can still replace the size through useRegisteredKeys, so the value saved afterwards is
    // the size actually shown.
    editorSize = size;
    apply();
    saveEditorSize();
}

void GUIDefinitionBase::saveEditorSize(const std::string& size)
{
    writeSetting(editorSizeKey, size);
}

void GUIDefinitionBase::saveKeys(bool includingEditorSize)
{
    // Re-applies the current keys first, so any fallback substitution happens before the values
    // are written.
    setKeys(colorMode, editorSize, guiState);
    writeSetting(colorModeKey, colorMode.empty() ? fallbackColorMode : colorMode);
    if (includingEditorSize)
        saveEditorSize();
}

void GUIDefinitionBase::addDefinition(const std::string& id, std::shared_ptr<ComponentDefinitionBase> definition)
{
    // emplace leaves an existing entry untouched.
    definitions.emplace(id, std::move(definition));
}

void GUIDefinitionBase::addChild(std::shared_ptr<GUIDefinitionBase> child)
{
    children.push_back(std::move(child));
}

bool GUIDefinitionBase::hasAnyActions() const
{
    for (auto& [id, definition] : definitions)
        if (definition->hasAnyActions())
            return true;
    for (auto& child : children)
        if (child.get() != this && child->hasAnyActions())
            return true;
    return false;
}

bool GUIDefinitionBase::hasActionsFor(const std::string& mode, const std::string& size) const
{
    for (auto& [id, definition] : definitions)
        if (definition->hasActionsFor(mode, size))
            return true;
    for (auto& child : children)
        if (child.get() != this && child->hasActionsFor(mode, size))
            return true;
    return false;
}

void GUIDefinitionBase::useRegisteredKeys()
{
    // When the tree registers no actions at all, the keys stay as they are. Example with fallbacks
    // Black and x1 and a current Black/x4 that nothing registers: the first test checks Black/x4
    // again and fails, the second finds Black/x1, so only the size changes to x1.
    if (! hasAnyActions() || hasActionsFor(colorMode, editorSize))
        return;

    if (hasActionsFor(fallbackColorMode, editorSize))
        colorMode = fallbackColorMode;
    else if (hasActionsFor(colorMode, fallbackEditorSize))
        editorSize = fallbackEditorSize;
    else
    {
        colorMode = fallbackColorMode;
        editorSize = fallbackEditorSize;
    }
}

void GUIDefinitionBase::writeSetting(const char* key, const std::string& value)
{
    if (appProperties == nullptr)
        return;
    if (auto* settings = appProperties->getUserSettings())
        settings->setValue(key, juce::String(value));
}

std::shared_ptr<GUIDefinitionBase> findGuiDefinition(const juce::Component* component)
{
    // The search starts at the parent, so the component itself is never checked; a null component
    // gives null.
    for (auto* parent = component != nullptr ? component->getParentComponent() : nullptr; parent != nullptr;
         parent = parent->getParentComponent())
        if (auto* master = dynamic_cast<gui::definitions::GuiDefinitionMasterComponent*>(parent))
            return master->getGuiDefinition();
    return nullptr;
}
} // namespace zel::components
