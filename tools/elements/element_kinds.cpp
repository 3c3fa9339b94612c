// Looking element kinds up in the table: by type to read them, by value to draw them.
#include "elements/element_kinds.h"

#include <array>
#include <utility>

#include "elements/card_canvas.h"
#include "elements/layout_element.h"
#include "layout/properties.h"

namespace kt739::tools {
namespace {

// Looks up and dispatches element kinds by their place in the element_kind variant. Reading
// compares a type string with each alternative's in turn and lets the first match parse the
// object; drawing and preparing go by the alternative the variant holds, through std::visit. The
// list of type strings is built from the same variant at compile time, so its order and the
// variant's indices cannot drift apart.
template <std::size_t... Row>
constexpr std::array<const char*, sizeof...(Row)> types_of(std::index_sequence<Row...>) {
    return {std::variant_alternative_t<Row, element_kind>::type...};
}

constexpr auto kinds = std::make_index_sequence<std::variant_size_v<element_kind>>();
constexpr auto types = types_of(kinds);

template <std::size_t... Row> constexpr bool all_layout_elements(std::index_sequence<Row...>) {
    return (layout_element<std::variant_alternative_t<Row, element_kind>> && ...);
}
// A row that lacks part of the concept stops the build here, rather than deep inside the lookup or
// a visit.
static_assert(all_layout_elements(kinds));

// The kind of row `Row` or a later one whose type is `type`, read.
template <std::size_t Row = 0>
std::optional<element_kind> read_from_row(std::string_view type, const nlohmann::json& value,
                                          const std::string& where,
                                          const element_reading& reading) {
    // The end test has to be if constexpr: past the last row, variant_alternative_t would not
    // compile.
    if constexpr (Row == std::variant_size_v<element_kind>) {
        return std::nullopt;
    } else {
        using kind = std::variant_alternative_t<Row, element_kind>;
        if (type == kind::type) {
            // An object of the right type with bad contents leaves by exception; an empty result
            // means only that no row matched.
            return kind::read(json_object(value, where, kind::properties), reading);
        }
        return read_from_row<Row + 1>(type, value, where, reading);
    }
}

} // namespace

std::span<const char* const> element_types() {
    return types;
}

const char* type_name(const element_kind& kind) {
    // The kind must hold a value: a variant left valueless by an exception has the index npos, far
    // outside the table.
    return types[kind.index()];
}

std::optional<element_kind> read_element_kind(std::string_view type, const nlohmann::json& value,
                                              const std::string& where,
                                              const element_reading& reading) {
    return read_from_row(type, value, where, reading);
}

void draw_element(const element_kind& kind, card_canvas& canvas, const std::string& where) {
    std::visit([&](const auto& element) { element.draw(canvas, where); }, kind);
}

std::unique_ptr<prepared_element> prepare_element(const element_kind& kind, const card_space& space,
                                                  image_source& images, dithered_cache& dithered,
                                                  const std::string& where) {
    return std::visit(
        [&](const auto& element) -> std::unique_ptr<prepared_element> {
            // Decided for each kind at compile time. A prepare that cannot be called with exactly
            // these arguments counts as none, so a changed signature gives null here instead of a
            // build error.
            if constexpr (requires { element.prepare(space, images, dithered, where); }) {
                return element.prepare(space, images, dithered, where);
            } else {
                return nullptr;
            }
        },
        kind);
}

} // namespace kt739::tools
