// The end of a PNG read kept from looping. PAPPL's PNG filter jumps back to its error branch on
// any error libpng reports, and that branch reads the end of the image again: an image too
// large to print, or damaged, sends the job's thread round that loop for ever and the printer
// never takes another job. This stands in front of libpng's png_read_end, in the program only,
// and returns from it when it fails, so the filter goes on to free the image and fail the job.
#include <png.h>

#include <csetjmp>

#include "interposers/interposing.h"

namespace interposing = kt739::app::interposing;

extern "C" void png_read_end(png_structrp png, png_inforp info) {
    static auto* next = interposing::library_function<decltype(png_read_end)>(__func__);
    if (next == nullptr || png == nullptr) {
        return;
    }
    // libpng jumps here on an error; the caller's own jump point is not taken again.
    if (setjmp(png_jmpbuf(png)) == 0) {
        next(png, info);
    }
}
