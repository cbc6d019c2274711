#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorel::fuzz
{
VorelAudioProcessor& processor()
{
    // Both are left alive at exit: libFuzzer ends the run with exit(), and letting static
    // destructors tear JUCE down after the processor is gone deletes shared singletons twice.
    // Still reachable through these pointers, so the leak checker ignores them.
    static auto* juceLifetime = new juce::ScopedJuceInitialiser_GUI();
    (void) juceLifetime;
    static const bool dataHome = []
    {
        auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vorel-fuzz-", "");
        folder.createDirectory();
        ::setenv("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
        return true;
    }();
    (void) dataHome;
    static auto* instance = new VorelAudioProcessor();
    return *instance;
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
