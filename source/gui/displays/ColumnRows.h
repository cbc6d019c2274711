#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace components
{
/** Rows [top, end) of one pixel column. */
struct ColumnRows
{
    int top = 0, end = 0;

    bool isEmpty() const noexcept { return end <= top; }

    ColumnRows unitedWith(ColumnRows other) const noexcept
    {
        if (isEmpty())
            return other;
        if (other.isEmpty())
            return *this;
        return { juce::jmin(top, other.top), juce::jmax(end, other.end) };
    }

    ColumnRows intersectedWith(ColumnRows other) const noexcept
    {
        const ColumnRows common { juce::jmax(top, other.top), juce::jmin(end, other.end) };
        return common.isEmpty() ? ColumnRows {} : common;
    }
};

/** What drawing into a column covered: the rows it touched at all, and the rows it covered
    fully (their pixels then no longer depend on what was under them). */
struct ColumnInk
{
    ColumnRows touched, solid;
};

/** Covers the rows given per pixel column with a few rectangles and hands each one to `use`. A
    rectangle per column would cost more to handle (clip lists, transfers to the window system)
    than it saves in pixels, one rectangle for all would take in the quiet columns between busy
    ones: a column joins the rectangle on its left while that adds fewer pixels than a rectangle
    of its own costs. */
template <typename Use>
void coverColumns(const std::vector<ColumnRows>& columns, Use&& use)
{
    constexpr int costOfARectangle = 2048; // in pixels
    juce::Rectangle<int> area;
    for (int x = 0; x < (int) columns.size(); ++x)
    {
        const auto rows = columns[(size_t) x];
        if (rows.isEmpty())
            continue;
        const juce::Rectangle<int> own(x, rows.top, 1, rows.end - rows.top);
        const auto joined = area.getUnion(own);
        if (area.isEmpty())
            area = own;
        else if (joined.getWidth() * joined.getHeight() <= area.getWidth() * area.getHeight() + own.getHeight() + costOfARectangle)
            area = joined;
        else
        {
            use(area);
            area = own;
        }
    }
    if (! area.isEmpty())
        use(area);
}
} // namespace components
