// String objects: decoding the text, laying its glyphs out by their advances, delivering the
// positions in batches, and the services STROBJ_vEnumStart and STROBJ_bEnum.
#include "engine/string_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/object_registry.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::engine {
namespace {

// Stands in for a lone surrogate in UTF-16 text and for each byte that starts no well-formed UTF-8
// sequence, so damaged text is still laid out instead of being refused.
constexpr char32_t replacement_character = 0xFFFD;

// Sets the last error and gives a null result in one expression, so the noexcept factories below
// can leave with a single return.
object_ptr<string_object> fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// Pens are summed in 64 bits and tested here before they are narrowed: 2147483647 + 1 is then a
// value that can be refused, not a wrapped LONG.
bool fits_long(std::int64_t v) {
    return v >= std::numeric_limits<LONG>::min() && v <= std::numeric_limits<LONG>::max();
}

// Saturates instead of failing; decorations_for uses it because it has no way to report an error.
LONG clamp_long(std::int64_t v) {
    return static_cast<LONG>(std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
}

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The code point starting at text[i], and how many units it takes.
char32_t next_code_point(std::u16string_view text, std::size_t& i) {
    // The caller guarantees i < text.size(). The index moves on here, so the size test below
    // concerns the following unit.
    const char16_t unit = text[i++];
    if (is_high_surrogate(unit) && i < text.size() && is_low_surrogate(text[i])) {
        const char16_t low = text[i++];
        // Each surrogate carries ten bits. D83D DE00 gives (0x3D << 10) + 0x200 = 0xF600, and
        // adding 0x10000 makes U+1F600.
        return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
    }
    // Only the lone unit is consumed. A high surrogate followed by an ordinary letter gives the
    // replacement character, and the letter is decoded by the next call.
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
        return replacement_character;
    }
    return unit;
}

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at text[i] and its code point; 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_sequence(std::string_view text, std::size_t i, char32_t& code_point) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    std::size_t length = 0;
    // Only the second byte's range depends on the lead. E0 starts at A0 and F0 at 90 to exclude
    // overlong forms, ED stops at 9F to exclude surrogates, and F4 stops at 8F to stay within
    // U+10FFFF.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the 0 result
    // together with stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        second_low = lead == 0xE0 ? 0xA0 : 0x80;
        second_high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        second_low = lead == 0xF0 ? 0x90 : 0x80;
        second_high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first so that at(1), and the loop's later reads, stay inside the text.
    if (text.size() - i < length || at(1) < second_low || at(1) > second_high) {
        return 0;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
    // starts with 2, becomes 0x82 and ends as 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (!continuation(at(k))) {
            return 0;
        }
        value = (value << 6) | (at(k) & 0x3F);
    }
    code_point = value;
    return length;
}

void append_utf16(engine_vector<char16_t>& out, char32_t code_point) {
    if (code_point < 0x10000) {
        out.push_back(static_cast<char16_t>(code_point));
        return;
    }
    // The reverse of next_code_point's pairing: 0x1F600 leaves v = 0xF600, whose upper ten bits
    // 0x3D give D83D and lower ten bits 0x200 give DE00.
    const char32_t v = code_point - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
}

} // namespace

string_object::string_object(std::u16string_view text, const string_options& options)
    : text_(text.begin(), text.end()), delivery_(options.delivery),
      batch_size_(options.batch_size) {
    // Terminates the text that lend exposes through pwszOrg; it also means text_ has an element to
    // point at when the string is empty.
    text_.push_back(0);
}

string_object::~string_object() {
    // This also runs for a string abandoned before lend registered it, so unregister_record has to
    // accept a record it does not know.
    unregister_record(&so);
}

// The result says whether more positions follow this batch, not whether the batch holds any. Five
// positions in batches of two give 2 and true, 2 and true, then 1 and false, so a caller must use
// the batch before testing the result. An empty string gives 0 and false at once.
bool string_object::enumerate(ULONG& count, GLYPHPOS*& batch) {
    const std::size_t remaining = positions_.size() - next_;
    std::size_t n = remaining;
    if (delivery_ == glyph_delivery::all_at_once) {
        batch = positions_.data() + next_;
    } else {
        n = std::min<std::size_t>(remaining, batch_size_);
        // The same buffer serves every call, so a batch is valid only until the next one
        // overwrites it. lend sized it to the smaller of the position count and batch_size_, so n
        // always fits.
        std::copy_n(positions_.begin() + static_cast<std::ptrdiff_t>(next_), n, batch_.begin());
        batch = batch_.data();
    }
    next_ += n;
    count = static_cast<ULONG>(n);
    return next_ < positions_.size();
}

// Call this only once positions_ is complete: the record keeps a pointer into that vector and its
// count, and the batch buffer is sized from it. Growing the vector afterwards could leave pgp
// dangling. The resize may throw std::bad_alloc, which the factories catch.
void string_object::lend(POINTL origin, const RECTL& background, FLONG accel) {
    origin_ = origin;
    if (delivery_ == glyph_delivery::in_batches) {
        batch_.resize(std::min<std::size_t>(positions_.size(), batch_size_));
    }
    so.cGlyphs = static_cast<ULONG>(positions_.size());
    so.flAccel = accel;
    // Zero promises no constant advance, so a driver takes each glyph's place from its position.
    so.ulCharInc = 0;
    so.rclBkGround = background;
    // A null pgp tells the driver to fetch the positions through STROBJ_bEnum.
    so.pgp = delivery_ == glyph_delivery::all_at_once ? positions_.data() : nullptr;
    so.pwszOrg = text_.data();
    // Registration comes last, so a lookup by record finds only a fully filled one.
    register_record(&so, object_kind::string, this);
}

namespace {

// The background of a string from origin to end along the font's baseline, from its ascent to
// its descent: for an upright font the rectangle itself, for a turned one the whole pixels
// around the turned rectangle. False when it leaves the coordinate range.
bool background_box(const font_object& font, POINTL origin, std::int64_t end_x, std::int64_t end_y,
                    RECTL& box) {
    const font_metrics& metrics = font.metrics();
    std::int64_t left = std::min<std::int64_t>(origin.x, end_x);
    std::int64_t right = std::max<std::int64_t>(origin.x, end_x);
    // With origin (10, 20), end (50, 20), ascent 12 and descent 4 the box is 10, 8, 50, 24. Taking
    // the minimum and maximum of both ends also covers strings whose pen moved vertically.
    std::int64_t top = std::min<std::int64_t>(origin.y, end_y) - metrics.ascent;
    std::int64_t bottom = std::max<std::int64_t>(origin.y, end_y) + metrics.descent;
    if (font.escapement() != 0) {
        const double ux = font.direction_x();
        const double uy = font.direction_y();
        // Down from the baseline, a quarter turn clockwise from its direction on the page.
        const double nx = -uy;
        // Since y grows downwards, text running right (1, 0) has its descent along (0, 1), and
        // text running up the page (0, -1) has it along (1, 0), to the right.
        const double ny = ux;
        // The pen's travel projected onto the baseline direction, which is taken to be a unit
        // vector. It is signed, so a pen that moved backwards extends the box the other way.
        const double length = double(end_x - origin.x) * ux + double(end_y - origin.y) * uy;
        double min_x = origin.x, max_x = origin.x, min_y = origin.y, max_y = origin.y;
        // Visits the four corners of the turned rectangle: both ends of the baseline, each at
        // ascent and descent.
        for (const double along : {0.0, length}) {
            for (const double down : {double(-metrics.ascent), double(metrics.descent)}) {
                const double x = origin.x + along * ux + down * nx;
                const double y = origin.y + along * uy + down * ny;
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
                min_y = std::min(min_y, y);
                max_y = std::max(max_y, y);
            }
        }
        constexpr double range = 4e9;
        // Written as a negated conjunction so that NaN is refused too. The bound keeps the
        // conversions to 64-bit integers defined; it is wider than LONG, so the exact range test
        // still follows.
        if (!(std::fabs(min_x) < range && std::fabs(max_x) < range && std::fabs(min_y) < range &&
              std::fabs(max_y) < range)) {
            return false;
        }
        left = std::int64_t(std::floor(min_x));
        right = std::int64_t(std::ceil(max_x));
        top = std::int64_t(std::floor(min_y));
        bottom = std::int64_t(std::ceil(max_y));
    }
    if (!fits_long(left) || !fits_long(right) || !fits_long(top) || !fits_long(bottom)) {
        return false;
    }
    box = RECTL{LONG(left), LONG(top), LONG(right), LONG(bottom)};
    return true;
}

// SO_HORIZONTAL needs both an unturned font and a pen that never left its row. Default placement
// is claimed only by make_string, whose positions come from the font's own advances.
FLONG upright_accel(const font_object& font, bool one_row, bool default_placement) {
    return (font.escapement() == 0 && one_row ? SO_HORIZONTAL : 0) |
           (default_placement ? SO_FLAG_DEFAULT_PLACEMENT : 0);
}

} // namespace

object_ptr<string_object> make_string(font_object& font, std::u16string_view text, POINTL origin,
                                      const string_options& options) noexcept {
    // With a batch size of 0, enumerate would hand out no positions and keep answering that more
    // remain, so a driver's loop would never end.
    if (options.batch_size == 0) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    try {
        object_ptr<string_object> string = make_object<string_object>(text, options);
        // Running out of memory can show up as a null object here or as std::bad_alloc from a
        // growing vector; both end in the same error.
        if (!string) {
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        // Room for one position even when there is none, so pgp is never null when set.
        string->positions_.reserve(std::max<std::size_t>(text.size(), 1));
        const bool turned = font.escapement() != 0;
        // Upright strings step by whole advances; a turned one keeps its pen exact along the
        // baseline and rounds each origin.
        std::int64_t pen_x = origin.x;
        std::int64_t pen_y = origin.y;
        double along_x = 0;
        double along_y = 0;
        // next_code_point advances i by one or two units. A surrogate pair yields one position, so
        // there may be fewer positions than text units, never more.
        for (std::size_t i = 0; i < text.size();) {
            const HGLYPH hg = font.glyph_index(next_code_point(text, i));
            const glyph_lookup glyph = font.glyph(hg);
            if (glyph.data == nullptr) {
                return fail(glyph.error);
            }
            // The casts lose nothing, because the pen starts at a LONG origin and is range-checked
            // after every step. The position borrows the font's GLYPHDEF, so the glyph data must
            // outlive the string.
            string->positions_.push_back(
                GLYPHPOS{hg, const_cast<GLYPHDEF*>(&glyph.data->gdf),
                         POINTL{static_cast<LONG>(pen_x), static_cast<LONG>(pen_y)}});
            if (turned) {
                // ptqD holds 32.32 fixed-point values, so dividing by 2^32 gives pixels.
                constexpr double unit = 4294967296.0;
                along_x += double(glyph.data->ptqD.x) / unit;
                along_y += double(glyph.data->ptqD.y) / unit;
                if (!(std::fabs(along_x) < 4e9 && std::fabs(along_y) < 4e9)) {
                    return fail(ERROR_INVALID_PARAMETER);
                }
                // Rounding the running total keeps errors from piling up: steps of 2.4 put the pen
                // at 2, 5 and 7 from the origin, where adding rounded steps would give 2, 4 and 6.
                pen_x = origin.x + std::llround(along_x);
                pen_y = origin.y + std::llround(along_y);
            } else {
                // fxD counts sixteenths of a pixel, so 160 moves the pen by 10.
                pen_x += glyph.data->fxD / 16;
            }
            // The pen after the last glyph is tested as well, since it becomes the end of the
            // background.
            if (!fits_long(pen_x) || !fits_long(pen_y)) {
                return fail(ERROR_INVALID_PARAMETER);
            }
        }
        RECTL background{};
        if (!background_box(font, origin, pen_x, pen_y, background)) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        string->lend(origin, background, upright_accel(font, true, true));
        return string;
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

object_ptr<string_object> make_glyph_string(font_object& font, std::span<const glyph_step> glyphs,
                                            POINTL origin, const string_options& options) noexcept {
    if (options.batch_size == 0) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    try {
        // The text a driver sees in pwszOrg is the glyph handles, as with ETO_GLYPH_INDEX.
        engine_vector<char16_t> handles;
        handles.reserve(glyphs.size());
        for (const glyph_step& step : glyphs) {
            // Only the low 16 bits of a handle fit into the text; the positions below carry
            // step.glyph itself.
            handles.push_back(static_cast<char16_t>(step.glyph));
        }
        // The constructor copies the characters, so the local handles may go away when this
        // function returns.
        object_ptr<string_object> string = make_object<string_object>(
            std::u16string_view(handles.data(), handles.size()), options);
        if (!string) {
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        string->positions_.reserve(std::max<std::size_t>(glyphs.size(), 1));
        std::int64_t pen_x = origin.x;
        std::int64_t pen_y = origin.y;
        bool one_row = true;
        for (const glyph_step& step : glyphs) {
            const glyph_lookup glyph = font.glyph(step.glyph);
            if (glyph.data == nullptr) {
                return fail(glyph.error);
            }
            string->positions_.push_back(
                GLYPHPOS{step.glyph, const_cast<GLYPHDEF*>(&glyph.data->gdf),
                         POINTL{static_cast<LONG>(pen_x), static_cast<LONG>(pen_y)}});
            // The caller's steps replace the font's advances, and they apply unrotated even when
            // the font is turned.
            pen_x += step.dx;
            pen_y += step.dy;
            // The last glyph's dy counts too, although no glyph follows it: it moves the end of
            // the background off the row.
            one_row = one_row && step.dy == 0;
            if (!fits_long(pen_x) || !fits_long(pen_y)) {
                return fail(ERROR_INVALID_PARAMETER);
            }
        }
        RECTL background{};
        if (!background_box(font, origin, pen_x, pen_y, background)) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        string->lend(origin, background, upright_accel(font, one_row, false));
        return string;
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

object_ptr<string_object> moved_string(const string_object& string, POINTL by,
                                       const string_options& options) noexcept {
    if (options.batch_size == 0) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // make_string at the moved origin refuses exactly the strings one of these leaves the
    // coordinate range.
    bool fits = true;
    // Failures are collected in fits, so points can be converted inside initialisers. An
    // out-of-range result is still narrowed, but the string holding it is dropped before lend.
    const auto moved = [&](LONG v, LONG d) {
        const std::int64_t w = std::int64_t{v} + d;
        fits = fits && fits_long(w);
        return static_cast<LONG>(w);
    };
    const auto moved_point = [&](POINTL p) { return POINTL{moved(p.x, by.x), moved(p.y, by.y)}; };
    try {
        object_ptr<string_object> copy = make_object<string_object>(string.text(), options);
        if (!copy) {
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        copy->positions_.reserve(std::max<std::size_t>(string.positions_.size(), 1));
        for (const GLYPHPOS& glyph : string.positions_) {
            // Handle and glyph data pointer are shared with the original; only the place changes,
            // so no font lookup is needed.
            copy->positions_.push_back(GLYPHPOS{glyph.hg, glyph.pgdf, moved_point(glyph.ptl)});
        }
        const RECTL& from = string.so.rclBkGround;
        const RECTL background{moved(from.left, by.x), moved(from.top, by.y),
                               moved(from.right, by.x), moved(from.bottom, by.y)};
        const POINTL origin = moved_point(string.origin_);
        // Tested only after the glyphs, the background and the origin have all been moved, so one
        // check covers them all.
        if (!fits) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        // Moving all the glyphs by the same amount leaves their relative placement alone, so the
        // original's flags still hold.
        copy->lend(origin, background, string.so.flAccel);
        return copy;
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

object_ptr<string_object> make_string_utf8(font_object& font, std::string_view text, POINTL origin,
                                           const string_options& options) noexcept {
    try {
        engine_vector<char16_t> utf16;
        // Enough without regrowth: a four-byte sequence gives two units, and shorter sequences and
        // bad bytes give one each.
        utf16.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            char32_t code_point = replacement_character;
            const std::size_t length = utf8_sequence(text, i, code_point);
            append_utf16(utf16, length == 0 ? replacement_character : code_point);
            // Skipping a single byte after a failure lets decoding pick up at the next valid lead:
            // E2 82 41 gives two replacement characters and then the letter A.
            i += length == 0 ? 1 : length;
        }
        return make_string(font, std::u16string_view(utf16.data(), utf16.size()), origin, options);
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// Goes through the registry instead of trusting the pointer, so a string is found only from lend
// until its destruction.
string_object* find_string(const STROBJ* pstro) noexcept {
    return find_by_record<string_object>(pstro, object_kind::string);
}

text_decorations decorations_for(const font_object& font, const string_object& string,
                                 bool underline, bool strike_out) {
    const font_metrics& metrics = font.metrics();
    const RECTL& background = string.so.rclBkGround;
    // Both lines are measured from the row of the string's origin and span the background's full
    // width, so they suit a horizontal baseline.
    const std::int64_t baseline = string.origin().y;
    text_decorations out;
    std::size_t n = 0;
    // Offsets count downwards: baseline 100, offset 2 and thickness 1 give top 102 and bottom 103.
    // Rectangles are packed from the front, so a strike-out without an underline lands in
    // rects[0].
    const auto add = [&](LONG offset, LONG thickness) {
        out.rects[n++] = RECTL{background.left, clamp_long(baseline + offset), background.right,
                               clamp_long(baseline + offset + thickness)};
    };
    if (underline) {
        add(metrics.underline_top, metrics.underline_thickness);
    }
    if (strike_out) {
        add(metrics.strikeout_top, metrics.strikeout_thickness);
    }
    out.any = n > 0;
    return out;
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

// The enumeration position belongs to the string object, so everyone using the same record shares
// it.
KT_EXPORT void APIENTRY STROBJ_vEnumStart(STROBJ* pstro) {
    string_object* string = find_string(pstro);
    if (string == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    string->start_enumeration();
}

// A record the engine did not lend answers FALSE with no positions, so a driver's loop over
// the batches ends.
KT_EXPORT BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
    string_object* string = find_string(pstro);
    // The count is cleared whenever pc itself is usable, even if ppgpos is the null argument.
    if (string == nullptr || pc == nullptr || ppgpos == nullptr) {
        if (pc != nullptr) {
            *pc = 0;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // FALSE also accompanies the last batch, which may hold positions; only *pc tells how many.
    return string->enumerate(*pc, *ppgpos) ? TRUE : FALSE;
}

} // extern "C"
