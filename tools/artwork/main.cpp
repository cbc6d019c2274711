// Draws every artwork file of the product for the three editor sizes and writes them as PNG
// into GUI/Black/<size>/ of each folder given on the command line.
#include "Artwork.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main(int argc, char* argv[])
{
    // Held for the whole of main so that JUCE's GUI support, which drawing images and text relies
    // on, stays set up.
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc < 2)
    {
        std::cerr << "usage: vorel_artwork SHARED_DATA_FOLDER...\n";
        // Exit code 2 means a usage error, and 1 means a drawing or writing failure.
        return 2;
    }

    juce::Array<juce::File> roots;
    // Relative paths are resolved against the current working directory, and absolute paths are
    // kept as given.
    for (int i = 1; i < argc; ++i)
        roots.add(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[i])));

    int written = 0;
    for (const auto& item : vorel::artwork::listArtwork())
    {
        for (const std::string size : { "x1", "x2", "x4" })
        {
            // Each item is drawn and encoded once per size, and those same PNG bytes then go to
            // every folder.
            const auto image = vorel::artwork::drawArtwork(item, size);
            juce::MemoryOutputStream png;
            juce::PNGImageFormat format;
            // A single failure stops the whole run, and files already written stay in place.
            if (image.isNull() || ! format.writeImageToStream(image, png))
            {
                std::cerr << "vorel_artwork: could not draw " << item.name << " (" << size << ")\n";
                return 1;
            }

            for (const auto& root : roots)
            {
                const auto file = root.getChildFile("GUI/Black").getChildFile(size).getChildFile(item.name + ".png");
                if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData(png.getData(), png.getDataSize()))
                {
                    std::cerr << "vorel_artwork: cannot write " << file.getFullPathName() << '\n';
                    return 1;
                }
            }
            // Counts images rather than files: with 10 items, 3 sizes and 2 folders this reaches
            // 30, while 60 files are written.
            ++written;
        }
    }
    std::cout << "vorel_artwork: " << written << " images into " << roots.size() << " folder(s)\n";
    return 0;
}
