/*
 * Paints every image of the plugin's interface (knob, slider and meter filmstrips, button strips,
 * the window background and the options screen) using bounds, frame counts and scales from
 * gui::layout. listArtwork collects each image name once across all screens. drawArtwork picks a
 * painter by the control's strip kind and draws the image for one size. paintStrip splits an image
 * into a grid of frame cells, and the painters share one palette and the drawKey body. textsOf
 * points the shared textsDrawn list at a local vector while it draws one item, so drawText records
 * every string it writes, and then clears the pointer again.
 */
#include "Artwork.h"

#include "resources/Fonts.h"

#include <cmath>
#include <set>

namespace vorel::artwork
{
namespace
{
using gui::layout::Control;
using gui::layout::Rect;
using gui::layout::Strip;
using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::PathStrokeType;
using Box = juce::Rectangle<float>;

constexpr float pi = juce::MathConstants<float>::pi;

// The one palette of every picture.
namespace palette
{
const Colour windowTop { 0xff151515 };
const Colour windowBottom { 0xff0c0c0c };
const Colour panel { 0xff121212 };
const Colour well { 0xff0a0a0a };
const Colour line { 0xff272727 };
const Colour hairline { 0xff1d1d1d };
const Colour accent { 0xffeda960 };
const Colour accentDeep { 0xff9c6a33 };
const Colour accentHot { 0xffffd7a6 };
const Colour text { 0xffcfcfcf };
const Colour caption { 0xff8f8f8f };
const Colour dim { 0xff5c5c5c };     // shapes only: as text it reads at 2.8:1
const Colour dimText { 0xff8a8a8a }; // quiet text, 5.3:1 on the window
const Colour clip { 0xffff6a4d };
} // namespace palette

juce::Font poppins(float pointHeight, float kerning = 0.0f)
{
    // The typeface is created once, on the first call, and shared by every font after that.
    static const juce::Typeface::Ptr typeface = vorel::resources::createPoppinsSemiBold();
    juce::Font font(typeface);
    font = font.withPointHeight(pointHeight);
    font.setExtraKerningFactor(kerning);
    return font;
}

/** Where drawText notes what it writes while textsOf draws a file; null otherwise. */
std::vector<ArtworkText>* textsDrawn = nullptr;

void drawText(Graphics& g, const juce::String& text, Box area, float pointHeight, Colour colour,
              juce::Justification justification = juce::Justification::centred, float kerning = 0.08f)
{
    const auto font = poppins(pointHeight, kerning);
    // Records the string's measured width along with its area. drawText below is told not to use
    // ellipses, so text too wide for its area is not shortened, and textsOf callers can only catch
    // that by comparing the two.
    if (textsDrawn != nullptr)
        textsDrawn->push_back({ text, pointHeight, font.getStringWidthFloat(text), area });
    g.setFont(font);
    g.setColour(colour);
    g.drawText(text, area, justification, false);
}

/** Paints every frame of a strip into its own cell, each with the cell's origin at (0, 0). */
template <typename PaintFrame>
juce::Image paintStrip(int width, int height, int frames, int columns, PaintFrame&& paintFrame)
{
    // The image starts fully transparent, so a frame that paints nothing leaves a clear cell.
    juce::Image image(juce::Image::ARGB, width, height, true);
    const int cellW = width / columns;
    // The row count is frames divided by columns, rounded up. For example, 5 frames in 2 columns
    // give 3 rows, each a third of the height. Integer division drops any leftover pixels at the
    // right and bottom.
    const int cellH = height / ((frames + columns - 1) / columns);
    for (int i = 0; i < frames; ++i)
    {
        // A new Graphics for each frame, so the clip and origin of the last frame do not build up.
        Graphics g(image);
        const int x = (i % columns) * cellW;
        const int y = (i / columns) * cellH;
        g.reduceClipRegion(x, y, cellW, cellH);
        g.setOrigin(x, y);
        paintFrame(g, i, (float) cellW, (float) cellH);
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// Keys and icons

enum class KeyState
{
    normal,
    hover,
    on
};

void drawKey(Graphics& g, Box r, float s, KeyState state, float radius)
{
    // A translucent copy of the key, shifted down by one scale unit, works as its drop shadow.
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillRoundedRectangle(r.translated(0.0f, s), radius);

    const bool on = state == KeyState::on;
    const auto top = on ? Colour(0xff2e2417) : state == KeyState::hover ? Colour(0xff2b2b2b) : Colour(0xff222222);
    const auto bottom = on ? Colour(0xff1e1811) : state == KeyState::hover ? Colour(0xff1f1f1f) : Colour(0xff181818);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle(r, radius);

    const auto outline = on ? palette::accent.withAlpha(0.85f)
                            : state == KeyState::hover ? Colour(0xff464646) : Colour(0xff323232);
    g.setColour(outline);
    g.drawRoundedRectangle(r.reduced(0.5f * s), radius, s);

    if (! on)
    {
        // A faint light on the upper edge.
        g.setColour(juce::Colours::white.withAlpha(0.05f));
        // The highlight is inset by the radius at each end, so it stays inside the rounded
        // corners.
        g.fillRect(r.getX() + radius, r.getY() + 1.5f * s, r.getWidth() - 2.0f * radius, s);
    }
}

Colour glyphColour(KeyState state)
{
    return state == KeyState::on ? palette::accent : state == KeyState::hover ? palette::text : Colour(0xff9a9a9a);
}

void strokeGlyph(Graphics& g, const Path& path, float width, Colour colour)
{
    g.setColour(colour);
    g.strokePath(path, PathStrokeType(width, PathStrokeType::curved, PathStrokeType::rounded));
}

Path chevron(Box r, bool right)
{
    Path p;
    // For a right-pointing chevron, the open ends sit at 36 % from the left and the point at 34 %
    // from the right; left chevrons mirror this.
    const float x0 = right ? r.getX() + r.getWidth() * 0.36f : r.getRight() - r.getWidth() * 0.36f;
    const float x1 = right ? r.getRight() - r.getWidth() * 0.34f : r.getX() + r.getWidth() * 0.34f;
    p.startNewSubPath(x0, r.getY() + r.getHeight() * 0.22f);
    p.lineTo(x1, r.getCentreY());
    p.lineTo(x0, r.getBottom() - r.getHeight() * 0.22f);
    return p;
}

/** A hooked arrow: a half turn over the top that ends in an arrowhead pointing left (undo) or
    right (redo). */
Path undoGlyph(Box r, bool redo)
{
    Path p;
    // The arc centre sits a little below the box centre, leaving room for the arrowhead under the
    // arc.
    const auto c = r.getCentre().translated(0.0f, r.getHeight() * 0.08f);
    const float radius = r.getWidth() * 0.3f;
    // From the lower right round the top to the left end (angles clockwise from twelve o'clock).
    p.addCentredArc(c.x, c.y, radius, radius, 0.0f, pi * 0.75f, -pi * 0.5f, true);
    // With angles clockwise from twelve o'clock, the arc ending at minus a quarter turn lands at
    // (c.x - radius, c.y), so the head starts where the arc stops.
    const float tipX = c.x - radius, tipY = c.y;
    const float head = r.getWidth() * 0.16f;
    // The head is a V whose two arms rise from the tip, to the left and to the right.
    p.startNewSubPath(tipX - head, tipY - head);
    p.lineTo(tipX, tipY);
    p.lineTo(tipX + head, tipY - head);
    if (redo)
        p.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f, r.getCentreX(), r.getCentreY()));
    return p;
}

Path powerGlyph(Box r)
{
    Path p;
    const auto c = r.getCentre();
    const float radius = r.getWidth() * 0.36f;
    // The arc runs from 0.2 to 1.8 half-turns, leaving a gap at twelve o'clock for the stem. Its
    // centre sits slightly low.
    p.addCentredArc(c.x, c.y + radius * 0.08f, radius, radius, 0.0f, 0.2f * pi, 1.8f * pi, true);
    p.startNewSubPath(c.x, r.getY() + r.getHeight() * 0.08f);
    p.lineTo(c.x, c.y - radius * 0.1f);
    return p;
}

Path gearGlyph(Box r)
{
    Path p;
    const auto c = r.getCentre();
    const float outer = r.getWidth() * 0.5f;
    const float inner = outer * 0.74f;
    const int teeth = 8;
    // 32 points, four per tooth. The points with i % 4 equal to 1 or 2 lie on the outer radius and
    // the rest on the inner, so each tooth is a flat top between two flanks.
    for (int i = 0; i < teeth * 4; ++i)
    {
        // The extra offset of minus half a step centres the pattern about the starting angle.
        const float a = 2.0f * pi * (float) i / (float) (teeth * 4) - pi / (float) (teeth * 4);
        const float radius = (i % 4 == 1 || i % 4 == 2) ? outer : inner;
        const auto pt = c.getPointOnCircumference(radius, a);
        if (i == 0)
            p.startNewSubPath(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubPath();
    p.addEllipse(Box(outer * 0.64f, outer * 0.64f).withCentre(c));
    // Even-odd filling turns the inner ellipse into a hole when drawSettingsButton fills this
    // path.
    p.setUsingNonZeroWinding(false);
    return p;
}

Path saveGlyph(Box r)
{
    Path p;
    const float x0 = r.getX(), x1 = r.getRight(), w = r.getWidth();
    const float cx = r.getCentreX();
    // A stem with a downward V at its end, over an open-topped tray that covers the bottom 30 % of
    // the box.
    p.startNewSubPath(cx, r.getY());
    p.lineTo(cx, r.getY() + r.getHeight() * 0.62f);
    p.startNewSubPath(cx - w * 0.26f, r.getY() + r.getHeight() * 0.38f);
    p.lineTo(cx, r.getY() + r.getHeight() * 0.64f);
    p.lineTo(cx + w * 0.26f, r.getY() + r.getHeight() * 0.38f);
    p.startNewSubPath(x0, r.getY() + r.getHeight() * 0.7f);
    p.lineTo(x0, r.getBottom());
    p.lineTo(x1, r.getBottom());
    p.lineTo(x1, r.getY() + r.getHeight() * 0.7f);
    return p;
}

Path folderGlyph(Box r)
{
    Path p;
    const float w = r.getWidth(), h = r.getHeight();
    // A closed outline with a tab on the upper left, plus a line across at 34 % of the height for
    // the front of the folder.
    p.startNewSubPath(r.getX(), r.getBottom());
    p.lineTo(r.getX(), r.getY());
    p.lineTo(r.getX() + w * 0.38f, r.getY());
    p.lineTo(r.getX() + w * 0.48f, r.getY() + h * 0.16f);
    p.lineTo(r.getRight(), r.getY() + h * 0.16f);
    p.lineTo(r.getRight(), r.getBottom());
    p.closeSubPath();
    p.startNewSubPath(r.getX(), r.getY() + h * 0.34f);
    p.lineTo(r.getRight(), r.getY() + h * 0.34f);
    return p;
}

Path rescanGlyph(Box r, float arrowSize)
{
    Path p;
    const auto c = r.getCentre();
    const float radius = r.getWidth() * 0.5f;
    // An open circle that turns from 0.15 to 1.75 half-turns. The arrowhead sits at the end point
    // and is sized in pixels by arrowSize, not by the box.
    const float start = 0.15f * pi, end = 1.75f * pi;
    p.addCentredArc(c.x, c.y, radius, radius, 0.0f, start, end, true);
    const auto tip = c.getPointOnCircumference(radius, end);
    p.startNewSubPath(tip.translated(-arrowSize, -arrowSize * 0.15f));
    p.lineTo(tip);
    p.lineTo(tip.translated(-arrowSize * 0.1f, arrowSize));
    return p;
}

Path linkGlyph(Box r)
{
    Path p;
    const float w = r.getWidth();
    // The vertical offsets use the width, so the box, the diagonal and the corner arrow keep their
    // proportions only in a square area.
    p.startNewSubPath(r.getX() + w * 0.45f, r.getY());
    p.lineTo(r.getX(), r.getY());
    p.lineTo(r.getX(), r.getBottom());
    p.lineTo(r.getRight(), r.getBottom());
    p.lineTo(r.getRight(), r.getY() + w * 0.55f);
    p.startNewSubPath(r.getX() + w * 0.4f, r.getY() + w * 0.6f);
    p.lineTo(r.getRight(), r.getY());
    p.startNewSubPath(r.getRight() - w * 0.38f, r.getY());
    p.lineTo(r.getRight(), r.getY());
    p.lineTo(r.getRight(), r.getY() + w * 0.38f);
    return p;
}

Path crossGlyph(Box r)
{
    Path p;
    p.startNewSubPath(r.getTopLeft());
    p.lineTo(r.getBottomRight());
    p.startNewSubPath(r.getTopRight());
    p.lineTo(r.getBottomLeft());
    return p;
}

// ---------------------------------------------------------------------------------------------
// Knobs

struct KnobStyle
{
    bool bipolar = false;
    // Multiplied by the frame size. For example, 0.40 on a 100 px frame gives a 40 px ring radius.
    float ring = 0.40f; ///< radius of the value ring, in frame sizes
};

KnobStyle knobStyleFor(const std::string& name)
{
    // The gain knobs are bipolar, and the mix knob gets a slightly smaller ring. Any other name
    // gets the default unipolar style.
    if (name == "input_gain_knob" || name == "output_gain_knob")
        return { true, 0.40f };
    if (name == "mix_knob")
        return { false, 0.37f };
    return {};
}

// A 270-degree sweep that is symmetric about twelve o'clock, so angle 0 is the top and the centre
// of a bipolar range.
constexpr float knobStart = -0.75f * pi;
constexpr float knobEnd = 0.75f * pi;

void drawKnobFrame(Graphics& g, float size, float proportion, const KnobStyle& style)
{
    const juce::Point<float> c(size * 0.5f, size * 0.5f);
    const float ringR = size * style.ring;
    // Example for size 100 with ring 0.40: ringR is 40, arcW is max(2, 4.2) = 4.2, and bodyR is 40
    // - 9.66 = 30.34.
    const float arcW = juce::jmax(2.0f, size * 0.042f);
    const float bodyR = ringR - arcW * 2.3f;
    // Proportion 0 points to knobStart, 1 to knobEnd, and 0.5 straight up.
    const float angle = knobStart + proportion * (knobEnd - knobStart);

    // Scale dots just outside the ring.
    for (int i = 0; i <= 10; ++i)
    {
        const float a = knobStart + (float) i / 10.0f * (knobEnd - knobStart);
        // The end dots are larger, and so is the centre dot of a bipolar knob.
        const float d = juce::jmax(1.2f, size * (i == 0 || i == 10 || (style.bipolar && i == 5) ? 0.022f : 0.014f));
        g.setColour(Colour(0xff3a3a3a));
        g.fillEllipse(Box(d, d).withCentre(c.getPointOnCircumference(ringR + arcW * 1.35f, a)));
    }

    // The ring: the whole range dark, the value in the accent with a soft glow.
    Path track;
    track.addCentredArc(c.x, c.y, ringR, ringR, 0.0f, knobStart, knobEnd, true);
    strokeGlyph(g, track, arcW, Colour(0xff1f1f1f));

    // Bipolar values grow from the top; unipolar values grow from the start of the sweep.
    const float origin = style.bipolar ? 0.0f : knobStart;
    // An arc too short to see is skipped, for example a bipolar knob at proportion 0.5.
    if (std::abs(angle - origin) > 0.001f)
    {
        Path value;
        // For bipolar values left of centre the angle is below the origin, so the ends are ordered
        // before the arc is built.
        value.addCentredArc(c.x, c.y, ringR, ringR, 0.0f, juce::jmin(origin, angle), juce::jmax(origin, angle), true);
        // Two wider translucent strokes go under the main stroke to make the glow.
        strokeGlyph(g, value, arcW * 2.6f, palette::accent.withAlpha(0.10f));
        strokeGlyph(g, value, arcW * 1.7f, palette::accent.withAlpha(0.14f));
        g.setGradientFill(juce::ColourGradient(palette::accentDeep.brighter(0.2f), c.x, c.y + ringR, palette::accent,
                                               c.x, c.y - ringR, false));
        g.strokePath(value, PathStrokeType(arcW, PathStrokeType::curved, PathStrokeType::rounded));
    }

    // Drop shadow under the body.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.7f), c.x, c.y + bodyR * 0.12f,
                                           juce::Colours::transparentBlack, c.x, c.y + bodyR * 1.32f, true));
    g.fillEllipse(Box(bodyR * 2.64f, bodyR * 2.64f).withCentre(c.translated(0.0f, bodyR * 0.12f)));

    // The body: a machined cap lit from above, with a slightly concave face.
    const Box body = Box(bodyR * 2.0f, bodyR * 2.0f).withCentre(c);
    g.setGradientFill(juce::ColourGradient(Colour(0xff3a3a3a), c.x, body.getY(), Colour(0xff141414), c.x,
                                           body.getBottom(), false));
    g.fillEllipse(body);
    const Box face = body.reduced(bodyR * 0.1f);
    g.setGradientFill(juce::ColourGradient(Colour(0xff1b1b1b), c.x, face.getY(), Colour(0xff2a2a2a), c.x,
                                           face.getBottom(), false));
    g.fillEllipse(face);
    // A gradient outline that fades from the top of the body to its centre, so only the upper rim
    // catches light.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.16f), c.x, body.getY(),
                                           juce::Colours::white.withAlpha(0.0f), c.x, c.y, false));
    g.drawEllipse(body.reduced(0.5f), juce::jmax(1.0f, size * 0.008f));

    // Pointer.
    Path pointer;
    // The pointer runs from 38 % to 80 % of the body radius along the value angle.
    pointer.startNewSubPath(c.getPointOnCircumference(bodyR * 0.38f, angle));
    pointer.lineTo(c.getPointOnCircumference(bodyR * 0.8f, angle));
    strokeGlyph(g, pointer, juce::jmax(1.6f, size * 0.034f), Colour(0xffe8e8e8));
}

// ---------------------------------------------------------------------------------------------
// Linear sliders and meters

void drawLinearSliderFrame(Graphics& g, float w, float h, float s, float proportion, bool ticksOnLeft)
{
    const float thumbW = std::round(w * 0.62f);
    const float thumbH = std::round(13.0f * s);
    // The thumb centre travels between top and bottom, which keep half a thumb plus 2 units from
    // each edge. For example, h 200 and s 1 give thumbH 13, top 8.5 and bottom 191.5.
    const float top = thumbH * 0.5f + 2.0f * s;
    const float bottom = h - thumbH * 0.5f - 2.0f * s;
    const float cx = w * 0.5f;
    const float trackW = 4.0f * s;
    // Proportion 0 puts the thumb at the bottom and 1 at the top. In the example above, 0.5 gives
    // thumbY 100, which is mid.
    const float thumbY = bottom - proportion * (bottom - top);
    const float mid = (top + bottom) * 0.5f;

    // Scale ticks on the outer side; the centre (no change) is longer.
    for (int i = 0; i <= 20; ++i)
    {
        const float y = top + (bottom - top) * (float) i / 20.0f;
        // 21 ticks: every fifth is major, and tick 10 is the centre.
        const bool major = i % 5 == 0;
        const float len = (major ? 5.0f : 2.5f) * s;
        const float edge = ticksOnLeft ? cx - thumbW * 0.5f - 1.5f * s : cx + thumbW * 0.5f + 1.5f * s;
        const float x = ticksOnLeft ? edge - len : edge;
        g.setColour(i == 10 ? palette::caption : major ? Colour(0xff4a4a4a) : Colour(0xff303030));
        g.fillRect(Box(x, y - 0.5f * s, len, s));
    }

    // Track well.
    const Box track(cx - trackW * 0.5f, top - 2.0f * s, trackW, bottom - top + 4.0f * s);
    g.setColour(palette::well);
    g.fillRoundedRectangle(track, trackW * 0.5f);
    g.setColour(palette::line);
    g.drawRoundedRectangle(track.expanded(0.5f * s), trackW * 0.5f, 0.75f * s);

    // Value from the centre to the thumb.
    const Box fill(cx - trackW * 0.25f, juce::jmin(mid, thumbY), trackW * 0.5f, std::abs(thumbY - mid));
    g.setColour(palette::accent.withAlpha(0.18f));
    g.fillRect(fill.expanded(trackW * 0.6f, 0.0f));
    g.setColour(palette::accent);
    g.fillRect(fill);

    // Thumb: a grooved cap with an accent index line.
    const Box thumb(cx - thumbW * 0.5f, thumbY - thumbH * 0.5f, thumbW, thumbH);
    const float radius = 3.0f * s;
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(thumb.translated(0.0f, 1.5f * s), radius);
    g.setGradientFill(juce::ColourGradient(Colour(0xff3c3c3c), 0.0f, thumb.getY(), Colour(0xff1c1c1c), 0.0f,
                                           thumb.getBottom(), false));
    g.fillRoundedRectangle(thumb, radius);
    g.setColour(Colour(0xff0c0c0c));
    g.drawRoundedRectangle(thumb.reduced(0.5f * s), radius, 0.75f * s);
    g.setColour(juce::Colours::white.withAlpha(0.10f));
    g.fillRect(thumb.getX() + radius, thumb.getY() + s, thumb.getWidth() - 2.0f * radius, 0.75f * s);
    g.setColour(palette::accent);
    g.fillRect(Box(thumb.getWidth() * 0.6f, juce::jmax(1.0f, 1.5f * s)).withCentre(thumb.getCentre()));
}

void drawMeterFrame(Graphics& g, float w, float h, float s, int frame, bool numbersOnLeft)
{
    const float barW = 10.0f * s;
    const float barX = std::round(numbersOnLeft ? w * 0.62f - barW * 0.5f : w * 0.38f - barW * 0.5f);
    const float ledH = 5.0f * s;
    const float top = 4.0f * s + ledH + 4.0f * s;
    const float bottom = h - 6.0f * s;
    // Maps -60 dB to bottom and 0 dB to top in a straight line. For example, -30 dB lands halfway.
    const auto yFor = [&](float db) { return bottom - (db + 60.0f) / 60.0f * (bottom - top); };

    // Well behind the bar and the clip lamp.
    const Box wellBox(barX - 2.0f * s, 2.0f * s, barW + 4.0f * s, h - 6.0f * s);
    g.setColour(palette::well);
    g.fillRoundedRectangle(wellBox, 2.5f * s);
    g.setColour(palette::line);
    g.drawRoundedRectangle(wellBox.expanded(0.5f * s), 2.5f * s, 0.75f * s);

    // Scale: dB marks beside the bar.
    for (float db : { 0.0f, -6.0f, -12.0f, -18.0f, -24.0f, -36.0f, -48.0f, -60.0f })
    {
        const float y = yFor(db);
        const float tickX = numbersOnLeft ? barX - 6.0f * s : barX + barW + 3.0f * s;
        g.setColour(Colour(0xff3a3a3a));
        g.fillRect(Box(tickX, y - 0.5f * s, 3.0f * s, s));
        const Box label = numbersOnLeft ? Box(barX - 30.0f * s, y - 6.0f * s, 22.0f * s, 12.0f * s)
                                        : Box(barX + barW + 8.0f * s, y - 6.0f * s, 22.0f * s, 12.0f * s);
        drawText(g, db == 0.0f ? "0" : juce::String((int) db), label, 10.0f * s, palette::dimText,
                 numbersOnLeft ? juce::Justification::centredRight : juce::Justification::centredLeft, 0.0f);
    }

    // Segments, lit up to the frame's level: frame 27 is 0 dB, frames above it are overs.
    const int top0dB = gui::layout::meterTopFrame;
    // Frames above the 0 dB frame are clamped to 0 dB, so every over frame lights the whole bar.
    const float levelDb = -60.0f + 60.0f * (float) juce::jmin(frame, top0dB) / (float) top0dB;
    // Frame 0 puts the level just below the bar, so no segment lights, not even the bottom one.
    const float levelY = frame == 0 ? bottom + 1.0f : yFor(levelDb);
    const float segH = 2.0f * s;
    const float gap = s;
    // Segments are stacked from the bottom up until the next one would start above top.
    for (float y = bottom - segH; y >= top - 0.01f; y -= segH + gap)
    {
        // f is the height of the segment's centre as a fraction of the bar, which sets its colour
        // band.
        const float f = (bottom - (y + segH * 0.5f)) / (bottom - top);
        Colour colour = f > 0.9f   ? palette::accentHot
                        : f > 0.6f ? palette::accent
                                   : palette::accentDeep.interpolatedWith(palette::accent, f / 0.6f);
        // A segment is lit when its centre is at or above the level line.
        const bool lit = y + segH * 0.5f >= levelY;
        g.setColour(lit ? colour : Colour(0xff1a1a1a));
        g.fillRect(Box(barX, y, barW, segH));
    }

    // Clip lamp: lit for the overs, brighter the further over.
    const Box lamp(barX, 4.0f * s, barW, ledH);
    if (frame > top0dB)
    {
        // Heat is 1 on the last frame of the strip and scales down linearly toward the 0 dB frame.
        const float heat = (float) (frame - top0dB) / (float) (gui::layout::meterFrames - 1 - top0dB);
        g.setColour(palette::clip.withAlpha(0.25f + 0.2f * heat));
        g.fillRoundedRectangle(lamp.expanded(2.0f * s), 2.0f * s);
        g.setColour(palette::clip.interpolatedWith(juce::Colours::white, 0.25f * heat));
    }
    else
        g.setColour(Colour(0xff2a1c18));
    g.fillRoundedRectangle(lamp, 1.0f * s);
}

// ---------------------------------------------------------------------------------------------
// Crossover thumb and threshold line

void drawThumb(Graphics& g, float w, float h, float s)
{
    const float cx = w * 0.5f;
    // A soft glow on both sides of the line.
    juce::ColourGradient glow(palette::accent.withAlpha(0.0f), 0.0f, 0.0f, palette::accent.withAlpha(0.0f), w, 0.0f, false);
    glow.addColour(0.5, palette::accent.withAlpha(0.22f));
    g.setGradientFill(glow);
    g.fillRect(Box(0.0f, 0.0f, w, h));
    g.setColour(palette::accent);
    g.fillRect(Box(cx - 0.75f * s, 0.0f, 1.5f * s, h));

    // A grip near the bottom of the panel.
    const Box grip(cx - w * 0.3f, h - 30.0f * s, w * 0.6f, 22.0f * s);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(grip.translated(0.0f, s), w * 0.3f);
    g.setGradientFill(juce::ColourGradient(palette::accentHot, 0.0f, grip.getY(), palette::accent, 0.0f,
                                           grip.getBottom(), false));
    g.fillRoundedRectangle(grip, w * 0.3f);
    g.setColour(Colour(0xff3a2a16));
    for (int i = -1; i <= 1; ++i)
        g.fillRect(Box(grip.getWidth() * 0.5f, 0.75f * s).withCentre(grip.getCentre().translated(0.0f, (float) i * 3.0f * s)));
}

void drawThresholdLine(Graphics& g, float w, float h, float s)
{
    // The line is at least 1 pixel thick at every scale.
    const float thickness = juce::jmax(1.0f, std::round(1.0f * s));
    g.setGradientFill(juce::ColourGradient(palette::accent.withAlpha(0.16f), 0.0f, 0.0f,
                                           palette::accent.withAlpha(0.0f), 0.0f, h, false));
    g.fillRect(Box(0.0f, thickness, w, h - thickness));
    g.setColour(palette::accent);
    g.fillRect(Box(0.0f, 0.0f, w, thickness));

    // Handles at both ends show that the line can be dragged.
    const float t = 7.0f * s;
    Path handles;
    handles.addTriangle(0.0f, 0.0f, t, 0.0f, 0.0f, t);
    handles.addTriangle(w, 0.0f, w - t, 0.0f, w, t);
    // The handles use the accent colour, which is still the current colour after the line was
    // filled.
    g.fillPath(handles);
}

// ---------------------------------------------------------------------------------------------
// Buttons

KeyState threeFrameState(int frame)
{
    // Frame 0 is normal, frame 1 is hover, and every higher frame is on.
    return frame == 0 ? KeyState::normal : frame == 1 ? KeyState::hover : KeyState::on;
}

void drawTextKey(Graphics& g, float w, float h, float s, KeyState state, const juce::String& text)
{
    // Body text: 10 px type at 100 % (the keys are wide enough for "200%" at that size).
    const float type = 10.0f * s;
    const Box r = Box(w, h).reduced(1.0f * s);
    drawKey(g, r, s, state, 3.0f * s);
    // In the on state the key face is filled with the accent and the text is drawn dark on top.
    if (state == KeyState::on)
    {
        g.setColour(palette::accent);
        g.fillRoundedRectangle(r.reduced(1.5f * s), 2.0f * s);
        drawText(g, text, r.translated(0.0f, 0.5f * s), type, Colour(0xff111111), juce::Justification::centred, 0.04f);
    }
    else
        drawText(g, text, r.translated(0.0f, 0.5f * s), type, glyphColour(state), juce::Justification::centred, 0.04f);
}

void drawIconKey(Graphics& g, Box r, float s, KeyState state, const Path& glyph, float glyphWidth, bool fill = false)
{
    // The corner radius is capped at a quarter of the key height, so short keys don't turn into
    // pills.
    drawKey(g, r, s, state, juce::jmin(4.0f * s, r.getHeight() * 0.25f));
    if (fill)
    {
        g.setColour(glyphColour(state));
        g.fillPath(glyph);
    }
    else
        strokeGlyph(g, glyph, glyphWidth, glyphColour(state));
}

juce::Image drawButtonStrip(const std::string& name, const gui::layout::ImageSize& size, float s)
{
    const int frames = size.frames;
    // All frames lie in one row, because the column count equals the frame count.
    return paintStrip(size.width, size.height, frames, frames, [&](Graphics& g, int frame, float w, float h) {
        // Two-frame strips show the pressed look on frame 1. Other strips show it on frame 2, so a
        // three-frame strip's frame 2 is both pressed and on.
        const bool pressed = frames == 2 ? frame == 1 : frame == 2;
        const KeyState state = frames == 3 ? threeFrameState(frame) : pressed ? KeyState::on : KeyState::normal;
        const Box full(w, h);

        // Each name has its own drawing. A name that matches none of them leaves its cells
        // transparent.
        if (name == "preset_left" || name == "preset_right")
            strokeGlyph(g, chevron(full.reduced(w * 0.12f), name == "preset_right"), 1.6f * s,
                        pressed ? palette::accent : Colour(0xff8a8a8a));
        else if (name == "undo_button" || name == "redo_button")
            strokeGlyph(g, undoGlyph(full.reduced(w * 0.14f), name == "redo_button"), 1.4f * s,
                        pressed ? palette::accent : Colour(0xff8a8a8a));
        else if (name == "preset_save_button")
            strokeGlyph(g, saveGlyph(full.reduced(w * 0.2f)), 1.3f * s, pressed ? palette::accent : Colour(0xff8a8a8a)); // 5:1
        else if (name == "info_button")
        {
            const Box r = full.reduced(2.0f * s, 2.0f * s);
            drawKey(g, r, s, state, 4.0f * s);
            const Box circle = Box(h * 0.46f, h * 0.46f).withCentre(r.getCentre());
            g.setColour(glyphColour(state));
            g.drawEllipse(circle, 1.3f * s);
            g.fillEllipse(Box(1.8f * s, 1.8f * s).withCentre({ circle.getCentreX(), circle.getY() + circle.getHeight() * 0.3f }));
            g.fillRoundedRectangle(Box(1.6f * s, circle.getHeight() * 0.36f)
                                       .withCentre({ circle.getCentreX(), circle.getY() + circle.getHeight() * 0.64f }),
                                   0.8f * s);
        }
        else if (name == "bypass_button")
        {
            // Shows the parameter's own words: "OFF" while the effect runs, "ON" while bypassed.
            const bool bypassed = ! pressed;
            const Box r = full.reduced(1.0f * s);
            drawKey(g, r, s, bypassed ? KeyState::on : KeyState::normal, r.getHeight() * 0.5f);
            const Box lamp = Box(6.0f * s, 6.0f * s).withCentre({ r.getX() + r.getHeight() * 0.62f, r.getCentreY() });
            if (bypassed)
            {
                g.setColour(palette::accent.withAlpha(0.3f));
                g.fillEllipse(lamp.expanded(2.5f * s));
            }
            g.setColour(bypassed ? palette::accentHot : Colour(0xff333333));
            g.fillEllipse(lamp);
            drawText(g, bypassed ? "ON" : "OFF", r.withTrimmedLeft(r.getHeight() * 0.9f).withTrimmedRight(r.getHeight() * 0.35f),
                     10.0f * s, bypassed ? palette::accent : palette::caption);
        }
        else if (name == "switch")
        {
            // A vertical slide switch: the lever is up when the toggle is on.
            const Box slot = full.reduced(1.0f * s);
            g.setColour(palette::well);
            g.fillRoundedRectangle(slot, slot.getWidth() * 0.5f);
            g.setColour(palette::line);
            g.drawRoundedRectangle(slot.reduced(0.5f * s), slot.getWidth() * 0.5f, s);
            const float d = slot.getWidth() - 4.0f * s;
            const Box lever = Box(d, d).withCentre(
                { slot.getCentreX(), pressed ? slot.getY() + 2.0f * s + d * 0.5f : slot.getBottom() - 2.0f * s - d * 0.5f });
            g.setColour(palette::accent.withAlpha(0.12f));
            g.fillEllipse(lever.expanded(1.5f * s));
            g.setGradientFill(juce::ColourGradient(Colour(0xff4a4a4a), 0.0f, lever.getY(), Colour(0xff222222), 0.0f,
                                                   lever.getBottom(), false));
            g.fillEllipse(lever);
            g.setColour(palette::accent);
            g.fillEllipse(Box(d * 0.3f, d * 0.3f).withCentre(lever.getCentre()));
        }
        else if (name == "solo_button")
            drawTextKey(g, w, h, s, state, "S");
        else if (name == "onoff")
        {
            // The band's shaper: lit while it runs, grey while the band is muted (frame 2).
            const Box r = full.reduced(1.0f * s);
            drawKey(g, r, s, frame == 1 ? KeyState::hover : KeyState::normal, 3.0f * s);
            strokeGlyph(g, powerGlyph(r.reduced(r.getWidth() * 0.2f)), juce::jmax(1.2f, 1.3f * s),
                        frame == 2 ? palette::dim : frame == 1 ? palette::accentHot : palette::accent);
        }
        else if (name == "change_size_x1" || name == "change_size_x2" || name == "change_size_x4")
            drawTextKey(g, w, h, s, state, name == "change_size_x1" ? "100%" : name == "change_size_x2" ? "150%" : "200%");
        else if (name == "oversampling_off" || name == "oversampling_2x" || name == "oversampling_4x" || name == "oversampling_8x")
            drawTextKey(g, w, h, s, state, name == "oversampling_off" ? "OFF" : juce::String(name.substr(13)).toUpperCase());
        else if (name == "true_peak")
            drawTextKey(g, w, h, s, state, state == KeyState::on ? "ON" : "OFF"); // reads its state, as BYPASS does
        else if (name == "show_preset_folder" || name == "rescan")
        {
            // Same key size as the other option buttons.
            const Box r = Box(38.0f * s, 20.0f * s).reduced(1.0f * s);
            const Box icon = Box(r.getHeight() * 0.5f, r.getHeight() * 0.5f).withCentre(r.getCentre());
            if (name == "show_preset_folder")
                drawIconKey(g, r, s, state, folderGlyph(icon.withSizeKeepingCentre(icon.getWidth() * 1.25f, icon.getHeight())),
                            1.1f * s);
            else
                drawIconKey(g, r, s, state, rescanGlyph(icon, 2.2f * s), 1.1f * s);
        }
        else if (name == "linkbox")
            strokeGlyph(g, linkGlyph(full.reduced(w * 0.14f)), juce::jmax(1.0f, 1.1f * s),
                        pressed ? palette::accent : palette::caption);
        else if (name == "X")
            strokeGlyph(g, crossGlyph(full.reduced(w * 0.2f)), 1.3f * s, pressed ? palette::accent : palette::caption);
    });
}

juce::Image drawSettingsButton(const gui::layout::ImageSize& size, float s)
{
    // 2 x 2: top row normal and pressed; bottom row the same with the key lit.
    return paintStrip(size.width, size.height, 4, 2, [&](Graphics& g, int frame, float w, float h) {
        const bool pressed = frame % 2 == 1;
        const Box r = Box(w, h).reduced(2.0f * s, 2.0f * s);
        const KeyState state = pressed || frame >= 2 ? KeyState::on : KeyState::normal;
        drawKey(g, r, s, state, 4.0f * s);
        const Box icon = Box(h * 0.44f, h * 0.44f).withCentre(r.getCentre());
        g.setColour(glyphColour(state));
        g.fillPath(gearGlyph(icon));
    });
}

// ---------------------------------------------------------------------------------------------
// Backgrounds

Box toBox(const Rect& r)
{
    return { (float) r.x, (float) r.y, (float) r.width, (float) r.height };
}

Rect boundsOf(std::string_view id, const std::string& size)
{
    const auto* control = gui::layout::find(id);
    // In release builds an unknown id yields an empty Rect, so the shape drawn from it lands at
    // the origin with no size.
    jassert(control != nullptr);
    return control != nullptr ? control->bounds.at(size) : Rect {};
}

float cornerFor(const std::string& size)
{
    // The rounded graph panels of the look and feel: 14, 20, 25.
    return size == "x4" ? 25.0f : size == "x2" ? 20.0f : 14.0f;
}

void drawLogo(Graphics& g, Box area, float s)
{
    // Three bars shaped like a transient: a sharp attack and a decaying tail.
    const float barW = 3.0f * s;
    // Each entry is a fraction of the area height. Entry 1 is the tallest and is drawn hot, and
    // the others fade by 0.12 alpha for each step of their index.
    const float heights[] = { 0.45f, 1.0f, 0.7f, 0.42f, 0.24f };
    for (int i = 0; i < 5; ++i)
    {
        const float bh = area.getHeight() * heights[i];
        g.setColour(i == 1 ? palette::accentHot : palette::accent.withAlpha(1.0f - 0.12f * (float) i));
        g.fillRoundedRectangle(Box(area.getX() + (float) i * (barW + 2.0f * s), area.getBottom() - bh, barW, bh), barW * 0.5f);
    }
}

juce::Image drawBackground(const Control& window, const std::string& size, float s)
{
    const Rect wr = window.bounds.at(size);
    const float w = (float) wr.width, h = (float) wr.height;
    // An RGB image has no alpha, so the background is always opaque.
    juce::Image image(juce::Image::RGB, wr.width, wr.height, true);
    Graphics g(image);

    g.setGradientFill(juce::ColourGradient(palette::windowTop, 0.0f, 0.0f, palette::windowBottom, 0.0f, h, false));
    g.fillAll();

    // Body panel below the header.
    const Box body(10.0f * s, 62.0f * s, w - 20.0f * s, h - 68.0f * s);
    g.setGradientFill(juce::ColourGradient(Colour(0xff181818), 0.0f, body.getY(), Colour(0xff111111), 0.0f,
                                           body.getBottom(), false));
    g.fillRoundedRectangle(body, 10.0f * s);
    g.setColour(Colour(0xff222222));
    g.drawRoundedRectangle(body.reduced(0.5f * s), 10.0f * s, s);
    g.setColour(juce::Colours::white.withAlpha(0.04f));
    g.fillRect(body.getX() + 10.0f * s, body.getY() + s, body.getWidth() - 20.0f * s, s);

    // Header: logo, name, maker.
    drawLogo(g, Box(24.0f * s, 20.0f * s, 30.0f * s, 24.0f * s), s);
    drawText(g, "VOREL", Box(56.0f * s, 14.0f * s, 120.0f * s, 34.0f * s), 21.0f * s, palette::text,
             juce::Justification::centredLeft, 0.12f);
    drawText(g, "TRANSIENT SHAPER", Box(152.0f * s, 16.0f * s, 140.0f * s, 15.0f * s), 10.0f * s, palette::accent,
             juce::Justification::centredLeft, 0.06f);
    drawText(g, "QUELMAR", Box(152.0f * s, 31.0f * s, 140.0f * s, 15.0f * s), 10.0f * s, palette::dimText,
             juce::Justification::centredLeft, 0.2f);

    // Preset bar: a recessed rail that holds the arrows, the selector and the save button.
    const Box prev = toBox(boundsOf("vorelAudioProcessorEditor_PresetLeftButton", size));
    const Box next = toBox(boundsOf("vorelAudioProcessorEditor_PresetRightButton", size));
    const Box combo = toBox(boundsOf("vorelAudioProcessorEditor_PresetsComboBox", size));
    // The rail runs from 6 units left of the previous-preset button to 6 units right of the
    // next-preset button, and is 3 units taller than the combo box above and below.
    const Box rail(prev.getX() - 6.0f * s, combo.getY() - 3.0f * s, next.getRight() + 6.0f * s - (prev.getX() - 6.0f * s),
                   combo.getHeight() + 6.0f * s);
    g.setColour(Colour(0xff0b0b0b));
    g.fillRoundedRectangle(rail, rail.getHeight() * 0.5f);
    g.setColour(palette::line);
    g.drawRoundedRectangle(rail.reduced(0.5f * s), rail.getHeight() * 0.5f, s);
    drawText(g, "PRESET", Box(rail.getX() - 80.0f * s, rail.getY(), 72.0f * s, rail.getHeight()), 11.0f * s,
             palette::caption, juce::Justification::centredRight, 0.14f);

    // The display well behind the waveform graph, the multi-band panel and the options.
    const Box graph = toBox(boundsOf("waveformRenderer_waveform", size));
    const float corner = cornerFor(size);
    // The three shadow rings are drawn from the outside in and overlap, so the shadow darkens
    // toward the well.
    for (int i = 3; i >= 1; --i)
    {
        g.setColour(juce::Colours::black.withAlpha(0.18f));
        g.fillRoundedRectangle(graph.expanded((float) i * 2.0f * s), corner + (float) i * 2.0f * s);
    }
    g.setColour(palette::well);
    g.fillRoundedRectangle(graph, corner);
    g.setColour(palette::line);
    g.drawRoundedRectangle(graph.expanded(1.5f * s), corner + 1.5f * s, s);

    // Divider between the display and the controls below it.
    const Box attack = toBox(boundsOf("transientShaperSingle_Attack", size));
    const Box tail = toBox(boundsOf("transientShaperSingle_Tail", size));
    const float dividerY = attack.getBottom() + 3.0f * s;
    // The divider is clear at both ends and fully opaque from 20 % to 80 % of its length.
    juce::ColourGradient fade(Colour(0x00262626), attack.getX(), 0.0f, Colour(0x00262626), tail.getRight(), 0.0f, false);
    fade.addColour(0.2, Colour(0xff262626));
    fade.addColour(0.8, Colour(0xff262626));
    g.setGradientFill(fade);
    g.fillRect(Box(attack.getX(), dividerY, tail.getRight() - attack.getX(), s));

    // Captions.
    for (auto& control : gui::layout::mainWindow)
    {
        if (control.caption.empty())
            continue;
        const Box r = toBox(control.bounds.at(size));
        const juce::String caption(std::string(control.caption));
        // 11 px type (8 pt) at 100 %: capitals 7 to 8 pixels tall.
        const float pt = 11.0f * s;
        switch (control.strip)
        {
            case Strip::knob:
            {
                // The knob caption sits just under the value ring, whose radius comes from the
                // same style the knob strip uses.
                const float ringR = r.getWidth() * knobStyleFor(std::string(control.image)).ring;
                const bool big = control.image == "mix_knob";
                const Box area(r.getX() - 10.0f * s, r.getCentreY() + ringR + 1.0f * s, r.getWidth() + 20.0f * s, 16.0f * s);
                drawText(g, caption, area, big ? 12.0f * s : pt, big ? palette::text : palette::caption,
                         juce::Justification::centredTop, 0.14f);
                break;
            }
            case Strip::twoFrames:
            {
                // A caption with a '|' puts the text before it above the control and the text
                // after it below. For example, "A|B" puts A on top and B underneath.
                const auto bar = caption.indexOfChar('|');
                if (bar >= 0)
                {
                    drawText(g, caption.substring(0, bar), Box(r.getCentreX() - 35.0f * s, r.getY() - 17.0f * s, 70.0f * s, 16.0f * s),
                             pt, palette::caption, juce::Justification::centred, 0.04f);
                    drawText(g, caption.substring(bar + 1), Box(r.getCentreX() - 35.0f * s, r.getBottom() + 1.0f * s, 70.0f * s, 16.0f * s),
                             pt, palette::caption, juce::Justification::centred, 0.04f);
                }
                else
                    drawText(g, caption, Box(r.getX() - 10.0f * s, r.getY() - 17.0f * s, r.getWidth() + 20.0f * s, 16.0f * s),
                             pt, palette::caption, juce::Justification::centred, 0.12f);
                break;
            }
            case Strip::line:
                // Every line caption goes at the same fixed spot at the top left of the graph
                // well, whatever the control's own bounds.
                drawText(g, caption, Box(graph.getX() + 2.0f * s, 70.0f * s, 160.0f * s, 16.0f * s), pt, palette::caption,
                         juce::Justification::centredLeft, 0.14f);
                break;
            default:
                // Above the numbers that read the meters, which lie just above the meters.
                drawText(g, caption, Box(r.getCentreX() - 35.0f * s, 50.0f * s, 70.0f * s, 16.0f * s), pt, palette::caption,
                         juce::Justification::centred, 0.14f);
                break;
        }
    }

    return image;
}

juce::Image drawOptionsScreen(const Control& panel, const std::string& size, float s)
{
    const Rect pr = panel.bounds.at(size);
    const float w = (float) pr.width, h = (float) pr.height;
    // An ARGB image, so the corners outside the rounded panel stay transparent.
    juce::Image image(juce::Image::ARGB, pr.width, pr.height, true);
    Graphics g(image);
    const float corner = cornerFor(size);

    g.setGradientFill(juce::ColourGradient(Colour(0xff111111), 0.0f, 0.0f, palette::well, 0.0f, h, false));
    g.fillRoundedRectangle(Box(w, h), corner);

    // Title.
    drawText(g, "OPTIONS", Box(26.0f * s, 11.0f * s, 200.0f * s, 18.0f * s), 11.0f * s, palette::accent,
             juce::Justification::centredLeft, 0.2f);
    g.setColour(palette::line);
    g.fillRect(Box(26.0f * s, 34.0f * s, w - 52.0f * s, s));

    // Rows: a hairline under each label row, from the label to the end of its button.
    const auto rowLine = [&](std::string_view labelId) {
        const auto* label = gui::layout::find(labelId);
        const Box r = toBox(label->bounds.at(size));
        g.setColour(palette::hairline);
        // The hairline always ends at 326 units, whatever the label's x, because its width is 326
        // units minus that x.
        g.fillRect(Box(r.getX(), r.getBottom() + 6.0f * s, 300.0f * s - r.getX() + 26.0f * s, s));
        return r;
    };
    rowLine("vorelOptions_ChangeSizeLabel");
    rowLine("vorelOptions_PresetFolderLabel");
    rowLine("vorelOptions_RescanLabel");

    // Right half: the product, and the maker's link beside its button.
    const float columnX = 360.0f * s;
    g.setColour(palette::line);
    g.fillRect(Box(columnX - 24.0f * s, 48.0f * s, s, h - 72.0f * s));
    const Box link = toBox(gui::layout::find("vorelOptions_QuelmarURLButton")->bounds.at(size));
    // Right-aligned so it ends 6 units left of the link button.
    drawText(g, "QUELMAR", Box(columnX, link.getY() - 3.0f * s, link.getX() - columnX - 6.0f * s, link.getHeight() + 6.0f * s),
             10.0f * s, palette::caption, juce::Justification::centredRight, 0.06f);
    drawText(g, "ABOUT VOREL", Box(columnX, link.getY() - 3.0f * s, 160.0f * s, link.getHeight() + 6.0f * s), 10.0f * s,
             palette::dimText, juce::Justification::centredLeft, 0.06f);

    drawLogo(g, Box(columnX, 128.0f * s, 40.0f * s, 36.0f * s), s * 1.4f);
    drawText(g, "VOREL", Box(columnX + 46.0f * s, 120.0f * s, 200.0f * s, 48.0f * s), 30.0f * s, palette::text,
             juce::Justification::centredLeft, 0.12f);
    // Body text at 10 px or more at 100 %.
    drawText(g, juce::String(juce::CharPointer_UTF8("TRANSIENT SHAPER  \xc2\xb7  LIMITER  \xc2\xb7  CLIPPER")), Box(columnX, 172.0f * s, 250.0f * s, 16.0f * s),
             10.0f * s, palette::accent, juce::Justification::centredLeft, 0.06f);
    const char* const lines[] = { "Shape attacks and tails per band,", "glue with parallel compression,", "add air, and catch every peak." };
    for (int i = 0; i < 3; ++i)
        drawText(g, lines[i], Box(columnX, (198.0f + 15.0f * (float) i) * s, 250.0f * s, 15.0f * s), 10.0f * s, palette::dimText,
                 juce::Justification::centredLeft, 0.0f);
    return image;
}

float scaleFor(const std::string& size)
{
    return gui::layout::scale.at(size);
}
} // namespace

std::vector<ArtworkItem> listArtwork()
{
    std::vector<ArtworkItem> items;
    // Keeps the first control seen for each image name across all screens, so a shared strip is
    // listed once.
    std::set<std::string_view> seen;
    for (auto screen : gui::layout::allScreens)
        for (auto& control : screen)
            if (! control.image.empty() && seen.insert(control.image).second)
                items.push_back({ std::string(control.image), &control });
    return items;
}

juce::Image drawArtwork(const ArtworkItem& item, const std::string& size)
{
    const auto& control = *item.control;
    // Looks up the scale for the size with at, so a size missing from the table throws.
    const float s = scaleFor(size);
    const auto imageSize = gui::layout::imageSizeFor(control, size);
    const auto r = control.bounds.at(size);

    switch (control.strip)
    {
        // Controls with no strip get a null image.
        case Strip::none: return {};
        case Strip::picture:
            // The "bg" picture is the window background, and every other picture is drawn as the
            // options screen.
            return item.name == "bg" ? drawBackground(control, size, s) : drawOptionsScreen(control, size, s);
        case Strip::knob:
        {
            const auto style = knobStyleFor(item.name);
            // Knob frames go in one column. Frame i has proportion i / (frames - 1); for example,
            // with 101 frames, frame 50 is 0.5.
            return paintStrip(imageSize.width, imageSize.height, imageSize.frames, 1, [&](Graphics& g, int frame, float w, float) {
                drawKnobFrame(g, w, (float) frame / (float) (imageSize.frames - 1), style);
            });
        }
        case Strip::linearSlider:
            return paintStrip(imageSize.width, imageSize.height, imageSize.frames, imageSize.frames,
                              [&](Graphics& g, int frame, float w, float h) {
                                  // "left_slider" draws its ticks on the left, and every other
                                  // slider draws them on the right.
                                  drawLinearSliderFrame(g, w, h, s, (float) frame / (float) (imageSize.frames - 1),
                                                        item.name == "left_slider");
                              });
        case Strip::meter:
            return paintStrip(imageSize.width, imageSize.height, imageSize.frames, imageSize.frames,
                              [&](Graphics& g, int frame, float w, float h) {
                                  // "input_meter" puts its numbers on the left of the bar.
                                  drawMeterFrame(g, w, h, s, frame, item.name == "input_meter");
                              });
        case Strip::threeFrames:
        case Strip::twoFrames: return drawButtonStrip(item.name, imageSize, s);
        case Strip::grid: return drawSettingsButton(imageSize, s);
        case Strip::thumb:
            return paintStrip(imageSize.width, imageSize.height, 1, 1,
                              [&](Graphics& g, int, float w, float h) { drawThumb(g, w, h, s); });
        case Strip::line:
            return paintStrip(imageSize.width, imageSize.height, 1, 1,
                              [&](Graphics& g, int, float w, float h) { drawThresholdLine(g, w, h, s); });
    }
    juce::ignoreUnused(r);
    return {};
}
std::vector<ArtworkText> textsOf(const ArtworkItem& item, const std::string& size)
{
    std::vector<ArtworkText> texts;
    // The image drawn here is thrown away; the call runs only so drawText fills this local list.
    // textsDrawn is shared, so two concurrent calls would mix their records.
    textsDrawn = &texts;
    drawArtwork(item, size);
    textsDrawn = nullptr;
    return texts;
}
} // namespace vorel::artwork
