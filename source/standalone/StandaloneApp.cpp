// The standalone app: JUCE's standalone window and plug-in holder (audio and MIDI settings, saved
// state, the muted-input notice), with an audio file player in front of the effect so that it can
// be heard without a DAW: open a file from the Options menu, drop one on the window, or name one
// on the command line (vorel-standalone FILE). Built into the Standalone target only.
#include "standalone/FileInputProcessor.h"

#include <cstdlib>
#include <iostream>

#include <juce_core/system/juce_TargetPlatform.h>

// Warnings are silenced only around JUCE's standalone headers; the code below keeps them.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wshadow", "-Wunused-parameter", "-Wextra", "-Wpedantic", "-Wnon-virtual-dtor")
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
// JUCE's plug-in client headers define Component as a macro for their own use.
#undef Component

namespace vorel::standalone
{
namespace
{
// Options menu result ids; ours start at 100 so they never meet the ids handleMenuResult
// understands.
enum MenuItem
{
    // JUCE's own items keep their numbers (1 to 4); ours follow.
    openFile = 100,
    playStop,
    loop
};

// Judges by extension only; whether the file really decodes is found out by load.
bool isAudioFileName(const juce::String& path)
{
    return juce::File(path).hasFileExtension("wav;flac;aif;aiff;ogg");
}
} // namespace

// JUCE's standalone window with the Options menu extended and file drops accepted; it owns the
// FileInputProcessor that sits between the player and the plug-in.
class Window : public juce::StandaloneFilterWindow, public juce::FileDragAndDropTarget
{
public:
    // false: the window does not own the settings; they stay with the App's ApplicationProperties.
    Window(const juce::String& title, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow(title,
                                       juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
                                       settings, false)
    {
        attachPlayer();
    }

    ~Window() override
    {
        // input is destroyed before the base class that holds the player, so the player must drop
        // it here.
        if (pluginHolder != nullptr)
            pluginHolder->stopPlaying(); // the player lets go of our wrapper before it goes
    }

    /** Loads a file and starts it looping; shows why when it cannot. */
    void play(const juce::File& file)
    {
        // input is null when the holder had no processor; files are then ignored.
        if (input == nullptr)
            return;
        // On failure load keeps the previous file and its play state, so only the warning is
        // shown.
        if (auto problem = input->load(file))
        {
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Vorel", *problem);
            return;
        }
        // Looping is left as it is; it starts on, so a file loops unless Loop was switched off.
        input->setPlaying(true);
        updateTitle();
    }

    bool isInterestedInFileDrag(const juce::StringArray& files) override
    {
        // Exactly one file with a known audio extension; a drag of several files is refused rather
        // than playing the first.
        return files.size() == 1 && isAudioFileName(files[0]);
    }

    void filesDropped(const juce::StringArray& files, int, int) override
    {
        // Only the first name is used; the empty check guards files[0].
        if (! files.isEmpty())
            play(juce::File(files[0]));
    }

private:
    /** Puts the file player between JUCE's audio player and the processor. */
    void attachPlayer()
    {
        // The player stops before the old wrapper is destroyed, so no audio callback reaches a
        // deleted object.
        pluginHolder->stopPlaying();
        input.reset();
        if (pluginHolder->processor == nullptr)
            return;
        input = std::make_unique<FileInputProcessor>(*pluginHolder->processor);
        // From here the player calls the wrapper, which calls the plug-in; without it the file
        // never reaches the effect.
        pluginHolder->player.setProcessor(input.get());
        updateTitle();
    }

    void updateTitle()
    {
        // The result looks like the plug-in name followed by " - drums.wav (stopped)".
        auto title = juce::String(JucePlugin_Name);
        if (input != nullptr && input->hasFile())
            title << " - " << input->getFile().getFileName() << (input->isPlaying() ? " (playing)" : " (stopped)");
        setName(title);
    }

    // Replaces the Options button's menu: our items first, then JUCE's four with their usual ids
    // so handleMenuResult still understands them.
    void buttonClicked(juce::Button*) override
    {
        const bool hasFile = input != nullptr && input->hasFile();
        juce::PopupMenu menu;
        menu.addItem(openFile, "Play an Audio File...");
        // Greyed out until a file is loaded; its label follows the current play state.
        menu.addItem(playStop, input != nullptr && input->isPlaying() ? "Stop the File" : "Play the File", hasFile);
        menu.addItem(loop, "Loop the File", input != nullptr, input != nullptr && input->isLooping());
        menu.addSeparator();
        menu.addItem(1, "Audio/MIDI Settings...");
        menu.addSeparator();
        menu.addItem(2, "Save current state...");
        menu.addItem(3, "Load a saved state...");
        menu.addSeparator();
        menu.addItem(4, "Reset to default state");
        // The menu is asynchronous: the SafePointer drops the result if the window closed
        // meanwhile, and 0 means the menu was dismissed.
        menu.showMenuAsync(juce::PopupMenu::Options(),
                           [safe = juce::Component::SafePointer<Window>(this)](int result)
                           {
                               if (safe != nullptr && result != 0)
                                   safe->handle(result);
                           });
    }

    void handle(int result)
    {
        switch (result)
        {
            case openFile:
                // Held as a member because launchAsync returns at once and the chooser must live
                // until its callback; it opens at the current file.
                chooser = std::make_unique<juce::FileChooser>("Play an audio file through Vorel",
                                                              input != nullptr ? input->getFile() : juce::File(),
                                                              "*.wav;*.flac;*.aif;*.aiff;*.ogg");
                chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                     [this](const juce::FileChooser& c)
                                     {
                                         // A cancelled chooser gives an empty File, which is
                                         // ignored.
                                         if (c.getResult() != juce::File())
                                             play(c.getResult());
                                     });
                break;
            case playStop:
                if (input != nullptr)
                    input->setPlaying(! input->isPlaying());
                break;
            case loop:
                if (input != nullptr)
                    input->setLooping(! input->isLooping());
                break;
            case 4:
                // The reset makes a new processor and plays it directly: put the file player back.
                handleMenuResult(result);
                attachPlayer();
                break;
            default:
                handleMenuResult(result);
                break;
        }
        // Runs after every choice so Play/Stop and Loop show at once; a file picked in the chooser
        // updates the title later through play.
        updateTitle();
    }

    std::unique_ptr<FileInputProcessor> input;
    std::unique_ptr<juce::FileChooser> chooser;
};

class App : public juce::JUCEApplication
{
public:
    App()
    {
        // Where JUCE's own standalone app keeps its settings, so nothing saved before is lost.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        // folderName is the location used on Linux; osxLibrarySubFolder applies on macOS.
        options.folderName = "~/.config";
        properties.setStorageParameters(options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    // Each launch runs on its own; a second launch does nothing to the first.
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String& commandLine) override
    {
        // Quoted tokens stay whole, quotes included, so a path with spaces is one argument; the
        // quotes are removed before the file is opened.
        const auto arguments = juce::StringArray::fromTokens(commandLine, true);
        // Answered without a display.
        if (arguments.contains("--help") || arguments.contains("-h"))
        {
            std::cout << "usage: vorel-standalone [FILE]\n"
                         "\n"
                         "The Vorel plug-in as an application on ALSA or JACK (audio settings in its Options\n"
                         "menu). FILE, a WAV, FLAC, AIFF or Ogg Vorbis file, is played through it in a loop.\n"
                         "Needs a graphical display. See also: man vorel-standalone, vorel(1)\n";
            finishWith(0);
            return;
        }
        if (arguments.contains("--version") || arguments.contains("-V"))
        {
            std::cout << "vorel-standalone " << JucePlugin_VersionString << " (" << JucePlugin_Name << " by "
                      << JucePlugin_Manufacturer << ")\n";
            finishWith(0);
            return;
        }
        // Any other token starting with "-" exits with status 2 before a window opens; a quoted
        // token starts with a quote and passes here.
        for (const auto& argument : arguments)
            if (argument.startsWith("-"))
            {
                std::cerr << "vorel-standalone: unknown option " << argument << " (try --help)\n";
                finishWith(2);
                return;
            }
        // Without a primary display no window can open, so the app exits with status 1 and reports
        // the DISPLAY it found.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            const auto* display = std::getenv("DISPLAY");
            std::cerr << "vorel-standalone: cannot open a display"
                      << (display != nullptr && *display != 0 ? " (DISPLAY=" + std::string(display) + ")"
                                                              : std::string(" (DISPLAY is not set)"))
                      << "; the app needs a graphical session. To process files without one, use vorel render.\n";
            finishWith(1);
            return;
        }

        // The window reads and keeps its saved state in the user settings set up in the
        // constructor.
        window = std::make_unique<Window>(getApplicationName(), properties.getUserSettings());
        window->setVisible(true);

        // Only the first non-option argument is played, resolved against the working directory; a
        // quoted "-x" is skipped here once unquoted.
        for (auto argument : arguments)
        {
            argument = argument.unquoted();
            if (argument.isNotEmpty() && ! argument.startsWith("-"))
            {
                window->play(juce::File::getCurrentWorkingDirectory().getChildFile(argument));
                break;
            }
        }
    }

    void shutdown() override
    {
        // The window goes first, so whatever it records while closing is in the properties that
        // saveIfNeeded writes.
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // The plug-in state is saved at once, even when the quit is put off below.
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        // Open dialogs are cancelled and the request repeats every 100 ms until none remain; only
        // then does quit run.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay(100,
                                        []
                                        {
                                            if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                app->systemRequestedQuit();
                                        });
        }
        else
        {
            quit();
        }
    }

private:
    // Flushing first keeps help or version text from being lost on quit; code becomes the process
    // exit status.
    void finishWith(int code)
    {
        std::cout.flush();
        setApplicationReturnValue(code);
        quit();
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<Window> window;
};
} // namespace vorel::standalone

juce::JUCEApplicationBase* juce_CreateApplication();
// The factory JUCE's startup calls to create the App; the declaration above gives it a prototype.
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new vorel::standalone::App();
}
