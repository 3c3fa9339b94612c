// The face for a family from a small table of the DejaVu faces, found in the folder that
// KT739_FONT_DIR names or else in the Windows folder's Fonts; a family the table does not know,
// or whose files are missing, gets the fallback family's face.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/fonts/font_match.h"
#include "engine/fonts/font_match_face.h"
#include "libraries/freetype_functions.h"

namespace kt739::engine {
namespace {

// One row of the built-in table. The views point at string literals, so a pointer to a row stays
// usable for the whole run, and found_from copies the text into engine strings.
struct table_face {
    std::string_view family;
    std::string_view style;
    std::string_view file;
    bool bold;
    bool slanted;
};

// Each family has four rows, one for each pairing of bold and slanted. The order of the families
// matters too: find_covering_face tries them in it once the family asked for has failed.
constexpr std::array<table_face, 20> faces = {{
    {"DejaVu Sans", "Book", "DejaVuSans.ttf", false, false},
    {"DejaVu Sans", "Bold", "DejaVuSans-Bold.ttf", true, false},
    {"DejaVu Sans", "Oblique", "DejaVuSans-Oblique.ttf", false, true},
    {"DejaVu Sans", "Bold Oblique", "DejaVuSans-BoldOblique.ttf", true, true},
    {"DejaVu Sans Mono", "Book", "DejaVuSansMono.ttf", false, false},
    {"DejaVu Sans Mono", "Bold", "DejaVuSansMono-Bold.ttf", true, false},
    {"DejaVu Sans Mono", "Oblique", "DejaVuSansMono-Oblique.ttf", false, true},
    {"DejaVu Sans Mono", "Bold Oblique", "DejaVuSansMono-BoldOblique.ttf", true, true},
    {"DejaVu Serif", "Book", "DejaVuSerif.ttf", false, false},
    {"DejaVu Serif", "Bold", "DejaVuSerif-Bold.ttf", true, false},
    {"DejaVu Serif", "Italic", "DejaVuSerif-Italic.ttf", false, true},
    {"DejaVu Serif", "Bold Italic", "DejaVuSerif-BoldItalic.ttf", true, true},
    {"DejaVu Sans Condensed", "Condensed", "DejaVuSansCondensed.ttf", false, false},
    {"DejaVu Sans Condensed", "Condensed Bold", "DejaVuSansCondensed-Bold.ttf", true, false},
    {"DejaVu Sans Condensed", "Condensed Oblique", "DejaVuSansCondensed-Oblique.ttf", false, true},
    {"DejaVu Sans Condensed", "Condensed Bold Oblique", "DejaVuSansCondensed-BoldOblique.ttf", true,
     true},
    {"DejaVu Serif Condensed", "Condensed", "DejaVuSerifCondensed.ttf", false, false},
    {"DejaVu Serif Condensed", "Condensed Bold", "DejaVuSerifCondensed-Bold.ttf", true, false},
    {"DejaVu Serif Condensed", "Condensed Italic", "DejaVuSerifCondensed-Italic.ttf", false, true},
    {"DejaVu Serif Condensed", "Condensed Bold Italic", "DejaVuSerifCondensed-BoldItalic.ttf", true,
     true},
}};

// The generic names and the families they stand for.
struct generic_name {
    std::string_view name;
    std::string_view family;
};
constexpr std::array<generic_name, 5> generic_names = {{
    {"sans-serif", "DejaVu Sans"},
    {"sans", "DejaVu Sans"},
    {"serif", "DejaVu Serif"},
    {"monospace", "DejaVu Sans Mono"},
    {"mono", "DejaVu Sans Mono"},
}};

// The environment is read anew at each lookup, and an empty KT739_FONT_DIR counts as unset.
std::filesystem::path font_folder() {
    if (const char* folder = std::getenv("KT739_FONT_DIR"); folder != nullptr && *folder != 0) {
        return folder;
    }
    const char* windows = std::getenv("WINDIR");
    return std::filesystem::path(windows != nullptr ? windows : "C:\\Windows") / "Fonts";
}

// The family's installed face nearest to the request: the weight first, then the slant.
const table_face* nearest_face(std::string_view family, const font_request& request,
                               const std::filesystem::path& folder) {
    const LONG weight = request.weight == 0 ? 400 : request.weight;
    const table_face* best = nullptr;
    // One more than the worst score of 3, so the first installed face of the family is taken
    // whatever its style.
    int best_misses = 4;
    for (const table_face& face : faces) {
        // With an error_code the check reports a failure instead of throwing, and a file that
        // cannot be examined is skipped like a missing one.
        std::error_code error;
        if (!equal_ignoring_case(face.family, family) ||
            !std::filesystem::is_regular_file(folder / face.file, error)) {
            continue;
        }
        // A wrong weight costs 2 and a wrong slant 1, so weight outranks slant. For a bold italic
        // request with only the bold (score 1) and oblique (score 2) files present, the bold one
        // wins.
        const int misses = (face.bold != is_bold_weight(weight) ? 2 : 0) +
                           (face.slanted != request.italic ? 1 : 0);
        if (misses < best_misses) {
            best = &face;
            best_misses = misses;
        }
    }
    // Null when the family is not in the table or none of its files are in the folder; both
    // callers then go on to another family.
    return best;
}

// Names that are not generic come back as the caller's own view, so the result must not outlive
// the string passed in.
std::string_view table_family(std::string_view family) {
    for (const generic_name& generic : generic_names) {
        if (equal_ignoring_case(family, generic.name)) {
            return generic.family;
        }
    }
    return family;
}

// The index keeps its default of 0, since each table row names a file and its first face is the
// one used.
found_face found_from(const table_face& face, const std::filesystem::path& folder, bool named) {
    found_face found;
    found.file = engine_string((folder / face.file).generic_string());
    found.family = engine_string(face.family);
    found.style = engine_string(face.style);
    found.named = named;
    found.bold = face.bold;
    found.slanted = face.slanted;
    return found;
}

// Whether the file's first face has a glyph for the code point.
bool face_has(const std::filesystem::path& file, char32_t code_point) {
    // Every failure here, whether starting FreeType, opening the file or finding a Unicode
    // charmap, reads as "no glyph", so the caller simply moves on to the next family.
    const libraries::freetype_functions& ft = libraries::freetype().functions;
    FT_Library library = nullptr;
    if (ft.FT_Init_FreeType(&library) != 0) {
        return false;
    }
    FT_Face face = nullptr;
    bool has = false;
    if (ft.FT_New_Face(library, file.generic_string().c_str(), 0, &face) == 0) {
        // The charmap has to be selected before the lookup that goes through it; index 0 is the
        // face's missing glyph and so counts as not having the character.
        has = ft.FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 &&
              ft.FT_Get_Char_Index(face, code_point) != 0;
        ft.FT_Done_Face(face);
    }
    ft.FT_Done_FreeType(library);
    return has;
}

} // namespace

std::optional<found_face> find_covering_face(std::string_view family, const font_request& request,
                                             char32_t code_point) {
    // Generic names are resolved first, so that a face found for "serif" counts as the family
    // asked for.
    const std::string_view asked = table_family(family);
    const std::filesystem::path folder = font_folder();
    // The family asked for first, then the table's other families in its order.
    std::array<std::string_view, faces.size() + 1> order{};
    std::size_t count = 0;
    order[count++] = asked;
    for (const table_face& face : faces) {
        // Only the filled part of the array is searched. Asking for "DejaVu Serif" gives five
        // entries with that family first; a family the table lacks gives six, the first of which
        // finds no face.
        if (std::find(order.begin(), order.begin() + count, face.family) == order.begin() + count) {
            order[count++] = face.family;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const table_face* face = nearest_face(order[i], request, folder);
        // Only the nearest face of each family is tested, so a glyph present just in another style
        // of that family does not count.
        if (face != nullptr && face_has(folder / face->file, code_point)) {
            return found_from(*face, folder, i == 0);
        }
    }
    return std::nullopt;
}

// Looks for the family itself, then for the fallback family with the same weight and slant.
std::optional<found_face> find_face(std::string_view family, const font_request& request) {
    const std::string_view looked_up = table_family(family);
    const std::filesystem::path folder = font_folder();
    const table_face* face = nearest_face(looked_up, request, folder);
    // Settled before the fallback search, so a face found there is reported as not carrying the
    // name asked for.
    const bool named = face != nullptr;
    if (face == nullptr) {
        face = nearest_face(fallback_family, request, folder);
    }
    if (face == nullptr) {
        return std::nullopt;
    }
    return found_from(*face, folder, named);
}

} // namespace kt739::engine
