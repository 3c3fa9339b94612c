// The pages' drawing calls and the bitmaps they draw from.
#include "job_drawing.h"

#include <array>

#include "gdi/path.h"

namespace kt739::host {
namespace {

// Draws the pages of the built-in jobs through a device context. The bitmaps are computed by
// formula when a job_sources is built, and the drawing functions only read them. Each drawing
// function first makes a page_grid, which turns shares of the page into device units, so shapes
// follow the page size while pen widths, corner sizes and unscaled copies stay fixed. Later calls
// paint over earlier ones, so their order is part of the result.
constexpr ULONG black = 0x000000;
constexpr ULONG white = 0xFFFFFF;
constexpr ULONG red = 0x0000FF;
constexpr ULONG green = 0x00FF00;
constexpr ULONG blue = 0xFF0000;
constexpr ULONG gray = 0x808080;
// Red sits in the low byte, green in the second and blue in the third, so this is half green and
// half blue.
constexpr ULONG teal = 0x808000;
// R2_XORPEN for the foreground and the background.
constexpr MIX xor_pen = 0x0707;
// The brush where the mask is set, the target left as it is elsewhere.
constexpr ROP4 masked_brush = 0xAAF0;

// Positions as fractions of the page, so that a drawing fits portrait and landscape pages.
class page_grid {
  public:
    // The page size is read once, so a grid must not outlive a settings change: a job can go from
    // portrait to landscape between two pages.
    explicit page_grid(const gdi::device_context& dc)
        : width_(LONG(dc.gdiinfo().ulHorzRes)), height_(LONG(dc.gdiinfo().ulVertRes)) {}

    // The cast drops the fraction: on a page 1010 wide, a share of 0.05 is 50.5 and gives 50. A
    // share of 1 gives the width itself, one past the last column.
    LONG x(double share) const { return LONG(width_ * share); }
    LONG y(double share) const { return LONG(height_ * share); }
    RECTL rect(double left, double top, double right, double bottom) const {
        return {x(left), y(top), x(right), y(bottom)};
    }

  private:
    LONG width_;
    LONG height_;
};

gdi::bitmap make_photo() {
    gdi::bitmap photo = gdi::bitmap::rgb({64, 48}, BMF_24BPP);
    const auto view = photo.view();
    for (LONG y = 0; y < 48; ++y) {
        for (LONG x = 0; x < 64; ++x) {
            // The shade rises by 4 a column and 2 a row and wraps at 256. At (63, 47), 252 + 94 =
            // 346 leaves 90, so the low byte is 90, the second 165 and the third 64.
            const BYTE shade = BYTE((x * 4 + y * 2) % 256);
            view.set_pixel(x, y, ULONG(shade) | ULONG(BYTE(255 - shade)) << 8 | 0x40u << 16);
        }
    }
    return photo;
}

gdi::bitmap make_badge() {
    std::array<ULONG, 16> colours{};
    for (ULONG i = 0; i < colours.size(); ++i) {
        // Each part stays within its byte for i up to 15, so none spills into the next. Entry 5
        // has 80 in the low byte, 175 in the second and 64 in the third.
        colours[i] = (i * 16) | (255 - i * 16) << 8 | (i % 4 * 64) << 16;
    }
    gdi::bitmap badge = gdi::bitmap::indexed({24, 24}, BMF_8BPP, colours);
    const auto view = badge.view();
    for (LONG y = 0; y < 24; ++y) {
        for (LONG x = 0; x < 24; ++x) {
            // An indexed bitmap takes palette indexes here, not colours. Cells are 3 wide and 6
            // high, and the last pixel, (23, 23), gets 7 + 3 = 10.
            view.set_pixel(x, y, ULONG((x / 3 + y / 6) % 16));
        }
    }
    return badge;
}

gdi::bitmap make_mask() {
    const std::array<ULONG, 2> colours = {black, white};
    gdi::bitmap mask = gdi::bitmap::indexed({32, 32}, BMF_1BPP, colours);
    const auto view = mask.view();
    for (LONG y = 0; y < 32; ++y) {
        for (LONG x = 0; x < 32; ++x) {
            // A checkerboard of 4-pixel squares: (4, 0) gives index 1, white, and (4, 4) gives 2 %
            // 2 = 0, black. Used as a mask, the same ones are the set pixels.
            view.set_pixel(x, y, ULONG((x / 4 + y / 4) % 2));
        }
    }
    return mask;
}

// Opaque at the left, clear at the right; colours premultiplied by the alpha.
gdi::bitmap make_shaded() {
    gdi::bitmap shaded = gdi::bitmap::rgb({32, 16}, BMF_32BPP);
    const auto view = shaded.view();
    for (LONG y = 0; y < 16; ++y) {
        for (LONG x = 0; x < 32; ++x) {
            // Runs from 255 at x = 0 to 255 - 248 = 7 at x = 31, so the unsigned subtraction
            // cannot wrap. A wider bitmap would need a smaller step.
            const ULONG alpha = 255 - ULONG(x) * 8;
            // Scaling by the alpha keeps the colour from exceeding it, as premultiplied pixels
            // require. At (16, 15) the alpha is 127 and the red is 127 * 240 / 255 = 119; green is
            // simply half the alpha, 63.
            const ULONG red_part = alpha * ULONG(y * 16) / 255;
            view.set_pixel(x, y, alpha << 24 | alpha / 2 << 8 | red_part);
        }
    }
    return shaded;
}

} // namespace

job_sources::job_sources()
    : photo(make_photo()), badge(make_badge()), mask(make_mask()), shaded(make_shaded()) {}

void draw_card(gdi::device_context& dc, const job_sources& sources) {
    const page_grid g(dc);
    dc.stretch_blt(g.rect(0.05, 0.08, 0.35, 0.55), sources.photo.whole());
    gdi::font_spec font;
    font.points = 12;
    dc.text_out(g.x(0.42), g.y(0.18), "KT739 card", font, black);
    font.points = 7;
    dc.text_out(g.x(0.42), g.y(0.30), "Name: A. Sample", font, teal);
    // The mesh entry {0, 1} names these two by index as opposite corners of the rectangle; the
    // colour runs from white at the left to blue at the right.
    const gdi::gradient_vertex ends[] = {{g.x(0.42), g.y(0.36), white},
                                         {g.x(0.95), g.y(0.46), blue}};
    const GRADIENT_RECT mesh[] = {{0, 1}};
    dc.gradient_fill(ends, mesh, gdi::gradient_direction::horizontal);
    gdi::path ellipse;
    ellipse.ellipse(g.x(0.70), g.y(0.55), g.x(0.90), g.y(0.85));
    dc.fill_path(ellipse, red);
    gdi::path frame;
    frame.rounded_rectangle(g.x(0.02), g.y(0.03), g.x(0.98), g.y(0.97), 12, 12);
    gdi::pen pen;
    pen.width = 3;
    dc.stroke_path(frame, black, pen);
    dc.line(g.x(0.05), g.y(0.62), g.x(0.60), g.y(0.62), black);
    dc.fill_rect(g.rect(0.05, 0.80, 0.60, 0.88), black);
}

// Faces, styles, sizes, a background box, underline and strike-out, and a string long enough
// to reach the driver in batches.
void draw_text(gdi::device_context& dc, const job_sources&) {
    const page_grid g(dc);
    struct line {
        const char* family;
        double points;
        bool bold;
        bool italic;
        const char* text;
    };
    const line lines[] = {
        {"DejaVu Sans", 6, false, false, "Six points: the quick brown fox"},
        {"DejaVu Sans", 10, true, false, "Bold ten points"},
        {"DejaVu Serif", 14, false, true, "Serif italic"},
        {"DejaVu Sans Mono", 9, false, false, "0123456789 mono"},
        {"DejaVu Sans", 24, true, true, "KT739"},
    };
    // Lines are spaced by a share of the page, not by font size. The five start at 0.10 to 0.58,
    // which keeps the tallest, 24 points, last and above the row at 0.75.
    double top = 0.10;
    for (const line& l : lines) {
        gdi::font_spec font;
        font.family = l.family;
        font.points = l.points;
        font.bold = l.bold;
        font.italic = l.italic;
        dc.text_out(g.x(0.05), g.y(top), l.text, font, black);
        top += 0.12;
    }
    gdi::font_spec boxed;
    boxed.points = 9;
    boxed.underline = true;
    // The extra colour at the end is the background; the calls without it draw no box.
    dc.text_out(g.x(0.05), g.y(0.75), "Underlined on gray", boxed, white, gray);
    // The same font_spec is used again, so the underline has to be cleared or the next string
    // would carry both lines.
    boxed.underline = false;
    boxed.strike_out = true;
    dc.text_out(g.x(0.55), g.y(0.75), u"Struck \u00e9t\u00e9", boxed, red);
    gdi::font_spec missing;
    missing.family = "No Such Family";
    missing.points = 8;
    dc.text_out(g.x(0.05), g.y(0.90), "Fallback face", missing, blue);
}

// Every image call: copies, stretches (mirrored too), parallelograms, blends and a transparent
// colour, from 24-, 8-, 1- and 32-bit sources.
void draw_images(gdi::device_context& dc, const job_sources& s) {
    const page_grid g(dc);
    // The first row is placed in device units from this corner, because unscaled copies need
    // targets of exactly the source's size: 64 by 48, 24 by 24 and 32 by 32.
    const LONG left = g.x(0.05);
    const LONG top = g.y(0.05);
    dc.bit_blt({left, top, left + 64, top + 48}, s.photo.at(), ROP4_SRCCOPY);
    dc.copy_bits({left + 80, top, left + 104, top + 24}, s.badge.at());
    dc.bit_blt({left + 120, top, left + 152, top + 32}, s.mask.at(), ROP4_SRCCOPY);
    // There is no source bitmap here; green lands only on the mask's set squares, and the others
    // keep what was on the page.
    dc.bit_blt({left + 170, top, left + 202, top + 32}, std::nullopt, masked_brush, green,
               s.mask.at());
    dc.stretch_blt(g.rect(0.05, 0.25, 0.30, 0.55), s.photo.whole());
    // Left lies beyond right and top below bottom, which mirrors the badge both ways. Putting the
    // edges in order would lose that case.
    dc.stretch_blt(g.rect(0.60, 0.55, 0.35, 0.25), s.badge.whole(), COLORONCOLOR);
    dc.stretch_blt(g.rect(0.65, 0.25, 0.95, 0.55), s.mask.whole(), BLACKONWHITE);
    // These are the places of the source's upper left, upper right and lower left corners. The
    // fourth follows as second + third - first, about (0.30, 0.84) of the page.
    const std::array<gdi::page_point, 3> turned = {
        gdi::page_point{double(g.x(0.10)), double(g.y(0.70))},
        gdi::page_point{double(g.x(0.25)), double(g.y(0.62))},
        gdi::page_point{double(g.x(0.15)), double(g.y(0.92))}};
    dc.plg_blt(turned, s.photo.whole());
    dc.alpha_blend(g.rect(0.35, 0.65, 0.55, 0.80), s.photo.whole(), 96);
    // A constant alpha of 255 takes nothing away, so the bitmap's own alpha alone decides the
    // blend.
    dc.alpha_blend(g.rect(0.35, 0.82, 0.55, 0.95), s.shaded.whole(), 255, true);
    dc.transparent_blt(g.rect(0.65, 0.65, 0.90, 0.92), s.badge.whole(), 0);
}

// Fills by both rules, curves, strokes of several widths, caps and joins, fill and outline,
// paint with a mix and cosmetic lines.
void draw_paths(gdi::device_context& dc, const job_sources&) {
    const page_grid g(dc);
    const std::array<gdi::page_point, 5> star = {
        gdi::page_point{double(g.x(0.15)), double(g.y(0.05))},
        gdi::page_point{double(g.x(0.25)), double(g.y(0.40))},
        gdi::page_point{double(g.x(0.05)), double(g.y(0.18))},
        gdi::page_point{double(g.x(0.27)), double(g.y(0.18))},
        gdi::page_point{double(g.x(0.05)), double(g.y(0.40))}};
    gdi::path left_star;
    left_star.polygon(star);
    // The star's edges cross, and its middle is enclosed twice. The alternate rule leaves that
    // middle empty, while the winding rule used for the second star fills it.
    dc.fill_path(left_star, black, gdi::fill_mode::alternate);
    gdi::path right_star;
    // The loop variable is a copy, so moving it to the right leaves the first star's points
    // unchanged.
    for (gdi::page_point p : star) {
        p.x += g.x(0.30);
        right_star.line_to(p.x, p.y);
    }
    right_star.close();
    dc.fill_path(right_star, teal, gdi::fill_mode::winding);
    gdi::path curve;
    curve.move_to(g.x(0.65), g.y(0.35))
        .bezier_to(g.x(0.70), g.y(0.00), g.x(0.90), g.y(0.50), g.x(0.95), g.y(0.10));
    gdi::pen thick;
    thick.width = 6;
    // Square caps reach half the pen's width, here 3 units, past each end of the curve.
    thick.cap = gdi::line_cap::square;
    dc.stroke_path(curve, blue, thick);
    const gdi::line_join joins[] = {gdi::line_join::round, gdi::line_join::bevel,
                                    gdi::line_join::miter};
    // Each zigzag is 0.16 of the page wide and the step is 0.2, so the three start at 0.05, 0.25
    // and 0.45 and do not touch. Only the join differs between them.
    double left = 0.05;
    for (const gdi::line_join join : joins) {
        gdi::path zigzag;
        const std::array<gdi::page_point, 3> points = {
            gdi::page_point{double(g.x(left)), double(g.y(0.62))},
            gdi::page_point{double(g.x(left + 0.08)), double(g.y(0.48))},
            gdi::page_point{double(g.x(left + 0.16)), double(g.y(0.62))}};
        zigzag.polyline(points);
        gdi::pen pen;
        pen.width = 9;
        pen.join = join;
        pen.cap = gdi::line_cap::flat;
        dc.stroke_path(zigzag, black, pen);
        left += 0.2;
    }
    gdi::path box;
    box.rounded_rectangle(g.x(0.05), g.y(0.70), g.x(0.40), g.y(0.92), 10, 6);
    gdi::pen outline;
    outline.width = 2;
    dc.stroke_and_fill_path(box, black, outline, gray);
    // The rectangles overlap from 0.60 to 0.70 across and 0.75 to 0.85 down. With an XOR mix,
    // painting that part twice would undo it, so the overlap shows how often it was painted.
    const RECTL areas[] = {g.rect(0.50, 0.70, 0.70, 0.92), g.rect(0.60, 0.75, 0.80, 0.85)};
    dc.paint(areas, red, xor_pen);
    for (int i = 0; i < 4; ++i) {
        dc.line(g.x(0.82), g.y(0.70 + i * 0.06), g.x(0.97), g.y(0.72 + i * 0.06), black);
    }
}

// Rectangles shaded both ways and a mesh of triangles.
void draw_gradients(gdi::device_context& dc, const job_sources&) {
    const page_grid g(dc);
    const gdi::gradient_vertex across[] = {{g.x(0.05), g.y(0.05), black},
                                           {g.x(0.95), g.y(0.25), white}};
    const GRADIENT_RECT one[] = {{0, 1}};
    dc.gradient_fill(across, one, gdi::gradient_direction::horizontal);
    const gdi::gradient_vertex down[] = {{g.x(0.05), g.y(0.30), red},
                                         {g.x(0.45), g.y(0.90), blue},
                                         {g.x(0.50), g.y(0.30), green},
                                         {g.x(0.60), g.y(0.90), black}};
    // Both rectangles share one vertex array, and each entry picks its own pair: red down to blue,
    // then green down to black.
    const GRADIENT_RECT two[] = {{0, 1}, {2, 3}};
    dc.gradient_fill(down, two, gdi::gradient_direction::vertical);
    const gdi::gradient_vertex corners[] = {{g.x(0.65), g.y(0.30), red},
                                            {g.x(0.95), g.y(0.30), green},
                                            {g.x(0.65), g.y(0.90), blue},
                                            {g.x(0.95), g.y(0.90), white}};
    // The triangles share the edge between vertices 1 and 2, from green to blue, so the colours
    // meet along the diagonal and the two together cover the rectangle.
    const GRADIENT_TRIANGLE mesh[] = {{0, 1, 2}, {1, 3, 2}};
    dc.gradient_fill(corners, mesh);
}

} // namespace kt739::host
