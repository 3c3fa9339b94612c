// Text on a card-sized surface (648 x 1027) at 24 and 1 bits per pixel: 100 glyphs of 10 pt at
// 305 dpi in five lines through EngTextOut, with positions given at once and in batches; the
// cost of a fresh font rendering them first; and laying the strings out.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "bench_support.h"
#include "engine/fonts/font_object.h"
#include "engine/string_object.h"

namespace {

using namespace kt739::engine;
using namespace kt739::bench;

constexpr LONG dpi = 305;
constexpr double points = 10;

// Five lines of 20 glyphs each, 100 in all, as a card's text might read.
constexpr std::array<std::u16string_view, 5> lines = {
    u"Jane Q. Example 1987", u"Member No. 004721-93", u"Valid to 12/2031 (A)",
    u"Dept: Research & Dev", u"Access: Levels 1,2,4"};

// A white card at the given bits per pixel.
class card_bitmap : public locked_bitmap {
  public:
    explicit card_bitmap(std::int64_t bits) : locked_bitmap(bits) {
        RECTL all{0, 0, card_width, card_height};
        EngEraseSurface(so(), &all, bits == 1 ? 1 : 0xFFFFFF);
    }
};

font_request card_font() {
    font_request request;
    request.family = "DejaVu Sans";
    request.pixel_size = pixels_for_points(points, dpi);
    request.resolution = dpi;
    return request;
}

// The five lines laid out down the card, one line height apart.
std::array<object_ptr<string_object>, lines.size()> lay_out(font_object& font,
                                                            const string_options& options) {
    std::array<object_ptr<string_object>, lines.size()> out;
    LONG baseline = 80;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out[i] = make_string(font, lines[i], POINTL{24, baseline}, options);
        baseline += font.metrics().line_height;
    }
    return out;
}

BOOL draw_all(const card_bitmap& card, font_object& font,
              const std::array<object_ptr<string_object>, lines.size()>& strings) {
    BRUSHOBJ ink{0, nullptr, 0};
    BOOL ok = TRUE;
    for (const object_ptr<string_object>& s : strings) {
        ok &= EngTextOut(card.so(), &s->so, &font.fo, nullptr, nullptr, nullptr, &ink, nullptr,
                         nullptr, MIX_COPYPEN);
    }
    return ok;
}

// Times each iteration and reports ns_per_glyph over the 100 glyphs it draws.
template <class Call> void per_glyph(benchmark::State& state, Call&& call) {
    const double seconds = timed_seconds(state, call);
    state.counters["ns_per_glyph"] =
        seconds * 1e9 / (static_cast<double>(state.iterations()) * 100);
}

// Glyphs already rendered: the drawing alone. range(0) bits per pixel, range(1) 0 for positions
// at once, else the batch size.
void BM_TextOut(benchmark::State& state) {
    const card_bitmap card(state.range(0));
    const object_ptr<font_object> font = make_font(card_font());
    const string_options options =
        state.range(1) == 0
            ? string_options{}
            : string_options{glyph_delivery::in_batches, static_cast<ULONG>(state.range(1))};
    const auto strings = lay_out(*font, options);
    per_glyph(state, [&] { return draw_all(card, *font, strings); });
}

// A fresh font each time: finding the face, rendering every glyph once, laying out and drawing.
void BM_TextOutFreshFont(benchmark::State& state) {
    const card_bitmap card(state.range(0));
    per_glyph(state, [&] {
        const object_ptr<font_object> font = make_font(card_font());
        const auto strings = lay_out(*font, string_options{});
        return draw_all(card, *font, strings);
    });
}

// Laying out the 100 glyphs of an already rendered font.
void BM_MakeStrings(benchmark::State& state) {
    const object_ptr<font_object> font = make_font(card_font());
    lay_out(*font, string_options{});
    per_glyph(state, [&] { return lay_out(*font, string_options{}).back() != nullptr; });
}

BENCHMARK(BM_TextOut)->Args({24, 0})->Args({24, 16})->Args({1, 0})->Args({1, 16})->UseManualTime();
BENCHMARK(BM_TextOutFreshFont)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_MakeStrings)->UseManualTime();

} // namespace
