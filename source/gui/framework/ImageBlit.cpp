#include "gui/framework/ImageBlit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zel::gui
{
namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using StateBase = juce::RenderingHelpers::SavedStateBase<SavedState>;
using RectangleListRegion = juce::RenderingHelpers::ClipRegions<SavedState>::RectangleListRegion;

/** Reaches the renderer's current state. A pointer to the inherited member formed through this
    derived class may be applied to any renderer; the class itself is never made. */
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    static SavedState* of(juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        auto member = &RendererState::stack;
        return (renderer.*member).operator->();
    }
};

/** Opaque pixels onto ARGB: each becomes the source with a full alpha, as JUCE's blend of an RGB
    pixel does. Packed RGB pixels are turned four at a time from three words into four. */
void copyRow(juce::PixelARGB* dest, const juce::uint8* source, int sourceStride, int width)
{
    static_assert(sizeof(juce::PixelRGB) == 3 && sizeof(juce::PixelARGB) == 4);
    constexpr juce::uint32 opaque = 0xff000000u;
    int i = 0;
    static const bool packedLittleEndian = [] {
        // An RGB pixel's bytes in memory must be the low three bytes of the ARGB word, little end first.
        juce::PixelRGB rgb;
        rgb.set(juce::PixelARGB(0xff, 0x33, 0x22, 0x11));
        juce::uint8 bytes[3];
        std::memcpy(bytes, &rgb, sizeof(bytes));
        const juce::uint32 word = 0x00332211u;
        return std::memcmp(bytes, &word, sizeof(bytes)) == 0;
    }();
    if (sourceStride == 3 && packedLittleEndian)
    {
        // Little-endian words: the bytes of pixel k are bytes 3k..3k+2 of the three words.
        for (; i + 4 <= width; i += 4, source += 12)
        {
            juce::uint32 w[3], out[4];
            std::memcpy(w, source, sizeof(w));
            out[0] = opaque | (w[0] & 0xffffffu);
            out[1] = opaque | (w[0] >> 24) | ((w[1] & 0xffffu) << 8);
            out[2] = opaque | (w[1] >> 16) | ((w[2] & 0xffu) << 16);
            out[3] = opaque | (w[2] >> 8);
            std::memcpy(static_cast<void*>(dest + i), out, sizeof(out));
        }
    }
    for (; i < width; ++i, source += sourceStride)
        dest[i].set(*reinterpret_cast<const juce::PixelRGB*>(source));
}

/** ARGB onto ARGB. Blending a pixel of full alpha gives the pixel itself and a pixel of all zeros
    leaves the target as it was, so only the pixels in between need JUCE's per-pixel blend. */
void blendRow(juce::PixelARGB* dest, const juce::PixelARGB* source, int width)
{
    const auto alphaOf = [source](int k) { return source[k].getAlpha(); };
    int i = 0;
    while (i < width)
    {
        if (alphaOf(i) == 255)
        {
            // The run of opaque pixels, found four at a time, goes over in one copy.
            int end = i + 1;
            while (end + 4 <= width && (alphaOf(end) & alphaOf(end + 1) & alphaOf(end + 2) & alphaOf(end + 3)) == 255)
                end += 4;
            while (end < width && alphaOf(end) == 255)
                ++end;
            std::memcpy(static_cast<void*>(dest + i), source + i, (size_t) (end - i) * sizeof(juce::PixelARGB));
            i = end;
            continue;
        }
        if (source[i].getNativeARGB() != 0)
            dest[i].blend(source[i]);
        ++i;
    }
}
} // namespace

bool copyImageRows(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source, juce::Point<int> at)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (renderer == nullptr || ! image.isValid() || ! image.getBounds().contains(source))
        return false;
    auto& state = *RendererState::of(*renderer);
    if (state.clip == nullptr)
        return true; // nothing of the target is left to draw on
    const auto* clip = dynamic_cast<const RectangleListRegion*>(state.clip.get());
    const auto& target = state.image;
    if (clip == nullptr || state.fillType.colour.getAlpha() != 255 || target.getFormat() != juce::Image::ARGB
        || (image.getFormat() != juce::Image::RGB && image.getFormat() != juce::Image::ARGB)
        || image.getPixelData() == target.getPixelData())
        return false;

    // Where JUCE would place the image: whole pixels only, rounded as its renderer rounds them.
    const auto transform = state.transform.getTransformWith(juce::AffineTransform::translation((float) at.x, (float) at.y));
    if (! StateBase::isOnlyTranslationAllowingError(transform, 0.002f))
        return false;
    auto tx = (int) (transform.getTranslationX() * 256.0f), ty = (int) (transform.getTranslationY() * 256.0f);
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return false;
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    const auto area = juce::Rectangle<int>(tx, ty, source.getWidth(), source.getHeight()).getIntersection(target.getBounds());
    if (area.isEmpty())
        return true;
    const juce::Image::BitmapData to(target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData from(image, juce::Image::BitmapData::readOnly);
    if (to.pixelStride != (int) sizeof(juce::PixelARGB)
        || (from.pixelFormat == juce::Image::ARGB && from.pixelStride != (int) sizeof(juce::PixelARGB)))
        return false;

    // Row by row across the whole area, the clip's pieces of each row from left to right: the
    // order in which both images lie in memory. Going down one narrow piece after another would
    // jump a whole line of each image at every pixel row.
    std::vector<juce::Rectangle<int>> parts;
    parts.reserve((size_t) clip->clip.getNumRectangles());
    for (const auto& rectangle : clip->clip)
        if (const auto part = rectangle.getIntersection(area); ! part.isEmpty())
            parts.push_back(part);
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.getX() < b.getX(); });
    int top = area.getBottom(), bottom = area.getY();
    for (const auto& part : parts)
    {
        top = juce::jmin(top, part.getY());
        bottom = juce::jmax(bottom, part.getBottom());
    }
    for (int y = top; y < bottom; ++y)
        for (const auto& part : parts)
        {
            if (y < part.getY() || y >= part.getBottom())
                continue;
            auto* dest = reinterpret_cast<juce::PixelARGB*>(to.getPixelPointer(part.getX(), y));
            const auto* pixels = from.getPixelPointer(source.getX() + part.getX() - tx, source.getY() + y - ty);
            if (from.pixelFormat == juce::Image::RGB)
                copyRow(dest, pixels, from.pixelStride, part.getWidth());
            else
                blendRow(dest, reinterpret_cast<const juce::PixelARGB*>(pixels), part.getWidth());
        }
    return true;
}

void drawImage(juce::Graphics& g, const juce::Image& image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh)
{
    if (dw == sw && dh == sh && copyImageRows(g, image, { sx, sy, sw, sh }, { dx, dy }))
        return;
    g.drawImage(image, dx, dy, dw, dh, sx, sy, sw, sh);
}

void drawImageAt(juce::Graphics& g, const juce::Image& image, int x, int y)
{
    if (! copyImageRows(g, image, image.getBounds(), { x, y }))
        g.drawImageAt(image, x, y);
}
} // namespace zel::gui
