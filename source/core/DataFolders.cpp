#include "core/DataFolders.h"

#include <cstdlib>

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

juce::File getSharedDataFolder()
{
    return findSharedDataFolderFor(juce::File::getSpecialLocation(juce::File::currentExecutableFile));
}
