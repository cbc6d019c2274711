#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

// The standalone app offers JACK (which PipeWire also serves) beside ALSA. JUCE loads libjack at
// run time and leaves the type out when the library is missing, as it is on no build machine
// that ran scripts/install-deps.sh.
TEST(AudioDevices, StandaloneOffersJackBesideAlsa)
{
    juce::AudioDeviceManager manager;
    juce::StringArray names;
    for (auto* type : manager.getAvailableDeviceTypes())
        names.add(type->getTypeName());
    EXPECT_TRUE(names.contains("ALSA")) << names.joinIntoString(", ").toStdString();
    EXPECT_TRUE(names.contains("JACK")) << names.joinIntoString(", ").toStdString();
}
