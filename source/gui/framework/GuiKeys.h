#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zel::components
{
/** The three strings a screen is keyed by. */
namespace keys
{
inline constexpr const char* black = "Black";
inline constexpr const char* x1 = "x1";
inline constexpr const char* x2 = "x2";
inline constexpr const char* x4 = "x4";

inline constexpr std::array<std::string_view, 1> colorModes { "Black" };
inline constexpr std::array<std::string_view, 3> editorSizes { "x1", "x2", "x4" };

inline constexpr const char* singleBand = "singleBand";
inline constexpr const char* multiBand0 = "multiBand_0";
inline constexpr const char* multiBand1 = "multiBand_1";
inline constexpr const char* multiBand2 = "multiBand_2";
inline constexpr const char* options = "options";

inline bool isColorMode(const std::string& value)
{
    for (auto mode : colorModes)
        if (mode == value)
            return true;
    return false;
}

inline bool isEditorSize(const std::string& value)
{
    for (auto size : editorSizes)
        if (size == value)
            return true;
    return false;
}
} // namespace keys

/** A (size, colour mode) pair for which a control gets artwork or a visibility action. */
struct ImageVariant
{
    std::string size;
    std::string colorMode;
};
} // namespace zel::components
