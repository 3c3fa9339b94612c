// Raster page headers checked as PAPPL reads them. PAPPL hands a page of fewer than eight bits a
// pixel to the driver as if it were the driver's own format, and reads every line a header
// claims before it looks at the next, however many billions; this stands in front of libcups'
// header reader, in the program only, and makes a header the printer cannot take one that
// PAPPL's own check refuses (no width), so that the job is aborted before a line is read. The
// reason is noted for the job's end, which tells it.
#include <cups/raster.h>

#include "checks/raster_header.h"
#include "interposers/interposing.h"

namespace interposing = kt739::app::interposing;

extern "C" unsigned cupsRasterReadHeader2(cups_raster_t* raster, cups_page_header2_t* header) {
    static auto* next = interposing::library_function<decltype(cupsRasterReadHeader2)>(__func__);
    if (next == nullptr || next(raster, header) == 0) {
        return 0;
    }
    if (const std::optional<std::string> problem = kt739::app::raster_header_problem(*header)) {
        kt739::app::note_refused_raster(*problem);
        header->cupsWidth = 0;
    }
    return 1;
}
