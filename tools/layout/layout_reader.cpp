// The layout reader: JSON to cards, each element read by the kind its type names.
#include "layout/layout_reader.h"

#include "base/command_error.h"
#include "base/text.h"
#include "layout/json_file.h"
#include "layout/properties.h"

namespace kt739::tools {
namespace {

// Turns layout JSON into cards with their elements. read_layout_file passes the path to
// read_layout_json, which checks the size and parses, and then gives the JSON to read_layout;
// parse_layout joins at that same point with text already in hand. read_layout walks cards and
// elements in order, and each level extends the `where` text of the one above, so an error deep
// inside still names its place. image_card makes a card without any JSON, and set_job_dither
// alters cards that already exist, so it has to run after they are made.
constexpr int max_copies = 9999;
// Beyond this a layout is not a card any more, and reading it would take minutes.
constexpr std::uintmax_t max_layout_bytes = 16 << 20;

std::optional<card_orientation> read_orientation(const json_object& object) {
    return read_choice<card_orientation>(
        object, "orientation",
        {{"portrait", card_orientation::portrait}, {"landscape", card_orientation::landscape}});
}

// "image, text or gradient" with `last` " or ", "image, text, gradient" with ", ".
std::string type_list(std::string_view last) {
    const std::span<const char* const> types = element_types();
    std::string list;
    for (std::size_t i = 0; i < types.size(); ++i) {
        // The test for the first entry comes before the one for the final entry, so a list of one
        // gets no separator. With three types the separators are "", ", " and `last`.
        list += i == 0 ? "" : i + 1 == types.size() ? last : ", ";
        list += types[i];
    }
    return list;
}

element read_element(const nlohmann::json& value, const std::string& where,
                     const element_reading& reading) {
    if (!value.is_object()) {
        throw input_error(where + ": expected an object, found " + json_type_name(value));
    }
    const auto type = value.find("type");
    if (type == value.end() || !type->is_string()) {
        throw input_error(where + ": \"type\" is required: one of " + type_list(", "));
    }
    const std::string name = type->get<std::string>();
    const std::string located = where + " (" + name + ")";
    // The reader gets the text that includes the type name; the error for an unknown type uses
    // plain `where`, as it quotes the name itself.
    std::optional<element_kind> kind = read_element_kind(name, value, located, reading);
    if (!kind) {
        throw input_error(where + ": unknown element type " + quote(name) + " (expected " +
                          type_list(" or ") + ")");
    }
    return element{std::move(*kind), located};
}

} // namespace

layout parse_layout(std::string_view text, const std::string& name,
                    const std::filesystem::path& folder) {
    // json_object keeps a reference to its JSON, not a copy; the temporary from parse_json lives
    // until read_layout has returned.
    return read_layout(parse_json(text, name, "a layout"), name, folder);
}

layout read_layout(const nlohmann::json& value, const std::string& name,
                   const std::filesystem::path& folder) {
    const json_object file(value, name, {"cards", "orientation"});
    const std::optional<card_orientation> orientation = read_orientation(file);
    const nlohmann::json* cards = file.find("cards");
    // A layout without cards is refused, whereas a card's "elements" may be an empty array.
    if (cards == nullptr || !cards->is_array() || cards->empty()) {
        file.fail("cards", "is required: an array of at least one card");
    }
    const element_reading reading{folder};
    layout result;
    for (std::size_t c = 0; c < cards->size(); ++c) {
        const std::string where = name + ": card " + std::to_string(c + 1);
        const json_object object((*cards)[c], where, {"elements", "copies", "orientation"});
        card card;
        card.where = where;
        card.orientation = read_orientation(object);
        if (!card.orientation) {
            // The card's own orientation wins over the file's; with neither given it stays unset.
            card.orientation = orientation;
        }
        // The range check comes before the cast, so the value fits an int: 0, 2.5 and 10000 all
        // fail, and a missing property leaves copies unset.
        if (const auto copies = object.integer("copies", 1, max_copies)) {
            card.copies = int(*copies);
        }
        const nlohmann::json* elements = object.find("elements");
        if (elements == nullptr || !elements->is_array()) {
            object.fail("elements", "is required: an array of elements");
        }
        for (std::size_t e = 0; e < elements->size(); ++e) {
            card.elements.push_back(read_element(
                (*elements)[e], where + ", element " + std::to_string(e + 1), reading));
        }
        result.cards.push_back(std::move(card));
    }
    return result;
}

nlohmann::json read_layout_json(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    // A file of exactly 16777216 bytes still passes. When the size can't be had, the check is
    // skipped and the read goes ahead.
    if (!error && bytes > max_layout_bytes) {
        throw input_error(path.string() + ": the layout is too large: " + std::to_string(bytes) +
                          " bytes, above the limit of " + std::to_string(max_layout_bytes) +
                          " bytes");
    }
    return parse_json(read_file_text(path), path.string(), "a layout");
}

layout read_layout_file(const std::filesystem::path& path) {
    return read_layout(read_layout_json(path), path.string(), path.parent_path());
}

card image_card(const std::filesystem::path& image) {
    card card;
    card.where = image.string();
    image_element element;
    element.source = image;
    card.elements.push_back({std::move(element), image.string() + " (image)"});
    return card;
}

void set_job_dither(std::span<card> cards, dither_method method) {
    for (card& card : cards) {
        for (element& element : card.elements) {
            // Elements of other kinds give a null pointer here and are passed over. After one call
            // no image is left without a method, so a second call changes nothing.
            if (auto* image = std::get_if<image_element>(&element.kind); image && !image->dither) {
                image->dither = method;
            }
        }
    }
}

} // namespace kt739::tools
