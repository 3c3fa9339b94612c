// The table of element kinds, a row each, in the order messages list them: a layout's "type"
// picks the kind of that type, which reads its object and draws itself. A new kind is a file
// of its own (elements/NAME_element.h and .cpp, see layout_element.h) and a row here.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "elements/barcode_element.h"
#include "elements/ellipse_element.h"
#include "elements/gradient_element.h"
#include "elements/image_element.h"
#include "elements/line_element.h"
#include "elements/path_element.h"
#include "elements/polygon_element.h"
#include "elements/rect_element.h"
#include "elements/text_element.h"

namespace kt739::tools {

using element_kind = std::variant<image_element,    // a picture from a file
                                  text_element,     // a line of text
                                  rect_element,     // a rectangle, its corners rounded or not
                                  ellipse_element,  // an ellipse in a box
                                  polygon_element,  // a closed figure through points
                                  line_element,     // a line between two points
                                  path_element,     // SVG path data
                                  gradient_element, // a box shaded from one colour to another
                                  barcode_element   // a barcode or 2-D code
                                  >;

// The kinds' types as layouts write them, in the table's order.
std::span<const char* const> element_types();

// The element's type as layouts write it.
const char* type_name(const element_kind& kind);

// The element read from its object by the kind of that type; nothing when no kind has it.
// input_error naming `where` and the property for anything the kind cannot use.
std::optional<element_kind> read_element_kind(std::string_view type, const nlohmann::json& value,
                                              const std::string& where,
                                              const element_reading& reading);

// The element's drawing calls, made on the canvas's device context.
void draw_element(const element_kind& kind, card_canvas& canvas, const std::string& where);

// The element's drawing worked out for a card of that space on any thread, for the kinds that
// have work to do before their calls (images, dithered through the job's cache); nothing for
// the others, which are drawn as they are. input_error as drawing would give it.
std::unique_ptr<prepared_element> prepare_element(const element_kind& kind, const card_space& space,
                                                  image_source& images, dithered_cache& dithered,
                                                  const std::string& where);

} // namespace kt739::tools
