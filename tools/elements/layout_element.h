// What every element kind is: a value read from its object in a layout, that draws itself on
// the card. elements/element_kinds.h lists the kinds.
#pragma once

#include <concepts>
#include <span>
#include <string>
#include <string_view>

namespace kt739::tools {

class json_object;
struct card_canvas;
struct element_reading;

// A kind has its type as layouts write it ("rect"), the properties its object may have, a
// reader that checks every one of them (input_error naming the property) and a drawing that
// makes the calls an application would (output_error when the front refuses one, input_error
// for what only drawing finds, such as an image file that cannot be read; `where` names the
// element in messages).
template <typename Kind>
concept layout_element = requires(const json_object& object, const element_reading& reading,
                                  const Kind& kind, card_canvas& canvas, const std::string& where) {
    { Kind::type } -> std::convertible_to<const char*>;
    std::span<const std::string_view>(Kind::properties);
    { Kind::read(object, reading) } -> std::same_as<Kind>;
    kind.draw(canvas, where);
};

} // namespace kt739::tools
