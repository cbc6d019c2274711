#pragma once

#include "core/ParametersTreeStateService.h"

namespace services
{
/** The product's state service: trees saved under the product's former root name
    "QuenchelChain" load as "VorelChain". */
class VorelParametersTreeStateService : public zel::services::ParametersTreeStateService
{
public:
    void migrateStateXml(std::unique_ptr<juce::XmlElement>& xml) override;
    bool needsStateMigration() const override { return true; }
};
} // namespace services
