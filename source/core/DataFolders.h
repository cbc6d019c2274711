#pragma once

#include <juce_core/juce_core.h>

/** The per-user product folder: $XDG_DATA_HOME/Quelmar/Vorel (XDG_DATA_HOME defaults to
    ~/.local/share). Holds Vorel.settings, log.txt and the user preset root. Not created here. */
juce::File getUserDataFolder();

/** The product's read-only files (artwork, factory presets, manual). Found from the location of
    the running module: a plug-in bundle's Resources folder, or share/Quelmar/Vorel beside the
    bin/ folder of a program (searched upwards, so the build tree works too). Not created here. */
juce::File getSharedDataFolder();

/** The shared data folder that belongs to a module at the given path (exposed for tests). */
juce::File findSharedDataFolderFor(const juce::File& moduleFile);

/** The absolute path of the program or plug-in library this code runs in, however it was
    started or loaded. */
juce::File getLoadedModuleFile();
