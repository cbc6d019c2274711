/*
 * Renames a state root tagged "QuenchelChain", in any letter case, to "VorelChain"; other trees
 * stay untouched.
 */
#include "core/VorelParametersTreeStateService.h"

namespace services
{
void VorelParametersTreeStateService::migrateStateXml(std::unique_ptr<juce::XmlElement>& xml)
{
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase("QuenchelChain"))
        xml->setTagName("VorelChain");
}
} // namespace services
