// Font lookup: one match for the family asked for, a second for the fallback family when the
// first answered some other family; the platform's lookup is in font_match_posix.cpp or
// font_match_windows.cpp.
#include "engine/fonts/font_match.h"

#include <array>

#include "engine/fonts/font_match_face.h"

namespace kt739::engine {
namespace {

// Names that stand for a configured family rather than for a face of that name.
constexpr std::array<std::string_view, 5> generic_families = {"sans-serif", "sans", "serif",
                                                              "monospace", "mono"};

char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_generic(std::string_view family) {
    for (const std::string_view name : generic_families) {
        if (equal_ignoring_case(family, name)) {
            return true;
        }
    }
    return false;
}

font_source source_of(found_face face, const font_request& request, bool fell_back) {
    font_source source;
    source.file = std::move(face.file);
    source.face_index = face.index;
    source.family = std::move(face.family);
    source.style = std::move(face.style);
    source.fell_back = fell_back;
    const LONG weight = request.weight == 0 ? 400 : request.weight;
    source.synthetic_bold = is_bold_weight(weight) && !face.bold;
    source.synthetic_italic = request.italic && !face.slanted;
    return source;
}

// Runs a lookup, giving its failures as the system's error codes: memory running out, or the
// font libraries that cannot be loaded.
template <typename Lookup>
auto with_lookup_errors(DWORD& error, Lookup lookup) noexcept -> decltype(lookup()) {
    try {
        return lookup();
    } catch (const std::bad_alloc&) {
        error = ERROR_NOT_ENOUGH_MEMORY;
    } catch (const lookup_library_missing&) {
        error = error_library_missing;
    }
    return std::nullopt;
}

} // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<font_source> match_font(const font_request& request, DWORD& error) noexcept {
    return with_lookup_errors(error, [&]() -> std::optional<font_source> {
        const std::string_view asked =
            request.family.empty() ? fallback_family : std::string_view(request.family);
        std::optional<found_face> match = find_face(asked, request);
        bool fell_back = false;
        if (match && !is_generic(asked) && !match->named) {
            fell_back = true;
            match = find_face(fallback_family, request);
            if (match && !match->named) {
                match.reset();
            }
        }
        if (!match || match->file.empty()) {
            error = ERROR_FILE_NOT_FOUND;
            return std::nullopt;
        }
        return source_of(std::move(*match), request, fell_back);
    });
}

std::optional<engine_string> family_covering(const font_request& request, char32_t code_point,
                                             DWORD& error) noexcept {
    return with_lookup_errors(error, [&]() -> std::optional<engine_string> {
        const std::string_view asked =
            request.family.empty() ? fallback_family : std::string_view(request.family);
        std::optional<found_face> face = find_covering_face(asked, request, code_point);
        if (!face || face->family.empty()) {
            error = ERROR_FILE_NOT_FOUND;
            return std::nullopt;
        }
        return std::move(face->family);
    });
}

} // namespace kt739::engine
