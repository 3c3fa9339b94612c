// Shaping paragraphs run by run, one run a face, and breaking them into lines.
#include "text/text_layout.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>

#include "text/harfbuzz_functions.h"
#include "text/line_breaking.h"

namespace kt739::tools {
namespace {

// Turns a text into positioned glyphs: the text is split into paragraphs, each character is given
// a face, runs of one face are shaped, and the glyphs are dealt out to the lines break_lines
// chose. Byte offsets into the paragraph tie these stages together, since characters, clusters and
// line limits are all compared by them. The block is shared: the shaper appends fallback faces and
// missing characters to it while the lines are being added, so a face index stays good from one
// paragraph to the next.
struct code_point_at {
    char32_t value = 0;
    std::size_t start = 0;
    std::size_t size = 1;
};

// The paragraph's characters; a byte that starts no well-formed sequence stands for U+FFFD.
std::vector<code_point_at> decode(std::string_view text) {
    std::vector<code_point_at> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
        const unsigned char lead = byte(0);
        // A continuation byte, 0x80 to 0xBF, cannot lead a sequence and gets size 0, which marks
        // it malformed below.
        std::size_t size = lead < 0x80    ? 1
                           : lead >= 0xF0 ? 4
                           : lead >= 0xE0 ? 3
                           : lead >= 0xC0 ? 2
                                          : 0;
        char32_t value = size == 1   ? lead
                         : size == 2 ? lead & 0x1F
                         : size == 3 ? lead & 0x0F
                                     : lead & 0x07;
        // The length is tested before any following byte is read, so a sequence cut off by the end
        // of the text is not read past it.
        bool good = size != 0 && i + size <= text.size();
        for (std::size_t k = 1; good && k < size; ++k) {
            good = (byte(k) & 0xC0) == 0x80;
            // Each following byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
            // 0xE9.
            value = (value << 6) | (byte(k) & 0x3F);
        }
        // Only one byte is given up, so a good character right after a broken sequence is still
        // found.
        if (!good) {
            out.push_back({0xFFFD, i, 1});
            ++i;
            continue;
        }
        out.push_back({value, i, size});
        i += size;
    }
    return out;
}

// Characters that belong with the one before them: marks, joiners and variation selectors.
bool joins_previous(char32_t c) {
    const harfbuzz_functions& hb = harfbuzz();
    const hb_unicode_general_category_t category =
        hb.hb_unicode_general_category(hb.hb_unicode_funcs_get_default(), c);
    // U+200C and U+200D are format characters, not marks, so the category test alone would miss
    // them.
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || c == 0x200C || c == 0x200D ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

// Holds references only, so the device, fonts, block and setting must outlive it. The block's
// faces must already have the text's own font at index 0, where the search for a face starts.
class paragraph_shaper {
  public:
    paragraph_shaper(gdi::device_context& dc, text_fonts& fonts, text_block& block,
                     const text_setting& setting)
        : dc_(dc), fonts_(fonts), block_(block), setting_(setting) {}

    // Lengths are in pixels, and y_offset still points up as HarfBuzz gives it.
    struct shaped_glyph {
        std::uint32_t glyph;
        std::size_t face;
        std::size_t cluster; // the byte its characters start at
        double advance;
        double x_offset;
        double y_offset;
    };

    // The glyphs in order, and the clusters they make in text order.
    void shape(std::string_view paragraph, std::vector<shaped_glyph>& glyphs,
               std::vector<text_cluster>& clusters) {
        const std::vector<code_point_at> characters = decode(paragraph);
        std::vector<std::size_t> face_of(characters.size(), 0);
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const char32_t c = characters[i].value;
            // A space or mark stays in the face of the character before it when that face has it.
            // This keeps a mark in one run with its base, and a space after a fallback word does
            // not start a new run.
            if (i > 0 && (c == ' ' || joins_previous(c)) && has(face_of[i - 1], c)) {
                face_of[i] = face_of[i - 1];
            } else {
                face_of[i] = face_for(c);
            }
        }
        // Ordered by starting byte, so the clusters come out in text order even where HarfBuzz
        // returns a right-to-left run's glyphs in visual order.
        std::map<std::size_t, double> advances;
        for (std::size_t run = 0; run < characters.size();) {
            std::size_t end = run + 1;
            // Faces 0, 0, 1, 0 make three runs; a face that comes back later is not joined to its
            // earlier run.
            while (end < characters.size() && face_of[end] == face_of[run]) {
                ++end;
            }
            const std::size_t from = characters[run].start;
            const std::size_t to =
                end < characters.size() ? characters[end].start : paragraph.size();
            shape_run(paragraph, from, to, face_of[run], glyphs, advances);
            run = end;
        }
        for (const auto& [start, advance] : advances) {
            clusters.push_back({start, advance, paragraph[start] == ' '});
        }
    }

  private:
    hb_font_t* shaping(std::size_t face) {
        return fonts_.shaping_font(fonts_.info(dc_, block_.faces[face]));
    }

    bool has(std::size_t face, char32_t c) {
        hb_codepoint_t glyph = 0;
        return harfbuzz().hb_font_get_nominal_glyph(shaping(face), c, &glyph) != 0;
    }

    std::size_t face_for(char32_t c) {
        // Control characters stay with the text's own font whether it has them or not, so they
        // neither start a search nor count as missing.
        if (has(0, c) || c < 0x20) {
            return 0;
        }
        for (std::size_t face = 1; face < block_.faces.size(); ++face) {
            if (has(face, c)) {
                return face;
            }
        }
        if (const std::optional<std::string>& family =
                fonts_.family_with(dc_, block_.faces[0], c)) {
            gdi::font_spec other = block_.faces[0];
            other.family = *family;
            // The candidate is added first because has() takes an index into the block's faces. It
            // is taken off again if the opened face turns out to lack the character.
            block_.faces.push_back(other);
            if (has(block_.faces.size() - 1, c)) {
                return block_.faces.size() - 1;
            }
            block_.faces.pop_back();
        }
        if (std::find(block_.missing.begin(), block_.missing.end(), c) == block_.missing.end()) {
            block_.missing.push_back(c);
        }
        return 0;
    }

    void shape_run(std::string_view paragraph, std::size_t from, std::size_t to, std::size_t face,
                   std::vector<shaped_glyph>& glyphs, std::map<std::size_t, double>& advances) {
        const harfbuzz_functions& hb = harfbuzz();
        hb_buffer_t* buffer = hb.hb_buffer_create();
        // The whole paragraph is passed with the run marked inside it, so HarfBuzz sees the
        // neighbouring text and reports clusters as offsets into the paragraph, not into the run.
        hb.hb_buffer_add_utf8(buffer, paragraph.data(), int(paragraph.size()), unsigned(from),
                              int(to - from));
        // Shaping needs the buffer's direction set, so this must come before hb_shape.
        hb.hb_buffer_guess_segment_properties(buffer);
        // Value 0 over the range 0 to UINT_MAX turns kerning off for the whole run; passing no
        // feature leaves HarfBuzz's defaults.
        const hb_feature_t no_kerning{HB_TAG('k', 'e', 'r', 'n'), 0, 0, UINT_MAX};
        hb.hb_shape(shaping(face), buffer, setting_.kerning ? nullptr : &no_kerning,
                    setting_.kerning ? 0 : 1);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb.hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb.hb_buffer_get_glyph_positions(buffer, &count);
        const double extra = fonts_.info(dc_, block_.faces[face]).synthetic_advance;
        for (unsigned i = 0; i < count; ++i) {
            // Glyphs that do not advance, such as marks set over a base, get no extra, or they
            // would push the next glyph away. An x_advance of 640 with an extra of 1 gives 11
            // pixels.
            const double advance =
                positions[i].x_advance / 64.0 + (positions[i].x_advance != 0 ? extra : 0);
            glyphs.push_back({infos[i].codepoint, face, infos[i].cluster, advance,
                              positions[i].x_offset / 64.0, positions[i].y_offset / 64.0});
            // Several glyphs may share a cluster, so their advances are summed.
            advances[infos[i].cluster] += advance;
        }
        // The infos and positions belong to the buffer, so it can go only after they are copied.
        hb.hb_buffer_destroy(buffer);
    }

    gdi::device_context& dc_;
    text_fonts& fonts_;
    text_block& block_;
    const text_setting& setting_;
};

// The paragraphs of a text, its line breaks taken out and its tabs made spaces.
std::vector<std::string> paragraphs_of(std::string_view text) {
    // Starting with one paragraph gives an empty text one empty line, and "a\n" a second, empty
    // one.
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            out.emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        } else {
            out.back().push_back(c == '\t' ? ' ' : c);
        }
    }
    return out;
}

} // namespace

text_block lay_out_text(gdi::device_context& dc, text_fonts& fonts, std::string_view text,
                        const text_setting& setting) {
    text_block block;
    block.faces.push_back(setting.font);
    block.font = fonts.info(dc, setting.font);
    // Spacing is in ems: 1.2 with a 50 pixel font puts baselines 60 pixels apart.
    block.line_advance = setting.line_spacing * block.font.pixel_size;
    paragraph_shaper shaper(dc, fonts, block, setting);
    for (const std::string& paragraph : paragraphs_of(text)) {
        std::vector<paragraph_shaper::shaped_glyph> glyphs;
        std::vector<text_cluster> clusters;
        shaper.shape(paragraph, glyphs, clusters);
        const std::vector<line_span> spans = break_lines(clusters, setting.wrap_width);
        // Where each line's bytes start and end; a glyph belongs to the line its cluster is in.
        std::vector<std::size_t> starts;
        std::vector<std::size_t> ends;
        for (const line_span& span : spans) {
            // An empty paragraph has no clusters; its one line then runs from byte 0 to byte 0.
            starts.push_back(span.first < clusters.size() ? clusters[span.first].start : 0);
            ends.push_back(span.last < clusters.size() ? clusters[span.last].start
                                                       : paragraph.size());
        }
        std::vector<text_line> lines(spans.size());
        std::vector<double> pens(spans.size(), 0);
        for (const paragraph_shaper::shaped_glyph& glyph : glyphs) {
            const auto after = std::upper_bound(starts.begin(), starts.end(), glyph.cluster);
            if (after == starts.begin()) {
                continue;
            }
            const auto k = std::size_t(after - starts.begin() - 1);
            if (glyph.cluster >= ends[k]) {
                continue; // a space at a break or at the end of a line
            }
            // An offset shifts this glyph alone and leaves the pen where it was. The sign of
            // y_offset turns because down is positive here.
            lines[k].glyphs.push_back(
                {glyph.glyph, glyph.face, pens[k] + glyph.x_offset, -glyph.y_offset});
            pens[k] += glyph.advance;
        }
        for (std::size_t k = 0; k < spans.size(); ++k) {
            lines[k].width = spans[k].width;
            block.broken_word = block.broken_word || spans[k].broken_word;
            block.width = std::max(block.width, lines[k].width);
            block.lines.push_back(std::move(lines[k]));
        }
    }
    block.height = double(block.font.ascent + block.font.descent) +
                   double(block.lines.size() - 1) * block.line_advance;
    return block;
}

} // namespace kt739::tools
