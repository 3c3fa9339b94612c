// The printer's card settings page, PAPPL-style: authorized like PAPPL's own pages, its form
// checked against the session's key, its values saved through the driver defaults so that
// PAPPL keeps them in the state file and hands them to the next job.
#include "web/web_page.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "jobs/card_driver.h"
#include "jobs/job_settings.h"

namespace kt739::app {
namespace {

// How the page names and explains each halftone method.
struct method_text {
    // Sent as the radio button's value and compared with the saved default, so it has to be a name
    // that halftone_mode_named accepts, or saving that choice is refused.
    std::string_view name;
    const char* label;
    const char* summary;
};
// The order here is the order on the page. "auto" has no picture of its own; put_methods borrows
// that of the method it stands for.
constexpr std::array<method_text, 5> method_texts{{
    {"auto", "Automatic", "As print quality asks: draft threshold, normal A, high B"},
    {"threshold", "Threshold", "No pattern: lines stay solid, grays go black or white"},
    {"ordered-a", "Ordered A", "Lighter middle grays, fewer dots"},
    {"ordered-b", "Ordered B", "Dots in proportion to every gray, for photos"},
    {"running-sum", "Running sum", "Starts again each row; dots line up on flat grays"},
}};

constexpr const char* preview_prefix = "/kt739/halftone-";

// Registration, the page's img tags and the lookup in serve_preview all build the path here, so
// the three cannot drift apart. For example, "threshold" gives "/kt739/halftone-threshold.png".
std::string preview_path(std::string_view method) {
    return std::string(preview_prefix) + std::string(method) + ".png";
}

// The names PAPPL's pages show for the card and the vendor attributes.
constexpr const char* vendor_strings =
    "\"media.om_id-1-card_53.98x85.6mm\" = \"ID-1 card (54 x 85.6 mm)\";\n"
    "\"kt739-halftone-method\" = \"Halftone Method\";\n"
    "\"kt739-offset-first\" = \"First Offset (0.01 mm)\";\n"
    "\"kt739-offset-second\" = \"Second Offset (0.01 mm)\";\n"
    "\"kt739-landscape-rotation\" = \"Landscape Rotation\";\n";

// Millimetres with at most one decimal, as hundredths, within the offsets' limit.
std::optional<int> offset_from_mm(const char* text) {
    // cupsGetOption gives null for a field the form lacks, so a missing offset ends here as an
    // unusable one.
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string_view s(text);
    // The sign is taken off first and applied to the finished value; "-0.5" would lose it if it
    // were read from the whole part, which is 0.
    const bool negative = !s.empty() && s.front() == '-';
    if (negative || (!s.empty() && s.front() == '+')) {
        s.remove_prefix(1);
    }
    int whole = 0;
    std::size_t digits = 0;
    // At most three digits are taken, so whole cannot overflow. A fourth stays in s and is refused
    // below, as in "1000".
    while (digits < s.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(s[digits]))) {
        whole = whole * 10 + (s[digits] - '0');
        ++digits;
    }
    s.remove_prefix(digits);
    int tenth = 0;
    if (!s.empty() && s.front() == '.') {
        // A point needs exactly one digit after it: "2.5" passes, while "2." and "2.55" are
        // refused rather than rounded.
        if (s.size() != 2 || !std::isdigit(static_cast<unsigned char>(s[1]))) {
            return std::nullopt;
        }
        tenth = s[1] - '0';
        s = {};
    }
    // Refuses text without a whole part, such as "" or ".5", and anything left over after the
    // number, such as "3mm".
    if (digits == 0 || !s.empty()) {
        return std::nullopt;
    }
    // For "-2.5", whole is 2 and tenth is 5, so this is (2 * 10 + 5) * 10 = 250, returned as -250.
    const int hundredths = (whole * 10 + tenth) * 10;
    // The magnitude is compared before the sign is applied, so the limit is the same both ways and
    // is itself allowed.
    if (hundredths > offset_limit) {
        return std::nullopt;
    }
    return negative ? -hundredths : hundredths;
}

// The reverse of offset_from_mm: -250 becomes -25 tenths and then "-2.5". The sign is written
// separately because -50 gives -5 tenths, whose whole part of 0 would not show it. Hundredths
// below a tenth are dropped, so 255 reads "2.5".
std::string mm_text(int hundredths) {
    const int tenths = hundredths / 10;
    const int magnitude = std::abs(tenths);
    return std::string(tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
           std::to_string(magnitude % 10);
}

// An attribute that is absent, or not an integer, reads as 0, since ippGetInteger returns 0 for a
// null attribute.
int default_integer(ipp_t* attrs, const char* name) {
    const std::string full = std::string(name) + "-default";
    return ippGetInteger(ippFindAttribute(attrs, full.c_str(), IPP_TAG_INTEGER), 0);
}

// The page's values onto the printer's other defaults as they are.
bool save_defaults(pappl_printer_t* printer, const card_defaults& defaults) {
    // The current driver data is fetched and handed back unchanged, so that saving this page
    // alters only the four vendor options and not, say, the default quality or media.
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    int num_vendor = 0;
    cups_option_t* vendor = nullptr;
    // Each call returns the new count and may move the array, so both num_vendor and vendor have
    // to be carried from one call to the next.
    num_vendor = cupsAddOption(halftone_method_attribute, defaults.halftone_method.c_str(),
                               num_vendor, &vendor);
    num_vendor =
        cupsAddIntegerOption(offset_first_attribute, defaults.offset_first, num_vendor, &vendor);
    num_vendor =
        cupsAddIntegerOption(offset_second_attribute, defaults.offset_second, num_vendor, &vendor);
    num_vendor = cupsAddIntegerOption(landscape_rotation_attribute, defaults.landscape_rotation,
                                      num_vendor, &vendor);
    // The result is kept in a variable so that the options are freed whether or not PAPPL accepts
    // them.
    const bool saved = papplPrinterSetDriverDefaults(printer, &data, num_vendor, vendor);
    cupsFreeOptions(num_vendor, vendor);
    return saved;
}

// Handles a POST: the message for the banner.
const char* handle_form(pappl_client_t* client, pappl_printer_t* printer) {
    cups_option_t* form = nullptr;
    // Checked in order: there must be fields at all, then the session's key must match, and only
    // then are the values parsed and saved. A submission that fails an earlier step never reaches
    // save_defaults.
    const int num_form = papplClientGetForm(client, &form);
    const char* status = nullptr;
    if (num_form == 0) {
        status = "Invalid form data.";
    } else if (!papplClientIsValidForm(client, num_form, form)) {
        status = "Invalid form submission.";
    } else if (const std::optional<card_defaults> defaults =
                   card_defaults_from_form(num_form, form)) {
        status = save_defaults(printer, *defaults) ? "Changes saved." : "Bad printer defaults.";
    } else {
        status = "Bad card settings: the offsets go from -10.0 to 10.0 mm.";
    }
    // Every branch comes through here, so the form is freed once. The status points to a string
    // literal and defaults holds its own copies, so neither depends on the freed options.
    cupsFreeOptions(num_form, form);
    return status;
}

// auto_mode is the mode that "auto" comes to at the printer's current default quality; it only
// decides which picture the automatic choice shows.
void put_methods(pappl_client_t* client, const card_defaults& defaults, int auto_mode) {
    papplClientHTMLPuts(client, "              <tr><th>Halftone method:</th><td>");
    for (const method_text& text : method_texts) {
        std::string_view shown = text.name;
        if (text.name == "auto") {
            for (const halftone_method& method : halftone_methods) {
                // shown keeps its value unless the mode matches, so after the loop it names the
                // method with auto_mode. With a draft default, for instance, Automatic shows the
                // picture of whichever method draft quality selects.
                shown = method.mode == auto_mode ? method.name : shown;
            }
        }
        // The picture comes from shown but the radio value from text.name, so choosing Automatic
        // saves "auto" and keeps following the quality. The string_views are copied into
        // std::string because %s needs a terminated string.
        papplClientHTMLPrintf(
            client,
            "<label style=\"display:inline-block;width:132px;margin:0 8px 12px 0;"
            "vertical-align:top;text-align:center\"><img src=\"%s\" width=\"108\" "
            "height=\"171\" alt=\"%s\" style=\"display:block;margin:0 auto 4px;"
            "border:1px solid #888;background:#fff\"><input type=\"radio\" "
            "name=\"%s\" value=\"%s\"%s> %s<small "
            "style=\"display:block;line-height:1.3\">%s</small></label>",
            preview_path(shown).c_str(), text.label, halftone_method_attribute,
            std::string(text.name).c_str(), defaults.halftone_method == text.name ? " checked" : "",
            text.label, text.summary);
    }
    papplClientHTMLPuts(client, "</td></tr>\n");
}

// The min, max and step only guide the browser; offset_from_mm checks the value again on the
// server. The field is filled with mm_text, whose format that parser accepts, so an untouched
// offset can be sent back as it is.
void put_offset(pappl_client_t* client, const char* label, const char* field, int value) {
    papplClientHTMLPrintf(client,
                          "              <tr><th>%s:</th><td><input type=\"number\" "
                          "name=\"%s\" min=\"-10\" max=\"10\" step=\"0.1\" value=\"%s\"> mm "
                          "<small>(0.1 mm steps, -10.0 to 10.0)</small></td></tr>\n",
                          label, field, mm_text(value).c_str());
}

void put_rotation(pappl_client_t* client, int rotation) {
    papplClientHTMLPuts(client, "              <tr><th>Landscape rotation:</th><td>");
    // The values 0 and 1 are exactly the two strings that card_defaults_from_form accepts for this
    // field.
    for (int turn = 0; turn <= 1; ++turn) {
        papplClientHTMLPrintf(client,
                              "<label><input type=\"radio\" name=\"%s\" value=\"%d\"%s> "
                              "%s</label> ",
                              landscape_rotation_attribute, turn,
                              rotation == turn ? " checked" : "",
                              turn == 0 ? "Quarter turn 0" : "Quarter turn 1");
    }
    papplClientHTMLPuts(client, "<br><small>Which of the two quarter turns landscape cards "
                                "take on the printer</small></td></tr>\n");
}

bool serve_card_page(pappl_client_t* client, void* data) {
    auto* printer = static_cast<pappl_printer_t*>(data);
    // PAPPL has already answered the client when this fails, so nothing more may be written; true
    // tells it that the request was handled.
    if (!papplClientHTMLAuthorize(client)) {
        return true;
    }
    // The form is handled before the defaults are read below, so the page shows the new values
    // after a save and the stored ones after a refusal.
    const char* status =
        papplClientGetMethod(client) == HTTP_STATE_POST ? handle_form(client, printer) : nullptr;
    pappl_pr_driver_data_t driver;
    papplPrinterGetDriverData(printer, &driver);
    ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
    const card_defaults defaults = card_defaults_of(attrs);
    // The caller owns these attributes. They can go now because card_defaults_of copied the
    // method's name into a std::string.
    ippDelete(attrs);
    // Any default quality other than draft or high counts as normal. It is needed only to find the
    // method that "auto" stands for.
    const quality_request quality =
        driver.quality_default == IPP_QUALITY_DRAFT  ? quality_request::draft
        : driver.quality_default == IPP_QUALITY_HIGH ? quality_request::high
                                                     : quality_request::normal;

    papplClientHTMLPrinterHeader(client, printer, "Card Settings", 0, nullptr, nullptr);
    if (status != nullptr) {
        papplClientHTMLPrintf(client, "<div class=\"banner\">%s</div>\n", status);
    }
    papplClientHTMLPuts(client, "          <p>The sample card as each halftone method prints it "
                                "in colour mode. These are the defaults of every job that does "
                                "not choose for itself.</p>\n");
    // This also writes the hidden session key that papplClientIsValidForm looks for in
    // handle_form; a form opened by hand would be refused.
    papplClientHTMLStartForm(client, papplClientGetURI(client), false);
    papplClientHTMLPuts(client, "          <table class=\"form\">\n            <tbody>\n");
    put_methods(client, defaults, halftone_mode_for(quality));
    put_offset(client, "First offset", "offset-first-mm", defaults.offset_first);
    put_offset(client, "Second offset", "offset-second-mm", defaults.offset_second);
    put_rotation(client, defaults.landscape_rotation);
    papplClientHTMLPuts(client, "              <tr><th></th><td><input type=\"submit\" "
                                "value=\"Save Changes\"></td></tr>\n"
                                "            </tbody>\n          </table>\n        </form>\n");
    papplClientHTMLPrinterFooter(client);
    return true;
}

// One callback serves every picture, so the URI decides which method is meant. Mode 0 is skipped
// because it has no picture to render.
bool serve_preview(pappl_client_t* client, void* data) {
    auto& context = *static_cast<app_context*>(data);
    const std::string_view uri = papplClientGetURI(client);
    for (const halftone_method& method : halftone_methods) {
        if (method.mode == 0 || uri != preview_path(method.name)) {
            continue;
        }
        try {
            // The first request for a mode prints the card and may take a while; later ones get
            // the kept bytes. The reference stays valid while they are sent.
            const std::vector<std::uint8_t>& png =
                context.previews.png(context.driver(), method.mode);
            // The header announces the exact length, so the body has to be all of png; a short
            // write returns false.
            papplClientRespond(client, HTTP_STATUS_OK, nullptr, "image/png", 0, png.size());
            return httpWrite2(papplClientGetHTTP(client), reinterpret_cast<const char*>(png.data()),
                              png.size()) == ssize_t(png.size());
        } catch (const std::exception& error) {
            // A failed rendering is logged with its cause, while the client gets only the server
            // error below. Nothing was cached, so a reload tries again.
            papplLog(papplClientGetSystem(client), PAPPL_LOGLEVEL_ERROR,
                     "Cannot make the %s picture: %s", std::string(method.name).c_str(),
                     error.what());
            break;
        }
    }
    // Reached when the rendering threw and also when the URI matches no method.
    return papplClientRespond(client, HTTP_STATUS_SERVER_ERROR, nullptr, nullptr, 0, 0);
}

} // namespace

// Attributes that are missing leave "auto" and zeros, so the page can also be drawn for a printer
// without saved values.
card_defaults card_defaults_of(ipp_t* driver_attrs) {
    card_defaults defaults;
    const std::string method = std::string(halftone_method_attribute) + "-default";
    // The name points into driver_attrs, so the assignment's copy is what lets the caller delete
    // them.
    if (const char* name = ippGetString(
            ippFindAttribute(driver_attrs, method.c_str(), IPP_TAG_KEYWORD), 0, nullptr)) {
        defaults.halftone_method = name;
    }
    defaults.offset_first = default_integer(driver_attrs, offset_first_attribute);
    defaults.offset_second = default_integer(driver_attrs, offset_second_attribute);
    defaults.landscape_rotation = default_integer(driver_attrs, landscape_rotation_attribute);
    return defaults;
}

std::optional<card_defaults> card_defaults_from_form(int num_form, cups_option_t* form) {
    card_defaults defaults;
    const char* method = cupsGetOption(halftone_method_attribute, num_form, form);
    // Only names the job settings know are let through, so the page cannot store a method that a
    // later job could not resolve.
    if (method == nullptr || !halftone_mode_named(method)) {
        return std::nullopt;
    }
    defaults.halftone_method = method;
    const std::optional<int> first =
        offset_from_mm(cupsGetOption("offset-first-mm", num_form, form));
    const std::optional<int> second =
        offset_from_mm(cupsGetOption("offset-second-mm", num_form, form));
    const char* rotation = cupsGetOption(landscape_rotation_attribute, num_form, form);
    // The whole string is compared, so "01" or "1 " is refused, and the first character alone then
    // gives the number: '1' - '0' is 1. One unusable field rejects the whole form, so settings are
    // never saved in part.
    if (!first || !second || rotation == nullptr ||
        (std::strcmp(rotation, "0") != 0 && std::strcmp(rotation, "1") != 0)) {
        return std::nullopt;
    }
    defaults.offset_first = *first;
    defaults.offset_second = *second;
    defaults.landscape_rotation = rotation[0] - '0';
    return defaults;
}

// The system keeps the address of context for its callbacks, so context has to live as long as the
// system serves requests.
void add_web_resources(pappl_system_t* system, app_context& context) {
    for (const halftone_method& method : halftone_methods) {
        // The same condition as in serve_preview: no path is registered for mode 0.
        if (method.mode != 0) {
            papplSystemAddResourceCallback(system, preview_path(method.name).c_str(), "image/png",
                                           serve_preview, &context);
        }
    }
    papplSystemAddStringsData(system, "/kt739-en.strings", "en", vendor_strings);
}

void add_printer_page(pappl_printer_t* printer, void*) {
    char path[256];
    papplPrinterGetPath(printer, card_page, path, sizeof(path));
    // The printer itself is the callback's data, which serve_card_page casts back; this is how one
    // function serves the page of each printer.
    papplSystemAddResourceCallback(papplPrinterGetSystem(printer), path, "text/html",
                                   serve_card_page, printer);
    papplPrinterAddLink(printer, "Card Settings", path,
                        PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_STATUS);
}

} // namespace kt739::app
