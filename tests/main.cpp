#include "DesktopAtoms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    // Every run works in its own data folders, never the user's real ones.
    vorel::test::useTemporaryDataHome();

    // Before JUCE connects to the display and looks the atoms up: without a window manager the
    // tests that open a real window would otherwise end the program (see DesktopAtoms.h).
    vorel::test::createWindowManagerAtoms();

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    vorel::test::removeTemporaryDataHome();
    return result;
}
