/*
 * Scans root folders into sections of numbered items and answers lookups by id or by text,
 * alongside free helpers for item names and path comparison. rescan clears the sections, lets a
 * subclass add built-in items first, then runs scanRoot on each root. A single nextId counter is
 * shared across all of them, so ids are unique within one scan. The result goes to the attached
 * component. An id is valid only until the next rescan or detach.
 */
#include "presets/FilesBrowserService.h"

#include "core/Log.h"

#include <algorithm>
#include <stdexcept>

namespace zel::services
{
juce::String itemSavedName(const juce::String& itemText, const juce::String& extension)
{
    // Both separators are stripped, so "C:\p/a.qn" and "C:\p\a.qn" both give "a.qn".
    auto name = itemText.fromLastOccurrenceOf("/", false, false).fromLastOccurrenceOf("\\", false, false);
    // Text is cut at the last occurrence of the extension ("Bright.qn" becomes "Bright"). A name
    // without the extension is kept whole.
    if (extension.isNotEmpty() && name.contains(extension))
        name = name.upToLastOccurrenceOf(extension, false, false);
    return name;
}

juce::String itemDisplayName(const juce::String& itemText, const juce::String& extension)
{
    return itemSavedName(itemText, extension).toUpperCase();
}

void ensureDirectoryExists(const juce::File& folder)
{
    if (folder.isDirectory())
        return;

    logInfo(folder.getFullPathName() + " Directory does not exist, creating new one");
    const auto result = folder.createDirectory();
    // The thrown error is caught and logged by rescan and showDirectory.
    if (result.failed())
        throw std::runtime_error(("Cannot create folder " + folder.getFullPathName() + ": " + result.getErrorMessage())
                                     .toStdString());
}

bool samePath(const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase(b);
}

namespace
{
// By full path ignoring case; paths that differ only in case ("Factory", "factory") keep a fixed
// order, so ids don't depend on the order the file system lists them in.
void sortByPathIgnoringCase(juce::Array<juce::File>& files)
{
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  const auto& pathA = a.getFullPathName();
                  const auto& pathB = b.getFullPathName();
                  const int order = pathA.compareIgnoreCase(pathB);
                  // The exact comparison breaks ties, giving a total order even when paths differ
                  // only in case.
                  return order != 0 ? order < 0 : pathA.compare(pathB) < 0;
              });
}
} // namespace

FilesBrowserService::FilesBrowserService(std::vector<juce::String> roots, const char* extensionToUse,
                                         const char* builtInName)
    : rootFolders(std::move(roots)), extension(extensionToUse), builtInListName(builtInName)
{
}

FilesBrowserService::~FilesBrowserService() = default;

// By default there are no built-in items. A subclass takes ids by using nextId and then
// incrementing it.
void FilesBrowserService::addBuiltInItems(int&) {}

void FilesBrowserService::setComponent(std::shared_ptr<FilesBrowserComponent> component)
{
    attachedComponent = std::move(component);
    rescan();
}

void FilesBrowserService::detachComponent()
{
    attachedComponent.reset();
    // Until the next attach, findItemText returns empty text and findItemId returns 0.
    lists.clear();
}

void FilesBrowserService::rescan()
{
    lists.clear();
    // Ids start at 1, so 0 is free to mean "none" in findItemId and getSelectedId.
    int nextId = 1;
    addBuiltInItems(nextId);

    // The first root is the user's and is made when missing; the others (the shared, read-only
    // data) are only read: a missing one has no items. A user root that cannot be made is logged
    // and the others are still scanned.
    for (size_t i = 0; i < rootFolders.size(); ++i)
    {
        const juce::File root(rootFolders[i]);
        try
        {
            if (i == 0)
                ensureDirectoryExists(root);
            else if (! root.isDirectory())
                continue;
            scanRoot(root, nextId);
        }
        catch (const std::runtime_error& error)
        {
            // The catch is inside the loop, so a failing root is logged and the remaining roots
            // are still scanned.
            logError(error.what());
        }
    }

    if (attachedComponent != nullptr)
        attachedComponent->updateItems(lists);
}

void FilesBrowserService::scanRoot(const juce::File& root, int& nextId)
{
    auto folders = root.findChildFiles(juce::File::findDirectories, false, "*");
    sortByPathIgnoringCase(folders);

    for (const auto& folder : folders)
    {
        const auto sectionName = folder.getFileName();
        // Sections merge by exact name. A "Bass" folder in both the user root and the shared root
        // becomes one section, with the user's items numbered first.
        auto existing = std::find_if(lists.begin(), lists.end(),
                                     [&](const auto& list) { return list->name == sectionName; });
        auto section = existing != lists.end() ? *existing : std::make_shared<ItemsList>(sectionName);

        // The search is recursive, so files in nested subfolders join the section of their top
        // folder.
        auto files = folder.findChildFiles(juce::File::findFiles, true, juce::String("*") + extension);
        sortByPathIgnoringCase(files);
        for (const auto& file : files)
            section->addItem(file.getFullPathName(), nextId++);

        // A new section is added only if it has items. An existing section was already updated in
        // place through the shared pointer.
        if (existing == lists.end() && ! section->items.empty())
            lists.push_back(section);
    }
}

void FilesBrowserService::showDirectory()
{
    if (rootFolders.empty())
        return;

    try
    {
        const juce::File folder(rootFolders.front());
        ensureDirectoryExists(folder);
        if (folder.getFullPathName().isNotEmpty() && folder.exists())
            folder.startAsProcess();
    }
    catch (const std::runtime_error& error)
    {
        logError(error.what());
    }
}

juce::String FilesBrowserService::findItemText(int id) const
{
    // Ids are unique within a scan, so the first match is the only one.
    for (const auto& list : lists)
        if (const auto found = list->items.find(id); found != list->items.end())
            return found->second;
    return {};
}

int FilesBrowserService::findItemId(const juce::String& text) const
{
    for (const auto& list : lists)
        for (const auto& [id, itemText] : list->items)
            if (samePath(itemText, text))
                return id;
    return 0;
}
} // namespace zel::services
