#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VorelAudioProcessor;

namespace vorel::presets
{
/** The factory presets as the processor's programs, which hosts list in their preset menus (LV2
    presets, VST3 program list): the files of Presets/Factory in the shared data folder, by name
    ignoring case. Read once per process. Without the folder there is one program, "Vorel", which
    changes nothing. */
int numberOfFactoryPrograms();
juce::String factoryProgramName(int index);

/** Loads program `index` as the editor's preset menu would load that preset (its name is shown,
    one undo step). Returns false for an index out of range or a preset that cannot be read. */
bool loadFactoryProgram(VorelAudioProcessor& processor, int index);
} // namespace vorel::presets
