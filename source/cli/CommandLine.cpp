#include "cli/CommandLine.h"

#include "cli/DemoLoop.h"
#include "cli/PresetCommands.h"
#include "cli/Render.h"
#include "cli/Screenshot.h"
#include "core/VorelAudioProcessor.h"

#include <ostream>

namespace vorel::cli
{
namespace
{
void printUsage(std::ostream& out)
{
    out << "usage:\n"
           "  vorel params                          list every parameter\n"
           "  vorel render IN OUT [--preset FILE.qn] [--set ID=VALUE ...] [--block N] [--compensate]\n"
           "                                        process an audio file (WAV, FLAC, AIFF)\n"
           "  vorel demo [FOLDER]                   render a synthesized drum loop and compare\n"
           "  vorel preset list|show|make ...       list, inspect and write preset files\n"
           "  vorel screenshot --size x1|x2|x4 [--state singleBand|multiBand_0|multiBand_1|multiBand_2|options] OUT.png\n"
           "                                        the editor in a state, or every control from its artwork\n";
}

int listParameters(std::ostream& out)
{
    VorelAudioProcessor processor;
    out << "id\tname\trange\tdefault\tautomatable\n";
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        const auto& range = ranged->getNormalisableRange();
        const bool isBool = dynamic_cast<juce::AudioParameterBool*>(ranged) != nullptr;
        const float defaultValue = ranged->convertFrom0to1(ranged->getDefaultValue());

        out << ranged->getParameterID() << '\t' << ranged->getName(1024) << '\t';
        if (ranged->getParameterID() == oversamplingParameterId)
        {
            // Given by its factor on the command line.
            out << "1|2|4|8 (factor)\t1 (" << ranged->getText(ranged->getDefaultValue(), 1024) << ")\t"
                << (ranged->isAutomatable() ? "yes" : "no") << '\n';
            continue;
        }
        if (isBool)
            out << "0..1 (switch)";
        else
            out << range.start << ".." << range.end;
        out << '\t' << defaultValue << " (" << ranged->getText(ranged->getDefaultValue(), 1024) << ")\t"
            << (ranged->isAutomatable() ? "yes" : "no") << '\n';
    }
    return 0;
}
} // namespace

int run(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.isEmpty() || arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help")
    {
        printUsage(arguments.isEmpty() ? err : out);
        return arguments.isEmpty() ? 2 : 0;
    }

    const auto command = arguments[0];
    auto rest = arguments;
    rest.remove(0);

    if (command == "params")
        return listParameters(out);
    if (command == "render")
        return runRender(rest, out, err);
    if (command == "demo")
        return runDemo(rest, out, err);
    if (command == "screenshot")
        return runScreenshot(rest, out, err);
    if (command == "preset")
        return runPreset(rest, out, err);

    err << "vorel: unknown command '" << command << "'\n";
    printUsage(err);
    return 2;
}
} // namespace vorel::cli
