// The table of the settings fields' rules and the warnings drawn from it.
#include "options/settings_rules.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "options/settings_fields.h"

namespace kt739::tools {
namespace {

struct value_span {
    std::int64_t first;
    std::int64_t last;
};

// Values of a field: at most two spans.
struct value_set {
    value_span spans[2];
    std::size_t count;

    bool holds(std::int64_t value) const {
        for (std::size_t i = 0; i < count; ++i) {
            if (value >= spans[i].first && value <= spans[i].last) {
                return true;
            }
        }
        return false;
    }
};

constexpr value_set values(std::int64_t first, std::int64_t last) {
    return {{{first, last}, {0, 0}}, 1};
}
constexpr value_set flag = values(0, 1);
constexpr value_set no_value = {{}, 0};

// "14", "0 or 1", "0, 1 or 3", "1 to 9999".
std::string describe(const value_set& set) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < set.count; ++i) {
        const value_span& span = set.spans[i];
        if (span.last - span.first > 2) {
            parts.push_back(std::to_string(span.first) + " to " + std::to_string(span.last));
            continue;
        }
        for (std::int64_t v = span.first; v <= span.last; ++v) {
            parts.push_back(std::to_string(v));
        }
    }
    std::string text = parts.empty() ? "" : parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text += (i + 1 == parts.size() ? " or " : ", ") + parts[i];
    }
    return text;
}

// A field's value as the driver formats it into a command: a DWORD handed to a %d.
std::string as_command(const char* format, std::int64_t value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, int(std::int32_t(std::uint32_t(value))));
    return text;
}

// What the printer gets for a value outside the documented ones, as the page commands, the
// raster blocks and the halftoning read it.
std::string trailer_copy_count(std::int64_t value) {
    return "the page trailer gives the printer the copy count " + as_command("%04d", value);
}
std::string threshold_method(std::int64_t) {
    return "it prints as HalftoneMode 1, the threshold method";
}
std::string unturned(std::int64_t) {
    return "the raster blocks go with ESC R0, as for Rotation 0";
}
std::string dollar_command(std::int64_t value) {
    return "the page header gives the printer ESC " + as_command("$%02d", value);
}
std::string middle_percent(std::int64_t) {
    return "the page header gives the printer ESC %080, as for PercentLevel 2";
}

// Only the rectangles that the drawn-region tracking (render flag 0x400) recorded become raster
// blocks.
std::optional<std::string> untracked(const PRIVDEVMODE& p) {
    if (p.DrawOption == 1 || (p.DrawOption == 2 && p.DrawOptionLevel == 0)) {
        return std::nullopt;
    }
    std::string setting = "DrawOption " + std::to_string(p.DrawOption);
    if (p.DrawOption == 2) {
        setting += " with DrawOptionLevel " + std::to_string(p.DrawOptionLevel);
    }
    return setting + " leaves the drawn-region tracking off, and the driver sends the raster of "
                     "tracked regions only";
}

// The threshold method (every HalftoneMode but 2, 3 and 4) prints a gray of 0 to 255 when it is
// at most 255 - Threshold; the other methods print black whatever the Threshold.
std::optional<std::string> no_gray_dark_enough(const PRIVDEVMODE& p) {
    const bool by_threshold = p.HalftoneMode < 2 || p.HalftoneMode > 4;
    if (!by_threshold || p.Threshold <= 255) {
        return std::nullopt;
    }
    return "Threshold " + std::to_string(p.Threshold) + " with HalftoneMode " +
           std::to_string(p.HalftoneMode) +
           " leaves no gray dark enough for a dot: the threshold method prints grays of at most "
           "255 - Threshold";
}

struct field_rule {
    std::string_view field;
    // The values the record documents for the field.
    value_set documented;
    // The values the driver takes from an application's record; none: it takes any unchecked.
    std::optional<value_set> taken;
    // For a value outside `documented` that reaches the printer as it is: what the printer gets.
    std::string (*reaches_printer)(std::int64_t value);
    // Why nothing prints, when this field's value is the reason.
    std::optional<std::string> (*prints_nothing)(const PRIVDEVMODE& settings);
};

// The private fields with documented values, from the field table of the settings record and
// the merge of an application's record; the effects from the page commands, the raster blocks
// and the halftoning. PagesPerSheet (whatever the print processor lists), the custom sizes
// (taken with the user-defined paper only), the offsets (any value prints) and the fields
// stored with the printer only are left out.
constexpr std::optional<value_set> unchecked = std::nullopt;
constexpr field_rule field_rules[] = {
    {"PaperSize", values(256, 257), values(256, 257), nullptr, nullptr},
    {"MediaType", values(1, 3), values(1, 3), nullptr, nullptr},
    {"InputBin", values(14, 14), values(14, 14), nullptr, nullptr},
    {"Orientation", values(1, 2), values(1, 2), nullptr, nullptr},
    {"Copies", values(1, 9999), values(1, 9999), trailer_copy_count, nullptr},
    {"AuxFlag1", flag, flag, nullptr, nullptr},
    {"ReverseOrder", flag, flag, nullptr, nullptr},
    {"Booklet", flag, flag, nullptr, nullptr},
    {"Collate", flag, flag, nullptr, nullptr},
    // 2 is a mode of its own, but never an application's.
    {"ColorMode", values(0, 3), value_set{{{0, 1}, {3, 3}}, 2}, nullptr, nullptr},
    {"ResolutionIndex", values(0, 0), values(0, 0), nullptr, nullptr},
    {"PatternIndexA", values(0, 4), values(0, 3), nullptr, nullptr},
    {"PatternIndexB", values(0, 4), no_value, nullptr, nullptr},
    {"LandscapeRotation", flag, flag, nullptr, nullptr},
    {"MonoOption", flag, flag, nullptr, nullptr},
    {"ColorOption", flag, flag, nullptr, nullptr},
    {"DrawOption", values(0, 2), values(0, 2), nullptr, untracked},
    {"HalftoneMode", values(1, 4), unchecked, threshold_method, nullptr},
    {"PatternSource", values(1, 2), values(1, 2), nullptr, nullptr},
    {"DrawOptionLevel", values(0, 5), values(0, 5), nullptr, nullptr},
    {"AuxFlag2", flag, flag, nullptr, nullptr},
    {"InkOption", values(0, 3), values(0, 3), nullptr, nullptr},
    {"MonoVariant", flag, flag, nullptr, nullptr},
    {"AuxFlag3", flag, flag, nullptr, nullptr},
    {"Rotation", values(0, 3), unchecked, unturned, nullptr},
    {"Threshold", values(INT32_MIN, INT32_MAX), unchecked, nullptr, no_gray_dark_enough},
    // Printed with %02d: a DWORD above the largest int comes out negative.
    {"DollarParameter", values(0, INT32_MAX), unchecked, dollar_command, nullptr},
    {"PercentLevel", values(1, 3), unchecked, middle_percent, nullptr},
};

// The last --set of the field, which is the one the driver is given.
const field_assignment* last_assignment(std::span<const field_assignment> assignments,
                                        std::string_view field) {
    const field_assignment* last = nullptr;
    for (const field_assignment& assignment : assignments) {
        if (assignment.field->name == field) {
            last = &assignment;
        }
    }
    return last;
}

std::optional<std::string> assignment_warning(const field_rule& rule, std::int64_t asked,
                                              std::int64_t resolved) {
    const std::string set = "--set " + std::string(rule.field) + "=" + std::to_string(asked) + ": ";
    // Refused: the driver kept the value it had. (A value it took all the same came by another
    // way, such as the public collate field, and is judged by the documented values below.)
    if (rule.taken && !rule.taken->holds(asked) && resolved != asked) {
        if (rule.taken->count == 0) {
            return set + "the driver never takes " + std::string(rule.field) +
                   " from an application; it keeps " + std::to_string(resolved);
        }
        return set + "an application's " + std::string(rule.field) + " is taken only as " +
               describe(*rule.taken) + "; the driver keeps " + std::to_string(resolved);
    }
    if (rule.documented.holds(asked)) {
        return std::nullopt;
    }
    const std::string documented = std::string(rule.field) + " is " + describe(rule.documented);
    if (resolved != asked) {
        return set + documented + "; the driver makes it " + std::to_string(resolved);
    }
    return set + documented + "; " +
           (rule.reaches_printer ? rule.reaches_printer(asked) : "the driver uses it as it is");
}

} // namespace

std::vector<std::string> settings_warnings(std::span<const field_assignment> assignments,
                                           const DRVDEVMODE& resolved, const std::string& stored_in,
                                           bool copies_from_settings) {
    std::vector<std::string> warnings;
    for (const field_rule& rule : field_rules) {
        if (rule.prints_nothing) {
            if (const auto reason = rule.prints_nothing(resolved.Private)) {
                warnings.push_back("the settings print nothing: " + *reason);
            }
        }
    }
    for (const field_rule& rule : field_rules) {
        const std::int64_t value = read_field(resolved, *find_private_field(rule.field));
        const field_assignment* assignment = last_assignment(assignments, rule.field);
        if (assignment != nullptr) {
            if (auto warning = assignment_warning(rule, assignment->value, value)) {
                warnings.push_back(std::move(*warning));
            }
            if (assignment->value == value) {
                continue;
            }
        }
        // A value the driver did not take from the options is the printer's stored one.
        const bool reaches_printer =
            rule.reaches_printer != nullptr && (rule.field != "Copies" || copies_from_settings);
        if (reaches_printer && !rule.documented.holds(value)) {
            warnings.push_back(
                stored_in + ": the stored " + std::string(rule.field) + " " +
                std::to_string(value) + " is outside " + describe(rule.documented) +
                " and reaches the printer unchecked: " + rule.reaches_printer(value));
        }
    }
    return warnings;
}

} // namespace kt739::tools
