#include "gui/displays/LevelMeter.h"

#include <cmath>

namespace zel::components
{
LevelMeter::LevelMeter(int topFrameToUse) : topFrame(topFrameToUse)
{
    // No image cache: the picture is one frame of the strip, drawn as fast as a cached copy.
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

void LevelMeter::timerCallback()
{
    if (! levelSource)
        return;

    const double level = levelSource();
    if (juce::approximatelyEqual(level, 0.0))
        currentLevel = currentLevel > 0.0 ? currentLevel - 0.1 : 0.0;
    else
    {
        const double k = level < currentLevel ? fallCoefficient : riseCoefficient;
        currentLevel = (1.0 - k) * currentLevel + k * level;
    }
    // Only a different frame is worth a repaint; a steady or silent meter costs nothing.
    const int frame = frameIndex();
    if (frame != shownFrame)
        repaint();
}

int LevelMeter::frameIndex() const
{
    if (currentLevel > 1.0)
        return juce::jmin(frameCount - 1, (int) currentLevel + topFrame);

    const double decibels = currentLevel > 0.0 ? juce::jmax(floor, 20.0 * std::log10(currentLevel)) : floor;
    return (int) ((double) topFrame * (decibels - floor) / -floor);
}

void LevelMeter::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (image.isNull() || w <= 0 || h <= 0)
        return;

    if (frameCount == 0)
    {
        frameCount = juce::jmax(1, h >= w ? image.getWidth() / w : image.getHeight() / h);
        if (frameCount < topFrame)
            topFrame = frameCount - 1;
    }

    const int index = juce::jlimit(0, frameCount - 1, frameIndex());
    shownFrame = frameIndex();
    if (h >= w)
    {
        const int frameWidth = image.getWidth() / frameCount;
        g.drawImage(image, 0, 0, w, h, index * frameWidth, 0, frameWidth, image.getHeight());
    }
    else
    {
        const int frameHeight = image.getHeight() / frameCount;
        g.drawImage(image, 0, 0, w, h, 0, index * frameHeight, image.getWidth(), frameHeight);
    }
}

void LevelMeter::visibilityChanged()
{
    if (isVisible())
        startTimer(16);
    else
        stopTimer();
}
} // namespace zel::components
