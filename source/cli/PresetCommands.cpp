/*
 * Runs `vorel preset`. runPreset sends the first argument to list, show or make. show and make
 * parse options with parseArguments, resolve a preset with findPreset, and load it into a freshly
 * built VorelAudioProcessor through loadPresetFile, so the processor's parameters hold the values
 * that get printed or saved. make layers values in a fixed order: processor defaults, then the
 * --from preset, then the text preset, then --set, and finally saves the processor's state through
 * paramsService. Each CommandSyntax is a function-local static, built on first use and shared by
 * parsing and help.
 */
#include "cli/PresetCommands.h"

#include "cli/Render.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "presets/PresetFileFormat.h"

#include <ostream>

namespace vorel::cli
{
namespace
{
constexpr const char* presetExtension = ".qn";

// Relative paths are taken against the current working directory; an absolute path stays as it is.
juce::File resolve(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// Case is ignored.
bool isOurRootType(const juce::String& type)
{
    // Older versions of the product saved the same tree under "QuenchelChain".
    return type.equalsIgnoreCase("VorelChain") || type.equalsIgnoreCase("QuenchelChain");
}

// The character check makes text such as "loud" fail, where getFloatValue alone would read it as
// 0.
std::optional<float> parseNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly("0123456789.-+eE"))
        return std::nullopt;
    return trimmed.getFloatValue();
}

int listPresets(std::ostream& out)
{
    // A processor is built only to reach its preset service, and rescan() is called before the
    // sections are listed.
    VorelAudioProcessor processor;
    auto presets = processor.getServices()->presets;
    presets->rescan();

    for (const auto& list : presets->getLists())
    {
        out << list->name.toUpperCase() << '\n';
        for (const auto& [id, text] : list->items)
        {
            // The id is right-aligned in four columns: id 7 prints as "   7".
            out << juce::String(id).paddedLeft(' ', 4) << "  " << zel::services::itemDisplayName(text, presetExtension);
            // Only items whose text is an absolute path get a file column; built-in items have
            // none.
            if (juce::File::isAbsolutePath(text))
                out << "\t" << text;
            out << '\n';
        }
    }
    return 0;
}

const CommandSyntax& listCommand()
{
    static const CommandSyntax syntax { "preset list",
                                    "usage: vorel preset list\n"
                                    "\n"
                                    "Lists the preset sections (factory and user) and their presets, with the ids the\n"
                                    "editor's preset selector uses and each preset's file.\n",
                                    {} };
    return syntax;
}

const CommandSyntax& showCommand()
{
    static const CommandSyntax syntax { "preset show",
                                    "usage: vorel preset show PRESET\n"
                                    "\n"
                                    "Prints every parameter of a preset (a .qn file, or a preset's name as `vorel preset\n"
                                    "list` shows it) with its value and text; parameters the file leaves out are marked.\n",
                                    {} };
    return syntax;
}

const CommandSyntax& makeCommand()
{
    static const CommandSyntax syntax {
        "preset make",
        "usage: vorel preset make OUT.qn [--from PRESET] [--text FILE] [--name NAME] [--set ID=VALUE ...]\n"
        "\n"
        "Writes a preset: the defaults, then --from (a preset file or name), then the values of a\n"
        "text preset (a \"name = ...\" line, then one \"parameter id = value\" per line), then --set.\n"
        "The name is --name, else the text preset's, else --from's, else OUT's file name.\n",
        { { "--from", "a preset file or name" }, { "--text", "a file" }, { "--name", "a name" }, { "--set", "ID=VALUE" } }
    };
    return syntax;
}

int showPreset(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    int code = exitOk;
    // An empty result means help was printed or the options were bad, and `code` holds the exit
    // status to return.
    const auto parsed = parseArguments(showCommand(), arguments, out, err, code);
    if (! parsed)
        return code;
    if (parsed->positional.size() != 1)
        return usageError(showCommand(), "needs one preset file (vorel preset show FILE.qn)", err);

    VorelAudioProcessor processor;
    const auto found = findPreset(processor, parsed->positional[0]);
    if (found.error.isNotEmpty())
    {
        err << "vorel preset show: " << found.error << "\n";
        return exitUsage;
    }
    const auto file = found.file;
    // Init loads nothing, so the processor keeps its defaults.
    if (! found.isInit)
        if (auto problem = loadPresetFile(processor, file))
        {
            err << "vorel preset show: " << *problem << "\n";
            return exitFailure;
        }

    // The file is read again as a tree because the loaded processor has a value for every
    // parameter. Only the stored tree shows which ones the file actually holds.
    const auto stored = found.isInit ? juce::ValueTree() : vorel::presets::readStateFile(file).tree.value_or(juce::ValueTree());
    if (found.isInit)
        out << "name: Init (built in: every parameter at its default)\n";
    else
        out << "file: " << file.getFullPathName() << "\n";
    // A fresh state has no "Preset" child for the merge to fill in: the name comes from the file.
    const auto name = stored.getChildWithName("Preset").getProperty("Name").toString();
    if (name.isNotEmpty())
        out << "name: " << name << "\n";

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        // A parameter counts as "in the file" when the stored tree has a child whose "id" property
        // equals its ID; under Init every parameter counts.
        const bool inFile = found.isInit || stored.getChildWithProperty("id", ranged->getParameterID()).isValid();
        float plain = ranged->convertFrom0to1(ranged->getValue());
        // As the command line takes it: "Oversampling" by its factor.
        if (ranged->getParameterID() == oversamplingParameterId)
            plain = (float) managers::VorelChain::oversamplingFactors[juce::jlimit(0, 3, juce::roundToInt(plain))];
        out << ranged->getParameterID() << '\t' << plain << '\t' << ranged->getCurrentValueAsText()
            << (inFile ? "" : "\t(not in the file: default)") << '\n';
    }
    return exitOk;
}

int makePreset(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    const auto& syntax = makeCommand();
    int code = exitOk;
    const auto parsed = parseArguments(syntax, arguments, out, err, code);
    if (! parsed)
        return code;

    std::vector<std::pair<juce::String, juce::String>> settings;
    // Every --set is split at its first '=' before anything is loaded: "gain = -3" becomes
    // ("gain", "-3"). Any later '=' stays in the value.
    for (const auto& pair : parsed->all("--set"))
    {
        if (! pair.contains("="))
            return usageError(syntax, "--set needs ID=VALUE", err);
        settings.emplace_back(pair.upToFirstOccurrenceOf("=", false, false).trim(),
                              pair.fromFirstOccurrenceOf("=", false, false).trim());
    }
    const auto fromText = parsed->last("--from");
    const auto textPath = parsed->last("--text");
    auto name = parsed->last("--name");

    if (parsed->positional.size() != 1)
        return usageError(syntax, "needs one output file (vorel preset make OUT.qn)", err);
    const auto output = resolve(parsed->positional[0]);
    // Rejects names that do not end in ".qn" and the bare name ".qn".
    if (! output.getFileName().endsWith(presetExtension) || output.getFileName() == presetExtension)
        return usageError(syntax, juce::String("the output file must end in ") + presetExtension
                                    + ", or the preset browser will not list it",
                          err);
    if (! output.getParentDirectory().isDirectory())
    {
        err << "vorel preset make: output folder does not exist: " << output.getParentDirectory().getFullPathName() << "\n";
        return exitFailure;
    }
    if (output.isDirectory())
    {
        err << "vorel preset make: " << output.getFullPathName() << " is a folder\n";
        return exitFailure;
    }

    VorelAudioProcessor processor;
    auto presets = processor.getServices()->presets;

    // --from is loaded before the values below are applied, so text and --set values override it.
    if (fromText.isNotEmpty())
    {
        const auto found = findPreset(processor, fromText);
        if (found.error.isNotEmpty())
        {
            err << "vorel preset make: " << found.error << "\n";
            return exitUsage;
        }
        if (! found.isInit)
            if (auto problem = loadPresetFile(processor, found.file))
            {
                err << "vorel preset make: " << *problem << "\n";
                return exitFailure;
            }
    }

    // Keyed by the ID findParameter returns. Text values go in first and --set entries overwrite
    // them, so --set wins for the same parameter.
    std::map<juce::String, float> values;
    if (textPath.isNotEmpty())
    {
        TextPreset text;
        if (auto problem = readTextPreset(processor, resolve(textPath), text))
        {
            err << "vorel preset make: " << *problem << "\n";
            return exitFailure;
        }
        values = text.values;
        if (name.isEmpty())
            name = text.name;
    }

    for (const auto& [id, valueText] : settings)
    {
        // All --set values are checked before any is applied, so one bad value returns exitUsage
        // with nothing written.
        const auto value = parseNumber(valueText);
        if (! value.has_value())
        {
            err << "vorel preset make: value \"" << valueText << "\" for \"" << id << "\" is not a number\n";
            return exitUsage;
        }
        if (auto problem = checkParameterValue(processor, id, *value))
        {
            err << "vorel preset make: " << *problem << "\n";
            return exitUsage;
        }
        values[findParameter(processor, id)->getParameterID()] = *value;
    }

    applyParameterValues(processor, values);

    // Without --name or a text preset name, the output's file name is used when there is no --from
    // or when the --from preset left the name empty. Otherwise the loaded preset's name stays.
    if (name.isEmpty() && (fromText.isEmpty() || presets->getPresetName().isEmpty()))
        name = output.getFileNameWithoutExtension();
    if (name.isNotEmpty())
        presets->setPresetName(name.toStdString());

    // Saves the processor's whole state, so the applied values and the name set above are written
    // together.
    if (! processor.getServices()->paramsService->saveStateToFile(output.getFullPathName()))
    {
        err << "vorel preset make: cannot write " << output.getFullPathName() << "\n";
        return exitFailure;
    }

    out << "wrote " << output.getFullPathName() << "\n";
    return exitOk;
}
} // namespace

// Checks run from cheapest to deepest: folder, existence, a parse by readStateFile, then the root
// type. Only a tree of our own type reaches loadStateFromFile.
std::optional<juce::String> loadPresetFile(VorelAudioProcessor& processor, const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (file.isDirectory())
        return path + " is a folder, not a preset file";
    if (! file.existsAsFile())
        return "preset file not found: " + path;

    const auto result = vorel::presets::readStateFile(file);
    switch (result.problem)
    {
        case vorel::presets::ReadProblem::none: break;
        case vorel::presets::ReadProblem::cannotOpen: return "cannot read " + path;
        case vorel::presets::ReadProblem::empty: return path + " is empty";
        case vorel::presets::ReadProblem::tooLarge: return path + " is too large to be a preset";
        case vorel::presets::ReadProblem::malformed:
            return path + " is not a Vorel preset (damaged, truncated or another format)";
    }
    // `result.tree` is dereferenced only after the problem came back as none.
    if (! isOurRootType(result.tree->getType().toString()))
        return path + " holds a state of another kind (" + result.tree->getType().toString() + "), not a Vorel preset";

    if (! processor.getServices()->paramsService->loadStateFromFile(path))
        return "cannot load " + path;
    return std::nullopt;
}

std::optional<juce::String> readTextPreset(VorelAudioProcessor& processor, const juce::File& file, TextPreset& result)
{
    if (! file.existsAsFile())
        return "text preset not found: " + file.getFullPathName();
    // The 64 KiB limit is checked before the file is loaded into memory.
    if (file.getSize() > 64 * 1024)
        return file.getFullPathName() + " is too large for a text preset";

    const auto lines = juce::StringArray::fromLines(file.loadFileAsString());
    for (int index = 0; index < lines.size(); ++index)
    {
        const auto line = lines[index].trim();
        if (line.isEmpty() || line.startsWithChar('#'))
            continue;

        // Line numbers in messages count from 1, as editors show them.
        const auto where = file.getFileName() + ":" + juce::String(index + 1) + ": ";
        if (! line.contains("="))
            return where + "expected \"parameter id = value\" or \"name = ...\"";

        const auto key = line.upToFirstOccurrenceOf("=", false, false).trim();
        const auto valueText = line.fromFirstOccurrenceOf("=", false, false).trim();

        // The "name" key is matched with exact case. A later name line replaces an earlier one.
        if (key == "name")
        {
            if (valueText.isEmpty())
                return where + "empty name";
            result.name = valueText;
            continue;
        }

        const auto value = parseNumber(valueText);
        if (! value.has_value())
            return where + "value \"" + valueText + "\" for \"" + key + "\" is not a number";
        if (auto problem = checkParameterValue(processor, key, *value))
            return where + *problem;
        const auto id = findParameter(processor, key)->getParameterID();
        // Duplicates are caught by the ID findParameter returns, so two spellings that resolve to
        // one parameter also count as "set twice".
        if (result.values.count(id) != 0)
            return where + "\"" + key + "\" is set twice";
        result.values[id] = *value;
    }

    // A text preset without a name is rejected even when its values are all valid.
    if (result.name.isEmpty())
        return file.getFileName() + ": no \"name = ...\" line";
    return std::nullopt;
}

const CommandSyntax& presetCommand()
{
    static const CommandSyntax syntax { "preset",
                                    "usage: vorel preset list\n"
                                    "       vorel preset show PRESET\n"
                                    "       vorel preset make OUT.qn [--from PRESET] [--text FILE] [--name NAME] [--set ID=VALUE ...]\n"
                                    "\n"
                                    "  list   the preset sections and items, with ids and files\n"
                                    "  show   every parameter a preset sets, with its text\n"
                                    "  make   write a preset: defaults, then --from, then the text file's values, then --set\n"
                                    "\n"
                                    "PRESET is a .qn file, or a preset's name as `list` shows it (any case; a unique start\n"
                                    "is enough). `vorel help preset make` and the others show each one's usage.\n",
                                    {} };
    return syntax;
}

PresetLookup findPreset(VorelAudioProcessor& processor, const juce::String& text)
{
    const auto asPath = resolve(text);
    // An existing file, or any text with a '/' or a .qn ending, is taken as a path even if no such
    // file exists; loadPresetFile then reports it as not found.
    if (asPath.existsAsFile() || text.containsChar('/') || text.endsWithIgnoreCase(presetExtension))
        return { asPath, {} };

    struct Candidate
    {
        juce::String name, section;
        juce::File file;
        bool isInit = false;
    };
    std::vector<Candidate> exact, starts;
    auto presets = processor.getServices()->presets;
    presets->rescan();
    for (const auto& list : presets->getLists())
        for (const auto& [id, itemText] : list->items)
        {
            // Of the built-in items, Init is a preset (the defaults); the other one means "none".
            const bool isInit = id == presets->getInitItemId();
            if (! juce::File::isAbsolutePath(itemText) && ! isInit)
                continue;
            const juce::File file = isInit ? juce::File() : juce::File(itemText);
            // Init is matched by its item text, and a file by its name without the extension.
            const auto name = isInit ? itemText : file.getFileNameWithoutExtension();
            if (name.equalsIgnoreCase(text.trim()))
                exact.push_back({ name, list->name, file, isInit });
            else if (name.startsWithIgnoreCase(text.trim()))
                starts.push_back({ name, list->name, file, isInit });
        }

    // Exact matches win over prefixes: "Bass" with presets "Bass" and "Bass Heavy" picks "Bass".
    // Two exact matches, one per section, are reported as ambiguous.
    const auto& matches = exact.empty() ? starts : exact;
    if (matches.size() == 1)
        return { matches.front().file, {}, matches.front().isInit };
    if (matches.empty())
        return { {}, "no preset file or preset named \"" + text + "\" (vorel preset list shows the names)" };

    juce::StringArray names;
    for (const auto& match : matches)
        names.add(match.name + " (" + match.section.toLowerCase() + ")");
    return { {}, "preset name \"" + text + "\" is ambiguous; it matches " + names.joinIntoString(", ") };
}

int runPreset(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    // With no subcommand, the usage goes to err and the exit code is exitUsage.
    if (arguments.isEmpty())
    {
        err << presetCommand().usage;
        return exitUsage;
    }

    const auto command = arguments[0];
    auto rest = arguments;
    rest.remove(0);

    if (command == "list")
    {
        int code = exitOk;
        const auto parsed = parseArguments(listCommand(), rest, out, err, code);
        if (! parsed)
            return code;
        if (! parsed->positional.isEmpty())
            return usageError(listCommand(), "takes no arguments", err);
        return listPresets(out);
    }
    if (command == "show")
        return showPreset(rest, out, err);
    if (command == "make")
        return makePreset(rest, out, err);
    // `help SUB` prints only that subcommand's usage; a bare help, --help or -h prints the whole
    // `vorel preset` usage to out.
    if (command == "--help" || command == "-h" || command == "help")
    {
        if (command == "help" && ! rest.isEmpty())
            return printPresetHelp(rest[0], out, err);
        out << presetCommand().usage;
        return exitOk;
    }

    err << "vorel preset: unknown command '" << command << "'\n";
    err << presetCommand().usage;
    return exitUsage;
}

int printPresetHelp(const juce::String& subcommand, std::ostream& out, std::ostream& err)
{
    for (const auto* syntax : { &listCommand(), &showCommand(), &makeCommand() })
        if (syntax->name == "preset " + subcommand)
        {
            out << syntax->usage;
            return exitOk;
        }
    err << "vorel help: no command 'preset " << subcommand << "'\n";
    return exitUsage;
}
} // namespace vorel::cli
