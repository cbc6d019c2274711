// The factory presets as the programs hosts list: choosing one sets what loading its file sets,
// and the editor's preset menu shows it.
#include "core/DataFolders.h"
#include "core/VorelAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(FactoryPrograms, ChoosingAProgramLoadsThatPreset)
{
    VorelAudioProcessor byProgram;
    ASSERT_EQ(byProgram.getNumPrograms(), 12);
    for (const int index : { 7, 0, 11 })
    {
        const auto name = byProgram.getProgramName(index);
        byProgram.setCurrentProgram(index);
        EXPECT_EQ(byProgram.getCurrentProgram(), index);
        // The preset menu shows it as the current item.
        const auto file = getSharedDataFolder().getChildFile("Presets/Factory/" + name + ".qn");
        EXPECT_EQ(byProgram.getServices()->presets->getCurrentPath(), file.getFullPathName());

        VorelAudioProcessor byFile;
        ASSERT_TRUE(byFile.getServices()->paramsService->loadStateFromFile(file.getFullPathName())) << name;
        for (auto* parameter : byFile.getParameters())
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            {
                EXPECT_EQ(vorel::test::getParameter(byProgram, ranged->getParameterID()),
                          vorel::test::getParameter(byFile, ranged->getParameterID()))
                    << name << ": " << ranged->getParameterID();
            }
        }
    }

    // Out of range: nothing changes.
    byProgram.setCurrentProgram(12);
    byProgram.setCurrentProgram(-1);
    EXPECT_EQ(byProgram.getCurrentProgram(), 11);
}
