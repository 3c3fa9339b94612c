// Clip objects, their enumeration in the four directions, and the services CLIPOBJ_cEnumStart
// and CLIPOBJ_bEnum.
#include "engine/clip_object.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/object_registry.h"

namespace kt739::engine {
namespace {

// Keeps a clip region as a list of rectangles grouped in bands and hands them out in the direction
// a driver asks for. A clip_object owns the list and a rect_cursor over it: CLIPOBJ_cEnumStart
// resets the cursor, and each CLIPOBJ_bEnum call continues where the last one stopped. That
// position belongs to the object, so two enumerations of one clip cannot be interleaved. clip_view
// takes the rectangles straight from the object and leaves the cursor alone.
ULONG next_uniq() {
    static std::atomic<ULONG> counter{0};
    ULONG value = ++counter;
    // When the counter wraps to 0 it is stepped once more, because drivers take an iUniq of 0 to
    // mean that the clip must not be cached.
    return value == 0 ? ++counter : value;
}

// Answer of CLIPOBJ_cEnumStart when the count is not given: no limit was asked for, or the
// region holds more rectangles than the limit.
constexpr ULONG count_not_given = 0xFFFFFFFF;

} // namespace

// Expects rectangles of equal top to be adjacent and ordered left to right. CD_ANY fails all the
// comparisons and so runs right and down, the stored order.
rect_cursor::rect_cursor(std::span<const RECTL> banded, ULONG direction)
    : rects_(banded), down_(direction != CD_RIGHTUP && direction != CD_LEFTUP),
      rightward_(direction != CD_LEFTDOWN && direction != CD_LEFTUP) {
    // With no rectangles, band_begin_before(0) would wrap below zero and read outside the list.
    if (rects_.empty()) {
        return;
    }
    if (down_) {
        band_begin_ = 0;
        band_end_ = band_end_from(0);
    } else {
        band_end_ = rects_.size();
        band_begin_ = band_begin_before(band_end_);
    }
}

// A band is a run of rectangles with the same top. For tops 0, 0, 10, 10, 10, 20 a band beginning
// at 2 ends at 5, one past its last rectangle.
std::size_t rect_cursor::band_end_from(std::size_t begin) const {
    std::size_t end = begin + 1;
    while (end < rects_.size() && rects_[end].top == rects_[begin].top) {
        ++end;
    }
    return end;
}

// The same search backwards; end is exclusive and must be above 0. With those tops, end 5 gives 2.
std::size_t rect_cursor::band_begin_before(std::size_t end) const {
    std::size_t begin = end - 1;
    while (begin > 0 && rects_[begin - 1].top == rects_[end - 1].top) {
        --begin;
    }
    return begin;
}

std::optional<RECTL> rect_cursor::next() {
    if (remaining() == 0) {
        return std::nullopt;
    }
    // The index is taken before the band moves on below. In band 2 to 5 a leftward cursor gives 4,
    // 3, 2.
    const std::size_t index = rightward_ ? band_begin_ + in_band_ : band_end_ - 1 - in_band_;
    ++in_band_;
    ++given_;
    if (in_band_ == band_end_ - band_begin_ && remaining() > 0) {
        in_band_ = 0;
        if (down_) {
            band_begin_ = band_end_;
            band_end_ = band_end_from(band_begin_);
        } else {
            band_end_ = band_begin_;
            band_begin_ = band_begin_before(band_end_);
        }
    }
    return rects_[index];
}

// The bounds are kept as one rectangle although the clip is trivial, so a driver that enumerates
// anyway receives them. Empty bounds give no rectangle.
clip_object::clip_object(trivial_clip_t, const RECTL& bounds) {
    co.iUniq = next_uniq();
    co.rclBounds = bounds;
    co.iDComplexity = DC_TRIVIAL;
    co.iFComplexity = FC_RECT;
    co.iMode = TC_RECTANGLES;
    if (!is_empty(bounds)) {
        rects_.push_back(bounds);
    }
    // Set only after the list is complete, since the cursor views its storage and push_back may
    // move it.
    cursor_ = rect_cursor(rects_, CD_ANY);
}

clip_object::clip_object(const region& shape) : rects_(shape.rects().begin(), shape.rects().end()) {
    co.iUniq = next_uniq();
    co.rclBounds = shape.bounds();
    co.iDComplexity = rects_.size() <= 1 ? DC_RECT : DC_COMPLEX;
    // Three rectangles give DC_COMPLEX with FC_RECT4, five give FC_COMPLEX. An empty region is
    // reported as a single rectangle.
    co.iFComplexity = rects_.size() <= 1 ? FC_RECT : rects_.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
    co.iMode = TC_RECTANGLES;
    cursor_ = rect_cursor(rects_, CD_ANY);
}

clip_object::~clip_object() {
    unregister_record(&co);
}

// The limit affects only the returned count, not what is enumerated: with 10 rectangles, a limit
// of 4 or 0 returns count_not_given and a limit of 10 returns 10. A refused request empties the
// cursor, so no earlier enumeration can continue.
ULONG clip_object::start_enumeration(ULONG type, ULONG direction, ULONG limit) {
    if (type != CT_RECTANGLES || direction > CD_ANY) {
        cursor_ = rect_cursor();
        return 0;
    }
    cursor_ = rect_cursor(rects_, direction);
    const ULONG count = static_cast<ULONG>(rects_.size());
    return limit == 0 || count > limit ? count_not_given : count;
}

// The result says whether more remain, so the last rectangles arrive together with false.
bool clip_object::enumerate(std::span<RECTL> out, ULONG& count) {
    count = 0;
    for (RECTL& slot : out) {
        const std::optional<RECTL> r = cursor_.next();
        if (!r) {
            break;
        }
        slot = *r;
        ++count;
    }
    return cursor_.remaining() > 0;
}

object_ptr<clip_object> make_trivial_clip(const RECTL& bounds) noexcept {
    return with_record(make_object<clip_object>(trivial_clip, bounds), &clip_object::co,
                       object_kind::clip);
}

object_ptr<clip_object> make_rect_clip(const RECTL& r) noexcept {
    try {
        return make_clip(region(r));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

object_ptr<clip_object> make_clip(const region& shape) noexcept {
    return with_record(make_object<clip_object>(shape), &clip_object::co, object_kind::clip);
}

clip_object* find_clip(const CLIPOBJ* pco) noexcept {
    return find_by_record<clip_object>(pco, object_kind::clip);
}

// A null or trivial clip leaves the view unclipped. For a record that is not ours only a DC_RECT
// can be used, through its bounds; a complex one leaves the list empty. rects_ may point at this
// view's own single_.
clip_view::clip_view(const CLIPOBJ* pco) noexcept {
    if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
        return;
    }
    unclipped_ = false;
    if (const clip_object* object = find_clip(pco)) {
        rects_ = object->rects();
    } else if (pco->iDComplexity == DC_RECT) {
        single_ = pco->rclBounds;
        if (!is_empty(single_)) {
            rects_ = std::span<const RECTL>(&single_, 1);
        }
    }
}

// Grows a box around the visible pieces: (0, 0, 10, 10) and (20, 5, 30, 15) give (0, 0, 30, 15).
// No piece means no result.
std::optional<surface_rect> clip_view::visible_bounds(const RECTL& bound,
                                                      const SIZEL& surface) const {
    std::optional<RECTL> box;
    for_each(bound, surface, [&](const surface_rect& piece) {
        const RECTL& r = piece.rectl();
        box = box ? RECTL{std::min(box->left, r.left), std::min(box->top, r.top),
                          std::max(box->right, r.right), std::max(box->bottom, r.bottom)}
                  : r;
    });
    if (!box) {
        return std::nullopt;
    }
    return surface_rect::clip(*box, surface);
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                            ULONG cLimit) {
    // Our clip objects are made for one call and hold only what that call may touch, so the
    // whole region and the part relevant to the operation are the same: bAll changes nothing.
    static_cast<void>(bAll);
    clip_object* object = find_clip(pco);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // An unknown type or direction leaves nothing to enumerate.
    if (iType != CT_RECTANGLES || iDirection > CD_ANY) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return object->start_enumeration(iType, iDirection, cLimit);
}

KT_EXPORT BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    constexpr std::size_t header = offsetof(ENUMRECTS, arcl);
    if (pul == nullptr || cj < header) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    clip_object* object = find_clip(pco);
    // The count comes first and the rectangles follow it: 100 bytes hold (100 - 4) / 16 = 6 of
    // them.
    const std::size_t capacity = (cj - header) / sizeof(RECTL);
    if (object == nullptr || capacity == 0) {
        *pul = 0;
        SetLastError(object == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Rectangles are gathered first and copied bytewise: the buffer is only known to hold
    // ULONGs, and batches are small.
    constexpr std::size_t batch = 64;
    RECTL rects[batch];
    BYTE* out = reinterpret_cast<BYTE*>(pul) + header;
    ULONG total = 0;
    bool more = true;
    while (more && total < capacity) {
        // Room for 150 rectangles is filled in steps of 64, 64 and 22.
        const std::size_t room = std::min(batch, capacity - total);
        ULONG count = 0;
        more = object->enumerate(std::span(rects, room), count);
        std::memcpy(out + total * sizeof(RECTL), rects, count * sizeof(RECTL));
        total += count;
        if (count < room) {
            break;
        }
    }
    *pul = total;
    return more ? TRUE : FALSE;
}

} // extern "C"
