/*
 * Dispatches the vorel command line. run takes the first argument as the command, handles help and
 * version itself, and hands the remaining arguments to the runner listed in commands. Each runner
 * parses its arguments against its CommandSyntax and returns an exit code. printHelp uses the same
 * table to print usage texts and sends preset's subcommands to printPresetHelp. The build text in
 * versionText is one function-local string, replaced by setBuildDescription.
 */
#include "cli/CommandLine.h"

#include "cli/Analyze.h"
#include "cli/Arguments.h"
#include "cli/DemoLoop.h"
#include "cli/PresetCommands.h"
#include "cli/Render.h"
#include "cli/Screenshot.h"
#include "core/PluginInfo.h"
#include "core/VorelAudioProcessor.h"

#include <ostream>

namespace vorel::cli
{
namespace
{
// A function-local static, so it exists on first use from any caller. It reads "unknown build"
// until setBuildDescription is called.
juce::String& buildDescription()
{
    static juce::String text = "unknown build";
    return text;
}

const CommandSyntax& paramsCommand()
{
    static const CommandSyntax syntax { "params",
                                    "usage: vorel params\n"
                                    "\n"
                                    "Lists the parameters, one a line: id, name, range, default (with its text) and\n"
                                    "whether hosts can automate it. The ids are what --set takes.\n",
                                    {} };
    return syntax;
}

const CommandSyntax& helpCommand()
{
    static const CommandSyntax syntax { "help", "usage: vorel help [COMMAND [SUBCOMMAND]]\n", {} };
    return syntax;
}

void printUsage(std::ostream& out)
{
    out << "usage: vorel COMMAND [ARGUMENTS]\n"
           "\n"
           "  params                              list every parameter\n"
           "  render IN OUT [options]             process an audio file (WAV, FLAC, AIFF, Ogg Vorbis)\n"
           "  render IN... --out-dir DIR [--jobs N] [options]\n"
           "                                      process many files (or folders) at once\n"
           "  analyze FILE... [--json]            loudness (LUFS), loudness range, true peak, peak, crest\n"
           "  demo [FOLDER]                       render a drum loop with attack up and attack down\n"
           "  preset list|show|make ...           list, inspect and write presets\n"
           "  screenshot --size x1|x2|x4 [--state STATE] [options] OUT.png\n"
           "                                      a picture of the editor, or of every control\n"
           "  help [COMMAND]                      a command's usage (also: vorel COMMAND --help)\n"
           "\n"
           "  -V, --version                       name, version and build\n"
           "\n"
           "Exit codes: 0 done, 1 failed (a file could not be read, rendered or written), 2 wrong\n"
           "command line, 130/143/129 interrupted by SIGINT/SIGTERM/SIGHUP. See also: man vorel\n";
}

// Creates a processor only to read its parameters. It prints a header line and then one
// tab-separated line per ranged parameter, skipping any that are not ranged.
int listParameters(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    int code = exitOk;
    const auto parsed = parseArguments(paramsCommand(), arguments, out, err, code);
    if (! parsed)
        return code;
    if (! parsed->positional.isEmpty())
        return usageError(paramsCommand(), "takes no arguments", err);

    VorelAudioProcessor processor;
    out << "id\tname\trange\tdefault\tautomatable\n";
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        const auto& range = ranged->getNormalisableRange();
        const bool isBool = dynamic_cast<juce::AudioParameterBool*>(ranged) != nullptr;
        // The default is stored normalised to 0..1 and converted back into the parameter's own
        // units for display.
        const float defaultValue = ranged->convertFrom0to1(ranged->getDefaultValue());

        out << ranged->getParameterID() << '\t' << ranged->getName(1024) << '\t';
        // Oversampling shows the factors the command line takes instead of its internal range.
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
    return exitOk;
}

// The name is matched against the first argument. The runner receives the remaining arguments and
// returns the exit code.
struct Command
{
    const char* name;
    const CommandSyntax& (*syntax)();
    int (*run)(const juce::StringArray&, std::ostream&, std::ostream&);
};

// The order here is the search order for run and printHelp. A new command needs only an entry here
// to be runnable and to have help.
const Command commands[] = {
    { "params", paramsCommand, listParameters },     { "render", renderCommand, runRender },
    { "demo", demoCommand, runDemo },                { "preset", presetCommand, runPreset },
    { "screenshot", screenshotCommand, runScreenshot }, { "analyze", analyzeCommand, runAnalyze },
};

// No argument prints the general usage; "help help" prints help's own usage; "help preset X" goes
// to the preset help for X. An unknown name prints the general usage to err and returns exitUsage.
int printHelp(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.isEmpty())
    {
        printUsage(out);
        return exitOk;
    }
    if (arguments[0] == "help" || arguments[0] == "--help" || arguments[0] == "-h")
    {
        out << helpCommand().usage;
        return exitOk;
    }
    for (const auto& command : commands)
        if (arguments[0] == command.name)
        {
            if (arguments.size() > 1 && arguments[0] == "preset")
                return printPresetHelp(arguments[1], out, err);
            out << command.syntax().usage;
            return exitOk;
        }
    err << "vorel help: no command '" << arguments[0] << "'\n";
    printUsage(err);
    return exitUsage;
}
} // namespace

void setBuildDescription(const juce::String& text)
{
    buildDescription() = text;
}

juce::String versionText()
{
    return juce::String("vorel ") + vorel::info::versionString + " (" + vorel::info::productName + " by "
           + vorel::info::manufacturer + ")\nbuild: " + buildDescription() + ", " + juce::SystemStats::getJUCEVersion() + "\n";
}

int run(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    // With no command, the usage goes to err rather than out, and the result is exitUsage.
    if (arguments.isEmpty())
    {
        printUsage(err);
        return exitUsage;
    }

    const auto command = arguments[0];
    // rest is the argument list without the command name, so each runner sees only its own
    // arguments.
    auto rest = arguments;
    rest.remove(0);

    // "--help" is recognised here only as the first argument; after a command, that command's
    // parser handles it.
    if (command == "--help" || command == "-h")
        return printHelp({}, out, err);
    if (command == "help")
        return printHelp(rest, out, err);
    if (command == "--version" || command == "-V")
    {
        out << versionText();
        return exitOk;
    }

    for (const auto& entry : commands)
        if (command == entry.name)
            return entry.run(rest, out, err);

    err << "vorel: unknown command '" << command << "'\n";
    printUsage(err);
    return exitUsage;
}
} // namespace vorel::cli
