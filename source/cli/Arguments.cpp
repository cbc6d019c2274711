/*
 * Parses one command's arguments against its CommandSyntax in two passes. A first scan only looks
 * for --help or -h before any "--", and the second sorts each argument into the positional list or
 * an option's values. Errors go through usageError, which writes to err and yields exitUsage. The
 * caller tells success from an early end by whether the optional holds a value, and reads exitCode
 * otherwise.
 */
#include "cli/Arguments.h"

#include <ostream>

namespace vorel::cli
{
juce::String ParsedArguments::last(const juce::String& option) const
{
    const auto found = values.find(option);
    // An entry is created only when parseArguments adds a value to it, so the array here holds at
    // least one element.
    return found == values.end() ? juce::String() : found->second[found->second.size() - 1];
}

juce::StringArray ParsedArguments::all(const juce::String& option) const
{
    const auto found = values.find(option);
    return found == values.end() ? juce::StringArray() : found->second;
}

int usageError(const CommandSyntax& syntax, const juce::String& message, std::ostream& err)
{
    err << "vorel " << syntax.name << ": " << message << "\n"
        << "(vorel help " << syntax.name << " shows the usage)\n";
    return exitUsage;
}

// With the arguments "a.wav", "--json", "--" and "-x", and --json a flag, positional is a.wav and
// -x, and values maps --json to one empty string.
std::optional<ParsedArguments> parseArguments(const CommandSyntax& syntax, const juce::StringArray& arguments,
                                              std::ostream& out, std::ostream& err, int& exitCode)
{
    // Help wins over everything else on the line, so a half-typed command can still ask for it.
    for (const auto& argument : arguments)
    {
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h")
        {
            out << syntax.usage;
            exitCode = exitOk;
            return std::nullopt;
        }
    }

    ParsedArguments parsed;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // A lone "-" counts as positional so that it can name standard input.
        if (optionsEnded || ! argument.startsWith("-") || argument == "-")
        {
            parsed.positional.add(argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // For --name=value the name ends at the first "=", so the value may itself contain "=".
        const auto name = argument.upToFirstOccurrenceOf("=", false, false);
        const bool inlineValue = argument.contains("=");
        const OptionSyntax* option = nullptr;
        // Both the long and the short name are matched; when several candidates match, the last
        // one in syntax.options is used.
        for (const auto& candidate : syntax.options)
            if (candidate.name == name || (candidate.shortName.isNotEmpty() && candidate.shortName == name))
                option = &candidate;
        if (option == nullptr)
        {
            exitCode = usageError(syntax, "unknown option " + name, err);
            return std::nullopt;
        }

        if (option->argument.isEmpty())
        {
            if (inlineValue)
            {
                exitCode = usageError(syntax, name + " takes no value", err);
                return std::nullopt;
            }
            // A flag records one empty value so that has() sees it; repeating the flag adds more.
            parsed.values[option->name].add({});
            continue;
        }

        if (inlineValue)
        {
            parsed.values[option->name].add(argument.fromFirstOccurrenceOf("=", false, false));
        }
        else if (i + 1 < arguments.size() && arguments[i + 1] != "--")
        {
            parsed.values[option->name].add(arguments[++i]);
        }
        else
        {
            exitCode = usageError(syntax, name + " needs " + option->argument, err);
            return std::nullopt;
        }
    }
    return parsed;
}
} // namespace vorel::cli
