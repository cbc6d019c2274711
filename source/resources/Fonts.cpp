/*
 * Exposes the embedded Poppins SemiBold font bytes and builds a typeface from them.
 */
#include "resources/Fonts.h"

#include <VorelFonts.h>

namespace vorel::resources
{
const void* poppinsSemiBoldData()
{
    return VorelFonts::Poppins_600SemiBold_ttf;
}

int poppinsSemiBoldSize()
{
    return VorelFonts::Poppins_600SemiBold_ttfSize;
}

juce::Typeface::Ptr createPoppinsSemiBold()
{
    // Each call builds a fresh typeface from the same embedded bytes.
    return juce::Typeface::createSystemTypefaceFor(poppinsSemiBoldData(), (size_t) poppinsSemiBoldSize());
}
} // namespace vorel::resources
