// Whether a page's raster header describes a page this printer can print: the card, at one of
// its resolutions, in gray or RGB of eight bits a colour.
#pragma once

#include <cups/raster.h>

#include <optional>
#include <string>

namespace kt739::app {

// How far a raster page's size may differ from the card's, in hundredths of a millimetre
// either way: clients round the card's 53.98 x 85.6 mm to whole dots each their own way.
inline constexpr int page_size_tolerance = 100;

// Why the page cannot be printed, or nothing when it can.
std::optional<std::string> raster_header_problem(const cups_page_header2_t& header);

// A refused page's reason, kept for the thread that prints the job until its end takes it.
void note_refused_raster(std::string problem);
std::optional<std::string> take_refused_raster();

} // namespace kt739::app
