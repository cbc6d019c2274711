#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorel::resources
{
/** The embedded Poppins SemiBold TrueType file. */
const void* poppinsSemiBoldData();
int poppinsSemiBoldSize();

/** A new typeface made from the embedded Poppins SemiBold. */
juce::Typeface::Ptr createPoppinsSemiBold();
} // namespace vorel::resources
