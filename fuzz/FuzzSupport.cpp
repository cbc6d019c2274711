#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorel::fuzz
{
VorelAudioProcessor& processor()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static const bool dataHome = []
    {
        auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vorel-fuzz-", "");
        folder.createDirectory();
        ::setenv("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
        return true;
    }();
    (void) dataHome;
    static VorelAudioProcessor instance;
    return instance;
}

void resetState()
{
    auto& p = processor();
    auto services = p.getServices();
    services->paramsService->applyState(services->presets->initialState.createCopy(),
                                        services->paramsService->getValueTreeState()->state);
}

void checkParameters()
{
    for (auto* parameter : processor().getParameters())
    {
        const float value = parameter->getValue();
        if (! std::isfinite(value) || value < 0.0f || value > 1.0f)
        {
            std::fprintf(stderr, "parameter %s holds %f\n", parameter->getName(64).toRawUTF8(), (double) value);
            std::abort();
        }
    }
}
} // namespace vorel::fuzz
