#pragma once

#include "core/CompareSlots.h"
#include "core/ParametersTreeStateService.h"
#include "presets/AppPropertiesService.h"
#include "presets/PresetsFileService.h"
#include "services/analysis/SpectrumBufferQueueService.h"
#include "services/analysis/WaveformBufferQueueService.h"

#include <memory>

namespace containers
{
/** The long-lived services a processor shares with its chain and its editors. */
struct ServiceContainer
{
    ServiceContainer();

    std::shared_ptr<zel::services::ParametersTreeStateService> paramsService;
    std::shared_ptr<services::WaveformBufferQueueService> waveformQueue;
    std::shared_ptr<services::SpectrumBufferQueueService> spectrumQueue;
    std::shared_ptr<zel::services::AppPropertiesService> appProperties;
    std::shared_ptr<zel::services::PresetsFileService> presets;
    /** A and B, kept with the host's project (set up with the parameters). */
    std::shared_ptr<vorel::CompareSlots> compare;
};
} // namespace containers
