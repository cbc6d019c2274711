#pragma once

#include <juce_core/juce_core.h>

/** The product's identity, as hosts and files see it. */
namespace vorel::info
{
inline constexpr const char* productName = "Vorel";
inline constexpr const char* manufacturer = "Quelmar";
inline constexpr const char* versionString = "1.1.7";
inline constexpr int versionCode = 0x010107;
inline constexpr const char* lv2Uri = "https://quelmar.example/plugins/vorel";
} // namespace vorel::info
