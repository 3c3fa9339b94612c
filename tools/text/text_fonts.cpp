// Fonts kept for a job: the front's answers by font, HarfBuzz faces by file, face and size.
#include "text/text_fonts.h"

#include "gdi/gdi_error.h"
#include "text/harfbuzz_functions.h"

namespace kt739::tools {

// Answers font questions from maps that are filled on first use and not emptied until the object
// goes, so a font asked for again costs only a lookup. Layout takes a font's face from info, hands
// it to shaping_font, and turns to family_with for a character its faces lack. The returned
// references and the raw font pointer stay good while later entries are added, because std::map
// does not move its entries.
void harfbuzz_font_deleter::operator()(hb_font_t* font) const noexcept {
    harfbuzz().hb_font_destroy(font);
}

text_fonts::font_key text_fonts::key_of(const gdi::device_context& dc, const gdi::font_spec& font) {
    // The pixel size the points give decides the face; the points themselves are the front's
    // to round.
    return {font.family, font.points,     font.bold,
            font.italic, font.escapement, LONG(dc.gdiinfo().ulLogPixelsY)};
}

const gdi::font_info& text_fonts::info(gdi::device_context& dc, const gdi::font_spec& font) {
    const font_key key = key_of(dc, font);
    auto found = infos_.find(key);
    if (found == infos_.end()) {
        // When describe_font throws, nothing is stored and the next call asks again.
        found = infos_.emplace(key, dc.describe_font(font)).first;
    }
    return found->second;
}

hb_font_t* text_fonts::shaping_font(const gdi::font_info& face) {
    const auto key = std::make_tuple(face.file, face.face_index, face.pixel_size);
    auto found = shaping_.find(key);
    if (found != shaping_.end()) {
        return found->second.get();
    }
    const harfbuzz_functions& hb = harfbuzz();
    hb_blob_t* blob = hb.hb_blob_create_from_file_or_fail(face.file.c_str());
    if (blob == nullptr) {
        throw gdi::gdi_error("shaping text: cannot read the font file " + face.file);
    }
    // The face keeps its own reference to the blob and the font its own to the face, so both are
    // released here at once and go when the font does.
    hb_face_t* opened = hb.hb_face_create(blob, unsigned(face.face_index));
    hb.hb_blob_destroy(blob);
    harfbuzz_font font(hb.hb_font_create(opened));
    hb.hb_face_destroy(opened);
    // 64 units to a pixel: a 50 pixel face gets scale 3200, and layout divides positions by 64.
    const int scale = int(face.pixel_size) * 64;
    hb.hb_font_set_scale(font.get(), scale, scale);
    return shaping_.emplace(key, std::move(font)).first->second.get();
}

const std::optional<std::string>&
text_fonts::family_with(gdi::device_context& dc, const gdi::font_spec& font, char32_t code_point) {
    // Size and escapement are left out, so one answer serves them all. An empty answer is stored
    // too, which spares a repeated search.
    const auto key = std::make_tuple(font.family, font.bold, font.italic, code_point);
    auto found = covering_.find(key);
    if (found == covering_.end()) {
        found = covering_.emplace(key, dc.family_with(font, code_point)).first;
    }
    return found->second;
}

} // namespace kt739::tools
