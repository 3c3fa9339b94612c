// The fonts of one job kept by request, so that its text calls open each face and render each
// glyph once however many cards ask for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fonts/font_object.h"

namespace kt739::engine {

// Fonts shared by the calls of one job: one user at a time, as a device context is.
class font_cache {
  public:
    // Fonts kept at most; past that the least recently asked for is let go (calls that hold it
    // keep it alive), and asking for it again makes it anew.
    static constexpr std::size_t capacity = 16;

    // The kept font for an equal request, else make_font's, kept. nullptr with make_font's last
    // error, or ERROR_NOT_ENOUGH_MEMORY when the font cannot be kept.
    std::shared_ptr<font_object> font(const font_request& request) noexcept;
    // Lets every font go.
    void clear() noexcept { entries_.clear(); }

  private:
    struct entry {
        font_request request;
        std::shared_ptr<font_object> font;
        std::uint64_t used = 0;
    };

    std::vector<entry> entries_;
    std::uint64_t clock_ = 0;
};

} // namespace kt739::engine
