// The common PNG kinds decoded straight from memory: the image data inflated in one call by
// libdeflate, unfiltered row by row into the bitmap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

#include "images/decoding/image_file.h"

namespace kt739::tools {

struct png_layout;

// A PNG whose chunks are walked and checked, its pixels not yet decoded: 8-bit or lower samples
// of any colour type, interlaced or not, with at most a gamma chunk that states sRGB's. Its image
// is the one libpng's simplified reader gives, its alpha not yet premultiplied.
class direct_png {
  public:
    // nullopt for every other image, and for any image libpng would refuse or warn about (a
    // checksum, a chunk or a size out of order), so that libpng reads those and says what is
    // wrong in its own words. The bytes are used until the pixels are decoded.
    static std::optional<direct_png> read(std::span<const std::uint8_t> bytes);
    ~direct_png();
    direct_png(direct_png&&) noexcept;
    direct_png& operator=(direct_png&&) noexcept;

    SIZEL size() const;
    bool has_alpha() const;
    // Fills the bitmap (the image's size; 32 bits a pixel with alpha, else 24) and tells
    // `done` each time more rows from the top are final, which an interlaced image's are only
    // at its end; `done` may change the rows it is told of, which are not read again. false for
    // data that libpng is to read instead (a stream that does not inflate to the rows, a filter
    // type or palette index that does not exist), found before `done` is told of any row; false too
    // when `stop` is requested.
    bool decode(const engine::bitmap_view& view, const std::function<void(LONG)>& done,
                const std::stop_token& stop) const;

  private:
    explicit direct_png(std::unique_ptr<const png_layout> png);

    std::unique_ptr<const png_layout> png_;
};

// The whole image as direct_png decodes it, on this thread; nullopt where it takes none.
std::optional<decoded_image> decode_png_directly(std::span<const std::uint8_t> bytes);

} // namespace kt739::tools
