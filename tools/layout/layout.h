// Card layouts: cards, each a list of elements drawn in order, with lengths as written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "elements/element_kinds.h"
#include "layout/card_orientation.h"

namespace kt739::tools {

struct element {
    element_kind kind;
    std::string where; // "card.json: card 1, element 3 (text)", for messages
};

struct card {
    std::vector<element> elements;
    std::optional<int> copies;
    std::optional<card_orientation> orientation;
    std::string where; // "card.json: card 1"
};

struct layout {
    std::vector<card> cards;
};

} // namespace kt739::tools
