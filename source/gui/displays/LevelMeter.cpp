/*
 * Draws a level meter as one frame of a film strip. The frames lie side by side when the control
 * is at least as tall as it is wide, and stacked otherwise. While the meter is visible, a 16 ms
 * timer smooths the level read from levelSource. At the first vertical blank of each display
 * frame, the level is mapped to a frame and only the area where the strip's frames differ is
 * repainted. measureSteps works out those areas from the image's pixels and keeps them in steps
 * until the image or the size changes.
 */
#include "gui/displays/LevelMeter.h"

#include <cmath>
#include <cstring>

namespace zel::components
{
LevelMeter::LevelMeter(int topFrameToUse) : topFrame(topFrameToUse)
{
    // No image cache: the picture is one frame of the strip, drawn as fast as a cached copy.
    vblank = juce::VBlankAttachment(this, [this] {
        // Only a different frame is worth a repaint, and only where it differs from the one
        // shown: a steady or silent meter costs nothing, a moving one the rows its bar moved over.
        if (! isVisible() || ! frames.isNewFrame())
            return;
        const int frame = frameIndex();
        if (frame != displayedFrame)
        {
            // Before the first blank displayedFrame is negative, so the area is measured from the
            // frame that paint last drew.
            repaint(changedArea(displayedFrame < 0 ? shownFrame : displayedFrame, frame));
            displayedFrame = frame;
        }
    });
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
    // In silence the level falls by 0.1 per tick until it is no longer positive.
    if (juce::approximatelyEqual(level, 0.0))
        currentLevel = currentLevel > 0.0 ? currentLevel - 0.1 : 0.0;
    else
    {
        // One-pole smoothing with separate rise and fall rates. For example, with k = 0.5, a
        // current level of 0.2 and an input of 0.6, the new level is 0.4.
        const double k = level < currentLevel ? fallCoefficient : riseCoefficient;
        currentLevel = (1.0 - k) * currentLevel + k * level;
    }
    // The picture follows at the next display frame, with the other displays.
}

void LevelMeter::resized()
{
    // The cached areas are scaled to the old size; changedArea measures them again when next
    // asked.
    steps.clear();
}

void LevelMeter::imageChanged()
{
    // Resetting frameCount makes findFrameCount work it out again for the new image.
    frameCount = 0;
    steps.clear();
    repaint();
}

void LevelMeter::measureSteps()
{
    const int w = getWidth(), h = getHeight();
    steps.clear();
    if (image.isNull() || w <= 0 || h <= 0 || frameCount <= 1)
        return;

    const bool across = h >= w;
    const int frameWidth = across ? image.getWidth() / frameCount : image.getWidth();
    const int frameHeight = across ? image.getHeight() : image.getHeight() / frameCount;
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    const float scaleX = (float) w / (float) frameWidth, scaleY = (float) h / (float) frameHeight;

    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    // A whole frame row is compared first, so rows that did not change skip the pixel-by-pixel
    // scan.
    const auto rowBytes = (size_t) (frameWidth * pixels.pixelStride);
    steps.resize((size_t) frameCount);
    // steps[0] stays empty; steps[f] holds the area that differs between frame f - 1 and frame f.
    for (int frame = 1; frame < frameCount; ++frame)
    {
        const int x0 = across ? frame * frameWidth : 0, y0 = across ? 0 : frame * frameHeight;
        const int px0 = across ? x0 - frameWidth : 0, py0 = across ? 0 : y0 - frameHeight;
        int left = frameWidth, right = -1, top = frameHeight, bottom = -1;
        for (int y = 0; y < frameHeight; ++y)
        {
            const auto* now = pixels.getPixelPointer(x0, y0 + y);
            const auto* before = pixels.getPixelPointer(px0, py0 + y);
            if (std::memcmp(now, before, rowBytes) == 0)
                continue;
            top = juce::jmin(top, y);
            bottom = y;
            for (int x = 0; x < frameWidth; ++x)
                if (std::memcmp(now + x * pixels.pixelStride, before + x * pixels.pixelStride, (size_t) pixels.pixelStride) != 0)
                {
                    left = juce::jmin(left, x);
                    right = juce::jmax(right, x);
                }
        }
        // The rectangle is scaled to the control, rounded outwards, grown by 1 px to cover scaling
        // blur and clipped to the bounds. A frame identical to the one before keeps an empty step.
        if (bottom >= 0)
            steps[(size_t) frame] = juce::Rectangle<float>((float) left * scaleX, (float) top * scaleY,
                                                           (float) (right - left + 1) * scaleX,
                                                           (float) (bottom - top + 1) * scaleY)
                                        .getSmallestIntegerContainer()
                                        .expanded(1)
                                        .getIntersection(getLocalBounds());
    }
}

juce::Rectangle<int> LevelMeter::changedArea(int from, int to)
{
    if (frameCount == 0 || steps.empty())
    {
        findFrameCount();
        measureSteps();
    }
    // When either frame is unknown, or there are no steps, the whole meter is repainted.
    if (from < 0 || to < 0 || steps.empty())
        return getLocalBounds();
    from = juce::jlimit(0, frameCount - 1, from);
    to = juce::jlimit(0, frameCount - 1, to);
    juce::Rectangle<int> area;
    // For example, from frame 3 to frame 6 the areas of steps 4, 5 and 6 are united, covering each
    // change in between.
    for (int frame = juce::jmin(from, to) + 1; frame <= juce::jmax(from, to); ++frame)
        area = area.isEmpty() ? steps[(size_t) frame] : area.getUnion(steps[(size_t) frame]);
    return area;
}

void LevelMeter::findFrameCount()
{
    const int w = getWidth(), h = getHeight();
    if (frameCount != 0 || image.isNull() || w <= 0 || h <= 0)
        return;
    // The frame count is the strip's length divided by the control's size. For example, a 20 x 100
    // meter with a 400 px wide image has 20 frames.
    frameCount = juce::jmax(1, h >= w ? image.getWidth() / w : image.getHeight() / h);
    if (frameCount < topFrame)
        topFrame = frameCount - 1;
}

int LevelMeter::frameIndex() const
{
    // Levels above 1 add whole units past topFrame, up to the last frame: 2.3 with topFrame 40
    // gives frame 42.
    if (currentLevel > 1.0)
        return juce::jmin(frameCount - 1, (int) currentLevel + topFrame);

    const double decibels = currentLevel > 0.0 ? juce::jmax(floor, 20.0 * std::log10(currentLevel)) : floor;
    // The range from floor up to 0 dB maps linearly onto frames 0 to topFrame. For example, with
    // floor -60, a level of -30 dB and topFrame 40, the frame is 20.
    return (int) ((double) topFrame * (decibels - floor) / -floor);
}

void LevelMeter::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (image.isNull() || w <= 0 || h <= 0)
        return;

    findFrameCount();

    // The frame last asked for, whose changed area was repainted; the level's own frame when no
    // display frame has come yet (a picture taken without a window).
    const int frame = displayedFrame >= 0 ? displayedFrame : frameIndex();
    const int index = juce::jlimit(0, frameCount - 1, frame);
    // This is the frame the first vertical blank measures from.
    shownFrame = frame;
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
    // The level is read only while the meter is visible.
    if (isVisible())
        startTimer(16);
    else
        stopTimer();
}
} // namespace zel::components
