// String objects: a run of text laid out in one font along a baseline, behind the STROBJ lent
// to drivers, with its glyph positions given all at once or in batches.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/engine_memory.h"
#include "engine/fonts/font_object.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// How a driver receives the positions: pgp set (it may read them directly), or pgp null so it
// must enumerate them with STROBJ_vEnumStart and STROBJ_bEnum. The front uses batches for long
// strings, so drivers see both.
enum class glyph_delivery : std::uint8_t { all_at_once, in_batches };

struct string_options {
    glyph_delivery delivery = glyph_delivery::all_at_once;
    // Positions per STROBJ_bEnum batch when delivered in batches; at least 1.
    ULONG batch_size = 16;
};

// One glyph of a string given by its glyphs: its handle in the font and the step from its
// origin to the next glyph's, in pixels (ExtTextOutW's ETO_GLYPH_INDEX with lpDx and ETO_PDY).
struct glyph_step {
    HGLYPH glyph = 0;
    LONG dx = 0;
    LONG dy = 0;
};

class string_object {
  public:
    // Use make_string. Throws std::bad_alloc when its storage cannot be allocated.
    string_object(std::u16string_view text, const string_options& options);
    // Leaves the record table.
    ~string_object();
    string_object(const string_object&) = delete;
    string_object& operator=(const string_object&) = delete;

    // The record drivers receive: cGlyphs, flAccel (SO_HORIZONTAL for an upright font's
    // string along one row, SO_FLAG_DEFAULT_PLACEMENT when the glyphs stand at the font's own
    // advances), ulCharInc 0, rclBkGround from the font's ascent to its descent and from the
    // origin to the end of the last advance (for a turned font the box around that, turned),
    // pgp, pwszOrg (the text, terminated; glyph handles for a string of glyphs). Its address is
    // registered, so the STROBJ_* services and EngTextOut find this object from it.
    STROBJ so{};

    // Every glyph's handle and origin on the baseline; pgdf holds the glyph's GLYPHDEF.
    std::span<const GLYPHPOS> positions() const { return positions_; }
    std::u16string_view text() const { return {text_.data(), text_.size() - 1}; }
    POINTL origin() const { return origin_; }
    // The sum of the advances, in pixels.
    LONG width() const { return so.rclBkGround.right - so.rclBkGround.left; }
    glyph_delivery delivery() const { return delivery_; }
    ULONG batch_size() const { return batch_size_; }

    // STROBJ_vEnumStart: the next batch is the first.
    void start_enumeration() { next_ = 0; }
    // STROBJ_bEnum: the next batch, at most batch_size() positions in a buffer of the string's
    // own (the driver may write pgdf into it), or all of pgp at once; true while more follow.
    // Past the end: no positions, false.
    bool enumerate(ULONG& count, GLYPHPOS*& batch);

  private:
    friend object_ptr<string_object> make_string(font_object& font, std::u16string_view text,
                                                 POINTL origin,
                                                 const string_options& options) noexcept;
    friend object_ptr<string_object> make_glyph_string(font_object& font,
                                                       std::span<const glyph_step> glyphs,
                                                       POINTL origin,
                                                       const string_options& options) noexcept;
    friend object_ptr<string_object> moved_string(const string_object& string, POINTL by,
                                                  const string_options& options) noexcept;

    // Sets the record from the positions laid out and lends it.
    void lend(POINTL origin, const RECTL& background, FLONG accel);

    engine_vector<WCHAR> text_;
    engine_vector<GLYPHPOS> positions_;
    engine_vector<GLYPHPOS> batch_;
    glyph_delivery delivery_;
    ULONG batch_size_;
    POINTL origin_{};
    std::size_t next_ = 0;
};

// The string for UTF-16 text (surrogate pairs make one glyph; a lone surrogate is U+FFFD) in a
// font, its first glyph's origin on the baseline at origin. Glyphs come from the font's charmap
// (its missing glyph for characters it lacks) and stand one advance apart in whole pixels, no
// kerning; a turned font's glyphs step along its baseline, each origin rounded to the nearest
// pixel. Every glyph is rendered here, so drawing it cannot fail on a glyph. The font must
// outlive the string. nullptr for a batch size of 0 or a string that runs past the coordinate
// range (ERROR_INVALID_PARAMETER), a glyph the font cannot render (its error) or when memory
// runs out (ERROR_NOT_ENOUGH_MEMORY).
object_ptr<string_object> make_string(font_object& font, std::u16string_view text, POINTL origin,
                                      const string_options& options = {}) noexcept;
// The string of the font's glyphs as they are given, the first glyph's origin at origin and
// each next one a step further, so placed by the caller (one who shapes text) rather than by
// the font's advances. nullptr for a handle outside the font, otherwise as for make_string.
object_ptr<string_object> make_glyph_string(font_object& font, std::span<const glyph_step> glyphs,
                                            POINTL origin,
                                            const string_options& options = {}) noexcept;
// A copy of a laid-out string moved by whole pixels, delivered as options say: the same text,
// glyphs and record, every position and the background moved, so it is what make_string gives
// at the moved origin without looking a glyph up again. nullptr as for make_string.
object_ptr<string_object> moved_string(const string_object& string, POINTL by,
                                       const string_options& options) noexcept;
// The same for UTF-8 text; each byte of an invalid sequence stands for U+FFFD.
object_ptr<string_object> make_string_utf8(font_object& font, std::string_view text, POINTL origin,
                                           const string_options& options = {}) noexcept;

// The string behind a STROBJ the engine lent, or nullptr.
string_object* find_string(const STROBJ* pstro) noexcept;

// Underline and strike-out bars of a string as EngTextOut's extra rectangles: each as wide as
// the string's background, at the font's offsets from the baseline, the list ending with an
// all-zero rectangle. extra() is nullptr when neither bar is asked for.
struct text_decorations {
    std::array<RECTL, 3> rects{};
    bool any = false;
    RECTL* extra() { return any ? rects.data() : nullptr; }
};
text_decorations decorations_for(const font_object& font, const string_object& string,
                                 bool underline, bool strike_out);

} // namespace kt739::engine
