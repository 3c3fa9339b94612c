// Colour translation: the table for indexed sources, nearest colours onto indexed destinations,
// and the services XLATEOBJ_iXlate and XLATEOBJ_cGetPalette.
#include "engine/xlate_object.h"

#include <algorithm>
#include <atomic>

#include "engine/object_registry.h"

namespace kt739::engine {
namespace {

// iUniq of each new translation; 0 would tell a driver not to cache anything about it.
ULONG next_uniq() {
    static std::atomic<ULONG> counter{0};
    ULONG value = ++counter;
    // When the counter wraps to 0 it is advanced once more, so 0 is never handed out.
    return value == 0 ? ++counter : value;
}

// Marks a filled cache slot. Without it black, colour 0, would match the key of an empty slot.
constexpr ULONG cache_filled = 0x01000000;

std::size_t cache_slot_of(ULONG rgb) {
    // Folds the three colour bytes into one of 256 slots: 0x00123456 gives 0x56 ^ 0x34 ^ 0x12 =
    // 0x70. A grey folds to its own level, so greys never collide with each other.
    return (rgb ^ (rgb >> 8) ^ (rgb >> 16)) & 0xFF;
}

} // namespace

xlate_object::xlate_object() {
    xo.iUniq = next_uniq();
    xo.flXlate = XO_TRIVIAL;
}

xlate_object::xlate_object(const palette& source, const palette& dest)
    : source_(source), dest_(dest) {
    xo.iUniq = next_uniq();
    xo.iSrcType = static_cast<USHORT>(source.mode());
    xo.iDstType = static_cast<USHORT>(dest.mode());
    // Must come before the table is built, because is_identity() reads this flag in the loop
    // below.
    if (source.same_as(dest)) {
        xo.flXlate |= XO_TRIVIAL;
    }
    if (source.is_indexed()) {
        const std::span<const ULONG> colours = source.entries();
        table_.reserve(colours.size());
        for (ULONG i = 0; i < colours.size(); ++i) {
            // Equal palettes keep i without a search, which could return a different index where
            // two entries share a colour.
            table_.push_back(is_identity() ? i : dest.index_of(colours[i]));
        }
        xo.flXlate |= XO_TABLE;
        xo.cEntries = static_cast<ULONG>(table_.size());
        // Points into table_'s own storage, so it is set once the table is full; growing table_
        // later would leave drivers a dangling pointer.
        xo.pulXlate = table_.data();
    }
}

xlate_object::~xlate_object() {
    unregister_record(&xo);
}

ULONG xlate_object::translate(ULONG index) const {
    if (is_identity() || !source_ || !dest_) {
        return index;
    }
    // Filled for indexed sources only. Other sources, and indices past the table's end, go on to
    // the colour lookup below.
    if (index < table_.size()) {
        return table_[index];
    }
    const ULONG rgb = source_->colour_of(index);
    if (!dest_->is_indexed()) {
        return dest_->index_of(rgb);
    }
    cache_slot& slot = cache_[cache_slot_of(rgb)];
    // Colours that share a slot overwrite each other. The full key is compared, so a collision
    // costs a new search but never gives a wrong index.
    if (slot.key != (rgb | cache_filled)) {
        slot.key = rgb | cache_filled;
        slot.index = dest_->index_of(rgb);
    }
    return slot.index;
}

object_ptr<xlate_object> make_xlate(const palette& source, const palette& dest) noexcept {
    return with_record(make_object<xlate_object>(source, dest), &xlate_object::xo,
                       object_kind::xlate);
}

object_ptr<xlate_object> make_xlate(HPALETTE source, HPALETTE dest) noexcept {
    const palette_object* from = find_palette(source);
    const palette_object* to = find_palette(dest);
    if (from == nullptr || to == nullptr) {
        return nullptr;
    }
    return make_xlate(from->colours, to->colours);
}

object_ptr<xlate_object> make_identity_xlate() noexcept {
    return with_record(make_object<xlate_object>(), &xlate_object::xo, object_kind::xlate);
}

xlate_object* find_xlate(const XLATEOBJ* pxlo) noexcept {
    return find_by_record<xlate_object>(pxlo, object_kind::xlate);
}

ULONG translate_index(const XLATEOBJ* pxlo, ULONG index) noexcept {
    const xlate_object* object = find_xlate(pxlo);
    return object == nullptr ? index : object->translate(index);
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    return translate_index(pxlo, iColor);
}

KT_EXPORT ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    const xlate_object* object = find_xlate(pxlo);
    // A null pPal is accepted with cPal 0; the call then copies nothing and returns 0.
    if (object == nullptr || (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE) ||
        (pPal == nullptr && cPal != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const palette* pal = iPal == XO_SRCPALETTE ? object->source() : object->dest();
    if (pal == nullptr || !pal->is_indexed()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::span<const ULONG> colours = pal->entries();
    // Copying starts at entry 0 and stops at the shorter length: cPal 256 on a 16-entry palette
    // returns 16.
    const ULONG count = std::min<ULONG>(cPal, static_cast<ULONG>(colours.size()));
    std::copy_n(colours.begin(), count, pPal);
    return count;
}

} // extern "C"
