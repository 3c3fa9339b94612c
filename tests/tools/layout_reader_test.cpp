// The layout reader: what it makes of good layouts and the message for each bad one.
#include <gtest/gtest.h>

#include "base/command_error.h"
#include "layout/layout_reader.h"

namespace kt739::tools {
namespace {

// "card.json" is the name that messages begin with, and "/cards" is the folder that relative image
// paths are resolved against. Both are only values passed in: the tests create neither.
layout parse(const std::string& text) {
    return parse_layout(text, "card.json", "/cards");
}

// The first card mixes the ways a value can be written: bare numbers, strings with a unit, and
// points whose two coordinates differ in form. The second card has no elements, which is allowed,
// and an orientation of its own.
TEST(LayoutReader, ReadsEveryElementType) {
    const layout l = parse(R"({"orientation": "landscape", "cards": [{"copies": 3, "elements": [
        {"type": "image", "src": "a.png", "x": 1, "y": 2, "width": 3, "height": 4, "fit": "cover",
         "rotate": 30},
        {"type": "text", "text": "Hi", "x": "2mm", "y": "10dot", "size": "3mm", "bold": true,
         "italic": true, "color": "#ff0000", "background": "#00ff00", "width": 20,
         "align": "right", "font": "DejaVu Serif"},
        {"type": "rect", "x": 0, "y": 0, "width": 5, "height": 5, "stroke": "#000000",
         "radius": 1},
        {"type": "ellipse", "x": 0, "y": 0, "width": 5, "height": 5, "fill": "#123456"},
        {"type": "polygon", "points": [[0, 0], ["1mm", "2dot"], [3, "4pt"]]},
        {"type": "line", "x1": 0, "y1": 0, "x2": 5, "y2": 5, "stroke_width": "2dot"},
        {"type": "path", "d": "M 0 0 L 1 1 Z", "fill_rule": "evenodd"},
        {"type": "gradient", "x": 0, "y": 0, "width": 5, "height": 5, "from": "#ffffff",
         "to": "#000000", "direction": "vertical"}
    ]}, {"orientation": "portrait", "elements": []}]})");
    // The sizes are asserted rather than expected, because the lines below index into these
    // vectors and would read past their end.
    ASSERT_EQ(l.cards.size(), 2u);
    const card& c = l.cards[0];
    EXPECT_EQ(c.copies, 3);
    // The first card names no orientation and takes the layout's; the second card's own value wins
    // over it.
    EXPECT_EQ(c.orientation, card_orientation::landscape);
    EXPECT_EQ(l.cards[1].orientation, card_orientation::portrait);
    ASSERT_EQ(c.elements.size(), 8u);
    // Cards and elements are counted from one here, so elements[1] is "element 2". The same text
    // opens the messages about an element in the cases of BadLayout.
    EXPECT_EQ(c.elements[1].where, "card.json: card 1, element 2 (text)");

    // std::get also checks the type: it throws if the reader made another kind of element at this
    // index.
    const auto& image = std::get<image_element>(c.elements[0].kind);
    // The relative "a.png" is joined to the folder given to parse().
    EXPECT_EQ(image.source, std::filesystem::path("/cards/a.png"));
    // The area is optional and is dereferenced on the next line, so the test has to stop here if
    // it is missing.
    ASSERT_TRUE(image.area);
    // A bare number is a length in millimetres.
    EXPECT_EQ(image.area->height, millimetres(4));
    EXPECT_EQ(image.fit, image_fit::cover);
    EXPECT_EQ(image.rotate, 30);

    const auto& text = std::get<text_element>(c.elements[1].kind);
    // A length keeps the unit it was written in: "10dot" stays 10 dots and is not turned into
    // millimetres by the reader.
    EXPECT_EQ(text.at.y, (length{10, length_unit::dot}));
    EXPECT_EQ(text.size, (length{3, length_unit::mm}));
    EXPECT_EQ(text.color, make_rgb(255, 0, 0));
    EXPECT_EQ(text.background, make_rgb(0, 255, 0));
    EXPECT_EQ(text.align, text_align::right);
    EXPECT_EQ(text.font, "DejaVu Serif");

    const auto& rect = std::get<rect_element>(c.elements[2].kind);
    // A stroke without a fill leaves the shape unfilled, and a stroke without a "stroke_width" is
    // 0.25 mm wide. The black fill checked below is for a shape that has neither colour.
    EXPECT_FALSE(rect.style.fill);
    EXPECT_EQ(rect.style.stroke_width, millimetres(0.25));
    EXPECT_EQ(rect.radius, millimetres(1));
    // A shape given no colour at all is filled black.
    EXPECT_EQ(std::get<polygon_element>(c.elements[4].kind).style.fill, make_rgb(0, 0, 0));
    // The third point is [3, "4pt"]: the units of x and y are read separately, so one pair may mix
    // them.
    EXPECT_EQ(std::get<polygon_element>(c.elements[4].kind).points[2].y,
              (length{4, length_unit::pt}));
    // On a line, "stroke_width" is stored as the element's own width and not in a style as for the
    // rectangle.
    EXPECT_EQ(std::get<line_element>(c.elements[5].kind).width, (length{2, length_unit::dot}));
    EXPECT_EQ(std::get<path_element>(c.elements[6].kind).rule, fill_rule::evenodd);
    EXPECT_EQ(std::get<gradient_element>(c.elements[7].kind).direction,
              gradient_direction::vertical);
}

// Each element gives only the properties it cannot do without, so everything checked here was
// filled in by the reader or left empty. A changed default fails here even when no layout names
// the property.
TEST(LayoutReader, DefaultsAreThoseDocumented) {
    const layout l = parse(R"({"cards": [{"elements": [{"type": "image", "src": "a.png"},
        {"type": "text", "text": "x"}, {"type": "line", "x1": 0, "y1": 0, "x2": 1, "y2": 1},
        {"type": "gradient", "x": 0, "y": 0, "width": 1, "height": 1}]}]})");
    const card& c = l.cards[0];
    // Copies and orientation stay empty instead of taking a value, so later code can tell a card
    // that says nothing from one that asks for a single copy.
    EXPECT_FALSE(c.copies);
    EXPECT_FALSE(c.orientation);
    const auto& image = std::get<image_element>(c.elements[0].kind);
    // With none of x, y, width and height there is no area at all, which is different from an area
    // of size zero. Giving only some of them is an error: one of the cases below has a width and
    // lacks the height.
    EXPECT_FALSE(image.area);
    EXPECT_EQ(image.fit, image_fit::contain);
    EXPECT_EQ(image.opacity, 1);
    const auto& text = std::get<text_element>(c.elements[1].kind);
    EXPECT_EQ(text.font, "DejaVu Sans");
    // The default text size is in points, although a bare number elsewhere, such as a width, means
    // millimetres.
    EXPECT_EQ(text.size, (length{10, length_unit::pt}));
    EXPECT_EQ(text.color, make_rgb(0, 0, 0));
    // A line's width is left empty when not given, whereas the stroke of a rectangle gets 0.25 mm
    // in the test above. Code that draws lines therefore has to handle the empty value.
    EXPECT_FALSE(std::get<line_element>(c.elements[2].kind).width);
    // Without colours a gradient runs from black to white.
    EXPECT_EQ(std::get<gradient_element>(c.elements[3].kind).from, make_rgb(0, 0, 0));
    EXPECT_EQ(std::get<gradient_element>(c.elements[3].kind).to, make_rgb(255, 255, 255));
}

// The text becomes a std::string by way of a C string, so it ends at the first zero byte. A case
// for binary input must not contain one, or the reader would see only the part before it.
struct bad_layout {
    const char* text;
    const char* message;
};

class BadLayout : public testing::TestWithParam<bad_layout> {};

// The whole message is compared, place included, so any change of wording in the reader has to be
// made in these cases too. The status is checked as well, since it tells a fault in the input from
// other failures.
TEST_P(BadLayout, IsRefusedWithItsPlace) {
    try {
        parse(GetParam().text);
        // Reached only if the bad text was accepted. FAIL() returns from the test without
        // throwing, so the handler below does not see it.
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadLayout,
    testing::Values(
        bad_layout{"{\"cards\": [\n  {\"elements\": [}\n]}",
                   "card.json:2:17: syntax error while parsing value - unexpected '}'; expected "
                   "'[', '{', or a literal"},
        bad_layout{"", "card.json:1:1: syntax error while parsing value - unexpected end of "
                       "input; expected '[', '{', or a literal"},
        bad_layout{"[]", "card.json: expected an object, found an array"},
        bad_layout{"{\"cards\": [1e999]}", "card.json: number overflow parsing '1e999'"},
        bad_layout{"{}", "card.json: \"cards\" is required: an array of at least one card"},
        bad_layout{"{\"cards\": [], \"size\": 1}", "card.json: unknown property \"size\""},
        bad_layout{"{\"cards\": [{}]}",
                   "card.json: card 1: \"elements\" is required: an array of elements"},
        bad_layout{"{\"cards\": [{\"elements\": [], \"copies\": 0}]}",
                   "card.json: card 1: \"copies\" must be a whole number from 1 to 9999"},
        bad_layout{"{\"cards\": [{\"elements\": [], \"orientation\": \"sideways\"}]}",
                   "card.json: card 1: \"orientation\" must be one of landscape, portrait, not "
                   "\"sideways\""},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"rect\", \"x\": 0, \"y\": 0, "
                   "\"width\": 1, \"height\": 1}, {\"type\": \"circle\"}]}]}",
                   "card.json: card 1, element 2: unknown element type \"circle\" (expected "
                   "image, text, rect, ellipse, polygon, line, path, gradient or barcode)"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"x\": 1}]}]}",
                   "card.json: card 1, element 1: \"type\" is required: one of image, text, "
                   "rect, ellipse, polygon, line, path, gradient, barcode"},
        bad_layout{"{\"cards\": [{\"elements\": [], }]}",
                   "card.json:1:29: syntax error while parsing object key - unexpected '}'; "
                   "expected string literal"},
        bad_layout{"{\"cards\": [{\"elements\": []}, {\"elements\": [{\"type\": \"text\", "
                   "\"text\": \"a\", \"colour\": \"#000000\"}]}]}",
                   "card.json: card 2, element 1 (text): unknown property \"colour\""},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\"}]}]}",
                   "card.json: card 1, element 1 (text): \"text\" is required"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"rect\", \"x\": 0, \"y\": 0, "
                   "\"width\": \"4cm\", \"height\": 1}]}]}",
                   "card.json: card 1, element 1 (rect): \"width\" \"4cm\" is not a length: a "
                   "number followed by mm, dot, pt or in"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"rect\", \"x\": 0, \"y\": 0, "
                   "\"width\": -1, \"height\": 1}]}]}",
                   "card.json: card 1, element 1 (rect): \"width\" must not be negative"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"rect\", \"x\": 0, \"y\": 0, "
                   "\"width\": 1}]}]}",
                   "card.json: card 1, element 1 (rect): \"height\" is required"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"rect\", \"x\": true, \"y\": 0, "
                   "\"width\": 1, \"height\": 1}]}]}",
                   "card.json: card 1, element 1 (rect): \"x\" must be a number of millimetres "
                   "or a string such as \"3.5mm\", \"120dot\" or \"10pt\", not a boolean"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"ellipse\", \"x\": 0, \"y\": 0, "
                   "\"width\": 1, \"height\": 1, \"fill\": \"bleu\"}]}]}",
                   "card.json: card 1, element 1 (ellipse): \"fill\" \"bleu\" is not a colour: "
                   "#rrggbb, #rgb or a CSS colour name"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"polygon\", \"points\": [[0, "
                   "0], [1, 1]]}]}]}",
                   "card.json: card 1, element 1 (polygon): \"points\" has 2 points; a polygon "
                   "needs at least three [x, y] pairs"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"polygon\"}]}]}",
                   "card.json: card 1, element 1 (polygon): \"points\" is required: an array of "
                   "at least three [x, y] pairs"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"polygon\", \"points\": [[0, "
                   "0], [1, 1], [2]]}]}]}",
                   "card.json: card 1, element 1 (polygon): \"points[2]\" must be a pair [x, y]"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"path\", \"d\": \"M 0 0 L 1\"}]}]}",
                   "card.json: card 1, element 1 (path): \"d\" at character 10: expected a "
                   "number"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"image\"}]}]}",
                   "card.json: card 1, element 1 (image): \"src\" is required: the image file"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"image\", \"src\": \"a.png\", "
                   "\"fit\": \"fill\"}]}]}",
                   "card.json: card 1, element 1 (image): \"fit\" must be one of contain, cover, "
                   "stretch, not \"fill\""},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"image\", \"src\": \"a.png\", "
                   "\"opacity\": 1.5}]}]}",
                   "card.json: card 1, element 1 (image): \"opacity\" must be from 0 to 1"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"image\", \"src\": \"a.png\", "
                   "\"dither\": \"floyd\"}]}]}",
                   "card.json: card 1, element 1 (image): \"dither\" must be one of diffusion, "
                   "ordered, printer, threshold, not \"floyd\""},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"image\", \"src\": \"a.png\", "
                   "\"brightness\": 2}]}]}",
                   "card.json: card 1, element 1 (image): \"brightness\" must be from -1 to 1"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"image\", \"src\": \"a.png\", "
                   "\"contrast\": -1.5}]}]}",
                   "card.json: card 1, element 1 (image): \"contrast\" must be from -1 to 1"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"image\", \"src\": \"a.png\", "
                   "\"gamma\": 0}]}]}",
                   "card.json: card 1, element 1 (image): \"gamma\" must be from 0.1 to 10"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"image\", \"src\": \"a.png\", "
                   "\"rotate\": 10, \"opacity\": 0.5}]}]}",
                   "card.json: card 1, element 1 (image): a rotated image cannot also have an "
                   "opacity below 1"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"image\", \"src\": \"a.png\", "
                   "\"width\": 3}]}]}",
                   "card.json: card 1, element 1 (image): \"height\" is required"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\", \"text\": \"a\", "
                   "\"align\": \"center\"}]}]}",
                   "card.json: card 1, element 1 (text): \"align\" needs a \"width\" to align "
                   "within"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\", \"text\": \"a\", "
                   "\"size\": 0}]}]}",
                   "card.json: card 1, element 1 (text): \"size\" must be above zero"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\", \"text\": \"a\", "
                   "\"fit\": \"shrink\"}]}]}",
                   "card.json: card 1, element 1 (text): \"fit\" needs a \"width\" to fit within"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\", \"text\": \"a\", "
                   "\"width\": 10, \"fit\": \"squeeze\"}]}]}",
                   "card.json: card 1, element 1 (text): \"fit\" must be one of shrink, wrap, "
                   "not \"squeeze\""},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\", \"text\": \"a\", "
                   "\"width\": 10, \"min_size\": 6}]}]}",
                   "card.json: card 1, element 1 (text): \"min_size\" is for \"fit\": "
                   "\"shrink\""},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\", \"text\": \"a\", "
                   "\"width\": 10, \"fit\": \"shrink\", \"size\": 8, \"min_size\": 9}]}]}",
                   "card.json: card 1, element 1 (text): \"min_size\" must be at most the size, "
                   "8pt, not 9pt"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\", \"text\": \"a\", "
                   "\"line_spacing\": 0}]}]}",
                   "card.json: card 1, element 1 (text): \"line_spacing\" must be above 0 and at "
                   "most 10 (ems), not 0"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\", \"text\": \"a\", "
                   "\"rotate\": \"left\"}]}]}",
                   "card.json: card 1, element 1 (text): \"rotate\" must be a number, not a "
                   "string"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\", \"text\": 5}]}]}",
                   "card.json: card 1, element 1 (text): \"text\" must be a string, not a "
                   "number"},
        bad_layout{"{\"cards\": [{\"elements\": [{\"type\": \"text\", \"text\": \"a\", "
                   "\"bold\": 1}]}]}",
                   "card.json: card 1, element 1 (text): \"bold\" must be true or false, not a "
                   "number"},
        bad_layout{"{\"cards\": [{\"elements\": [], \"copies\": 2, \"copies\": 3}]}",
                   "card.json:1:42: duplicate key \"copies\""},
        // The same key however it is written.
        bad_layout{"{\"cards\": [],\n \"c\\u0061rds\": []}",
                   "card.json:2:2: duplicate key \"cards\""},
        bad_layout{"\x89PNG\r\n\x1a\n\x01\x02", "card.json: a PNG image, not a layout"},
        bad_layout{"\xff\xd8\xff\xe0\x01\x10JFIF", "card.json: a JPEG image, not a layout"},
        bad_layout{"\x02\x02\x18\x1b!+0000,+0000", "card.json: a printer stream, not a layout"},
        // Without its headers, as when the print processor is to do their work.
        bad_layout{"\x1bR3\x1b@0827,0100", "card.json: a printer stream, not a layout"}));

// Here the text comes from disk, and the message starts with the full path as it was passed in,
// followed by the system's reason. There is no line or column, since no text was ever parsed.
TEST(LayoutReader, MissingFileNamesIt) {
    try {
        read_layout_file("/no/such/card.json");
        // Not an exception, so it cannot be mistaken for the error expected below.
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        EXPECT_STREQ(error.what(), "/no/such/card.json: cannot read it: No such file or directory");
    }
}

// A bare image stands in for a layout with one card and one element. The test creates no such
// file, so making the card must not depend on reading it.
TEST(LayoutReader, AnImageIsOneCardFittedToIt) {
    const card c = image_card("photos/me.jpg");
    ASSERT_EQ(c.elements.size(), 1u);
    const auto& image = std::get<image_element>(c.elements[0].kind);
    // The path is kept exactly as given, still relative; no folder is put before it, unlike a
    // "src" in a layout.
    EXPECT_EQ(image.source, std::filesystem::path("photos/me.jpg"));
    // No area and "contain" are the same defaults that an image element without a position gets
    // from the reader.
    EXPECT_FALSE(image.area);
    EXPECT_EQ(image.fit, image_fit::contain);
    // There is no card or element number to give, so the place is the path with the kind after it.
    EXPECT_EQ(c.elements[0].where, "photos/me.jpg (image)");
}

} // namespace
} // namespace kt739::tools
