// Barcodes and 2-D codes: data encoded by libzint and its vector output drawn as filled
// rectangles on whole dots, with the human-readable text as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "elements/layout_element.h"
#include "layout/layout_box.h"

namespace kt739::tools {

enum class barcode_symbology {
    code128,
    code39,
    ean13,
    upca,
    interleaved2of5,
    qr,
    datamatrix,
    pdf417,
    aztec
};

struct barcode_element {
    static constexpr const char* type = "barcode";
    static constexpr std::string_view properties[] = {
        "type",    "symbology", "data",       "x",          "y",
        "module",  "width",     "height",     "bar_height", "error_correction",
        "version", "columns",   "quiet_zone", "text",       "rotate",
        "color",   "background"};
    static barcode_element read(const json_object& object, const element_reading& reading);
    void draw(card_canvas& canvas, const std::string& where) const;

    barcode_symbology symbology = barcode_symbology::code128;
    std::string data; // UTF-8
    layout_point at;  // the top-left corner of the symbol with its quiet zones and text
    // The size: a module's width (rounded to whole dots), or a box the symbol is made as large
    // as fits in with a whole number of dots a module (a 1-D code's bars fill its height).
    std::optional<length> module;
    std::optional<layout_box> box;
    std::optional<length> bar_height; // 1-D codes sized by module; else zint's default
    int error_correction = -1;        // zint's option_1 for the symbology; -1 its default
    int version = 0;                  // zint's option_2 (QR version, size, columns); 0 automatic
    std::optional<int> quiet_modules; // nothing: the symbology's own quiet zones
    bool text = true;                 // 1-D codes' human-readable text
    int rotate = 0;                   // 0, 90, 180 or 270 degrees clockwise
    rgb color = make_rgb(0, 0, 0);
    std::optional<rgb> background; // fills the symbol's whole area, quiet zones included

    // The symbol at a dot a module, upright, as reading encoded it to check the data: its
    // width and height, and the height of its bars (a box sizes the symbol by these).
    struct unit_size {
        double width = 0;
        double height = 0;
        double bars = 0;
    } unit;
};

} // namespace kt739::tools
