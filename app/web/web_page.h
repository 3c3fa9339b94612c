// The KT739's own web page of each printer: the halftone method beside a picture of the sample
// card in each, the offsets and the landscape rotation, saved as the printer's defaults.
#pragma once

#include <pappl/pappl.h>

#include <optional>
#include <string>

#include "app_context.h"

namespace kt739::app {

// A printer's page, under its own pages: /NAME/card.
inline constexpr const char* card_page = "card";

// What the page sets: the vendor attributes' defaults.
struct card_defaults {
    std::string halftone_method = "auto";
    int offset_first = 0;  // hundredths of a millimetre
    int offset_second = 0; // hundredths of a millimetre
    int landscape_rotation = 0;
};

// The defaults the printer's driver attributes hold.
card_defaults card_defaults_of(ipp_t* driver_attrs);

// From the page's fields: kt739-halftone-method by name, offset-first-mm and offset-second-mm
// in millimetres with at most one decimal (the driver's step) within the offsets' limit, and
// kt739-landscape-rotation 0 or 1. Nothing when a field is missing or cannot be used.
std::optional<card_defaults> card_defaults_from_form(int num_form, cups_option_t* form);

// Serves the sample card's pictures (/kt739/halftone-NAME.png) and names the vendor attributes
// on PAPPL's own pages.
void add_web_resources(pappl_system_t* system, app_context& context);

// PAPPL's printer creation callback: the printer's page and its link.
void add_printer_page(pappl_printer_t* printer, void* context);

} // namespace kt739::app
