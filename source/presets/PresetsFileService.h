#pragma once

#include "core/ParametersTreeStateService.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::services
{
/** Scans the preset folders and loads and saves preset files. */
class PresetsFileService
{
public:
    PresetsFileService(std::shared_ptr<ParametersTreeStateService> paramsService, std::vector<juce::String> rootFolders,
                       const char* extension, const char* builtInListName, const char* userFolderName);
    virtual ~PresetsFileService();

    /** The state right after construction, which "Init" restores. */
    juce::ValueTree initialState;

    const std::vector<juce::String>& getRootFolders() const { return rootFolders; }

private:
    std::shared_ptr<ParametersTreeStateService> paramsService;
    std::vector<juce::String> rootFolders;
    const char* extension;
    const char* builtInListName;
    const char* userFolderName;
};
} // namespace zel::services
