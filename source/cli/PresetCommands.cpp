#include "cli/PresetCommands.h"

#include "cli/Render.h"
#include "core/VorelAudioProcessor.h"
#include "presets/PresetFileFormat.h"

#include <ostream>

namespace vorel::cli
{
namespace
{
constexpr const char* presetExtension = ".qn";

juce::File resolve(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

bool isOurRootType(const juce::String& type)
{
    // Older versions of the product saved the same tree under "QuenchelChain".
    return type.equalsIgnoreCase("VorelChain") || type.equalsIgnoreCase("QuenchelChain");
}

std::optional<float> parseNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly("0123456789.-+eE"))
        return std::nullopt;
    return trimmed.getFloatValue();
}

int listPresets(std::ostream& out)
{
    VorelAudioProcessor processor;
    auto presets = processor.getServices()->presets;
    presets->rescan();

    for (const auto& list : presets->getLists())
    {
        out << list->name.toUpperCase() << '\n';
        for (const auto& [id, text] : list->items)
        {
            out << juce::String(id).paddedLeft(' ', 4) << "  " << zel::services::itemDisplayName(text, presetExtension);
            if (juce::File::isAbsolutePath(text))
                out << "\t" << text;
            out << '\n';
        }
    }
    return 0;
}

int showPreset(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.size() != 1)
    {
        err << "vorel preset show: needs one preset file (vorel preset show FILE.qn)\n";
        return 2;
    }

    const auto file = resolve(arguments[0]);
    VorelAudioProcessor processor;
    if (auto problem = loadPresetFile(processor, file))
    {
        err << "vorel preset show: " << *problem << "\n";
        return 1;
    }

    const auto stored = vorel::presets::readStateFile(file).tree.value_or(juce::ValueTree());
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
        const bool inFile = stored.getChildWithProperty("id", ranged->getParameterID()).isValid();
        out << ranged->getParameterID() << '\t' << ranged->convertFrom0to1(ranged->getValue()) << '\t'
            << ranged->getCurrentValueAsText() << (inFile ? "" : "\t(not in the file: default)") << '\n';
    }
    return 0;
}

int makePreset(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    juce::StringArray positional;
    juce::String fromPath, textPath, name;
    std::vector<std::pair<juce::String, juce::String>> settings;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        auto needsValue = [&](const char* what)
        {
            if (i + 1 < arguments.size())
                return true;
            err << "vorel preset make: " << argument << " needs " << what << "\n";
            return false;
        };

        if (argument == "--from" || argument == "--text" || argument == "--name")
        {
            if (! needsValue(argument == "--name" ? "a name" : "a file"))
                return 2;
            (argument == "--from" ? fromPath : argument == "--text" ? textPath : name) = arguments[++i];
        }
        else if (argument == "--set")
        {
            if (i + 1 >= arguments.size() || ! arguments[i + 1].contains("="))
            {
                err << "vorel preset make: --set needs ID=VALUE\n";
                return 2;
            }
            const auto pair = arguments[++i];
            settings.emplace_back(pair.upToFirstOccurrenceOf("=", false, false).trim(),
                                  pair.fromFirstOccurrenceOf("=", false, false).trim());
        }
        else if (argument.startsWith("--"))
        {
            err << "vorel preset make: unknown option " << argument << "\n";
            return 2;
        }
        else
        {
            positional.add(argument);
        }
    }

    if (positional.size() != 1)
    {
        err << "vorel preset make: needs one output file (vorel preset make OUT.qn)\n";
        return 2;
    }
    const auto output = resolve(positional[0]);
    if (! output.getFileName().endsWith(presetExtension) || output.getFileName() == presetExtension)
    {
        err << "vorel preset make: the output file must end in " << presetExtension
            << ", or the preset browser will not list it\n";
        return 2;
    }
    if (! output.getParentDirectory().isDirectory())
    {
        err << "vorel preset make: output folder does not exist: " << output.getParentDirectory().getFullPathName() << "\n";
        return 1;
    }
    if (output.isDirectory())
    {
        err << "vorel preset make: " << output.getFullPathName() << " is a folder\n";
        return 1;
    }

    VorelAudioProcessor processor;
    auto presets = processor.getServices()->presets;

    if (fromPath.isNotEmpty())
        if (auto problem = loadPresetFile(processor, resolve(fromPath)))
        {
            err << "vorel preset make: " << *problem << "\n";
            return 1;
        }

    std::map<juce::String, float> values;
    if (textPath.isNotEmpty())
    {
        TextPreset text;
        if (auto problem = readTextPreset(processor, resolve(textPath), text))
        {
            err << "vorel preset make: " << *problem << "\n";
            return 1;
        }
        values = text.values;
        if (name.isEmpty())
            name = text.name;
    }

    for (const auto& [id, valueText] : settings)
    {
        const auto value = parseNumber(valueText);
        if (! value.has_value())
        {
            err << "vorel preset make: value \"" << valueText << "\" for \"" << id << "\" is not a number\n";
            return 2;
        }
        if (auto problem = checkParameterValue(processor, id, *value))
        {
            err << "vorel preset make: " << *problem << "\n";
            return 2;
        }
        values[id] = *value;
    }

    applyParameterValues(processor, values);

    if (name.isEmpty() && (fromPath.isEmpty() || presets->getPresetName().isEmpty()))
        name = output.getFileNameWithoutExtension();
    if (name.isNotEmpty())
        presets->setPresetName(name.toStdString());

    if (! processor.getServices()->paramsService->saveStateToFile(output.getFullPathName()))
    {
        err << "vorel preset make: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    out << "wrote " << output.getFullPathName() << "\n";
    return 0;
}

void printPresetUsage(std::ostream& out)
{
    out << "usage:\n"
           "  vorel preset list                     the preset sections and items, with ids\n"
           "  vorel preset show FILE.qn             every parameter a preset sets, with its text\n"
           "  vorel preset make OUT.qn [--from FILE.qn] [--text FILE] [--name NAME] [--set ID=VALUE ...]\n"
           "                                        write a preset: defaults, then --from, then the\n"
           "                                        text file's values, then --set\n";
}
} // namespace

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
    if (file.getSize() > 64 * 1024)
        return file.getFullPathName() + " is too large for a text preset";

    const auto lines = juce::StringArray::fromLines(file.loadFileAsString());
    for (int index = 0; index < lines.size(); ++index)
    {
        const auto line = lines[index].trim();
        if (line.isEmpty() || line.startsWithChar('#'))
            continue;

        const auto where = file.getFileName() + ":" + juce::String(index + 1) + ": ";
        if (! line.contains("="))
            return where + "expected \"parameter id = value\" or \"name = ...\"";

        const auto key = line.upToFirstOccurrenceOf("=", false, false).trim();
        const auto valueText = line.fromFirstOccurrenceOf("=", false, false).trim();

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
        if (result.values.count(key) != 0)
            return where + "\"" + key + "\" is set twice";
        result.values[key] = *value;
    }

    if (result.name.isEmpty())
        return file.getFileName() + ": no \"name = ...\" line";
    return std::nullopt;
}

int runPreset(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.isEmpty())
    {
        printPresetUsage(err);
        return 2;
    }

    const auto command = arguments[0];
    auto rest = arguments;
    rest.remove(0);

    if (command == "list")
    {
        if (! rest.isEmpty())
        {
            err << "vorel preset list: takes no arguments\n";
            return 2;
        }
        return listPresets(out);
    }
    if (command == "show")
        return showPreset(rest, out, err);
    if (command == "make")
        return makePreset(rest, out, err);
    if (command == "--help" || command == "-h" || command == "help")
    {
        printPresetUsage(out);
        return 0;
    }

    err << "vorel preset: unknown command '" << command << "'\n";
    printPresetUsage(err);
    return 2;
}
} // namespace vorel::cli
