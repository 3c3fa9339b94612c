// EngGradientFill: checking the meshes, the rectangle ramps, and the colour of each pixel on
// the target, dithered at one bit per pixel.
#include "engine/draw/gradient.h"
#include "engine/engine_error.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "engine/brush_dither.h"
#include "engine/scan/blitter.h"
#include "engine/surface_object.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::engine {
namespace {

std::int64_t channel_sum(ULONG rgb) {
    return 256 * std::int64_t{red_of(rgb) + green_of(rgb) + blue_of(rgb)};
}

// Nearest integer to num / den (den > 0), halves rounded up, for either sign of num.
std::int64_t rounded_quotient(std::int64_t num, std::int64_t den) {
    const std::int64_t twice = 2 * num + den;
    const std::int64_t q = twice / (2 * den);
    return twice % (2 * den) < 0 ? q - 1 : q;
}

} // namespace

gradient_shader::gradient_shader(const bitmap_view& target, const target_colours& colours,
                                 const POINTL& dither_origin) noexcept
    : target_(target), nearest_(colours), origin_(dither_origin) {
    if (target.format() == pixel_format::bpp1) {
        sum0_ = channel_sum(colours.colour_of(0));
        sum1_ = channel_sum(colours.colour_of(1));
        // Two entries that look alike leave nothing to dither between.
        dithered_ = sum0_ != sum1_;
    }
}

LONG gradient_shader::dither_level(const colour16& c) const {
    std::int64_t num = 64 * (std::int64_t{c.red} + c.green + c.blue - sum0_);
    std::int64_t den = sum1_ - sum0_;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return static_cast<LONG>(std::clamp<std::int64_t>(rounded_quotient(num, den), 0, 64));
}

ULONG gradient_shader::index_of(const colour16& c) const {
    return nearest_(make_rgb(c.red >> 8, c.green >> 8, c.blue >> 8));
}

ULONG gradient_shader::index_at(LONG x, LONG y, const colour16& c) const {
    if (dithered_) {
        const auto cell = [](LONG v, LONG origin) {
            const std::int64_t r = (std::int64_t{v} - origin) % gradient_dither_side;
            return static_cast<int>(r < 0 ? r + gradient_dither_side : r);
        };
        return bayer_threshold(cell(x, origin_.x), cell(y, origin_.y)) < dither_level(c) ? 1 : 0;
    }
    return index_of(c);
}

namespace {

// Writes the pixels it is given with the colours of a ramp across rect: from first at its top
// (vertical) or left edge to last at its other one. Where a colour's index is the same
// everywhere and pixels are whole bytes, each row of a vertical ramp is one span of one index,
// and a horizontal ramp's pixels across `columns` are made once, as a row that every row copies.
class ramp_blitter final : public blitter {
  public:
    ramp_blitter(const gradient_shader& shader, const RECTL& rect, bool vertical,
                 const colour16& first, const colour16& last, const RECTL& columns)
        : shader_(shader), rect_(rect), vertical_(vertical), first_(first), last_(last),
          n_(vertical ? std::int64_t{rect.bottom} - rect.top
                      : std::int64_t{rect.right} - rect.left),
          bytes_(shader.same_everywhere() ? bytes_per_pixel(shader.format()) : 0) {
        if (vertical || bytes_ == 0 || columns.left >= columns.right) {
            return;
        }
        // Without the memory for the row, every pixel finds its own index.
        try {
            columns_.resize(std::size_t(columns.right - columns.left) * bytes_);
        } catch (const std::bad_alloc&) {
            return;
        }
        columns_left_ = columns.left;
        for (LONG x = columns.left; x < columns.right; ++x) {
            write_index(columns_.data(), x - columns.left, shader.format(),
                        shader.index_of(colour_at(x)));
        }
    }

    void blit_h(LONG y, LONG x0, LONG x1) override {
        if (vertical_) {
            const colour16 c = ramp_colour(first_, last_, std::int64_t{y} - rect_.top, n_);
            if (bytes_ != 0) {
                shader_.put_span(y, x0, x1, shader_.index_of(c));
                return;
            }
            for (LONG x = x0; x < x1; ++x) {
                shader_.put(x, y, c);
            }
            return;
        }
        const std::int64_t from = std::int64_t{x0} - columns_left_;
        if (!columns_.empty() && from >= 0 &&
            (std::int64_t{x1} - columns_left_) * std::int64_t(bytes_) <=
                std::int64_t(columns_.size())) {
            std::memcpy(shader_.row(y) + std::size_t(x0) * bytes_,
                        columns_.data() + std::size_t(from) * bytes_,
                        std::size_t(x1 - x0) * bytes_);
            return;
        }
        for (LONG x = x0; x < x1; ++x) {
            shader_.put(x, y, colour_at(x));
        }
    }

  private:
    colour16 colour_at(LONG x) const {
        return ramp_colour(first_, last_, std::int64_t{x} - rect_.left, n_);
    }

    const gradient_shader& shader_;
    RECTL rect_;
    bool vertical_;
    colour16 first_;
    colour16 last_;
    std::int64_t n_;
    std::size_t bytes_;
    LONG columns_left_ = 0;
    std::vector<BYTE> columns_; // the ramp's pixels from columns_left_, in the target's bytes
};

} // namespace

void fill_gradient_rect(const TRIVERTEX& a, const TRIVERTEX& b, bool vertical, const RECTL& bound,
                        const clip_view& clip, const gradient_shader& shader) {
    const RECTL rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                     std::max(a.y, b.y)};
    const bool a_first = vertical ? a.y <= b.y : a.x <= b.x;
    const RECTL drawn = intersect(rect, bound);
    const SIZEL size = shader.size();
    const RECTL columns = intersect(drawn, RECTL{0, 0, size.cx, size.cy});
    ramp_blitter ramp(shader, rect, vertical, colour_of_vertex(a_first ? a : b),
                      colour_of_vertex(a_first ? b : a), columns);
    clipping_blitter(clip, size, ramp).blit_rect(drawn);
}

} // namespace kt739::engine

namespace kt739::engine {
namespace {

// Every vertex a mesh names lies inside the array; checked before anything is drawn.
bool meshes_in_range(ULONG mode, const void* meshes, ULONG count, ULONG vertices) {
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(meshes);
        return std::all_of(triangles, triangles + count, [&](const GRADIENT_TRIANGLE& t) {
            return t.Vertex1 < vertices && t.Vertex2 < vertices && t.Vertex3 < vertices;
        });
    }
    const auto* rects = static_cast<const GRADIENT_RECT*>(meshes);
    return std::all_of(rects, rects + count, [&](const GRADIENT_RECT& r) {
        return r.UpperLeft < vertices && r.LowerRight < vertices;
    });
}

} // namespace
} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

// The rules: ulMode is GRADIENT_FILL_RECT_H, GRADIENT_FILL_RECT_V or GRADIENT_FILL_TRIANGLE,
// pMesh holds nMesh GRADIENT_RECT or GRADIENT_TRIANGLE records, and every vertex index they
// hold is below nVertex; otherwise FALSE with ERROR_INVALID_PARAMETER and nothing drawn. pxlo
// names the target palette when the target has none of its own. Drawing is clipped to the clip
// object, prclExtents (when given) and the surface; a null pptlDitherOrg is (0, 0).
KT_EXPORT BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                        TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                                        RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
    const std::optional<drawable> target = drawable::of(psoDest);
    const bool known_mode = ulMode == GRADIENT_FILL_RECT_H || ulMode == GRADIENT_FILL_RECT_V ||
                            ulMode == GRADIENT_FILL_TRIANGLE;
    if (!target || !known_mode || (nMesh != 0 && (pMesh == nullptr || pVertex == nullptr)) ||
        !meshes_in_range(ulMode, pMesh, nMesh, nVertex)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (nMesh == 0) {
        return TRUE;
    }
    const RECTL bound = prclExtents != nullptr ? *prclExtents : target->view.bounds();
    const gradient_shader shader(target->view, target_colours_of(*target->surface, pxlo),
                                 pptlDitherOrg != nullptr ? *pptlDitherOrg : POINTL{0, 0});
    const clip_view clip(pco);
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
        const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(pMesh);
        for (ULONG i = 0; i < nMesh; ++i) {
            const GRADIENT_TRIANGLE& t = triangles[i];
            fill_gradient_triangle(pVertex[t.Vertex1], pVertex[t.Vertex2], pVertex[t.Vertex3],
                                   bound, clip, shader);
        }
    } else {
        const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
        for (ULONG i = 0; i < nMesh; ++i) {
            fill_gradient_rect(pVertex[rects[i].UpperLeft], pVertex[rects[i].LowerRight],
                               ulMode == GRADIENT_FILL_RECT_V, bound, clip, shader);
        }
    }
    target->surface->note_changed();
    return TRUE;
}

} // extern "C"
