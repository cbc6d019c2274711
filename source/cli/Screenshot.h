#pragma once

#include "cli/Arguments.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iosfwd>
#include <map>
#include <string>

class VorelAudioProcessor;

namespace vorel::cli
{
const CommandSyntax& screenshotCommand();

/** `vorel screenshot --size x1|x2|x4 [--state STATE] [options] OUT.png`: without a state, a
    gallery of every control drawn from its artwork at that editor size; with one, the real editor
    in that state after a signal went through it (see the command's usage for the options). */
int runScreenshot(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);

/** The gallery picture for one editor size, from the artwork in `sharedDataFolder`; null when
    the window background artwork is missing. */
juce::Image renderGallery(const std::string& size, const juce::File& sharedDataFolder);

/** What a picture of the real editor shows. */
struct EditorPicture
{
    std::string size = "x1";
    std::string state = "singleBand";
    /** Played through the processor (from its start, again and again) before the picture is
        taken, so that the graphs, meters and readouts show signal; the demo loop when empty. */
    juce::AudioBuffer<float> signal;
    double sampleRate = 44100.0;
    double seconds = 3.0;
    /** Picked in the editor's preset list as a user picks it (so that the list shows its name);
        a file the list does not hold is loaded into the processor beforehand by the caller. */
    juce::File preset;
    /** Parameter values (by id, in their own units) set after the preset. */
    std::map<juce::String, float> values;
    /** 'B': slot B becomes the active one before the values are set, so that A keeps the
        preset and B shows it changed. */
    char slot = 'A';
    bool levelMatch = false; ///< level-matched listening on from the start
    /** The parameter whose knob or slider is under the mouse (its value bubble and the
        information line); none when empty. */
    juce::String hover;
};

/** The real editor of `processor` as `picture` says, after the signal went through it. Null
    with `error` set when the hovered control is not in the picture. */
juce::Image renderEditor(VorelAudioProcessor& processor, const EditorPicture& picture, juce::String& error);
} // namespace vorel::cli
