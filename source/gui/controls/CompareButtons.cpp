/*
 * Draws two buttons in code. CompareButton works on a shared CompareSlots: the plain button
 * switches the active slot, and the copy button copies the live settings into the other slot. Both
 * read the active slot from getActive() each time they paint. LevelMatchButton switches a
 * LevelMatch it does not own. It checks its label ten times a second and repaints only when the
 * text has changed, so the gain readout stays current without a repaint on every tick.
 */
#include "gui/controls/CompareButtons.h"

#include "gui/look_and_feel/BaseLookAndFeel.h"

namespace zel::components
{
CompareButton::CompareButton(std::shared_ptr<vorel::CompareSlots> slotsToUse, bool copiesToUse)
    : juce::Button(copiesToUse ? "compareCopy" : "compare"), slots(std::move(slotsToUse)), copies(copiesToUse)
{
}

void CompareButton::clicked()
{
    // Without slots a click does nothing.
    if (slots == nullptr)
        return;
    if (copies)
        slots->copyToOther();
    else
        slots->switchSlots();
}

juce::String CompareButton::getLabel() const
{
    // With no slots the button reads as if A were active.
    const char active = slots != nullptr ? slots->getActive() : 'A';
    if (copies)
        return active == 'A' ? "A>B" : "B>A";
    return "A|B";
}

void CompareButton::paintButton(juce::Graphics& g, bool isHighlighted, bool isDown)
{
    using Colours = look_and_feel::BaseLookAndFeel::Colours;
    // Insetting by half a pixel puts the centre of the 1 px outline on pixel centres inside the
    // bounds.
    const auto area = getLocalBounds().toFloat().reduced(0.5f);
    const float corner = area.getHeight() * 0.2f;
    g.setColour(juce::Colour(isDown ? Colours::highlight : Colours::body));
    g.fillRoundedRectangle(area, corner);
    g.setColour(juce::Colour(isHighlighted ? Colours::labelText : Colours::arrow));
    g.drawRoundedRectangle(area, corner, 1.0f);

    auto font = juce::Font(area.getHeight() * 0.62f, juce::Font::bold);
    // The product's font is used only when the look and feel is BaseLookAndFeel; any other look
    // gets a plain bold font at 0.62 of the height.
    if (auto* productLook = dynamic_cast<look_and_feel::BaseLookAndFeel*>(&getLookAndFeel()))
        font = productLook->getFont().withHeight(area.getHeight() * 0.7f);
    g.setFont(font);
    const juce::Colour lit(0xffeda960), dim(Colours::text);
    if (copies)
    {
        g.setColour(dim);
        g.drawText(getLabel(), getLocalBounds(), juce::Justification::centred, false);
        return;
    }
    // "A|B", the active letter lit.
    const char active = slots != nullptr ? slots->getActive() : 'A';
    auto halves = getLocalBounds();
    // The halves split by integer division, so with a width of 41 the left half gets 20 px and the
    // right half 21 px.
    const auto left = halves.removeFromLeft(halves.getWidth() / 2);
    g.setColour(active == 'A' ? lit : dim);
    g.drawText("A", left, juce::Justification::centred, false);
    g.setColour(active == 'B' ? lit : dim);
    g.drawText("B", halves, juce::Justification::centred, false);
    g.setColour(juce::Colour(Colours::arrow));
    // The divider is 1 px wide, sits on the boundary between the halves and stops 3 px short of
    // the top and bottom.
    g.fillRect((float) left.getRight() - 0.5f, area.getY() + 3.0f, 1.0f, area.getHeight() - 6.0f);
}
LevelMatchButton::LevelMatchButton() : juce::Button("levelMatch")
{
    // The on/off state lives in levelMatch, not in the Button's toggle state.
    setClickingTogglesState(false);
    startTimerHz(10);
}

void LevelMatchButton::clicked()
{
    if (levelMatch != nullptr)
        levelMatch->setEnabled(! levelMatch->isEnabled());
    // The label is refreshed at once, so the display does not wait up to 100 ms for the next tick.
    timerCallback();
}

juce::String LevelMatchButton::getLabel() const
{
    if (levelMatch == nullptr || ! levelMatch->isEnabled())
        return "MATCH";
    const float db = levelMatch->getGainDecibels();
    // Any gain within 0.05 dB of zero reads "0.0", so "+0.0" and "-0.0" never show. Otherwise 2.34
    // reads "MATCH +2.3 dB" and -5.8 reads "MATCH -5.8 dB".
    return "MATCH " + juce::String(std::abs(db) < 0.05f ? "0.0" : (db > 0.0f ? "+" : "") + juce::String(db, 1)) + " dB";
}

void LevelMatchButton::timerCallback()
{
    if (auto label = getLabel(); label != shown)
    {
        shown = label;
        repaint();
    }
}

void LevelMatchButton::paintButton(juce::Graphics& g, bool isHighlighted, bool isDown)
{
    using Colours = look_and_feel::BaseLookAndFeel::Colours;
    const bool on = levelMatch != nullptr && levelMatch->isEnabled();
    const auto area = getLocalBounds().toFloat().reduced(0.5f);
    // A corner radius of half the height gives the outline round ends.
    const float corner = area.getHeight() * 0.5f;
    g.setColour(juce::Colour(isDown ? Colours::highlight : Colours::body));
    g.fillRoundedRectangle(area, corner);
    g.setColour(on ? juce::Colour(0xffeda960) : juce::Colour(isHighlighted ? Colours::labelText : Colours::arrow));
    g.drawRoundedRectangle(area, corner, 1.0f);
    auto font = juce::Font(area.getHeight() * 0.42f, juce::Font::bold);
    if (auto* productLook = dynamic_cast<look_and_feel::BaseLookAndFeel*>(&getLookAndFeel()))
        font = productLook->getFont().withHeight(area.getHeight() * 0.45f);
    g.setFont(font);
    g.setColour(on ? juce::Colour(0xffeda960) : juce::Colour(Colours::text));
    // The text stays on one line and may be squeezed to 0.8 of its width before it is shortened,
    // inset 4 px on each side.
    g.drawFittedText(getLabel(), getLocalBounds().reduced(4, 0), juce::Justification::centred, 1, 0.8f);
}
} // namespace zel::components
