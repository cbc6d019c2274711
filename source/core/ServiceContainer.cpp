/*
 * Builds the shared services with the parameter service first, because the preset and compare
 * services both take it. It then wires the host-state hooks so that compare slots A and B travel
 * in the host blob. Preset files are searched in the user folder, then the shared folder.
 */
#include "core/ServiceContainer.h"

#include "core/DataFolders.h"
#include "core/PluginInfo.h"
#include "core/VorelParametersTreeStateService.h"

namespace containers
{
ServiceContainer::ServiceContainer()
{
    paramsService = std::make_shared<services::VorelParametersTreeStateService>();
    appProperties = std::make_shared<zel::services::AppPropertiesService>(vorel::info::productName,
                                                                          getUserDataFolder().getFullPathName());
    presets = std::make_shared<zel::services::PresetsFileService>(
        paramsService,
        std::vector<juce::String> { getUserDataFolder().getFullPathName() + "/Presets/",
                                    getSharedDataFolder().getFullPathName() + "/Presets/" },
        ".qn", "Factory", "User");
    compare = std::make_shared<vorel::CompareSlots>(paramsService);
    // The hooks hold the slots weakly, so the service's callbacks never keep them alive. Once the
    // slots are gone, both hooks do nothing.
    paramsService->writeExtras = [slots = std::weak_ptr<vorel::CompareSlots>(compare)](juce::ValueTree& state) {
        if (auto compareSlots = slots.lock())
            compareSlots->writeTo(state);
    };
    paramsService->readExtras = [slots = std::weak_ptr<vorel::CompareSlots>(compare)](juce::ValueTree& state) {
        if (auto compareSlots = slots.lock())
            compareSlots->readFrom(state);
    };
    waveformQueue = std::make_shared<services::WaveformBufferQueueService>();
    spectrumQueue = std::make_shared<services::SpectrumBufferQueueService>();
}
} // namespace containers
