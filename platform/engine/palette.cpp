// Palette colours and indices, and the palette services EngCreatePalette and EngDeletePalette.
#include "engine/palette.h"

#include <bit>

#include "engine/object_registry.h"

namespace kt739::engine {
namespace {

// Palettes longer than this remember their nearest entries; shorter ones are searched as fast.
constexpr std::size_t searched_without_cache = 16;

} // namespace

std::optional<colour_field> colour_field::of(FLONG mask) {
    if (mask == 0) {
        return std::nullopt;
    }
    // For 0xF800 the shift is 11 and the width 5, and the shifted mask 0x1F has a run of 5 ones,
    // so it passes. For 0xF00F the width is 8 but the run only 4, so it is refused.
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    // Contiguous: the mask shifted down is a run of ones from bit 0.
    if (std::countr_one(mask >> shift) != width) {
        return std::nullopt;
    }
    return colour_field{mask, shift, width};
}

ULONG colour_field::to_8bit(ULONG index) const {
    // A default field, as palettes other than bitfields keep, has width 0; without this test top
    // would be 0 and the scaling would divide by it.
    if (width == 0) {
        return 0;
    }
    const ULONG value = (index & mask) >> shift;
    if (width >= 8) {
        return value >> (width - 8);
    }
    const ULONG top = (1u << width) - 1;
    // Scales 0 .. top onto 0 .. 255, rounding to nearest, so full intensity stays full. With 5
    // bits, 16 becomes (4080 + 15) / 31 = 132.
    return (value * 255 + top / 2) / top;
}

ULONG colour_field::from_8bit(ULONG level) const {
    if (width == 0) {
        return 0;
    }
    if (width >= 8) {
        return ((level & 0xFF) << (width - 8)) << shift;
    }
    const ULONG top = (1u << width) - 1;
    // The rounded inverse of to_8bit: with 5 bits, 132 gives (4092 + 127) / 255 = 16 again. Each
    // value of a field narrower than 8 bits survives the round trip, which exact_index_of relies
    // on.
    return (((level & 0xFF) * top + 127) / 255) << shift;
}

palette palette::indexed(std::span<const ULONG> colours) {
    palette p(PAL_INDEXED);
    p.entries_.reserve(colours.size());
    for (ULONG c : colours) {
        // The top byte of an entry carries no colour.
        p.entries_.push_back(c & 0x00FFFFFF);
    }
    // The table is made here, before the palette is copied, so that later copies share it through
    // the pointer.
    if (p.entries_.size() > searched_without_cache) {
        p.nearest_ = std::allocate_shared<nearest_cache>(kernel_allocator<nearest_cache>{});
    }
    return p;
}

std::optional<palette> palette::bitfields(FLONG red, FLONG green, FLONG blue) {
    const auto r = colour_field::of(red);
    const auto g = colour_field::of(green);
    const auto b = colour_field::of(blue);
    // Overlapping masks would let one channel's bits change another when index_of ORs the fields
    // together.
    if (!r || !g || !b || (red & green) != 0 || (red & blue) != 0 || (green & blue) != 0) {
        return std::nullopt;
    }
    palette p(PAL_BITFIELDS);
    p.red_ = *r;
    p.green_ = *g;
    p.blue_ = *b;
    return p;
}

ULONG palette::colour_of(ULONG index) const {
    switch (mode_) {
    case PAL_INDEXED:
        return index < entries_.size() ? entries_[index] : 0;
    case PAL_RGB:
        return index & 0x00FFFFFF;
    case PAL_BGR:
        // make_rgb keeps the low byte of each argument, so the shifted index needs no masking.
        // 0x00112233 becomes 0x00332211; index_of makes the same swap, which is its own inverse.
        return make_rgb(index >> 16, index >> 8, index);
    case PAL_BITFIELDS:
        return make_rgb(red_.to_8bit(index), green_.to_8bit(index), blue_.to_8bit(index));
    default:
        return 0;
    }
}

ULONG palette::nearest_entry(ULONG rgb) const {
    // The top byte carries no colour; the table keys on the other three.
    rgb &= 0x00FFFFFF;
    if (!nearest_) {
        return search_entries(rgb);
    }
    if (const std::optional<ULONG> known = nearest_->find(rgb)) {
        return *known;
    }
    // Threads that miss the same colour at once each search and store the same answer, so no lock
    // is needed.
    const ULONG index = search_entries(rgb);
    nearest_->remember(rgb, index);
    return index;
}

ULONG palette::search_entries(ULONG rgb) const {
    ULONG best = 0;
    // The start value exceeds the largest possible distance, 3 * 255 * 255 = 195075, so the first
    // entry is taken at once. The strict comparison below then keeps the earlier entry on a tie.
    // With no entries the result is 0.
    ULONG best_distance = ~0u;
    for (ULONG i = 0; i < entries_.size(); ++i) {
        const ULONG d = colour_distance(entries_[i], rgb);
        if (d < best_distance) {
            best = i;
            best_distance = d;
            if (d == 0) {
                break;
            }
        }
    }
    return best;
}

ULONG palette::index_of(ULONG rgb) const {
    switch (mode_) {
    case PAL_INDEXED:
        return nearest_entry(rgb);
    case PAL_RGB:
        return rgb & 0x00FFFFFF;
    case PAL_BGR:
        return make_rgb(blue_of(rgb), green_of(rgb), red_of(rgb));
    case PAL_BITFIELDS:
        return red_.from_8bit(red_of(rgb)) | green_.from_8bit(green_of(rgb)) |
               blue_.from_8bit(blue_of(rgb));
    default:
        return 0;
    }
}

std::optional<ULONG> palette::exact_index_of(ULONG rgb) const {
    // index_of may return only the closest match, so the index is turned back into a colour and
    // compared. A 5-bit red of 130 maps to 16, which reads back as 132, so it is not exact. The
    // range test matters for an empty indexed palette, where index 0 reads as black without being
    // an entry.
    const ULONG index = index_of(rgb);
    if (colour_of(index) != (rgb & 0x00FFFFFF) ||
        (mode_ == PAL_INDEXED && index >= entries_.size())) {
        return std::nullopt;
    }
    return index;
}

bool palette::same_as(const palette& other) const {
    // Comparing masks is enough for the fields, since shift and width follow from the mask. The
    // remembered answers are left out because they derive from the entries.
    if (mode_ != other.mode_ || red_.mask != other.red_.mask || green_.mask != other.green_.mask ||
        blue_.mask != other.blue_.mask || entries_.size() != other.entries_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] != other.entries_[i]) {
            return false;
        }
    }
    return true;
}

palette_object::~palette_object() {
    // The handle is still null when registration threw, and then there is nothing to remove from
    // the table.
    if (handle != nullptr) {
        unregister_handle(reinterpret_cast<std::uintptr_t>(handle));
    }
}

palette_object* find_palette(HPALETTE handle) noexcept {
    return find_by_handle<palette_object>(handle, object_kind::palette);
}

namespace {

// The palette a creation call describes; nothing for a mode or arguments it cannot make.
std::optional<palette> describe_palette(ULONG mode, ULONG count, const ULONG* colours, FLONG red,
                                        FLONG green, FLONG blue) {
    // Arguments that the mode does not use are ignored: the masks for an indexed palette, the
    // count and colours for bitfields, and all of them for RGB and BGR.
    switch (mode) {
    case PAL_INDEXED:
        if (count == 0 || colours == nullptr) {
            return std::nullopt;
        }
        return palette::indexed(std::span(colours, count));
    case PAL_RGB:
        return palette::rgb();
    case PAL_BGR:
        return palette::bgr();
    case PAL_BITFIELDS:
        return palette::bitfields(red, green, blue);
    default:
        return std::nullopt;
    }
}

} // namespace

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors,
                                             FLONG flRed, FLONG flGreen, FLONG flBlue) {
    // Storing the entries, making the table of answers and registering the handle can all throw;
    // the exception must become an error code here, before it crosses the C interface.
    try {
        std::optional<palette> colours =
            describe_palette(iMode, cColors, pulColors, flRed, flGreen, flBlue);
        if (!colours) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        object_ptr<palette_object> object = make_object<palette_object>(std::move(*colours));
        if (!object) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // The object pointer still owns the object while registration may throw, so a failure
        // destroys it. Only after the handle is stored does release() leave the object to
        // EngDeletePalette.
        object->handle = handle_cast<HPALETTE>(register_handle(object_kind::palette, object.get()));
        return object.release()->handle;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

KT_EXPORT BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
    // The lookup also refuses handles of other object kinds and palettes already deleted, since
    // handle values are not reused.
    palette_object* object = find_palette(hpal);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete_object(object);
    return TRUE;
}

} // extern "C"
