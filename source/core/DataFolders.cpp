#include "core/DataFolders.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
const char* const productRelativePath = "Quelmar/Vorel";

juce::File resolveXdgDataHome()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return juce::File(juce::String::fromUTF8(xdg));

    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return juce::File(juce::String::fromUTF8(home)).getChildFile(".local/share");

    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
}
} // namespace

juce::File getUserDataFolder()
{
    return resolveXdgDataHome().getChildFile(productRelativePath);
}

juce::File findSharedDataFolderFor(const juce::File& moduleFile)
{
    const auto dir = moduleFile.getParentDirectory();

    // VST3: Vorel.vst3/Contents/x86_64-linux/Vorel.so -> Vorel.vst3/Contents/Resources
    if (dir.getParentDirectory().getFileName() == "Contents"
        && dir.getParentDirectory().getParentDirectory().hasFileExtension("vst3"))
        return dir.getParentDirectory().getChildFile("Resources");

    // LV2: Vorel.lv2/Vorel.so -> Vorel.lv2/Resources
    if (dir.hasFileExtension("lv2"))
        return dir.getChildFile("Resources");

    // Programs: <prefix>/bin/vorel -> <prefix>/share/Quelmar/Vorel, looking further up so that
    // the build tree's programs find the build tree's folder.
    auto candidate = dir;
    for (int level = 0; level < 6 && candidate != candidate.getParentDirectory(); ++level)
    {
        const auto shared = candidate.getChildFile("share").getChildFile(productRelativePath);
        if (shared.isDirectory())
            return shared;
        candidate = candidate.getParentDirectory();
    }

    return dir.getParentDirectory().getChildFile("share").getChildFile(productRelativePath);
}

namespace
{
/** The file this code was loaded from, as an absolute path with links resolved: the program, or
    the plug-in's shared library. The system's map of the process names it whatever folder the
    program was started from and however it was named (through PATH, a relative path, a link),
    where the program's own idea of its location follows how it was invoked. */
juce::File findLoadedModuleFile()
{
    const auto address = reinterpret_cast<std::uintptr_t>(&findLoadedModuleFile);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        // "start-end perms offset dev inode   path"
        const auto dash = line.find('-');
        const auto space = line.find(' ');
        const auto slash = line.find('/');
        if (dash == std::string::npos || space == std::string::npos || slash == std::string::npos || dash > space)
            continue;
        const auto start = std::stoull(line.substr(0, dash), nullptr, 16);
        const auto end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
        if (address >= start && address < end)
        {
            // A file replaced while it runs (a package upgrade) is listed as "PATH (deleted)".
            auto path = juce::String::fromUTF8(line.substr(slash).c_str());
            if (path.endsWith(" (deleted)"))
                path = path.dropLastCharacters(10);
            const juce::File file(path);
            if (file.existsAsFile())
                return file;
            break;
        }
    }

    // Without /proc: the program's own link, then what the loader says, made absolute.
    const juce::File self("/proc/self/exe");
    if (self.isSymbolicLink())
        return self.getLinkedTarget();
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
}
} // namespace

juce::File getLoadedModuleFile()
{
    // Found once, so that later changes of the current folder do not matter.
    static const juce::File file = findLoadedModuleFile();
    return file;
}

juce::File getSharedDataFolder()
{
    return findSharedDataFolderFor(getLoadedModuleFile());
}
