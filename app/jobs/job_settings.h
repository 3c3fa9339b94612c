// What an IPP job asks for, mapped onto the driver's settings through the program's own
// settings options, so that the application and `kt739 print` make the same settings record
// from the same choices.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "options/settings_options.h"

namespace kt739::app {

enum class color_request { monochrome, automatic, color };
enum class quality_request { draft, normal, high };

// The vendor attributes for what IPP has no name for.
inline constexpr const char* halftone_method_attribute = "kt739-halftone-method";
inline constexpr const char* offset_first_attribute = "kt739-offset-first";
inline constexpr const char* offset_second_attribute = "kt739-offset-second";
inline constexpr const char* landscape_rotation_attribute = "kt739-landscape-rotation";
// The offsets are given in hundredths of a millimetre, as IPP gives lengths, within this far
// either way.
inline constexpr int offset_limit = 1000;

// The halftone methods by name; "auto" follows print-quality.
struct halftone_method {
    std::string_view name;
    int mode; // HalftoneMode, 0 for auto
};
inline constexpr std::array<halftone_method, 5> halftone_methods{{
    {"auto", 0},
    {"threshold", 1},
    {"ordered-a", 2},
    {"ordered-b", 3},
    {"running-sum", 4},
}};
std::optional<int> halftone_mode_named(std::string_view name);

struct job_request {
    color_request color = color_request::automatic;
    quality_request quality = quality_request::normal;
    bool landscape = false;
    int darkness = 0; // print-darkness, -100 (lightest) .. 100 (darkest)
    std::string halftone_method = "auto";
    int offset_first = 0;  // hundredths of a millimetre
    int offset_second = 0; // hundredths of a millimetre
    int landscape_rotation = 0;
};

// print-quality's halftone method. Draft: the threshold, no pattern at all, so text and lines
// stay solid and grays fall to black or white. Normal: ordered dither A, whose thresholds bunch
// low and lighten the middle grays (a quarter of the dots at gray 128), holding back the dots'
// spread on the card. High: ordered dither B, thresholds spaced evenly, dots in proportion to
// every gray (half at 128), the full tonal scale for photographs. The running sum starts again
// at every row, which lines its dots up in columns on flat grays: only its name selects it.
int halftone_mode_for(quality_request quality);
// print-darkness onto Threshold: 0 keeps the driver's 128, darker lowers it down to 1, lighter
// raises it up to 255 (the driver prints a pixel more readily the lower Threshold is).
int threshold_for(int darkness);

// The program's settings options that say the same as the request.
tools::settings_options settings_for(const job_request& request);

} // namespace kt739::app
