#include "presets/PresetsFileService.h"

namespace zel::services
{
PresetsFileService::PresetsFileService(std::shared_ptr<ParametersTreeStateService> paramsServiceToUse,
                                       std::vector<juce::String> roots, const char* extensionToUse,
                                       const char* builtInName, const char* userFolder)
    : paramsService(std::move(paramsServiceToUse)), rootFolders(std::move(roots)), extension(extensionToUse),
      builtInListName(builtInName), userFolderName(userFolder)
{
}

PresetsFileService::~PresetsFileService() = default;
} // namespace zel::services
