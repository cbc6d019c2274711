#pragma once

#include "presets/FilesBrowserComponent.h"
#include "presets/ItemsList.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace zel::services
{
/** Makes sure a folder exists, creating it and its parents when missing (with an INFO line).
    Throws std::runtime_error with the reason when it can't be created. */
void ensureDirectoryExists(const juce::File& folder);

/** True when two paths name the same file: compared exactly where the file system tells letter
    cases apart (Linux: "Kick.qn" and "kick.qn" are two presets), ignoring case elsewhere. */
bool samePath(const juce::String& a, const juce::String& b);

/** Scans a list of root folders and turns the files with one extension into named sections of
    numbered items: each direct subfolder of a root is a section (files in nested folders
    included), sections of the same name in several roots are merged in root order, and ids run
    from 1 across all sections. Pushes the result to the attached browser control. */
class FilesBrowserService
{
public:
    FilesBrowserService(std::vector<juce::String> rootFolders, const char* extension, const char* builtInListName);
    virtual ~FilesBrowserService();

    /** Attaches a control (replacing any other) and rescans. */
    void setComponent(std::shared_ptr<FilesBrowserComponent> component);
    /** Detaches the control and forgets the sections until the next attach. */
    void detachComponent();

    /** Rebuilds the sections and hands them to the attached control. A root that can't be
        created is logged and ends the scan; the sections found so far are kept. */
    void rescan();

    /** Opens the first root in the system's file browser (creating it first). */
    void showDirectory();

    const std::vector<std::shared_ptr<ItemsList>>& getLists() const { return lists; }
    const std::vector<juce::String>& getRootFolders() const { return rootFolders; }
    const char* getExtension() const { return extension; }

    /** The text of the item with this id in the last scan, empty when no section holds it. */
    juce::String findItemText(int id) const;
    /** The id of the first item whose text names the same file as `text` (samePath), 0 when
        none. */
    int findItemId(const juce::String& text) const;

protected:
    /** Adds the items that exist without any file; called first in every scan. */
    virtual void addBuiltInItems(int& nextId);

    std::vector<std::shared_ptr<ItemsList>> lists;
    std::shared_ptr<FilesBrowserComponent> attachedComponent;
    std::vector<juce::String> rootFolders;
    const char* extension;
    const char* builtInListName;

private:
    void scanRoot(const juce::File& root, int& nextId);
};
} // namespace zel::services
