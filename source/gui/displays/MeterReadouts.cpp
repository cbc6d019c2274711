/*
 * Shows two meter readouts that poll their sources 15 times a second, and only while they are
 * visible. PeakReadout turns each linear peak into dB and keeps the highest one. ReductionMeter
 * keeps the largest reduction for its number and draws a bar that jumps up and falls back over
 * time. In both, a click clears the held value, and update does nothing until its source function
 * is set.
 */
#include "gui/displays/MeterReadouts.h"

#include "gui/look_and_feel/BaseLookAndFeel.h"

#include <cmath>

namespace zel::components
{
namespace
{
constexpr int updatesPerSecond = 15;
const juce::Colour backing(0xe6141514), text(look_and_feel::BaseLookAndFeel::Colours::labelText), over(0xffff6b5a),
    reduction(0xffeda960);

// Uses a 10-point default sans-serif font when the look and feel is not a BaseLookAndFeel.
juce::Font fontOf(juce::Component& component)
{
    if (auto* lookAndFeel = dynamic_cast<look_and_feel::BaseLookAndFeel*>(&component.getLookAndFeel()))
        return lookAndFeel->getFont();
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::plain);
}

void drawNumber(juce::Graphics& g, juce::Component& component, juce::Rectangle<int> area, const juce::String& number, juce::Colour colour)
{
    g.setColour(backing);
    g.fillRoundedRectangle(area.toFloat(), 3.0f);
    g.setColour(colour);
    g.setFont(fontOf(component));
    g.drawFittedText(number, area, juce::Justification::centred, 1, 0.8f);
}
} // namespace

PeakReadout::PeakReadout()
{
    setTooltip("Highest peak since the last click. Click to start again");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void PeakReadout::visibilityChanged()
{
    if (isVisible())
        startTimerHz(updatesPerSecond);
    else
        stopTimer();
}

void PeakReadout::update()
{
    if (! takePeak)
        return;
    const float peak = takePeak();
    // A zero or negative peak is skipped, because log10 would give -inf or NaN; silence leaves the
    // hold as it is.
    if (peak <= 0.0f)
        return;
    const float decibels = 20.0f * std::log10(peak);
    // The 0.049 threshold matches the one-decimal display: with -3.20 held, a new -3.24 is
    // ignored, but -3.15 repaints.
    if (decibels > heldDecibels + 0.049f)
    {
        heldDecibels = decibels;
        repaint();
    }
}

juce::String PeakReadout::getText() const
{
    const auto unitText = unit ? unit() : juce::String();
    const auto suffix = unitText.isEmpty() ? juce::String() : " " + unitText;
    // Anything below -99 dB, or not finite, reads "-inf", followed by the unit suffix.
    if (! std::isfinite(heldDecibels) || heldDecibels < -99.0f)
        return "-inf" + suffix;
    return juce::String(heldDecibels, 1) + suffix;
}

void PeakReadout::paint(juce::Graphics& g)
{
    drawNumber(g, *this, getLocalBounds(), getText(), heldDecibels > 0.0f ? over : text);
}

void PeakReadout::mouseDown(const juce::MouseEvent&)
{
    heldDecibels = -std::numeric_limits<float>::infinity();
    repaint();
}

ReductionMeter::ReductionMeter()
{
    setTooltip("Gain reduction of the limiter or soft clipper; the number is the largest since the last click");
}

void ReductionMeter::visibilityChanged()
{
    if (isVisible())
        startTimerHz(updatesPerSecond);
    else
        stopTimer();
}

juce::Rectangle<int> ReductionMeter::numberArea() const
{
    // The height is 30.5% of the width, so a width of 40 gives 12 px.
    return getLocalBounds().removeFromTop(juce::roundToInt((float) getWidth() * 0.305f)); // as high as the peak readouts
}

juce::Rectangle<float> ReductionMeter::barArea() const
{
    auto area = getLocalBounds().toFloat();
    area.removeFromTop((float) numberArea().getHeight() * 1.25f);
    return area.removeFromRight(juce::jmax(3.0f, (float) getWidth() * 0.14f));
}

bool ReductionMeter::hitTest(int x, int y)
{
    // Only the number takes clicks: the bar lies beside the tail slider.
    return numberArea().contains(x, y);
}

void ReductionMeter::update()
{
    if (! takeReduction)
        return;
    const float latest = juce::jmax(0.0f, takeReduction());
    // The bar falls 20/15 ≈ 1.33 dB per tick, which is 20 dB/s: with 6 shown and 2 latest, it
    // shows 4.67.
    const float fallen = juce::jmax(0.0f, shownReduction - 20.0f / (float) updatesPerSecond);
    const float shown = juce::jmax(latest, fallen);
    const bool newHold = latest > heldReduction + 0.049f;
    heldReduction = juce::jmax(heldReduction, latest);
    if (newHold || std::abs(shown - shownReduction) > 0.01f)
    {
        shownReduction = shown;
        repaint();
    }
}

juce::String ReductionMeter::getText() const
{
    // Reductions under 0.05 dB print "0.0", so the text never reads "-0.0".
    return "GR " + (heldReduction < 0.05f ? juce::String("0.0") : juce::String(-heldReduction, 1));
}

void ReductionMeter::paint(juce::Graphics& g)
{
    drawNumber(g, *this, numberArea(), getText(), text);
    const auto bar = barArea();
    g.setColour(backing);
    g.fillRoundedRectangle(bar, 2.0f);
    // A reduction of 12 dB fills half of the bar's inner height, measured from the top.
    const float share = juce::jlimit(0.0f, 1.0f, shownReduction / scaleDecibels);
    g.setColour(reduction);
    g.fillRect(bar.reduced(1.0f).withHeight((bar.getHeight() - 2.0f) * share));
}

void ReductionMeter::mouseDown(const juce::MouseEvent&)
{
    // Only the held number resets; the bar keeps falling on its own.
    heldReduction = 0.0f;
    repaint();
}
} // namespace zel::components
