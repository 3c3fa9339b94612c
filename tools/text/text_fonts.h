// The fonts of one print job as text layout needs them: each font's face and measures asked of
// the front once, each face opened for shaping once, and each character no face has reported
// once, however many cards and elements use them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "gdi/device_context.h"

struct hb_font_t;

namespace kt739::tools {

struct harfbuzz_font_deleter {
    void operator()(hb_font_t* font) const noexcept;
};
using harfbuzz_font = std::unique_ptr<hb_font_t, harfbuzz_font_deleter>;

class text_fonts {
  public:
    // The face the front draws the font with, and its measures. Throws gdi_error as text_out.
    const gdi::font_info& info(gdi::device_context& dc, const gdi::font_spec& font);
    // The face opened for shaping at the font's pixel size (positions in 26.6 pixels). Throws
    // gdi_error when the front's face file cannot be read.
    hb_font_t* shaping_font(const gdi::font_info& face);
    // The family to draw a character in that the font's face lacks; nothing when no face has
    // it.
    const std::optional<std::string>& family_with(gdi::device_context& dc,
                                                  const gdi::font_spec& font, char32_t code_point);
    // True the first time a character no face has comes up in the job.
    bool first_missing(char32_t code_point) { return missing_.insert(code_point).second; }

  private:
    using font_key = std::tuple<std::string, double, bool, bool, LONG, LONG>;
    static font_key key_of(const gdi::device_context& dc, const gdi::font_spec& font);

    std::map<font_key, gdi::font_info> infos_;
    std::map<std::tuple<std::string, LONG, LONG>, harfbuzz_font> shaping_;
    std::map<std::tuple<std::string, bool, bool, char32_t>, std::optional<std::string>> covering_;
    std::set<char32_t> missing_;
};

} // namespace kt739::tools
