/*
 * paintBackdrop replays the paint() of the nearest AudioProcessorEditor above a component, clipped
 * to an area and shifted into the component's coordinates. cornerSquares gives the corner squares
 * that such an area and drawWithRoundedCorners work with.
 */
#include "gui/displays/Backdrop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace components
{
void paintBackdrop(const juce::Component& component, juce::Graphics& g, const juce::RectangleList<int>& area)
{
    juce::Component* behind = nullptr;
    // The walk stops at the first editor. If there is none, the topmost ancestor is used.
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        behind = parent;
        if (dynamic_cast<juce::AudioProcessorEditor*>(parent) != nullptr)
            break;
    }
    if (behind == nullptr || area.isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved(g);
    if (! g.reduceClipRegion(area))
        return;
    // Negating the component's position in the ancestor's coordinates makes the ancestor's paint
    // land under the component.
    g.setOrigin(-behind->getLocalPoint(&component, juce::Point<int>()));
    behind->paint(g);
}

juce::RectangleList<int> cornerSquares(int width, int height, float corner, bool top, bool bottom)
{
    // The side is capped at half of each dimension so that the squares never overlap. For example,
    // a corner of 6.3 on a 100 x 8 rectangle gives min(7, 50, 4) = 4.
    const int side = juce::jmin((int) std::ceil(corner), width / 2, height / 2);
    juce::RectangleList<int> squares;
    if (side <= 0)
        return squares;
    if (top)
    {
        squares.add({ 0, 0, side, side });
        squares.add({ width - side, 0, side, side });
    }
    if (bottom)
    {
        squares.add({ 0, height - side, side, side });
        squares.add({ width - side, height - side, side, side });
    }
    return squares;
}
} // namespace components
