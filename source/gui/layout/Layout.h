#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

/** The placement tables of the product's screens. The screen definitions and the artwork
    generator both read them, so artwork and layout cannot drift apart. */
namespace gui::layout
{
struct Rect
{
    int x = 0, y = 0, width = 0, height = 0;

    constexpr int right() const { return x + width; }
    constexpr int bottom() const { return y + height; }
    constexpr int centreX() const { return x + width / 2; }
};

/** One value per editor size, in the order the tables give them (x4, x2, x1). */
template <typename T>
struct PerSize
{
    T x4, x2, x1;

    constexpr const T& at(std::string_view size) const { return size == "x4" ? x4 : size == "x2" ? x2 : x1; }
};

/** How a control's artwork is cut into frames. */
enum class Strip
{
    none,          ///< no artwork
    picture,       ///< one image of the control's size
    knob,          ///< square frames stacked vertically, as wide as the control
    linearSlider,  ///< frames side by side, each of the control's size
    meter,         ///< frames side by side, each of the control's size; frame meterTopFrame is 0 dB
    threeFrames,   ///< normal, hover, pressed/on side by side, each of the control's size
    twoFrames,     ///< normal, pressed/on side by side
    grid,          ///< 2 x 2 frames of the control's size; the top row is drawn
    thumb,         ///< the crossover thumb: frequencyThumbWidth wide, as high as the control
    line,          ///< the threshold line: as wide as the control, thresholdLineHeight high
};

struct Control
{
    std::string_view id;
    std::string_view image; ///< artwork name, empty without artwork
    Strip strip;
    PerSize<Rect> bounds;
    /** Caption painted on the background artwork; for switches "on|off" (above and below). */
    std::string_view caption = {};
};

inline constexpr int knobFrames = 64;
inline constexpr int linearSliderFrames = 64;
inline constexpr int meterFrames = 32;
inline constexpr int meterTopFrame = 27;

inline constexpr PerSize<int> frequencyThumbWidth { 28, 21, 14 };
inline constexpr PerSize<int> thresholdLineHeight { 24, 18, 12 };

/** The editor sizes as multiples of "x1". */
inline constexpr PerSize<float> scale { 2.0f, 1.5f, 1.0f };

// clang-format off
/** The main window ("VorelAudioProcessorEditor" is the window itself). */
inline constexpr std::array mainWindow {
    Control { "VorelAudioProcessorEditor", "bg", Strip::picture, { { 0, 0, 1908, 1160 }, { 0, 0, 1431, 870 }, { 0, 0, 954, 580 } } },
    Control { "gainInput_Gain", "input_gain_knob", Strip::knob, { { 49, 940, 144, 144 }, { 37, 705, 108, 108 }, { 24, 470, 72, 72 } }, "INPUT" },
    Control { "gainOutput_Gain", "output_gain_knob", Strip::knob, { { 1727, 938, 144, 144 }, { 1295, 703, 108, 108 }, { 863, 469, 72, 72 } }, "OUTPUT" },
    Control { "dryWetNYCompression_DryWetValue", "nyc_knob", Strip::knob, { { 684, 938, 148, 148 }, { 513, 703, 111, 111 }, { 342, 469, 74, 74 } }, "NYC" },
    Control { "air_Presence", "presence_knob", Strip::knob, { { 1069, 938, 148, 148 }, { 801, 703, 111, 111 }, { 534, 469, 74, 74 } }, "PRESENCE" },
    Control { "air_air", "air_knob", Strip::knob, { { 1220, 938, 148, 148 }, { 915, 703, 111, 111 }, { 610, 469, 74, 74 } }, "AIR" },
    Control { "dryWetGlobal_DryWetValue", "mix_knob", Strip::knob, { { 823, 899, 256, 256 }, { 617, 674, 192, 192 }, { 412, 449, 128, 128 } }, "MIX" },
    Control { "vorelChain_SplitOrSingleBand", "switch", Strip::twoFrames, { { 482, 976, 40, 76 }, { 361, 732, 30, 57 }, { 241, 488, 20, 38 } }, "SINGLE|MULTI" },
    Control { "vorelChain_LimiterOrSoftClipper", "switch", Strip::twoFrames, { { 605, 976, 40, 76 }, { 454, 732, 30, 57 }, { 302, 488, 20, 38 } }, "CLIPPER|LIMITER" },
    Control { "gainInput_LeftVolume", "input_meter", Strip::meter, { { 59, 175, 120, 760 }, { 44, 131, 90, 570 }, { 29, 87, 60, 380 } }, "IN" },
    Control { "gainOutput_RightVolume", "output_meter", Strip::meter, { { 1733, 175, 120, 760 }, { 1300, 131, 90, 570 }, { 866, 87, 60, 380 } }, "OUT" },
    Control { "vorelChain_Threshold", "threshold_slider", Strip::line, { { 335, 206, 1237, 684 }, { 252, 153, 925, 515 }, { 170, 103, 615, 342 } }, "THRESHOLD" },
    Control { "transientShaperSingle_Attack", "left_slider", Strip::linearSlider, { { 201, 185, 88, 727 }, { 151, 138, 66, 545 }, { 100, 92, 44, 363 } }, "ATTACK" },
    Control { "transientShaperSingle_Tail", "right_slider", Strip::linearSlider, { { 1622, 185, 88, 727 }, { 1216, 138, 66, 545 }, { 811, 92, 44, 363 } }, "TAIL" },
    Control { "transientShaper1_Attack", "left_slider", Strip::linearSlider, { { 201, 185, 88, 727 }, { 151, 138, 66, 545 }, { 100, 92, 44, 363 } } },
    Control { "transientShaper2_Attack", "left_slider", Strip::linearSlider, { { 201, 185, 88, 727 }, { 151, 138, 66, 545 }, { 100, 92, 44, 363 } } },
    Control { "transientShaper3_Attack", "left_slider", Strip::linearSlider, { { 201, 185, 88, 727 }, { 151, 138, 66, 545 }, { 100, 92, 44, 363 } } },
    Control { "transientShaper1_Tail", "right_slider", Strip::linearSlider, { { 1622, 185, 88, 727 }, { 1216, 138, 66, 545 }, { 811, 92, 44, 363 } } },
    Control { "transientShaper2_Tail", "right_slider", Strip::linearSlider, { { 1622, 185, 88, 727 }, { 1216, 138, 66, 545 }, { 811, 92, 44, 363 } } },
    Control { "transientShaper3_Tail", "right_slider", Strip::linearSlider, { { 1622, 185, 88, 727 }, { 1216, 138, 66, 545 }, { 811, 92, 44, 363 } } },
    Control { "vorelChain_Bypass", "bypass_button", Strip::twoFrames, { { 1605, 987, 128, 52 }, { 1204, 740, 96, 39 }, { 802, 493, 64, 26 } }, "BYPASS" },
    // Level-matched listening: on and off, and the gain it applies.
    Control { "vorelAudioProcessorEditor_LevelMatchButton", "", Strip::none, { { 1396, 987, 188, 52 }, { 1047, 740, 141, 39 }, { 698, 493, 94, 26 } } },
    Control { "vorelAudioProcessorEditor_SettingsButton", "settings_button", Strip::grid, { { 1697, 38, 88, 68 }, { 1273, 28, 66, 51 }, { 848, 19, 44, 34 } } },
    Control { "vorelAudioProcessorEditor_InfoButton", "info_button", Strip::twoFrames, { { 1786, 38, 88, 68 }, { 1339, 28, 66, 51 }, { 893, 19, 44, 34 } } },
    Control { "waveformRenderer_waveform", "", Strip::none, { { 335, 206, 1238, 684 }, { 252, 153, 927, 515 }, { 169, 103, 617, 342 } } },
    Control { "vorelChain_MultiBand", "", Strip::none, { { 335, 548, 1238, 342 }, { 252, 410, 927, 258 }, { 169, 274, 617, 171 } } },
    Control { "vorelAudioProcessorEditor_PresetsComboBox", "", Strip::none, { { 790, 40, 332, 64 }, { 592, 30, 249, 48 }, { 395, 20, 166, 32 } } },
    Control { "vorelAudioProcessorEditor_PresetSaveButton", "preset_save_button", Strip::twoFrames, { { 799, 56, 32, 32 }, { 599, 42, 24, 24 }, { 399, 28, 16, 16 } } },
    Control { "vorelAudioProcessorEditor_Options", "settings_screen", Strip::picture, { { 335, 206, 1238, 684 }, { 252, 153, 927, 512 }, { 169, 103, 619, 342 } } },
    Control { "vorelAudioProcessorEditor_PresetRightButton", "preset_right", Strip::twoFrames, { { 1127, 56, 32, 32 }, { 845, 42, 24, 24 }, { 564, 28, 16, 16 } } },
    Control { "vorelAudioProcessorEditor_PresetLeftButton", "preset_left", Strip::twoFrames, { { 752, 56, 32, 32 }, { 564, 42, 24, 24 }, { 376, 28, 16, 16 } } },
    Control { "vorelAudioProcessorEditor_UndoButton", "undo_button", Strip::twoFrames, { { 1188, 56, 32, 32 }, { 891, 42, 24, 24 }, { 594, 28, 16, 16 } } },
    Control { "vorelAudioProcessorEditor_RedoButton", "redo_button", Strip::twoFrames, { { 1228, 56, 32, 32 }, { 921, 42, 24, 24 }, { 614, 28, 16, 16 } } },
    // A/B: the switch and the copy to the other slot, right of the undo and redo buttons.
    Control { "vorelAudioProcessorEditor_CompareButton", "", Strip::none, { { 1280, 52, 52, 40 }, { 960, 39, 39, 30 }, { 640, 26, 26, 20 } } },
    Control { "vorelAudioProcessorEditor_CompareCopyButton", "", Strip::none, { { 1340, 52, 68, 40 }, { 1005, 39, 51, 30 }, { 670, 26, 34, 20 } } },
    // Starts right of the A/B buttons; its right edge stays beside the gear button.
    Control { "vorelAudioProcessorEditor_InformationLabel", "", Strip::none, { { 1416, 52, 268, 40 }, { 1062, 39, 201, 30 }, { 708, 26, 134, 20 } } },
    // The numbers that read the meters, between the meters' captions and the meters.
    Control { "gainInput_PeakReadout", "", Strip::none, { { 58, 136, 120, 36 }, { 44, 102, 90, 27 }, { 29, 68, 60, 18 } } },
    Control { "gainOutput_PeakReadout", "", Strip::none, { { 1732, 136, 120, 36 }, { 1299, 102, 90, 27 }, { 866, 68, 60, 18 } } },
    // Its number above the tail slider, its bar in the gap between that slider and the output meter.
    Control { "vorelChain_ReductionMeter", "", Strip::none, { { 1612, 136, 118, 798 }, { 1209, 102, 88, 599 }, { 806, 68, 59, 399 } } },
};

/** The threshold slider and the waveform graph in the three multi-band states (half height). */
inline constexpr PerSize<Rect> thresholdHalfHeight { { 335, 206, 1237, 342 }, { 252, 153, 925, 257 }, { 170, 103, 615, 171 } };
inline constexpr PerSize<Rect> waveformHalfHeight { { 335, 206, 1238, 342 }, { 252, 153, 927, 257 }, { 169, 103, 617, 171 } };

/** The multi-band panel, relative to the panel. Band buttons are sized here (20 pixels at x1, the
    smallest a pointer hits without aiming) and positioned by the crossovers at run time. */
inline constexpr std::array multiBandPanel {
    Control { "vorelChain_Spectrum", "", Strip::none, { { 0, 0, 1237, 342 }, { 0, 0, 927, 258 }, { 0, 0, 617, 171 } } },
    Control { "vorelChain_Frequency", "frequency_slider", Strip::thumb, { { 0, 0, 1237, 342 }, { 0, 0, 927, 258 }, { 0, 0, 617, 171 } } },
    Control { "vorelChain_Solo1", "solo_button", Strip::threeFrames, { { 0, 0, 40, 40 }, { 0, 0, 30, 30 }, { 0, 0, 20, 20 } } },
    Control { "vorelChain_Mute1", "onoff", Strip::threeFrames, { { 0, 0, 40, 40 }, { 0, 0, 30, 30 }, { 0, 0, 20, 20 } } },
    Control { "vorelChain_Solo2", "solo_button", Strip::threeFrames, { { 0, 0, 40, 40 }, { 0, 0, 30, 30 }, { 0, 0, 20, 20 } } },
    Control { "vorelChain_Mute2", "onoff", Strip::threeFrames, { { 0, 0, 40, 40 }, { 0, 0, 30, 30 }, { 0, 0, 20, 20 } } },
    Control { "vorelChain_Solo3", "solo_button", Strip::threeFrames, { { 0, 0, 40, 40 }, { 0, 0, 30, 30 }, { 0, 0, 20, 20 } } },
    Control { "vorelChain_Mute3", "onoff", Strip::threeFrames, { { 0, 0, 40, 40 }, { 0, 0, 30, 30 }, { 0, 0, 20, 20 } } },
};

/** The options panel, relative to the panel. */
inline constexpr std::array optionsPanel {
    Control { "vorelOptions_ChangeSizeLabel", "", Strip::none, { { 55, 106, 200, 40 }, { 40, 81, 200, 30 }, { 26, 53, 145, 20 } }, "INTERFACE SIZE" },
    Control { "vorelOptions_PresetFolderLabel", "", Strip::none, { { 55, 174, 200, 40 }, { 40, 132, 200, 30 }, { 26, 87, 200, 20 } }, "SHOW PRESET FOLDER" },
    Control { "vorelOptions_RescanLabel", "", Strip::none, { { 55, 242, 200, 40 }, { 40, 183, 200, 30 }, { 26, 121, 200, 20 } }, "RESCAN PRESET FOLDER" },
    Control { "vorelOptions_DownloadLabel", "", Strip::none, { { 55, 310, 200, 40 }, { 40, 234, 200, 30 }, { 26, 155, 200, 20 } } },
    Control { "vorelOptions_OversamplingLabel", "", Strip::none, { { 55, 310, 200, 40 }, { 40, 234, 160, 30 }, { 26, 155, 107, 20 } }, "OVERSAMPLING" },
    Control { "vorelOptions_TruePeakLabel", "", Strip::none, { { 55, 378, 200, 40 }, { 40, 283, 200, 30 }, { 26, 189, 200, 20 } }, "TRUE PEAK LIMITING" },
    Control { "vorelOptions_VersionLabel", "", Strip::none, { { 55, 446, 200, 40 }, { 40, 334, 200, 30 }, { 26, 223, 200, 20 } }, "VOREL VERSION" },
    Control { "vorelOptions_VersionNoLabel", "", Strip::none, { { 385, 446, 200, 40 }, { 238, 334, 200, 30 }, { 141, 223, 150, 20 } } },
    Control { "vorelOptions_ChangeSizeButtonX1", "change_size_x1", Strip::threeFrames, { { 357, 100, 76, 40 }, { 267, 76, 57, 30 }, { 177, 50, 38, 20 } } },
    Control { "vorelOptions_ChangeSizeButtonX2", "change_size_x2", Strip::threeFrames, { { 433, 100, 76, 40 }, { 324, 76, 57, 30 }, { 215, 50, 38, 20 } } },
    Control { "vorelOptions_ChangeSizeButtonX4", "change_size_x4", Strip::threeFrames, { { 509, 100, 76, 40 }, { 381, 76, 57, 30 }, { 253, 50, 38, 20 } } },
    Control { "vorelOptions_OversamplingOff", "oversampling_off", Strip::threeFrames, { { 281, 304, 76, 40 }, { 210, 229, 57, 30 }, { 139, 152, 38, 20 } } },
    Control { "vorelOptions_Oversampling2x", "oversampling_2x", Strip::threeFrames, { { 357, 304, 76, 40 }, { 267, 229, 57, 30 }, { 177, 152, 38, 20 } } },
    Control { "vorelOptions_Oversampling4x", "oversampling_4x", Strip::threeFrames, { { 433, 304, 76, 40 }, { 324, 229, 57, 30 }, { 215, 152, 38, 20 } } },
    Control { "vorelOptions_Oversampling8x", "oversampling_8x", Strip::threeFrames, { { 509, 304, 76, 40 }, { 381, 229, 57, 30 }, { 253, 152, 38, 20 } } },
    Control { "vorelOptions_TruePeakButton", "true_peak", Strip::threeFrames, { { 509, 372, 76, 40 }, { 381, 278, 57, 30 }, { 253, 186, 38, 20 } } },
    Control { "vorelOptions_PresetFolderButton", "show_preset_folder", Strip::threeFrames, { { 509, 168, 76, 40 }, { 381, 127, 57, 30 }, { 253, 84, 38, 20 } } },
    Control { "vorelOptions_RescanButton", "rescan", Strip::threeFrames, { { 509, 236, 76, 40 }, { 381, 178, 57, 30 }, { 253, 118, 38, 20 } } },
    Control { "vorelOptions_QuelmarURLButton", "linkbox", Strip::twoFrames, { { 1039, 148, 24, 24 }, { 778, 111, 18, 18 }, { 518, 73, 12, 12 } } },
    // The link's words ("ABOUT VOREL ... QUELMAR") open it too.
    Control { "vorelOptions_AboutLinkText", "", Strip::none, { { 720, 140, 316, 40 }, { 540, 105, 237, 30 }, { 360, 70, 158, 20 } } },
    Control { "vorelOptions_CloseButton", "X", Strip::twoFrames, { { 1197, 20, 24, 24 }, { 897, 16, 18, 18 }, { 597, 10, 12, 12 } } },
};
// clang-format on

/** Every screen's table, for code that walks all of them. */
inline constexpr std::array<std::span<const Control>, 3> allScreens { std::span<const Control>(mainWindow),
                                                                      std::span<const Control>(multiBandPanel),
                                                                      std::span<const Control>(optionsPanel) };

/** The control registered under `id` in any screen, or null. */
constexpr const Control* find(std::string_view id)
{
    for (auto screen : allScreens)
        for (auto& control : screen)
            if (control.id == id)
                return &control;
    return nullptr;
}

/** The editor size to open at for a stored choice on a screen whose free area is
    `areaWidth` x `areaHeight` (the screen less panels and docks): the stored size when the window
    fits there, else the largest size that does, else "x1". */
constexpr std::string_view editorSizeThatFits(std::string_view stored, int areaWidth, int areaHeight)
{
    const auto fits = [&](std::string_view size) {
        const auto& r = mainWindow[0].bounds.at(size);
        return r.width <= areaWidth && r.height <= areaHeight;
    };
    if (fits(stored))
        return stored;
    for (std::string_view size : { "x4", "x2", "x1" })
        if (scale.at(size) < scale.at(stored) && fits(size))
            return size;
    return "x1";
}

/** The artwork to draw a window with when it shows at `physicalScale` times the "x1" size on
    the screen (the chosen size times a host's content scale): the smallest set of images at
    least that large, so that the pictures are shown at their own size or reduced, never
    enlarged, up to "x4". */
constexpr std::string_view artworkSizeFor(float physicalScale)
{
    for (std::string_view size : { "x1", "x2", "x4" })
        if (scale.at(size) >= physicalScale - 0.01f)
            return size;
    return "x4";
}

/** The size of one artwork file: the whole strip or grid of frames. */
struct ImageSize
{
    int width = 0, height = 0, frames = 0;
};

constexpr ImageSize imageSizeFor(const Control& control, std::string_view size)
{
    const auto& r = control.bounds.at(size);
    switch (control.strip)
    {
        case Strip::none: return {};
        case Strip::picture: return { r.width, r.height, 1 };
        case Strip::knob: return { r.width, r.width * knobFrames, knobFrames };
        case Strip::linearSlider: return { r.width * linearSliderFrames, r.height, linearSliderFrames };
        case Strip::meter: return { r.width * meterFrames, r.height, meterFrames };
        case Strip::threeFrames: return { r.width * 3, r.height, 3 };
        case Strip::twoFrames: return { r.width * 2, r.height, 2 };
        case Strip::grid: return { r.width * 2, r.height * 2, 4 };
        case Strip::thumb: return { frequencyThumbWidth.at(size), r.height, 1 };
        case Strip::line: return { r.width, thresholdLineHeight.at(size), 1 };
    }
    return {};
}
} // namespace gui::layout
