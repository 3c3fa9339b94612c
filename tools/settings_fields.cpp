// The table of the settings record's private fields.
#include "settings_fields.h"

#include <array>
#include <cstring>

namespace kt739::tools {
namespace {

// Maps the names of private settings to byte offsets in a DRVDEVMODE, so that callers can list,
// read and write them without naming struct members. A lookup yields a table entry, which the read
// and write functions then use to reach four bytes inside the record. The macro takes the name
// text and the offset from one token, so a renamed member fails to compile instead of leaving a
// stale name behind.
#define KT_FIELD(name, is_signed)                                                                  \
    settings_field {                                                                               \
#name, offsetof(DRVDEVMODE, Private) + offsetof(PRIVDEVMODE, name), is_signed              \
    }

constexpr std::array kFields = {
    KT_FIELD(PaperSize, false),
    KT_FIELD(MediaType, false),
    KT_FIELD(InputBin, false),
    KT_FIELD(Orientation, false),
    KT_FIELD(Copies, false),
    KT_FIELD(PagesPerSheet, false),
    KT_FIELD(AuxFlag1, false),
    KT_FIELD(ReverseOrder, false),
    KT_FIELD(Booklet, false),
    KT_FIELD(Collate, false),
    KT_FIELD(CustomWidth, false),
    KT_FIELD(CustomLength, false),
    KT_FIELD(ColorMode, false),
    KT_FIELD(ResolutionIndex, false),
    KT_FIELD(PatternIndexA, false),
    KT_FIELD(PatternIndexB, false),
    KT_FIELD(LandscapeRotation, false),
    KT_FIELD(MonoOption, false),
    KT_FIELD(ColorOption, false),
    KT_FIELD(DrawOption, false),
    KT_FIELD(HalftoneMode, false),
    KT_FIELD(PatternSource, false),
    KT_FIELD(DrawOptionLevel, false),
    KT_FIELD(AuxFlag2, false),
    KT_FIELD(InkOption, false),
    KT_FIELD(MonoVariant, false),
    KT_FIELD(AuxFlag3, false),
    KT_FIELD(Rotation, false),
    KT_FIELD(Threshold, true),
    KT_FIELD(DollarParameter, false),
    KT_FIELD(PercentLevel, false),
    KT_FIELD(CustomFormLength, false),
    KT_FIELD(CustomFormWidth, false),
    KT_FIELD(OffsetSecond, true),
    KT_FIELD(OffsetFirst, true),
    KT_FIELD(Signature, false),
    KT_FIELD(AuxValue, false),
    KT_FIELD(NupRouting, false),
    KT_FIELD(OrderRouting, false),
    KT_FIELD(CollateRouting, false),
    KT_FIELD(CopiesRouting, false),
    KT_FIELD(FormIndexA, false),
    KT_FIELD(FormIndexB, false),
};

#undef KT_FIELD

} // namespace

// The span refers to the static table, so it stays valid for the life of the program.
std::span<const settings_field> private_fields() {
    return kFields;
}

// Scans linearly for an exact, case-sensitive match and returns null for an unknown name, so check
// the result before passing it on to read_field or write_field.
const settings_field* find_private_field(std::string_view name) {
    for (const settings_field& field : kFields) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

std::int64_t read_field(const DRVDEVMODE& settings, const settings_field& field) {
    std::uint32_t raw;
    // Copying the bytes avoids alignment and aliasing trouble; the fixed 4 means a listed member
    // has to be 32 bits wide.
    std::memcpy(&raw, reinterpret_cast<const std::uint8_t*>(&settings) + field.offset, 4);
    // The signedness decides how the value widens: 0xFFFFFFFF reads as -1 if signed, otherwise as
    // 4294967295.
    return field.is_signed ? std::int64_t(std::int32_t(raw)) : std::int64_t(raw);
}

void write_field(DRVDEVMODE& settings, const settings_field& field, std::int64_t value) {
    // Only the low 32 bits are kept, so -1 is stored as 0xFFFFFFFF for either signedness.
    auto raw = std::uint32_t(value);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&settings) + field.offset, &raw, 4);
}

} // namespace kt739::tools
