// PNG decoding for the kinds whose pixels need no colour transform: the chunks checked as libpng
// checks them, the image data inflated whole by libdeflate (about 1.6 times zlib's streaming
// speed), each row unfiltered into the bitmap, or into a scratch row and expanded from there.
#include "images/decoding/png_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <libdeflate.h>

#include "images/decoding/image_memory.h"

namespace kt739::tools {

// What the chunks say of the pixels, and where their data is.
struct png_layout {
    enum colour_type : std::uint8_t {
        gray = 0,
        rgb = 2,
        indexed = 3,
        gray_alpha = 4,
        rgb_alpha = 6
    };

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned depth = 0;
    colour_type colour = gray;
    bool interlaced = false;
    std::span<const std::uint8_t> palette;      // three bytes an entry
    std::span<const std::uint8_t> transparency; // the tRNS chunk's data
    std::vector<std::span<const std::uint8_t>> data;

    unsigned channels() const {
        switch (colour) {
        case rgb:
            return 3;
        case gray_alpha:
            return 2;
        case rgb_alpha:
            return 4;
        case gray:
        case indexed:
            break;
        }
        return 1;
    }
    std::size_t row_bytes(std::uint32_t pixels) const {
        return (std::size_t{pixels} * channels() * depth + 7) / 8;
    }
    bool has_alpha() const {
        return colour == gray_alpha || colour == rgb_alpha || !transparency.empty();
    }
};

namespace {

using enum png_layout::colour_type;

// libpng's default limit on either side of an image.
constexpr std::uint32_t libpng_max_side = 1'000'000;
// sRGB's gamma as a gAMA chunk gives it (1 / 2.2 in units of 100,000): the gamma of the output.
constexpr std::uint32_t srgb_gamma = 45455;
// More ancillary chunks than a real image carries are left to libpng, which warns about them.
constexpr int max_skipped_chunks = 64;

std::uint32_t big_endian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

constexpr std::uint32_t chunk_name(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint8_t(name[3]);
}

bool is_letter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool read_header(std::span<const std::uint8_t> data, png_layout& png) {
    if (data.size() != 13) {
        return false;
    }
    png.width = big_endian(&data[0]);
    png.height = big_endian(&data[4]);
    png.depth = data[8];
    png.colour = png_layout::colour_type(data[9]);
    const bool sides = png.width != 0 && png.height != 0 && png.width <= libpng_max_side &&
                       png.height <= libpng_max_side;
    const bool eight = png.depth == 8;
    const bool low = png.depth == 1 || png.depth == 2 || png.depth == 4 || eight;
    bool kind = false;
    switch (data[9]) {
    case gray:
    case indexed:
        kind = low;
        break;
    case rgb:
    case gray_alpha:
    case rgb_alpha:
        kind = eight;
        break;
    default:
        break;
    }
    png.interlaced = data[12] == 1;
    // Compression and filter method 0, not interlaced or Adam7.
    return sides && kind && data[10] == 0 && data[11] == 0 && data[12] <= 1;
}

// The palette and transparency that the colour type allows, with values inside its samples.
bool colours_fit(const png_layout& png) {
    const std::size_t entries = png.palette.size() / 3;
    const std::span<const std::uint8_t> t = png.transparency;
    switch (png.colour) {
    case indexed:
        return entries != 0 && entries <= (std::size_t{1} << png.depth) && t.size() <= entries;
    case gray:
        return png.palette.empty() &&
               (t.empty() || (t.size() == 2 && (unsigned{t[0]} << 8 | t[1]) < (1u << png.depth)));
    case rgb:
        return t.empty() || (t.size() == 6 && t[0] == 0 && t[2] == 0 && t[4] == 0);
    case gray_alpha:
        return png.palette.empty() && t.empty();
    case rgb_alpha:
        return t.empty();
    }
    return false;
}

// Walks the chunks to IEND, keeping what the pixels need; false for anything libpng would
// refuse or warn about, and for what is left to it.
bool read_chunks(std::span<const std::uint8_t> bytes, png_layout& png) {
    static constexpr std::uint32_t IHDR = chunk_name("IHDR"), PLTE = chunk_name("PLTE"),
                                   tRNS = chunk_name("tRNS"), gAMA = chunk_name("gAMA"),
                                   IDAT = chunk_name("IDAT"), IEND = chunk_name("IEND");
    std::size_t at = 8;
    bool header = false;
    bool gamma = false;
    bool data_ended = false;
    int skipped = 0;
    for (;;) {
        if (bytes.size() - at < 12) {
            return false;
        }
        const std::uint32_t length = big_endian(&bytes[at]);
        if (length > 0x7FFF'FFFF || bytes.size() - at - 12 < length) {
            return false;
        }
        const std::uint8_t* type = &bytes[at + 4];
        const std::span<const std::uint8_t> data(type + 4, length);
        const std::uint32_t crc = big_endian(type + 4 + length);
        at += 12 + std::size_t{length};
        if (!is_letter(type[0]) || !is_letter(type[1]) || !is_letter(type[2]) ||
            !is_letter(type[3])) {
            return false;
        }
        const std::uint32_t name = big_endian(type);
        const bool used = name == IHDR || name == PLTE || name == tRNS || name == gAMA ||
                          name == IDAT || name == IEND;
        if (!png.data.empty() && name != IDAT) {
            data_ended = true;
        }
        if (!used) {
            // Ancillary chunks (a lower-case first letter) leave the pixels as they are.
            if ((type[0] & 0x20) == 0 || !header || ++skipped > max_skipped_chunks) {
                return false;
            }
            continue;
        }
        if (libdeflate_crc32(0, type, std::size_t{length} + 4) != crc || (name == IHDR) == header) {
            return false;
        }
        const bool before_data = png.data.empty();
        if (name == IHDR) {
            if (!read_header(data, png)) {
                return false;
            }
            header = true;
        } else if (name == PLTE) {
            if (!before_data || !png.palette.empty() || !png.transparency.empty() || length == 0 ||
                length % 3 != 0 || length > 3 * 256) {
                return false;
            }
            png.palette = data;
        } else if (name == tRNS) {
            if (!before_data || !png.transparency.empty() || length == 0) {
                return false;
            }
            png.transparency = data;
        } else if (name == gAMA) {
            if (!before_data || gamma || !png.palette.empty() || length != 4 ||
                big_endian(data.data()) != srgb_gamma) {
                return false;
            }
            gamma = true;
        } else if (name == IDAT) {
            if (data_ended) {
                return false;
            }
            png.data.push_back(data);
        } else {
            return !png.data.empty() && length == 0 && colours_fit(png);
        }
    }
}

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int pa = std::abs(int{b} - c);
    const int pb = std::abs(int{a} - c);
    const int pc = std::abs(int{a} + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes one row's filter: out from the filtered bytes, the prior row's reconstruction and its
// own bytes `step` to the left. false for a filter type that does not exist.
bool unfilter(std::uint8_t filter, const std::uint8_t* in, const std::uint8_t* prior,
              std::uint8_t* out, std::size_t n, std::size_t step) {
    const std::size_t lead = std::min(step, n);
    switch (filter) {
    case 0:
        std::memcpy(out, in, n);
        return true;
    case 1:
        std::memcpy(out, in, lead);
        for (std::size_t i = lead; i < n; ++i) {
            out[i] = std::uint8_t(in[i] + out[i - step]);
        }
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = std::uint8_t(in[i] + prior[i]);
        }
        return true;
    case 3:
        for (std::size_t i = 0; i < lead; ++i) {
            out[i] = std::uint8_t(in[i] + (prior[i] >> 1));
        }
        for (std::size_t i = lead; i < n; ++i) {
            out[i] = std::uint8_t(in[i] + ((unsigned{out[i - step]} + prior[i]) >> 1));
        }
        return true;
    case 4:
        for (std::size_t i = 0; i < lead; ++i) {
            out[i] = std::uint8_t(in[i] + prior[i]);
        }
        for (std::size_t i = lead; i < n; ++i) {
            out[i] = std::uint8_t(in[i] + paeth(out[i - step], prior[i], prior[i - step]));
        }
        return true;
    default:
        return false;
    }
}

// Sample x of a row of 1, 2, 4 or 8 bits a sample, the first in the high bits of its byte.
unsigned sample(const std::uint8_t* row, std::uint32_t x, unsigned depth) {
    if (depth == 8) {
        return row[x];
    }
    const std::size_t bit = std::size_t{x} * depth;
    return unsigned{row[bit / 8]} >> (8 - depth - bit % 8) & ((1u << depth) - 1);
}

// An unfiltered row as the bitmap's pixels: red, green, blue (and alpha) bytes. false for a
// palette index beyond the palette.
bool expand(const png_layout& png, const std::uint8_t* in, std::uint8_t* out, std::uint32_t w) {
    const std::span<const std::uint8_t> t = png.transparency;
    switch (png.colour) {
    case gray: {
        const unsigned scale = 255 / ((1u << png.depth) - 1);
        const unsigned clear = t.empty() ? ~0u : (unsigned{t[0]} << 8 | t[1]);
        for (std::uint32_t x = 0; x < w; ++x) {
            const unsigned v = sample(in, x, png.depth);
            *out++ = std::uint8_t(v * scale);
            *out++ = std::uint8_t(v * scale);
            *out++ = std::uint8_t(v * scale);
            if (!t.empty()) {
                *out++ = v == clear ? 0 : 255;
            }
        }
        return true;
    }
    case rgb:
        for (std::uint32_t x = 0; x < w; ++x, in += 3, out += 4) {
            std::memcpy(out, in, 3);
            out[3] = in[0] == t[1] && in[1] == t[3] && in[2] == t[5] ? 0 : 255;
        }
        return true;
    case indexed: {
        const std::size_t entries = png.palette.size() / 3;
        for (std::uint32_t x = 0; x < w; ++x) {
            const unsigned i = sample(in, x, png.depth);
            if (i >= entries) {
                return false;
            }
            std::memcpy(out, &png.palette[3 * i], 3);
            out += 3;
            if (!t.empty()) {
                *out++ = i < t.size() ? t[i] : 255;
            }
        }
        return true;
    }
    case gray_alpha:
        for (std::uint32_t x = 0; x < w; ++x, in += 2, out += 4) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = in[1];
        }
        return true;
    case rgb_alpha:
        break;
    }
    return false;
}

struct free_decompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The IDAT chunks' zlib stream inflated to exactly the rows' bytes, each with its filter byte.
// Only a stream with a 32 KiB window: zlib rejects a distance beyond a smaller stated window,
// which libdeflate does not check.
image_buffer inflate(const png_layout& png, std::size_t size) {
    std::vector<std::uint8_t> joined;
    std::span<const std::uint8_t> stream = png.data.front();
    if (png.data.size() > 1) {
        for (const std::span<const std::uint8_t> part : png.data) {
            joined.insert(joined.end(), part.begin(), part.end());
        }
        stream = joined;
    }
    if (stream.empty() || stream[0] >> 4 != 7) {
        return {};
    }
    const std::unique_ptr<libdeflate_decompressor, free_decompressor> inflater(
        libdeflate_alloc_decompressor());
    image_buffer rows(size);
    std::size_t used = 0;
    if (!inflater || !rows ||
        libdeflate_zlib_decompress_ex(inflater.get(), stream.data(), stream.size(), rows.data(),
                                      size, &used, nullptr) != LIBDEFLATE_SUCCESS ||
        used != stream.size()) {
        return {};
    }
    return rows;
}

// A sub-image of the rows: the whole image, or one of Adam7's seven passes, which start at
// (left, top) and take every step_x-th pixel of every step_y-th row.
struct pass {
    std::uint32_t left, top, step_x, step_y;

    std::uint32_t width(const png_layout& png) const {
        return png.width > left ? (png.width - left + step_x - 1) / step_x : 0;
    }
    std::uint32_t height(const png_layout& png) const {
        return png.height > top ? (png.height - top + step_y - 1) / step_y : 0;
    }
    // Its filtered bytes: nothing at all for a pass without pixels.
    std::size_t size(const png_layout& png) const {
        const std::uint32_t w = width(png);
        return w == 0 ? 0 : std::size_t{height(png)} * (png.row_bytes(w) + 1);
    }
};

constexpr pass whole_image{0, 0, 1, 1};
constexpr pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Rows are told final in batches of this many: a reader waiting for rows is woken a few dozen
// times an image, and starts a few dozen rows after the decoder.
constexpr std::uint32_t told_rows = 32;

// Whether each row of the sub-image starts with a filter type that exists, so that unfiltering
// it cannot fail halfway.
bool filters_exist(const png_layout& png, const pass& p, const std::uint8_t* in) {
    const std::size_t row = png.row_bytes(p.width(png)) + 1;
    for (std::uint32_t r = 0; r < p.height(png); ++r, in += row) {
        if (in[0] > 4) {
            return false;
        }
    }
    return true;
}

// Unfilters the sub-image's rows from `in` and puts each pixel where the pass places it: the
// rows of a whole eight-bit RGB or RGBA image straight into the bitmap, the others through a
// scratch row, telling `done` of the rows as they are final when it is given. false for a
// filter type or palette index that does not exist, and when `stop` is requested.
bool decode_pass(const png_layout& png, const pass& p, const std::uint8_t* in,
                 const engine::bitmap_view& view, const std::function<void(LONG)>* done,
                 const std::stop_token& stop) {
    const std::uint32_t width = p.width(png);
    const std::uint32_t height = p.height(png);
    if (width == 0 || height == 0) {
        return true;
    }
    const std::size_t row = png.row_bytes(width);
    const std::size_t step = std::max<std::size_t>(1, png.channels() * png.depth / 8);
    const std::size_t pixel = png.has_alpha() ? 4 : 3;
    // Eight-bit RGB and RGBA rows are the bitmap's pixels as they are.
    const bool as_is = png.depth == 8 && png.channels() >= 3 && png.transparency.empty();
    const bool whole = p.step_x == 1;
    std::vector<std::uint8_t> scratch(as_is && whole ? row : 3 * row);
    std::vector<std::uint8_t> pixels(whole ? 0 : std::size_t{width} * pixel);
    const std::uint8_t* prior = scratch.data();
    for (std::uint32_t r = 0; r < height; ++r, in += row + 1) {
        if (r % told_rows == 0 && r != 0) {
            if (stop.stop_requested()) {
                return false;
            }
            // All but the row above, which this row's unfiltering reads as it was written.
            if (done != nullptr) {
                (*done)(LONG(r) - 1);
            }
        }
        std::uint8_t* line = view.row(LONG(p.top + r * p.step_y));
        std::uint8_t* target = as_is && whole ? line : scratch.data() + (1 + r % 2) * row;
        if (!unfilter(in[0], in + 1, prior, target, row, step)) {
            return false;
        }
        prior = target;
        if (whole) {
            if (!as_is && !expand(png, target, line, width)) {
                return false;
            }
            continue;
        }
        const std::uint8_t* from = target;
        if (!as_is) {
            if (!expand(png, target, pixels.data(), width)) {
                return false;
            }
            from = pixels.data();
        }
        for (std::uint32_t i = 0; i < width; ++i) {
            std::memcpy(line + (p.left + std::size_t{i} * p.step_x) * pixel, from + i * pixel,
                        pixel);
        }
    }
    return true;
}

} // namespace

direct_png::direct_png(std::unique_ptr<const png_layout> png) : png_(std::move(png)) {}
direct_png::~direct_png() = default;
direct_png::direct_png(direct_png&&) noexcept = default;
direct_png& direct_png::operator=(direct_png&&) noexcept = default;

std::optional<direct_png> direct_png::read(std::span<const std::uint8_t> bytes) {
    auto png = std::make_unique<png_layout>();
    if (sniff_file(bytes) != file_kind::png || !read_chunks(bytes, *png) ||
        std::uint64_t{png->width} * png->height > max_image_pixels) {
        return std::nullopt;
    }
    return direct_png(std::move(png));
}

SIZEL direct_png::size() const {
    return {LONG(png_->width), LONG(png_->height)};
}

bool direct_png::has_alpha() const {
    return png_->has_alpha();
}

bool direct_png::decode(const engine::bitmap_view& view, const std::function<void(LONG)>& done,
                        const std::stop_token& stop) const {
    const png_layout& png = *png_;
    const std::span<const pass> passes =
        png.interlaced ? std::span<const pass>(adam7) : std::span<const pass>(&whole_image, 1);
    std::size_t size = 0;
    for (const pass& p : passes) {
        size += p.size(png);
    }
    const image_buffer filtered = inflate(png, size);
    if (!filtered) {
        return false;
    }
    // Rows are told of only where nothing later can send the image to libpng: a whole image
    // whose filter types all exist, and whose palette, if any, has an entry for every index.
    const bool indices_fit = png.colour != indexed || png.palette.size() / 3 == std::size_t{1}
                                                                                    << png.depth;
    const bool tell =
        !png.interlaced && indices_fit && filters_exist(png, whole_image, filtered.data());
    const std::uint8_t* in = filtered.data();
    for (const pass& p : passes) {
        if (!decode_pass(png, p, in, view, tell ? &done : nullptr, stop)) {
            return false;
        }
        in += p.size(png);
    }
    return true;
}

std::optional<decoded_image> decode_png_directly(std::span<const std::uint8_t> bytes) {
    const std::optional<direct_png> png = direct_png::read(bytes);
    if (!png) {
        return std::nullopt;
    }
    std::optional<gdi::bitmap> pixels;
    try {
        pixels.emplace(gdi::bitmap::rgb(png->size(), png->has_alpha() ? BMF_32BPP : BMF_24BPP));
    } catch (const gdi::gdi_error&) {
        return std::nullopt;
    }
    if (!png->decode(
            pixels->view(), [](LONG) {}, std::stop_token())) {
        return std::nullopt;
    }
    return decoded_image(std::move(*pixels), png->has_alpha());
}

} // namespace kt739::tools
