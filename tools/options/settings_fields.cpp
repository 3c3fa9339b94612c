// The tables of the settings record's named fields.
#include "options/settings_fields.h"

#include <array>
#include <cstring>

namespace kt739::tools {
namespace {

// Turns field names into places in the settings record: each table entry pairs a member's own
// spelling with its byte offset, width and signedness. Callers look an entry up by name or walk a
// whole table, then hand it to read_field or write_field, which work on the record's raw bytes.
// Values travel as 64-bit integers, wide enough for signed and unsigned fields alike. The tables
// are constant and hold no state, so an entry's address can be kept for the life of the program.
#define KT_PRIVATE(name, is_signed)                                                                \
    settings_field {                                                                               \
#name, offsetof(DRVDEVMODE, Private) + offsetof(PRIVDEVMODE, name), 4, is_signed           \
    }
// The offset is taken within DEVMODEW but applied from the start of the whole record, which works
// only while Public is the record's first member.
#define KT_PUBLIC(name, is_signed)                                                                 \
    settings_field {                                                                               \
#name, offsetof(DEVMODEW, name), sizeof(DEVMODEW::name), is_signed                         \
    }

// The size is fixed at 4, so a narrower member listed here would make write_field overwrite its
// neighbour. The names in the rules table of settings_rules.cpp must stay here, because
// settings_warnings dereferences the lookup result without a null check.
constexpr std::array private_table = {
    KT_PRIVATE(PaperSize, false),
    KT_PRIVATE(MediaType, false),
    KT_PRIVATE(InputBin, false),
    KT_PRIVATE(Orientation, false),
    KT_PRIVATE(Copies, false),
    KT_PRIVATE(PagesPerSheet, false),
    KT_PRIVATE(AuxFlag1, false),
    KT_PRIVATE(ReverseOrder, false),
    KT_PRIVATE(Booklet, false),
    KT_PRIVATE(Collate, false),
    KT_PRIVATE(CustomWidth, false),
    KT_PRIVATE(CustomLength, false),
    KT_PRIVATE(ColorMode, false),
    KT_PRIVATE(ResolutionIndex, false),
    KT_PRIVATE(PatternIndexA, false),
    KT_PRIVATE(PatternIndexB, false),
    KT_PRIVATE(LandscapeRotation, false),
    KT_PRIVATE(MonoOption, false),
    KT_PRIVATE(ColorOption, false),
    KT_PRIVATE(DrawOption, false),
    KT_PRIVATE(HalftoneMode, false),
    KT_PRIVATE(PatternSource, false),
    KT_PRIVATE(DrawOptionLevel, false),
    KT_PRIVATE(AuxFlag2, false),
    KT_PRIVATE(InkOption, false),
    KT_PRIVATE(MonoVariant, false),
    KT_PRIVATE(AuxFlag3, false),
    KT_PRIVATE(Rotation, false),
    KT_PRIVATE(Threshold, true),
    KT_PRIVATE(DollarParameter, false),
    KT_PRIVATE(PercentLevel, false),
    KT_PRIVATE(CustomFormLength, false),
    KT_PRIVATE(CustomFormWidth, false),
    KT_PRIVATE(OffsetSecond, true),
    KT_PRIVATE(OffsetFirst, true),
    KT_PRIVATE(Signature, false),
    KT_PRIVATE(AuxValue, false),
    KT_PRIVATE(NupRouting, false),
    KT_PRIVATE(OrderRouting, false),
    KT_PRIVATE(CollateRouting, false),
    KT_PRIVATE(CopiesRouting, false),
    KT_PRIVATE(FormIndexA, false),
    KT_PRIVATE(FormIndexB, false),
};

// Widths come from the members themselves, giving a mix of 2-byte and 4-byte fields. The device
// and form names are text and have no entry.
constexpr std::array public_table = {
    KT_PUBLIC(dmSpecVersion, false),  KT_PUBLIC(dmDriverVersion, false),
    KT_PUBLIC(dmSize, false),         KT_PUBLIC(dmDriverExtra, false),
    KT_PUBLIC(dmFields, false),       KT_PUBLIC(dmOrientation, true),
    KT_PUBLIC(dmPaperSize, true),     KT_PUBLIC(dmPaperLength, true),
    KT_PUBLIC(dmPaperWidth, true),    KT_PUBLIC(dmScale, true),
    KT_PUBLIC(dmCopies, true),        KT_PUBLIC(dmDefaultSource, true),
    KT_PUBLIC(dmPrintQuality, true),  KT_PUBLIC(dmColor, true),
    KT_PUBLIC(dmDuplex, true),        KT_PUBLIC(dmYResolution, true),
    KT_PUBLIC(dmTTOption, true),      KT_PUBLIC(dmCollate, true),
    KT_PUBLIC(dmLogPixels, false),    KT_PUBLIC(dmBitsPerPel, false),
    KT_PUBLIC(dmPelsWidth, false),    KT_PUBLIC(dmPelsHeight, false),
    KT_PUBLIC(dmNup, false),          KT_PUBLIC(dmDisplayFrequency, false),
    KT_PUBLIC(dmICMMethod, false),    KT_PUBLIC(dmICMIntent, false),
    KT_PUBLIC(dmMediaType, false),    KT_PUBLIC(dmDitherType, false),
    KT_PUBLIC(dmReserved1, false),    KT_PUBLIC(dmReserved2, false),
    KT_PUBLIC(dmPanningWidth, false), KT_PUBLIC(dmPanningHeight, false),
};

#undef KT_PRIVATE
#undef KT_PUBLIC

template <std::size_t N>
const settings_field* find_in(const std::array<settings_field, N>& table, std::string_view name) {
    // Iterates by reference because the address of the table's own entry is returned; a copy would
    // leave the caller a dangling pointer. The match is exact, case included.
    for (const settings_field& field : table) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

} // namespace

std::int64_t settings_field::min() const {
    // For 2 signed bytes this is -(1 << 15) = -32768. The shift is done in 64 bits, since 1 << 31
    // would not fit a 32-bit int.
    return is_signed ? -(std::int64_t(1) << (8 * size - 1)) : 0;
}

std::int64_t settings_field::max() const {
    // Multiplication binds tighter than the shift, so 2 unsigned bytes give (1 << 16) - 1 = 65535
    // and 4 give 4294967295.
    return is_signed ? (std::int64_t(1) << (8 * size - 1)) - 1 : (std::int64_t(1) << 8 * size) - 1;
}

std::span<const settings_field> private_fields() {
    return private_table;
}

const settings_field* find_private_field(std::string_view name) {
    return find_in(private_table, name);
}

std::span<const settings_field> public_fields() {
    return public_table;
}

const settings_field* find_public_field(std::string_view name) {
    return find_in(public_table, name);
}

std::int64_t read_field(const DRVDEVMODE& settings, const settings_field& field) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&settings) + field.offset;
    if (field.size == 2) {
        std::uint16_t raw;
        std::memcpy(&raw, bytes, 2);
        // The cast to the signed type of the same width has to come before widening: stored bytes
        // FFFF read as -1 when signed and 65535 when not.
        return field.is_signed ? std::int64_t(std::int16_t(raw)) : std::int64_t(raw);
    }
    std::uint32_t raw;
    std::memcpy(&raw, bytes, 4);
    return field.is_signed ? std::int64_t(std::int32_t(raw)) : std::int64_t(raw);
}

void write_field(DRVDEVMODE& settings, const settings_field& field, std::int64_t value) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(&settings) + field.offset;
    if (field.size == 2) {
        // Conversion to unsigned keeps the value modulo 65536, so -1 is stored as FFFF and reads
        // back as -1 through a signed field, while 65536 would silently become 0.
        const auto raw = std::uint16_t(value);
        std::memcpy(bytes, &raw, 2);
        return;
    }
    const auto raw = std::uint32_t(value);
    std::memcpy(bytes, &raw, 4);
}

} // namespace kt739::tools
