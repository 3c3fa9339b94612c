// Reading barcode elements, checking their data with libzint as they are read, and drawing
// zint's vector output: its rectangles as one paint of whole dots, its strings as text laid
// out with the job's fonts.
#include "elements/barcode_element.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "base/command_error.h"
#include "base/text.h"
#include "elements/card_canvas.h"
#include "elements/zint_functions.h"
#include "layout/properties.h"
#include "printer/geometry.h"
#include "text/text_drawing.h"
#include "text/text_layout.h"

namespace kt739::tools {
namespace {

struct symbology_info {
    int zint;
    const char* name; // as messages show it
    bool linear;      // a 1-D code: bars of a height, with human-readable text
};

// The switch has no default, so a compiler can warn when a new symbology is left out; the return
// after it serves only values outside the enumeration.
symbology_info info_of(barcode_symbology symbology) {
    switch (symbology) {
    case barcode_symbology::code128:
        return {BARCODE_CODE128, "Code 128", true};
    case barcode_symbology::code39:
        return {BARCODE_CODE39, "Code 39", true};
    case barcode_symbology::ean13:
        // zint's EANX covers the shorter EAN codes too and picks one by the length of the data,
        // which is why reading checks the digit count itself.
        return {BARCODE_EANX, "EAN-13", true};
    case barcode_symbology::upca:
        return {BARCODE_UPCA, "UPC-A", true};
    case barcode_symbology::interleaved2of5:
        return {BARCODE_C25INTER, "Interleaved 2 of 5", true};
    case barcode_symbology::qr:
        return {BARCODE_QRCODE, "QR Code", false};
    case barcode_symbology::datamatrix:
        return {BARCODE_DATAMATRIX, "Data Matrix", false};
    case barcode_symbology::pdf417:
        return {BARCODE_PDF417, "PDF417", false};
    case barcode_symbology::aztec:
        return {BARCODE_AZTEC, "Aztec Code", false};
    }
    return {BARCODE_CODE128, "Code 128", true};
}

// A module is at most this many dots (zint's largest scale), 16.7 mm on the card.
constexpr int max_module_dots = 200;
// The count applies on all four sides, since encode sets it as both the whitespace width and the
// whitespace height.
constexpr int max_quiet_modules = 100;
// Bars above this many modules would reach far beyond any card.
constexpr double max_bar_modules = 2000;

// Deletion goes through the loaded library's function table. encode creates a symbol only after
// checking that the library is loaded, and unique_ptr does not call the deleter for a null
// pointer.
struct symbol_deleter {
    void operator()(zint_symbol* symbol) const noexcept {
        zint().functions.ZBarcode_Delete(symbol);
    }
};
using symbol_ptr = std::unique_ptr<zint_symbol, symbol_deleter>;

// The element encoded with a module of `module_dots` dots (zint's vector unit is half a module
// at scale 1) and bars of `bar_modules` modules (zint's default when 0); zint's message when
// it refuses. input_error "<where>: ..." when zint cannot be loaded.
struct encoding {
    symbol_ptr symbol;
    std::string error;
};

// Failures leave in two ways: refused data or options come back in `error`, so that each caller
// can word its own message, while a missing library and exhausted memory are thrown. An empty
// `error` means that the symbol's vector is there to read. Reading calls this to check and
// measure, drawing calls it again at the final size.
encoding encode(const barcode_element& element, double module_dots, double bar_modules, int rotate,
                const std::string& where) {
    const libraries::library_table<zint_functions>& library = zint();
    if (!library.loaded()) {
        throw input_error(where + ": barcodes are drawn by zint: " + library.failure);
    }
    const zint_functions& functions = library.functions;
    encoding result;
    result.symbol.reset(functions.ZBarcode_Create());
    if (!result.symbol) {
        throw std::bad_alloc();
    }
    zint_symbol& symbol = *result.symbol;
    symbol.symbology = info_of(element.symbology).zint;
    symbol.input_mode = UNICODE_MODE;
    symbol.warn_level = WARN_FAIL_ALL; // an option zint would override is refused instead
    // Halving makes one vector unit equal one dot: a module of 4 dots gives scale 2, and at that
    // scale zint's two units a module become 4.
    symbol.scale = float(module_dots / 2);
    symbol.show_hrt = element.text ? 1 : 0;
    symbol.option_1 = element.error_correction;
    symbol.option_2 = element.version;
    // Zero leaves the height as zint created it, so zint picks its default for the symbology.
    if (bar_modules > 0) {
        symbol.height = float(bar_modules);
    }
    // An explicit count replaces the symbology's own zones, so these are switched off first;
    // otherwise both could add up around the symbol.
    if (element.quiet_modules) {
        symbol.output_options |= BARCODE_NO_QUIET_ZONES;
        symbol.whitespace_width = *element.quiet_modules;
        symbol.whitespace_height = *element.quiet_modules;
    } else {
        symbol.output_options |= BARCODE_QUIET_ZONES;
    }
    // The length is passed in bytes, so the data is not cut at an embedded zero. Reading refuses
    // empty data, which matters because zint takes a length of 0 as a request to measure the
    // string itself.
    const int status = functions.ZBarcode_Encode_and_Buffer_Vector(
        &symbol, reinterpret_cast<const unsigned char*>(element.data.data()),
        int(element.data.size()), rotate);
    // Codes below ZINT_ERROR are success or warnings.
    if (status >= ZINT_ERROR) {
        if (status == ZINT_ERROR_MEMORY) {
            throw std::bad_alloc();
        }
        result.error = symbol.errtxt;
    }
    return result;
}

// The digits EAN-13 and UPC-A take before an add-on ("+12"), with and without the check digit.
void check_retail_length(const json_object& object, const std::string& data, std::size_t digits,
                         const char* name) {
    // Only what stands before the '+' is counted: for EAN-13, "590123412345+12" counts 12 and
    // passes, as does a 13-digit number with its check digit, while 8 digits are refused.
    const std::size_t main = data.find('+') == std::string::npos ? data.size() : data.find('+');
    if (main != digits && main != digits + 1) {
        object.fail("data", "must be " + std::to_string(digits) + " digits for " + name + ", or " +
                                std::to_string(digits + 1) + " with the check digit, not " +
                                std::to_string(main));
    }
}

// Turns each symbology's own scale into zint's option_1; -1 leaves the level to zint. The code
// relies on fail not returning, both in the default case and before the map's result is used.
int read_error_correction(const json_object& object, barcode_symbology symbology) {
    if (!object.has("error_correction")) {
        return -1;
    }
    switch (symbology) {
    case barcode_symbology::qr:
        // The value can be dereferenced because the property was found to be present above.
        return *read_choice<int>(object, "error_correction",
                                 {{"L", 1}, {"M", 2}, {"Q", 3}, {"H", 4}});
    case barcode_symbology::pdf417:
        return int(*object.integer("error_correction", 0, 8));
    case barcode_symbology::aztec: {
        // The range is checked first and the exact steps second: 5 is refused as out of range, 25
        // passes the range and is then refused with the list of accepted values.
        const std::int64_t percent = *object.integer("error_correction", 10, 50);
        const std::map<std::int64_t, int> levels = {{10, 1}, {23, 2}, {36, 3}, {50, 4}};
        const auto level = levels.find(percent);
        if (level == levels.end()) {
            object.fail("error_correction",
                        "must be 10, 23, 36 or 50 (per cent) for Aztec Code, not " +
                            std::to_string(percent));
        }
        return level->second;
    }
    default:
        object.fail("error_correction",
                    std::string("is not an option of ") + info_of(symbology).name);
    }
}

// PDF417's columns and the other codes' version share zint's option_2, so one function reads both
// and refuses the name that does not belong to the symbology. All ranges start at 1, which keeps 0
// free to mean automatic.
int read_version(const json_object& object, barcode_symbology symbology) {
    if (object.has("columns")) {
        if (symbology != barcode_symbology::pdf417) {
            object.fail("columns", std::string("is not an option of ") + info_of(symbology).name);
        }
        if (object.has("version")) {
            object.fail("version", "is not an option of PDF417, which takes \"columns\"");
        }
        return int(*object.integer("columns", 1, 30));
    }
    if (!object.has("version")) {
        return 0;
    }
    switch (symbology) {
    case barcode_symbology::qr:
        return int(*object.integer("version", 1, 40));
    case barcode_symbology::datamatrix:
        return int(*object.integer("version", 1, 48));
    case barcode_symbology::aztec:
        return int(*object.integer("version", 1, 36));
    // PDF417 with "version" alone ends here too, as it is sized by "columns".
    default:
        object.fail("version", std::string("is not an option of ") + info_of(symbology).name);
    }
}

// The module's dots for a size given as a module.
int module_dots(const length& module, double dpi) {
    // Rounds to the nearest dot: 0.25 mm at 300 dpi is 2.95 dots and becomes 3. A very small
    // length can round to 0, which reading refuses.
    return int(std::lround(module.dots(dpi)));
}

std::string mm_text(double dots, double dpi) {
    // Rounds up to a tenth of a millimetre, so the minimum in a message is never smaller than what
    // is needed: 100 dots at 300 dpi are 8.47 mm and show as 8.5 mm.
    return number_text(std::ceil(dots * mm_per_inch / dpi * 10) / 10) + " mm";
}

} // namespace

// The symbology is read first because the later checks depend on it. The trial encoding needs
// data, error correction, version, quiet zone and text already set, since all of them go to zint
// and change the measured size.
barcode_element barcode_element::read(const json_object& object, const element_reading&) {
    barcode_element barcode;
    const std::optional<barcode_symbology> symbology =
        read_choice<barcode_symbology>(object, "symbology",
                                       {{"code128", barcode_symbology::code128},
                                        {"code39", barcode_symbology::code39},
                                        {"ean13", barcode_symbology::ean13},
                                        {"upca", barcode_symbology::upca},
                                        {"interleaved2of5", barcode_symbology::interleaved2of5},
                                        {"qr", barcode_symbology::qr},
                                        {"datamatrix", barcode_symbology::datamatrix},
                                        {"pdf417", barcode_symbology::pdf417},
                                        {"aztec", barcode_symbology::aztec}});
    if (!symbology) {
        object.fail("symbology", "is required");
    }
    barcode.symbology = *symbology;
    const symbology_info info = info_of(barcode.symbology);
    const std::optional<std::string> data = object.string("data");
    if (!data || data->empty()) {
        object.fail("data", "is required and must not be empty");
    }
    barcode.data = *data;
    barcode.at = {read_length(object, "x").value_or(length{}),
                  read_length(object, "y").value_or(length{})};

    barcode.module = read_length(object, "module", true);
    if (barcode.module) {
        // A module fixes the size and a box derives it, so exactly one of them must be given;
        // naming either side of a box counts as giving one.
        if (object.has("width") || object.has("height")) {
            object.fail("module", "and a box (\"width\", \"height\") cannot both size a barcode");
        }
        // No canvas exists yet, so the module is checked at the default resolution; drawing rounds
        // it again with the canvas's own.
        const int dots = module_dots(*barcode.module, printer::default_resolution);
        if (dots < 1 || dots > max_module_dots) {
            object.fail("module", "must round to 1 to " + std::to_string(max_module_dots) +
                                      " dots, not " + length_text(*barcode.module));
        }
    } else if (object.has("width") || object.has("height")) {
        barcode.box = required_box(object);
    } else {
        object.fail("needs a \"module\" or a box (\"width\" and \"height\") to size it");
    }
    barcode.bar_height = read_length(object, "bar_height", true);
    // Bars have a height of their own only in 1-D codes sized by module; in a box their height
    // follows from the space left.
    if (barcode.bar_height) {
        if (!info.linear) {
            object.fail("bar_height", std::string("is not an option of ") + info.name);
        }
        if (barcode.box) {
            object.fail("bar_height", "cannot be given with a box, whose height the bars fill");
        }
        if (barcode.bar_height->value <= 0) {
            object.fail("bar_height", "must be above zero");
        }
    }

    barcode.error_correction = read_error_correction(object, barcode.symbology);
    barcode.version = read_version(object, barcode.symbology);
    // true keeps the symbology's own zones, just as leaving the property out does, false means
    // none, and a number sets that many modules.
    if (const nlohmann::json* quiet = object.find("quiet_zone")) {
        if (quiet->is_boolean()) {
            barcode.quiet_modules = quiet->get<bool>() ? std::nullopt : std::optional<int>(0);
        } else {
            barcode.quiet_modules = int(*object.integer("quiet_zone", 0, max_quiet_modules));
        }
    }
    // 2-D codes end up with false whatever the layout says, without an error.
    barcode.text = object.boolean("text").value_or(true) && info.linear;
    barcode.rotate = int(object.integer("rotate", 0, 270).value_or(0));
    // The range alone would let through angles such as 45; only quarter turns keep the module
    // edges on whole dots.
    if (barcode.rotate % 90 != 0) {
        object.fail("rotate", "must be 0, 90, 180 or 270, not " + std::to_string(barcode.rotate));
    }
    // Without a colour the default black stays; without a background nothing is painted behind the
    // bars.
    barcode.color = read_colour(object, "color").value_or(barcode.color);
    barcode.background = read_colour(object, "background");

    // The data and options checked now, before anything is printed, at the size a box is
    // measured by.
    const encoding check = encode(barcode, 1, 0, 0, object.where());
    if (!check.error.empty()) {
        object.fail("data", "cannot be encoded as " + std::string(info.name) + ": " + check.error);
    }
    // At one dot a module these numbers are both dots and modules, so drawing can scale them by a
    // plain factor. The height takes in text and quiet zones, while the symbol's own height is
    // that of the bars alone.
    barcode.unit = {check.symbol->vector->width, check.symbol->vector->height,
                    check.symbol->height};
    // Comes after the encoding, so zint's own complaint about the data, such as a wrong character,
    // is reported before the digit count.
    if (barcode.symbology == barcode_symbology::ean13) {
        check_retail_length(object, barcode.data, 12, info.name);
    } else if (barcode.symbology == barcode_symbology::upca) {
        check_retail_length(object, barcode.data, 11, info.name);
    }
    return barcode;
}

// Settles the dots a module and the bar height first, from the module or the box, then encodes at
// that size and rotation and paints background, bars and text in this order, so that the later
// ones lie on top.
void barcode_element::draw(card_canvas& canvas, const std::string& where) const {
    const card_space& space = canvas.space;
    const symbology_info info = info_of(symbology);
    int dots = 0;
    double bar_modules = 0;
    if (module) {
        dots = module_dots(*module, space.dpi_x);
        if (bar_height) {
            // From dots to modules, the unit encode takes: bars of 120 dots at 4 dots a module are
            // 30 modules high. Without a bar height the 0 stays and zint chooses.
            bar_modules = std::min(max_bar_modules, space.fy(*bar_height) / dots);
        }
    } else {
        // Measured at a dot a module, upright; a quarter turn swaps the box's sides.
        const unit_size& size = unit;
        // `along` is the box's side that the symbol's upright width runs along, `across` the other
        // one; each is converted with the resolution of its own axis.
        const bool turned = rotate == 90 || rotate == 270;
        const double along = turned ? space.fy(box->height) : space.fx(box->width);
        const double across = turned ? space.fx(box->width) : space.fy(box->height);
        // Rounding down keeps the symbol inside: 400 dots for a symbol 95 modules wide give 4 dots
        // a module, 380 dots in all.
        dots = int(std::floor(along / size.width));
        double rest_modules = 0; // what the bars' height leaves of the symbol's
        if (info.linear) {
            // Text and zones above and below keep their share and the bars take what is left. With
            // a measured height of 59 and bars of 50, the rest is 9; 200 dots across at 4 dots a
            // module are 50 modules, which leaves 41 for the bars. The test for zero dots avoids a
            // division by zero before the error below is raised.
            rest_modules = size.height - size.bars;
            bar_modules = dots > 0 ? across / dots - rest_modules : 0;
        } else {
            // A 2-D code cannot stretch in one direction, so the tighter side decides.
            dots = std::min(dots, int(std::floor(across / size.height)));
        }
        dots = std::min(dots, max_module_dots);
        if (dots < 1 || (info.linear && bar_modules < 1)) {
            // The least size is counted at one dot a module, with bars at least one module high.
            // For a turned symbol the two needs are swapped back, so the message gives the box's
            // width before its height.
            const double need_along = size.width;
            const double need_across = info.linear ? rest_modules + 1 : size.height;
            throw input_error(where + ": does not fit in its box, which must be at least " +
                              mm_text(turned ? need_across : need_along, space.dpi_x) + " by " +
                              mm_text(turned ? need_along : need_across, space.dpi_y) +
                              " for one dot a module");
        }
        bar_modules = std::min(bar_modules, max_bar_modules);
    }
    // Encoded again because the final size, bar height and rotation were not part of the check
    // made while reading, so zint can still refuse here. `drawn` owns the vector used below and
    // must live until the last string is drawn.
    const encoding drawn = encode(*this, dots, bar_modules, rotate, where);
    if (!drawn.error.empty()) {
        throw input_error(where + ": \"data\" cannot be encoded as " + info.name + ": " +
                          drawn.error);
    }
    const zint_vector& vector = *drawn.symbol->vector;
    const LONG left = space.x(at.x);
    const LONG top = space.y(at.y);
    // zint's unit is the dot here, and every module edge lies on a whole one.
    const auto edge = [](double position, LONG origin) { return origin + round_dots(position); };
    // The area spans the whole vector, quiet zones and text included, and is painted before the
    // bars because it would cover them afterwards.
    if (background) {
        const RECTL area{left, top, edge(vector.width, left), edge(vector.height, top)};
        canvas.dc.paint(engine::region(area), *background);
    }
    std::vector<RECTL> bars;
    for (const zint_vector_rect* r = vector.rectangles; r != nullptr; r = r->next) {
        // Right and bottom edges are rounded from the sum of position and size, not from the size
        // alone, so rectangles that share an edge in zint's output share it on the card as well,
        // with no gap or overlap.
        const RECTL bar{edge(r->x, left), edge(r->y, top), edge(r->x + r->width, left),
                        edge(r->y + r->height, top)};
        // A rectangle that rounds to no dots in either direction is left out.
        if (!is_empty(bar)) {
            bars.push_back(bar);
        }
    }
    if (!bars.empty()) {
        canvas.dc.paint(bars, color);
    }
    // zint's strings at its font size, centred on, starting or ending at their point along
    // their own direction (turned with the symbol), laid out and drawn with the job's fonts.
    constexpr double directions[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}; // clockwise turns
    for (const zint_vector_string* s = vector.strings; s != nullptr; s = s->next) {
        // Brings any multiple of 90 degrees into 0 to 3, negative ones included: 270 gives 3, and
        // -90 gives -1, then 3.
        const int turn = ((s->rotation / 90) % 4 + 4) % 4;
        const double ux = directions[turn][0];
        const double uy = directions[turn][1];
        text_setting setting;
        // zint's font size is in dots at this scale, while the layout wants points: 25 dots at 300
        // dpi are 6 points.
        setting.font.points = s->fsize * points_per_inch / space.dpi_y;
        const text_block block =
            lay_out_text(canvas.dc, canvas.fonts, reinterpret_cast<const char*>(s->text), setting);
        // The text is laid out upright, and only the copied faces are turned for drawing. GDI
        // counts escapement in tenths of a degree counterclockwise, so a clockwise quarter turn is
        // -900.
        std::vector<gdi::font_spec> faces = block.faces;
        for (gdi::font_spec& face : faces) {
            face.escapement = LONG(-900 * turn);
        }
        for (const text_line& line : block.lines) {
            const double start = s->halign == 1   ? 0
                                 : s->halign == 2 ? -line.width
                                                  : -line.width / 2.0;
            // Where a point `along` the string's baseline and `down` across it lands: the
            // line's start on a whole dot, each glyph a whole number of dots from it.
            const POINTL origin{edge(s->x + start * ux, left), edge(s->y + start * uy, top)};
            // Turns the upright offsets with the string: at one clockwise quarter turn, 10 along
            // and 2 down become 2 to the left and 10 down. Inside this loop the name hides the
            // element's corner, which `left` and `top` already hold.
            const auto at = [&](double along, double down) {
                return POINTL{origin.x + round_dots(along * ux - down * uy),
                              origin.y + round_dots(along * uy + down * ux)};
            };
            draw_text_line(canvas.dc, line, faces, color, [&](std::size_t i) {
                // An index past the last glyph gives the end of the line, on the baseline at its
                // full width.
                return i < line.glyphs.size() ? at(line.glyphs[i].along, line.glyphs[i].down)
                                              : at(line.width, 0);
            });
        }
    }
}

} // namespace kt739::tools
