// What the host's jobs draw on a page: a card with a bit of everything, and pages that each
// exercise one kind of drawing call, all placed in proportion to the page so that they fit in
// either orientation.
#pragma once

#include "gdi/bitmap.h"
#include "gdi/device_context.h"

namespace kt739::host {

// The bitmaps the pages draw from, made in code so that every platform draws the same pixels.
struct job_sources {
    job_sources();

    gdi::bitmap photo;  // 24-bit colours, a diagonal ramp
    gdi::bitmap badge;  // 8-bit indices through a sixteen-colour palette
    gdi::bitmap mask;   // 1-bit checks
    gdi::bitmap shaded; // 32-bit, premultiplied by a per-pixel alpha
};

// A page's drawing calls, made inside a page.
using page_drawing = void (*)(gdi::device_context& dc, const job_sources& sources);

void draw_card(gdi::device_context& dc, const job_sources& sources);
void draw_text(gdi::device_context& dc, const job_sources& sources);
void draw_images(gdi::device_context& dc, const job_sources& sources);
void draw_paths(gdi::device_context& dc, const job_sources& sources);
void draw_gradients(gdi::device_context& dc, const job_sources& sources);

} // namespace kt739::host
