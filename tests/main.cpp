#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    // Every run works in its own data folders, never the user's real ones.
    vorel::test::useTemporaryDataHome();

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    vorel::test::removeTemporaryDataHome();
    return result;
}
