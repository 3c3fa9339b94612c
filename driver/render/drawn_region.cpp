// The drawn-region tracker: the current band's list of rectangles that drawing has touched.
#include "render/drawn_region.h"

#include <cstdint>
#include <cstring>

namespace {

// Entries the list grows by when it is full.
constexpr DWORD kDrawnRectGrowth = 64;

LONG Larger(LONG a, LONG b) {
    return a > b ? a : b;
}
LONG Smaller(LONG a, LONG b) {
    return a < b ? a : b;
}

// The same emptiness test closes both operations: an empty result is stored as all zero.
BOOL StoreIfNotEmpty(DRAWNRECT* result, const DRAWNRECT& r) {
    if (r.left > r.right || r.top > r.bottom) {
        *result = DRAWNRECT{};
        return FALSE;
    }
    *result = r;
    return TRUE;
}

bool IsEmptySlot(const DRAWNRECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

bool SameRect(const DRAWNRECT& a, const DRAWNRECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Intersects(const DRAWNRECT& a, const DRAWNRECT& b) {
    DRAWNRECT common;
    return IntersectDrawnRect(&common, &a, &b) != FALSE;
}

// The band rectangle in inclusive band pixels. A band without valid pixels gives an inverted
// rectangle that meets nothing; 64-bit so that no band size can overflow the edge.
DRAWNRECT BandRect(const BANDINFO& band) {
    std::int64_t right = std::int64_t(band.ValidWidth) - 1;
    std::int64_t bottom = std::int64_t(band.ValidHeight) - 1;
    return DRAWNRECT{0, 0, right < -1 ? -1 : LONG(right), bottom < -1 ? -1 : LONG(bottom)};
}

// Takes entry index out of the list: the later entries move down one place in order and the
// freed slot at the end is zeroed. Doing this at once for each absorbed entry leaves the same
// list as zeroing them and compacting afterwards, and it cannot mistake an all-zero entry that
// covers the band's origin pixel for an absorbed one.
void RemoveEntry(PDEV* pdev, DWORD index) {
    DRAWNRECT* list = pdev->DrawnRects;
    DWORD last = pdev->DrawnRectCount - 1;
    std::memmove(list + index, list + index + 1, (last - index) * sizeof(DRAWNRECT));
    list[last] = DRAWNRECT{};
    pdev->DrawnRectCount = last;
}

// Merges into entry e every other entry that meets it, searching again from the first entry
// after each merge, until a whole search finds nothing. All-zero entries are passed over.
void AbsorbOverlaps(PDEV* pdev, DWORD e) {
    DRAWNRECT* list = pdev->DrawnRects;
    DWORD i = 0;
    while (i < pdev->DrawnRectCount) {
        if (i == e || IsEmptySlot(list[i]) || !Intersects(list[e], list[i])) {
            ++i;
            continue;
        }
        UnionDrawnRect(&list[e], &list[e], &list[i]);
        RemoveEntry(pdev, i);
        if (i < e) {
            --e;
        }
        i = 0;
    }
}

// Adds an entry at the end, growing the list by a block of entries when it is full. When the
// larger list cannot be had, the rectangle is merged into the last entry instead.
void AppendEntry(PDEV* pdev, const DRAWNRECT& r) {
    if (pdev->DrawnRectCount >= pdev->DrawnRectCapacity) {
        const std::uint64_t capacity = std::uint64_t(pdev->DrawnRectCapacity) + kDrawnRectGrowth;
        const std::uint64_t bytes = capacity * sizeof(DRAWNRECT);
        DRAWNRECT* grown = nullptr;
        if (capacity <= UINT32_MAX && bytes <= SIZE_MAX) {
            grown = static_cast<DRAWNRECT*>(GlobalAlloc(GPTR, SIZE_T(bytes)));
        }
        if (grown == nullptr) {
            DRAWNRECT* last = &pdev->DrawnRects[pdev->DrawnRectCount - 1];
            UnionDrawnRect(last, last, &r);
            return;
        }
        std::memcpy(grown, pdev->DrawnRects, pdev->DrawnRectCapacity * sizeof(DRAWNRECT));
        GlobalFree(pdev->DrawnRects);
        pdev->DrawnRects = grown;
        pdev->DrawnRectCapacity = DWORD(capacity);
    }
    pdev->DrawnRects[pdev->DrawnRectCount] = r;
    ++pdev->DrawnRectCount;
}

} // namespace

BOOL IntersectDrawnRect(DRAWNRECT* result, const DRAWNRECT* a, const DRAWNRECT* b) {
    if (result == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    DRAWNRECT r = {Larger(a->left, b->left), Larger(a->top, b->top), Smaller(a->right, b->right),
                   Smaller(a->bottom, b->bottom)};
    return StoreIfNotEmpty(result, r);
}

BOOL UnionDrawnRect(DRAWNRECT* result, const DRAWNRECT* a, const DRAWNRECT* b) {
    if (result == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    // Built aside first: result may be a or b.
    DRAWNRECT r = {Smaller(a->left, b->left), Smaller(a->top, b->top), Larger(a->right, b->right),
                   Larger(a->bottom, b->bottom)};
    return StoreIfNotEmpty(result, r);
}

void TrackDrawnRegion(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
    if (pdev == nullptr || !(pdev->RenderFlags & RENDER_TRACK_DRAWN)) {
        return;
    }
    // Without its list (no surface yet) or outside the band table there is nothing to record.
    if (pdev->DrawnRects == nullptr || pdev->DrawnRectCapacity == 0 || pdev->BandIndex < 0 ||
        pdev->BandIndex >= BAND_TABLE_ENTRIES) {
        return;
    }
    // An inverted rectangle never survives the clip: its intersection is inverted too.
    const DRAWNRECT given = {left, top, right, bottom};
    const DRAWNRECT band = BandRect(pdev->Bands[pdev->BandIndex]);
    DRAWNRECT r;
    if (!IntersectDrawnRect(&r, &given, &band)) {
        return;
    }
    if (pdev->DrawnRectCount == 0) {
        pdev->DrawnRects[0] = r;
        pdev->DrawnRectCount = 1;
        return;
    }
    // The first entry that meets the rectangle takes it, then swallows what it now meets.
    DRAWNRECT* list = pdev->DrawnRects;
    for (DWORD e = 0; e < pdev->DrawnRectCount; ++e) {
        if (!Intersects(list[e], r)) {
            continue;
        }
        DRAWNRECT merged;
        UnionDrawnRect(&merged, &list[e], &r);
        if (SameRect(merged, list[e])) {
            return;
        }
        list[e] = merged;
        AbsorbOverlaps(pdev, e);
        return;
    }
    AppendEntry(pdev, r);
}
