#pragma once

#include "gui/displays/DisplayFrames.h"
#include "gui/framework/CustomImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zel::components
{
/** One level shown as a frame of a film strip, smoothed: fast rise, slow fall. */
class LevelMeter : public juce::Component, public juce::Timer, public CustomImage
{
public:
    /** `topFrameToUse`: the frame that stands for 0 dB. */
    explicit LevelMeter(int topFrameToUse);
    ~LevelMeter() override;

    void timerCallback() override;
    void paint(juce::Graphics&) override;
    void visibilityChanged() override;
    void resized() override;
    void imageChanged() override;

    /** The frame for the current level. */
    int frameIndex() const;

    /** Returns a linear peak level; set by the gain stage when an editor attaches. */
    std::function<double()> levelSource;
    double floor = -60.0;
    int frameCount = 0;
    int topFrame;
    double riseCoefficient = 0.9;
    double fallCoefficient = 0.1;
    double currentLevel = 0.0;

    /** The area that changes between two frames; all of it when that is not known (exposed
        for tests). */
    juce::Rectangle<int> changedArea(int from, int to);

private:
    void findFrameCount();
    /** For each frame, the area (in this component) where it differs from the frame before. */
    void measureSteps();

    int shownFrame = -1;     // the frame index of the last paint
    int displayedFrame = -1; // the frame the displays' last frame asked for (none yet: the level's own)
    std::vector<juce::Rectangle<int>> steps;
    ::components::DisplayFrames frames;
    juce::VBlankAttachment vblank; // last: it refers to this component
};
} // namespace zel::components
