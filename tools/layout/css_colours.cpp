// The named colours of CSS (the CSS Color Module's table of 148 names), for layouts that name
// a colour instead of writing it in hexadecimal.
#include "layout/css_colours.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/text.h"

namespace kt739::tools {
namespace {

// One row of the table. Being a plain aggregate of a view and a number, it can be built at compile
// time, so the table needs no set-up at start and no lock when several threads look names up.
struct named_colour {
    // Views a string literal, which lives as long as the program, so a row owns no memory. Names
    // must be written in lower case, because the search lowers only the name it is asked for and
    // compares the table's as they stand.
    std::string_view name;
    // Red sits in the highest of the three bytes, as in CSS notation, and not in the low byte as
    // in the bitmaps; css_colour takes the bytes apart, so this number is not to be used as an rgb
    // value directly.
    std::uint32_t hex; // 0xRRGGBB
};

// Sorted by name, so a name is found by binary search.
constexpr std::array named_colours{
    named_colour{"aliceblue", 0xf0f8ff},
    named_colour{"antiquewhite", 0xfaebd7},
    named_colour{"aqua", 0x00ffff},
    named_colour{"aquamarine", 0x7fffd4},
    named_colour{"azure", 0xf0ffff},
    named_colour{"beige", 0xf5f5dc},
    named_colour{"bisque", 0xffe4c4},
    named_colour{"black", 0x000000},
    named_colour{"blanchedalmond", 0xffebcd},
    named_colour{"blue", 0x0000ff},
    named_colour{"blueviolet", 0x8a2be2},
    named_colour{"brown", 0xa52a2a},
    named_colour{"burlywood", 0xdeb887},
    named_colour{"cadetblue", 0x5f9ea0},
    named_colour{"chartreuse", 0x7fff00},
    named_colour{"chocolate", 0xd2691e},
    named_colour{"coral", 0xff7f50},
    named_colour{"cornflowerblue", 0x6495ed},
    named_colour{"cornsilk", 0xfff8dc},
    named_colour{"crimson", 0xdc143c},
    named_colour{"cyan", 0x00ffff},
    named_colour{"darkblue", 0x00008b},
    named_colour{"darkcyan", 0x008b8b},
    named_colour{"darkgoldenrod", 0xb8860b},
    named_colour{"darkgray", 0xa9a9a9},
    named_colour{"darkgreen", 0x006400},
    named_colour{"darkgrey", 0xa9a9a9},
    named_colour{"darkkhaki", 0xbdb76b},
    named_colour{"darkmagenta", 0x8b008b},
    named_colour{"darkolivegreen", 0x556b2f},
    named_colour{"darkorange", 0xff8c00},
    named_colour{"darkorchid", 0x9932cc},
    named_colour{"darkred", 0x8b0000},
    named_colour{"darksalmon", 0xe9967a},
    named_colour{"darkseagreen", 0x8fbc8f},
    named_colour{"darkslateblue", 0x483d8b},
    named_colour{"darkslategray", 0x2f4f4f},
    named_colour{"darkslategrey", 0x2f4f4f},
    named_colour{"darkturquoise", 0x00ced1},
    named_colour{"darkviolet", 0x9400d3},
    named_colour{"deeppink", 0xff1493},
    named_colour{"deepskyblue", 0x00bfff},
    named_colour{"dimgray", 0x696969},
    named_colour{"dimgrey", 0x696969},
    named_colour{"dodgerblue", 0x1e90ff},
    named_colour{"firebrick", 0xb22222},
    named_colour{"floralwhite", 0xfffaf0},
    named_colour{"forestgreen", 0x228b22},
    named_colour{"fuchsia", 0xff00ff},
    named_colour{"gainsboro", 0xdcdcdc},
    named_colour{"ghostwhite", 0xf8f8ff},
    named_colour{"gold", 0xffd700},
    named_colour{"goldenrod", 0xdaa520},
    named_colour{"gray", 0x808080},
    named_colour{"green", 0x008000},
    named_colour{"greenyellow", 0xadff2f},
    named_colour{"grey", 0x808080},
    named_colour{"honeydew", 0xf0fff0},
    named_colour{"hotpink", 0xff69b4},
    named_colour{"indianred", 0xcd5c5c},
    named_colour{"indigo", 0x4b0082},
    named_colour{"ivory", 0xfffff0},
    named_colour{"khaki", 0xf0e68c},
    named_colour{"lavender", 0xe6e6fa},
    named_colour{"lavenderblush", 0xfff0f5},
    named_colour{"lawngreen", 0x7cfc00},
    named_colour{"lemonchiffon", 0xfffacd},
    named_colour{"lightblue", 0xadd8e6},
    named_colour{"lightcoral", 0xf08080},
    named_colour{"lightcyan", 0xe0ffff},
    named_colour{"lightgoldenrodyellow", 0xfafad2},
    named_colour{"lightgray", 0xd3d3d3},
    named_colour{"lightgreen", 0x90ee90},
    named_colour{"lightgrey", 0xd3d3d3},
    named_colour{"lightpink", 0xffb6c1},
    named_colour{"lightsalmon", 0xffa07a},
    named_colour{"lightseagreen", 0x20b2aa},
    named_colour{"lightskyblue", 0x87cefa},
    named_colour{"lightslategray", 0x778899},
    named_colour{"lightslategrey", 0x778899},
    named_colour{"lightsteelblue", 0xb0c4de},
    named_colour{"lightyellow", 0xffffe0},
    named_colour{"lime", 0x00ff00},
    named_colour{"limegreen", 0x32cd32},
    named_colour{"linen", 0xfaf0e6},
    named_colour{"magenta", 0xff00ff},
    named_colour{"maroon", 0x800000},
    named_colour{"mediumaquamarine", 0x66cdaa},
    named_colour{"mediumblue", 0x0000cd},
    named_colour{"mediumorchid", 0xba55d3},
    named_colour{"mediumpurple", 0x9370db},
    named_colour{"mediumseagreen", 0x3cb371},
    named_colour{"mediumslateblue", 0x7b68ee},
    named_colour{"mediumspringgreen", 0x00fa9a},
    named_colour{"mediumturquoise", 0x48d1cc},
    named_colour{"mediumvioletred", 0xc71585},
    named_colour{"midnightblue", 0x191970},
    named_colour{"mintcream", 0xf5fffa},
    named_colour{"mistyrose", 0xffe4e1},
    named_colour{"moccasin", 0xffe4b5},
    named_colour{"navajowhite", 0xffdead},
    named_colour{"navy", 0x000080},
    named_colour{"oldlace", 0xfdf5e6},
    named_colour{"olive", 0x808000},
    named_colour{"olivedrab", 0x6b8e23},
    named_colour{"orange", 0xffa500},
    named_colour{"orangered", 0xff4500},
    named_colour{"orchid", 0xda70d6},
    named_colour{"palegoldenrod", 0xeee8aa},
    named_colour{"palegreen", 0x98fb98},
    named_colour{"paleturquoise", 0xafeeee},
    named_colour{"palevioletred", 0xdb7093},
    named_colour{"papayawhip", 0xffefd5},
    named_colour{"peachpuff", 0xffdab9},
    named_colour{"peru", 0xcd853f},
    named_colour{"pink", 0xffc0cb},
    named_colour{"plum", 0xdda0dd},
    named_colour{"powderblue", 0xb0e0e6},
    named_colour{"purple", 0x800080},
    named_colour{"rebeccapurple", 0x663399},
    named_colour{"red", 0xff0000},
    named_colour{"rosybrown", 0xbc8f8f},
    named_colour{"royalblue", 0x4169e1},
    named_colour{"saddlebrown", 0x8b4513},
    named_colour{"salmon", 0xfa8072},
    named_colour{"sandybrown", 0xf4a460},
    named_colour{"seagreen", 0x2e8b57},
    named_colour{"seashell", 0xfff5ee},
    named_colour{"sienna", 0xa0522d},
    named_colour{"silver", 0xc0c0c0},
    named_colour{"skyblue", 0x87ceeb},
    named_colour{"slateblue", 0x6a5acd},
    named_colour{"slategray", 0x708090},
    named_colour{"slategrey", 0x708090},
    named_colour{"snow", 0xfffafa},
    named_colour{"springgreen", 0x00ff7f},
    named_colour{"steelblue", 0x4682b4},
    named_colour{"tan", 0xd2b48c},
    named_colour{"teal", 0x008080},
    named_colour{"thistle", 0xd8bfd8},
    named_colour{"tomato", 0xff6347},
    named_colour{"turquoise", 0x40e0d0},
    named_colour{"violet", 0xee82ee},
    named_colour{"wheat", 0xf5deb3},
    named_colour{"white", 0xffffff},
    named_colour{"whitesmoke", 0xf5f5f5},
    named_colour{"yellow", 0xffff00},
    named_colour{"yellowgreen", 0x9acd32},
};
// The build stops if a row is added out of place; without this check the binary search could miss
// names that are in the table. The order is by character, not by hue or spelling variant:
// darkgreen stands between darkgray and darkgrey, since a comes before e and then e before y. A
// name that begins another one comes first, as blue does before blueviolet.
static_assert(std::is_sorted(named_colours.begin(), named_colours.end(),
                             [](const named_colour& a, const named_colour& b) {
                                 // The same ordering by name as the search uses; the two have to
                                 // agree, or a table that passes here could still be searched
                                 // wrongly.
                                 return a.name < b.name;
                             }));

} // namespace

// Lowers the name, finds its place in the sorted table and splits the number stored there into its
// channels. Only a whole name matches: a prefix such as dark, or a name the table lacks, gives
// nullopt, which leaves it to the caller to report the error or to try another notation.
std::optional<rgb> css_colour(std::string_view name) {
    // CSS names are ASCII and compared ignoring case.
    const std::string lower = lowercase(name);
    // Finds the first row whose name is not less than the key, in about eight comparisons for 148
    // names. The comparison takes a row on the left and a bare string on the right, so no row has
    // to be made up for the key.
    const auto it = std::lower_bound(
        named_colours.begin(), named_colours.end(), lower,
        [](const named_colour& colour, const std::string& key) { return colour.name < key; });
    // The search gives a place, not a match, so both tests are needed. A key after yellowgreen,
    // such as zinc, ends past the last row, which must be ruled out before the name is read;
    // darkblu stops at darkblue, which only the comparison of names rejects.
    if (it == named_colours.end() || it->name != lower) {
        return std::nullopt;
    }
    // Shifts bind tighter than the mask, so each byte is moved down first and then cut out. For
    // tomato, 0xff6347, this gives 255, 99 and 71.
    return make_rgb(it->hex >> 16 & 0xFF, it->hex >> 8 & 0xFF, it->hex & 0xFF);
}

// Counts names, not distinct colours: gray and grey, or aqua and cyan, share a value but count as
// two each.
std::size_t css_colour_count() {
    // The array's length is deduced from its rows, so the count follows the table without a number
    // to keep in step.
    return named_colours.size();
}

} // namespace kt739::tools
