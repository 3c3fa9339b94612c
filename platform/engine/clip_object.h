// Clip objects: the CLIPOBJ handed to drivers with its region, its rectangle enumeration, and
// the visiting of visible rectangles that every engine drawing routine clips through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>

#include "engine/engine_memory.h"
#include "engine/pixel_access.h"
#include "engine/rect_util.h"
#include "engine/region.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// Walks the rectangles of a banded list (see region) in one of the CD_* orders: bands top to
// bottom or bottom to top, rectangles within a band left to right or right to left. CD_ANY (and
// any other value) is CD_RIGHTDOWN.
class rect_cursor {
  public:
    rect_cursor() = default;
    rect_cursor(std::span<const RECTL> banded, ULONG direction);

    // The next rectangle, or nothing once all have been given.
    std::optional<RECTL> next();
    std::size_t remaining() const { return rects_.size() - given_; }

  private:
    std::size_t band_end_from(std::size_t begin) const;
    std::size_t band_begin_before(std::size_t end) const;

    std::span<const RECTL> rects_;
    bool down_ = true;
    bool rightward_ = true;
    std::size_t band_begin_ = 0;
    std::size_t band_end_ = 0;
    std::size_t in_band_ = 0; // rectangles given from the current band
    std::size_t given_ = 0;
};

// Selects the constructor of a DC_TRIVIAL clip object.
struct trivial_clip_t {};
inline constexpr trivial_clip_t trivial_clip{};

class clip_object {
  public:
    // DC_TRIVIAL: drawing needs no clipping; rclBounds and the enumeration give bounds.
    clip_object(trivial_clip_t, const RECTL& bounds);
    // DC_RECT for a region of at most one rectangle, DC_COMPLEX for more. Throws
    // std::bad_alloc when the rectangles cannot be stored.
    explicit clip_object(const region& shape);
    ~clip_object();
    clip_object(const clip_object&) = delete;
    clip_object& operator=(const clip_object&) = delete;

    // The record drivers receive; its address is registered, so CLIPOBJ_* can find this object.
    CLIPOBJ co{};

    // The region's rectangles, banded; the one rectangle of DC_RECT, the bounds of DC_TRIVIAL.
    std::span<const RECTL> rects() const { return rects_; }
    bool is_trivial() const { return co.iDComplexity == DC_TRIVIAL; }

    // CLIPOBJ_cEnumStart and CLIPOBJ_bEnum.
    ULONG start_enumeration(ULONG type, ULONG direction, ULONG limit);
    // Copies the next rectangles into out; TRUE while more remain after them.
    bool enumerate(std::span<RECTL> out, ULONG& count);

  private:
    engine_vector<RECTL> rects_;
    rect_cursor cursor_;
};

// Clip objects for the front and engine code; nullptr when memory runs out.
object_ptr<clip_object> make_trivial_clip(const RECTL& bounds) noexcept;
object_ptr<clip_object> make_rect_clip(const RECTL& r) noexcept;
object_ptr<clip_object> make_clip(const region& shape) noexcept;

// The object behind a record the engine lent, or nullptr.
clip_object* find_clip(const CLIPOBJ* pco) noexcept;

// What a CLIPOBJ means to drawing code: no clip object or DC_TRIVIAL draw everywhere, an engine
// clip object draws inside its region, a foreign DC_RECT record inside its rclBounds, and a
// foreign complex record (whose region cannot be known) nowhere.
class clip_view {
  public:
    explicit clip_view(const CLIPOBJ* pco) noexcept;
    // Not copied: a view of a foreign rectangle points into itself.
    clip_view(const clip_view&) = delete;
    clip_view& operator=(const clip_view&) = delete;

    // Calls visit(const surface_rect&) for each visible piece: each rectangle of the clip
    // region cut to bound and to a surface of that size, in the order direction names. The
    // pieces never overlap. The clipping blitter and the blits clip through this.
    template <class Visit>
    void for_each(const RECTL& bound, const SIZEL& surface, Visit&& visit,
                  ULONG direction = CD_RIGHTDOWN) const {
        if (unclipped_) {
            if (const auto piece = surface_rect::clip(bound, surface)) {
                visit(*piece);
            }
            return;
        }
        rect_cursor cursor(rects_, direction);
        while (const std::optional<RECTL> r = cursor.next()) {
            if (const auto piece = surface_rect::clip(intersect(*r, bound), surface)) {
                visit(*piece);
            }
        }
    }

    // Calls visit(x0, x1) for each visible run of pixels x0 .. x1 - 1 of row y, within the
    // pixels left .. right - 1 of that row and the surface, from left to right.
    template <class Visit>
    void for_each_span(LONG y, LONG left, LONG right, const SIZEL& surface, Visit&& visit) const {
        if (y < 0 || y >= surface.cy) {
            return;
        }
        left = std::max<LONG>(left, 0);
        right = std::min(right, surface.cx);
        if (left >= right) {
            return;
        }
        if (unclipped_) {
            visit(left, right);
            return;
        }
        // Bands are sorted from the top and do not overlap, so their bottoms never decrease: the
        // first rectangle ending below the row, found by halving, begins the row's band if any
        // band holds the row, and the first rectangle below the row ends it.
        const auto first = std::partition_point(rects_.begin(), rects_.end(),
                                                [&](const RECTL& r) { return r.bottom <= y; });
        for (auto r = first; r != rects_.end() && r->top <= y; ++r) {
            const LONG x0 = std::max(left, r->left);
            const LONG x1 = std::min(right, r->right);
            if (x0 < x1) {
                visit(x0, x1);
            }
        }
    }

    // No clipping beyond the bound and the surface (no clip object, or DC_TRIVIAL).
    bool unclipped() const { return unclipped_; }

    // The smallest rectangle around what can be drawn within bound on that surface.
    std::optional<surface_rect> visible_bounds(const RECTL& bound, const SIZEL& surface) const;

  private:
    bool unclipped_ = true;
    std::span<const RECTL> rects_;
    RECTL single_{};
};

} // namespace kt739::engine
