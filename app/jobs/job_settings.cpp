// IPP job attributes onto the driver's settings.
#include "jobs/job_settings.h"

#include <algorithm>

namespace kt739::app {

std::optional<int> halftone_mode_named(std::string_view name) {
    for (const halftone_method& method : halftone_methods) {
        if (method.name == name) {
            return method.mode;
        }
    }
    return std::nullopt;
}

int halftone_mode_for(quality_request quality) {
    switch (quality) {
    case quality_request::draft:
        return 1;
    case quality_request::normal:
        return 2;
    case quality_request::high:
        return 3;
    }
    return 2;
}

int threshold_for(int darkness) {
    const int clamped = std::clamp(darkness, -100, 100);
    return 128 - clamped * 127 / 100;
}

tools::settings_options settings_for(const job_request& request) {
    tools::settings_options options;
    options.orientation =
        request.landscape ? tools::card_orientation::landscape : tools::card_orientation::portrait;
    options.mono = request.color == color_request::monochrome;
    options.color = !options.mono;
    const int mode = halftone_mode_named(request.halftone_method).value_or(0);
    options.assignments.push_back(
        "HalftoneMode=" + std::to_string(mode != 0 ? mode : halftone_mode_for(request.quality)));
    options.assignments.push_back("Threshold=" + std::to_string(threshold_for(request.darkness)));
    // The driver's offsets are in tenths of a millimetre.
    options.assignments.push_back(
        "OffsetFirst=" +
        std::to_string(std::clamp(request.offset_first, -offset_limit, offset_limit) / 10));
    options.assignments.push_back(
        "OffsetSecond=" +
        std::to_string(std::clamp(request.offset_second, -offset_limit, offset_limit) / 10));
    options.assignments.push_back("LandscapeRotation=" +
                                  std::to_string(request.landscape_rotation != 0 ? 1 : 0));
    return options;
}

} // namespace kt739::app
